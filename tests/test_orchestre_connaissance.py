"""The knowledge side of the orchestrator: the documents of the current mode, the answers learned
from the AI, the instructions with the transcribers' vocabulary, reloads and mode changes, and
the document passages given to the AI."""

import json
import re
import shutil
import time

import docx
import pytest

import copilote
from doubles.direct import attendre, plongeur  # noqa: F401  (fixture)
from doubles.orchestre import orchestre  # noqa: F401  (fixture)
from doubles.plongeur import axe


@pytest.fixture
def savoir(tmp_path):
    dossier = tmp_path / "savoir"
    dossier.mkdir()
    return dossier


def rapprocheur_pret(d):
    attendre(lambda: d.rapprocheur is not None and d.rapprocheur.pret, 20)
    return d.rapprocheur


def vider_la_file(d):
    paires = []
    while not d.evenements.empty():
        paires.append(d.evenements.get_nowait())
    return paires


# --- Documents -------------------------------------------------------------------------------


def test_documents_du_dossier_dans_l_ordre_de_la_page(orchestre, savoir):
    assert orchestre(connaissances=savoir).documents() == []
    for nom in [
        "cv.pdf",
        "annonce.md",
        "prepa-entretien.md",
        "prepa-b.md",
        "Prepa-a.md",
        "Notes.TXT",
        "photo.png",
        "lettre.rtf",
        "sans_suffixe",
    ]:
        (savoir / nom).write_text("x", encoding="utf-8")
    (savoir / "archive.md").mkdir()
    d = orchestre(connaissances=savoir)

    ordre = [
        "Prepa-a.md",
        "prepa-b.md",
        "prepa-entretien.md",
        "annonce.md",
        "archive.md",
        "cv.pdf",
        "Notes.TXT",
    ]
    assert d.documents() == [savoir / nom for nom in ordre]
    assert d._dossier_documents() == savoir

    # Numbers follow the folder: a name that sorts first shifts the later documents.
    (savoir / "agenda.md").write_text("x", encoding="utf-8")
    assert d.documents() == [savoir / nom for nom in ordre[:3] + ["agenda.md"] + ordre[3:]]


@pytest.mark.parametrize("nom", ["lettre.rtf", "absent.md"])
def test_un_lieu_qui_n_est_pas_un_dossier_est_son_seul_document(orchestre, savoir, nom):
    if nom != "absent.md":
        (savoir / nom).write_text("x", encoding="utf-8")
    d = orchestre(connaissances=savoir / nom)
    assert d.documents() == [savoir / nom]
    assert d._dossier_documents() == savoir


def test_fiches_du_dossier_puis_celles_du_rapprocheur(orchestre, savoir, plongeur):
    (savoir / "cartes.md").write_text(
        "### Quel est votre délai ?\nDeux semaines.\n", encoding="utf-8"
    )
    d = orchestre(connaissances=savoir)
    assert [(f["question"], f["reponse"]) for f in d._fiches()] == [
        ("Quel est votre délai ?", "Deux semaines.")
    ]
    d.recharger_connaissances()
    assert d._fiches() == rapprocheur_pret(d).entrees


# --- Learned answers -------------------------------------------------------------------------


@pytest.fixture
def apprenti(orchestre, savoir):
    return orchestre(connaissances=savoir)


def fichier(d):
    return d._dossier_documents() / "a-valider.json"


@pytest.mark.parametrize(
    "titre, reponse, retenue",
    [
        ("Quel est votre tarif annuel ?", " \n\t ", False),
        ("Complément IA · quel est votre tarif", "Mille euros.", False),
        ("Ma question · combien de temps", "Deux jours.", False),
        ("À demander : vos délais de livraison", "Quinze jours.", False),
        ("complément sur le tarif annuel", "Mille euros.", True),  # the test is case-sensitive
        ("Quel tarif?", "Mille euros.", False),  # two words
        ("Quel tarif annuel?", "  Mille euros.\n", True),
    ],
)
def test_regles_d_apprentissage(apprenti, titre, reponse, retenue):
    apprenti.apprendre(titre, reponse)
    if not retenue:
        assert not fichier(apprenti).exists()
        assert apprenti.fenetre.evenements == []
        return
    (entree,) = apprenti.a_valider()
    assert list(entree) == ["id", "question", "reponse", "date"]
    assert (entree["question"], entree["reponse"]) == (titre, reponse.strip())
    assert re.fullmatch(r"\d+\.\d{3}", entree["id"])
    assert re.fullmatch(r"\d\d/\d\d \d\d:\d\d", entree["date"])
    assert apprenti.fenetre.evenements == [("a_valider", 1)]


def test_liste_en_attente_ordre_repetitions_et_format(apprenti):
    apprenti.apprendre("Quel est votre délai de livraison ?", "Deux semaines.")
    apprenti.apprendre("quel est VOTRE délai, de livraison", "Autre réponse.")  # same normal form
    apprenti.apprendre("Travaillez-vous avec des collectivités locales ?", "Oui, trois régions.")
    liste = apprenti.a_valider()
    assert [e["question"] for e in liste] == [
        "Quel est votre délai de livraison ?",
        "Travaillez-vous avec des collectivités locales ?",
    ]
    assert apprenti.fenetre.evenements == [("a_valider", 1), ("a_valider", 2)]
    assert liste[0]["id"] != liste[1]["id"]  # even when learned in the same millisecond
    assert fichier(apprenti).read_text(encoding="utf-8") == json.dumps(
        liste, indent=1, ensure_ascii=False
    )

    apprenti._retirer_a_valider(liste[0]["id"])
    assert apprenti.a_valider() == liste[1:]
    apprenti.enregistrer_a_valider([])
    assert fichier(apprenti).read_text(encoding="utf-8") == "[]"


@pytest.mark.parametrize("abime", [b"{pas du json", b"\xff\xfe[]", b'{"question": "x"}'])
def test_un_fichier_abime_est_mis_de_cote(apprenti, abime):
    fichier(apprenti).write_bytes(abime)
    cote = fichier(apprenti).with_name("a-valider.json.abime")
    cote.write_text("plus ancien", encoding="utf-8")
    assert apprenti.a_valider() == []
    assert cote.with_name("a-valider.json.abime.2").read_bytes() == abime
    assert not fichier(apprenti).exists()

    apprenti.apprendre("Quel est votre délai de livraison ?", "Deux semaines.")
    assert len(apprenti.a_valider()) == 1


def test_une_entree_sans_question_ne_bloque_pas(apprenti):
    fichier(apprenti).write_text('[{"id": "1.000"}, 3]', encoding="utf-8")
    apprenti.apprendre("Quel est votre délai de livraison ?", "Deux semaines.")
    assert len(apprenti.a_valider()) == 3
    assert apprenti.fenetre.evenements == [("a_valider", 3)]


def test_une_question_deja_couverte_par_une_fiche(apprenti, savoir, plongeur):
    question = "Quel est votre délai de livraison ?"
    (savoir / "cartes.md").write_text(f"### {question}\nDeux semaines.\n", encoding="utf-8")
    plongeur.vecteurs[question] = axe(0)
    # Before the matcher exists, the question is learned.
    apprenti.apprendre(question, "Deux semaines.")
    apprenti.enregistrer_a_valider([])
    apprenti.recharger_connaissances()
    rapprocheur_pret(apprenti)
    apprenti.apprendre(question, "Deux semaines.")
    assert apprenti.a_valider() == []


# --- Instructions and the transcribers' vocabulary -------------------------------------------


def ecrire_formulaire(dossier, contenu):
    chemin = dossier / "contexte.json"
    if isinstance(contenu, bytes):
        chemin.write_bytes(contenu)
    else:
        chemin.write_text(
            contenu if isinstance(contenu, str) else json.dumps(contenu), encoding="utf-8"
        )


@pytest.mark.parametrize(
    "formulaire, interlocuteur, attendus",
    [
        (
            {"noms": "Jeanne Roux; Ali Ben\n Jeanne Roux , Chloé"},
            "",
            ["Jeanne Roux", "Ali Ben", "Chloé"],
        ),
        ({"noms": "Ali"}, "  " + "x" * 40 + " ", ["Ali", "x" * 40]),
        ({"noms": "Ali"}, "x" * 41, ["Ali"]),
        ({"noms": "Ali"}, "Ali", ["Ali"]),
        ("{pas du json", "Sage", ["Sage"]),
        (b'{"noms": "\xff"}', "", []),
        (["Ali"], "", []),
        ({"noms": ["Ali"]}, "", []),
        ({"noms": ", ".join(f"Nom{i}" for i in range(35))}, "Zoé", [f"Nom{i}" for i in range(30)]),
    ],
)
def test_noms_a_bien_ecrire(orchestre, savoir, formulaire, interlocuteur, attendus):
    ecrire_formulaire(savoir, formulaire)
    d = orchestre(reglages={"interlocuteur_nom": interlocuteur}, connaissances=savoir)
    assert d.noms_a_bien_ecrire() == attendus
    assert d._noms == attendus


PRODUIT = (
    "Orbitalis : notre plateforme ; chaque client d'Orbitalis a ses références.\n"
    + "\n".join(f"Référence REF-{100 + i} livrée." for i in range(12))
)


@pytest.mark.parametrize(
    "nom, fois",
    [
        ("Orbitalis", 1),
        ("ORBITALIS", 2),
    ],  # a name and the same document term: once unless case differs
)
def test_vocabulaire_des_transcripteurs(orchestre, savoir, nom, fois):
    (savoir / "produit.md").write_text(PRODUIT, encoding="utf-8")
    ecrire_formulaire(savoir, {"noms": f"{nom}; Jeanne Roux"})
    d = orchestre(connaissances=savoir)

    invite = d._vocabulaire
    assert invite.startswith(
        f"{copilote.VOCABULAIRE} Noms : {nom}, Jeanne Roux"
    ) and invite.endswith(".")
    assert invite.lower().count("orbitalis") == fois
    assert "REF-," in invite or "REF-." in invite
    assert "REF-" not in d._stricts and "Orbitalis" in d._stricts
    # Construction gives both transcribers the same values.
    for t in (d.transcription, d.transcription_moi):
        assert (t.vocabulaire, t.noms, t.stricts) == (invite, d._noms, d._stricts)

    ecrire_formulaire(savoir, {"noms": "Paul"})
    d.consignes()
    assert d._noms == ["Paul"]
    assert d.transcription_moi.noms == ["Paul"] and d.transcription.vocabulaire == d._vocabulaire


def test_les_mots_capitalises_par_usage_restent_en_minuscules(orchestre, savoir):
    """A heading, a sentence start, a table's headers and the knowledge block header give no
    strict term, so that «prix» or «notre» heard on either side keeps its small letter; a name
    written inside a sentence or in a table's cell does."""
    document = docx.Document()
    document.add_heading("Notre offre", level=1)
    document.add_paragraph("Notre offre repose sur Zorblax. Nous livrons en trois semaines.")
    rangees = [
        ("Référence", "Produit", "Prix", "Délai"),
        ("ZX-1", "Quintar", "120 €", "3 semaines"),
        ("ZX-2", "Quintar", "200 €", "5 semaines"),
    ]
    tableau = document.add_table(rows=len(rangees), cols=len(rangees[0]))
    for rangee, cellules in zip(tableau.rows, rangees):
        for cellule, texte in zip(rangee.cells, cellules):
            cellule.text = texte
    document.save(savoir / "offre.docx")

    d = orchestre(connaissances=savoir)
    assert d._stricts == ["ZX-1", "ZX-2", "Quintar", "Zorblax"]
    entendu = "notre produit zorblax au prix et au délai annoncés, nous signons"
    assert copilote.corriger_noms(entendu, d._noms, d._stricts) == entendu.replace("z", "Z", 1)


def test_vingt_cinq_noms_ne_laissent_aucun_terme(orchestre, savoir):
    (savoir / "produit.md").write_text(PRODUIT, encoding="utf-8")
    noms = [f"Nom{i}" for i in range(27)]
    ecrire_formulaire(savoir, {"noms": ";".join(noms)})
    d = orchestre(connaissances=savoir)
    assert d._vocabulaire == f"{copilote.VOCABULAIRE} Noms : {', '.join(noms[:25])}."


@pytest.mark.parametrize("registre", [None, "tu", "vous"])
def test_registre_des_consignes(orchestre, savoir, registre):
    d = orchestre(reglages={} if registre is None else {"registre": registre}, connaissances=savoir)
    assert copilote.REGISTRES[registre or "auto"] in d.consignes()
    assert "Échanges précédents" not in d.consignes()


# --- Reloads, mode changes and passages for the AI ---------------------------------------------


def test_rechargement(orchestre, savoir, plongeur):
    d = orchestre(connaissances=savoir)
    assert d.rapprocheur is None
    (savoir / "cartes.md").write_text(
        "### Quel est votre délai ?\nDeux semaines.\n", encoding="utf-8"
    )
    plongeur.retenir = {"Quel est votre délai ?"}
    d.recharger_connaissances()
    assert "Deux semaines." in d.souffleur.consignes
    premier = d.rapprocheur
    assert plongeur.retenue.wait(10)

    # The matcher replaced while it indexes stops there; the new one indexes to its end.
    plongeur.retenir = set()
    d.recharger_connaissances()
    plongeur.liberer()
    second = rapprocheur_pret(d)
    assert second is not premier and second.mode == "commercial"
    time.sleep(0.3)
    assert not premier.pret


def test_changer_de_mode(orchestre, tmp_path, savoir):
    dossiers = {"entretien": str(tmp_path / "ent"), "commercial": str(tmp_path / "com")}
    d = orchestre(reglages={"dossiers": dossiers}, connaissances=savoir)
    echange = d._echange

    d.changer_mode("entretien")
    assert d.args.mode == "entretien" and d.mode == copilote.MODES["entretien"]
    assert d.dossier == tmp_path / "ent"
    assert (d.souffleur.mode, d.souffleur.interlocuteur) == ("entretien", "le recruteur")
    assert "mode" not in d.reglages
    assert d._echange == echange + 1
    assert d.rapprocheur is not None and d.rapprocheur.mode == "entretien"

    # The forced folder served the first mode only.
    d.changer_mode("commercial")
    assert d.dossier == tmp_path / "com"


def test_dossier_choisi_impossible_a_creer(orchestre, tmp_path, savoir):
    (tmp_path / "fichier").write_text("x", encoding="utf-8")
    d = orchestre(
        reglages={"dossiers": {"reunion": str(tmp_path / "fichier" / "sous")}}, connaissances=savoir
    )
    vider_la_file(d)
    d.changer_mode("reunion")
    propre = copilote.DONNEES / "connaissances" / "reunion"
    assert d.dossier == propre and d.mode == copilote.MODES["reunion"]
    statuts = [v for g, v in vider_la_file(d) if g == "statut"]
    assert any(str(propre) in s and "sous" in s for s in statuts), statuts


def test_ancien_dossier_quand_le_dossier_du_mode_manque(orchestre, savoir):
    propre = copilote.DONNEES / "connaissances" / "recrutement"
    shutil.rmtree(propre, ignore_errors=True)
    vieux = copilote.DONNEES / "vieux-dossier"
    vieux.mkdir(exist_ok=True)
    try:
        d = orchestre(reglages={"ancien_dossier": "vieux-dossier"}, connaissances=savoir)
        d.changer_mode("recrutement")
        assert d.dossier == vieux and not propre.exists()
    finally:
        shutil.rmtree(vieux)


def passages(dossier):
    remplissage = (
        " Ce paragraphe reste assez long pour former à lui seul un passage du"
        " document, car il dépasse le tiers de la taille d'un passage."
    )
    (dossier / "notes.txt").write_text(
        "\n\n".join(f"Passage numéro {i} du document." + remplissage for i in range(10)),
        encoding="utf-8",
    )
    (dossier / "offre.md").write_text(
        "## Livraison\n\nNos camions livrent partout." + remplissage, encoding="utf-8"
    )


def test_extraits_pour_ia(orchestre, savoir, plongeur, monkeypatch):
    question = "Comment livrez-vous vos clients ?"
    d = orchestre(connaissances=savoir)
    passages(savoir)
    assert d.extraits_pour_ia(question) == ""  # no matcher yet

    d.recharger_connaissances()
    r = rapprocheur_pret(d)
    assert len(r.passages) > 8
    assert d.extraits_pour_ia(question) == ""  # the whole text fits in the instructions
    # The titled passage and an untitled one answer best.
    plongeur.vecteurs[question] = axe(0)
    for p in (r.passages[0], next(p for p in r.passages if p["titre"])):
        plongeur.vecteurs[p["cle"]] = axe(0)

    # The size test is made at the reload, not at each request.
    monkeypatch.setenv("TAVELUNE_LIMITE_CONTEXTE", "100")
    assert d.extraits_pour_ia(question) == ""
    d.recharger_connaissances()
    r = rapprocheur_pret(d)
    lignes = d.extraits_pour_ia(question).split("\n")
    attendues = [
        f"- [{p['document']}{' › ' + p['titre'] if p['titre'] else ''}] {p['texte']}"
        for p in r.extraits(question, 8)
    ]
    assert lignes == attendues and len(lignes) == 8
    assert any(" › Livraison] " in ligne for ligne in lignes)
    assert any(ligne.startswith("- [Notes] ") for ligne in lignes)
