"""The knowledge documents through the bridge: viewing, adding under a free name, setting aside
and putting back, opening, and the page arguments that a method cannot use."""

import base64
import binascii
import shutil
from pathlib import Path

import pytest

import copilote
from doubles.orchestre import vider_la_file
from doubles.ouvreur import ouvreur  # noqa: F401  (fixture)
from doubles.pont import orchestre, pont  # noqa: F401  (fixtures)
from doubles.usage import EvenementsUsage

DOCUMENTS = Path(__file__).parent / "fichiers" / "documents"
RECHARGES = "Documents rechargés : Claude les utilise dès la prochaine question"
DU_RAPPROCHEUR = {"Préparation des fiches…", "Fiches préparées indisponibles (voir erreurs.log)"}
FILTRE = ("Documents (*.pdf;*.docx;*.xlsx;*.pptx;*.md;*.txt)",)


@pytest.fixture
def savoir(tmp_path):
    dossier = tmp_path / "savoir"
    dossier.mkdir()
    return dossier


def contenu(dossier):
    """Every file under the folder, by relative path, with its bytes."""
    return {str(p.relative_to(dossier)): p.read_bytes() for p in dossier.rglob("*") if p.is_file()}


def statuts(d):
    """The status lines sent, without those of the matcher's own thread."""
    return [v for g, v in vider_la_file(d) if g == "statut" and v not in DU_RAPPROCHEUR]


def test_vue_des_documents(pont, savoir):
    (savoir / "notes.md").write_text("## Prix\nTrois cents euros.\n### « Délais »\n")
    shutil.copy(DOCUMENTS / "rapport.docx", savoir / "rapport.docx")
    shutil.copy(DOCUMENTS / "cv.pdf", savoir / "CV.PDF")
    api = pont(connaissances=savoir)
    numeros = {d["fichier"]: d["id"] for d in api.etat()["documents"]}

    vue = api.document(numeros["notes.md"])
    assert list(vue) == ["type", "html", "titres"] and vue["type"] == "md"
    assert [(t["niveau"], t["texte"]) for t in vue["titres"]] == [(2, "Prix"), (3, "Délais")]
    assert "Trois cents euros." in vue["html"]
    assert api.document(numeros["rapport.docx"])["type"] == "md"
    pdf = api.document(numeros["CV.PDF"])
    assert pdf["type"] == "pdf" and pdf["pages"]
    assert all(p.startswith("data:image/png;base64,") for p in pdf["pages"])


@pytest.mark.parametrize(
    "nom, ecrit",
    [
        ("C:\\Users\\moi\\Devis: v2?.PDF", "Devis_ v2_.PDF"),
        ("dossier/sous-dossier/Notes <à jour>.md", "Notes _à jour_.md"),
        ("compte|rendu*.TXT", "compte_rendu_.TXT"),
        ("..\\..\\échappée.docx", "échappée.docx"),
    ],
)
def test_ajouter_document(pont, savoir, nom, ecrit):
    api = pont(connaissances=savoir)
    vider_la_file(api._c)
    resultat = api.ajouter_document(nom, base64.b64encode(b"Bonjour").decode())
    assert resultat["ajoutes"] == [ecrit] and list(resultat)[:-1] == list(api.etat())
    assert contenu(savoir) == {ecrit: b"Bonjour"}
    assert ecrit in [d["fichier"] for d in resultat["documents"]]
    assert statuts(api._c) == [
        RECHARGES,
        f"Ajouté : {ecrit}. Claude s'en sert dès la prochaine question",
    ]


@pytest.mark.parametrize("nom", ["photo.png", "notes", "rapport.pdf.exe", "", "dossier/", ".."])
def test_ajouter_document_d_un_autre_format(pont, savoir, nom):
    api = pont(connaissances=savoir)
    vider_la_file(api._c)
    with EvenementsUsage() as usage:
        resultat = api.ajouter_document(nom, "QUJD")
        assert usage.lus() == []
    propre = {"dossier/": "dossier"}.get(nom, nom)
    assert resultat == {
        "erreur": f"{propre} : formats acceptés : PDF, Word (.docx), Excel (.xlsx), "
        "PowerPoint (.pptx), .md, .txt"
    }
    assert contenu(savoir) == {} and statuts(api._c) == []


@pytest.mark.parametrize(
    "texte",
    [
        "Qm9uam91ciDDoCB0b3Vz",
        "Qm9u\nam91\r\nciDD oCB0\tb3Vz",  # line ends and spaces skipped
        "Qm9u!amo-u*ciDD",  # characters outside the alphabet skipped
        "aGk=",
        "aGk=ignoré ensuite",  # a complete padding ends the data
        "aA==",
        "a=A==",
        "",
        "aGVsbG8",  # an incomplete final group
        "aGVsb",
        "a",
        "aGk",
    ],
)
def test_base64_comme_l_interpreteur(pont, savoir, texte):
    api = pont(connaissances=savoir)
    try:
        attendu = base64.b64decode(texte.encode("ascii", "ignore"))
    except binascii.Error:
        with pytest.raises(ValueError, match="incomplet"):
            api.ajouter_document("notes.txt", texte)
        assert contenu(savoir) == {}
    else:
        api.ajouter_document("notes.txt", texte)
        assert contenu(savoir) == {"notes.txt": attendu}


@pytest.mark.parametrize(
    "presents, demandes, ecrits",
    [
        (["rapport.pdf", "rapport (2).pdf"], ["rapport.pdf"], ["rapport (3).pdf"]),
        (["rapport (2).pdf"], ["rapport.pdf"], ["rapport.pdf"]),
        ([], ["x.pdf", "x.pdf"], ["x.pdf", "x (2).pdf"]),
        (["notes", "a.b.docx"], ["notes", "a.b.docx"], ["notes (2)", "a.b (2).docx"]),
        (["Plan.md/"], ["Plan.md"], ["Plan (2).md"]),  # a folder takes the name too
    ],
)
def test_copier_sous_un_nom_libre(pont, savoir, presents, demandes, ecrits):
    for nom in presents:
        if nom.endswith("/"):
            (savoir / nom).mkdir()
        else:
            (savoir / nom).write_bytes(b"ancien")
    avant = contenu(savoir)
    api = pont(connaissances=savoir)
    fichiers = [(nom, f"nouveau {i}".encode()) for i, nom in enumerate(demandes)]
    assert api._copier(fichiers)["ajoutes"] == ecrits
    assert contenu(savoir) == {**avant, **{e: f[1] for e, f in zip(ecrits, fichiers)}}


def test_copie_notee_et_annoncee(pont, savoir):
    api = pont(connaissances=savoir)
    vider_la_file(api._c)
    with EvenementsUsage() as usage:
        api._copier([("a.PDF", b"%PDF"), ("b.docx", b"PK"), ("c.pdf", b"%PDF")])
        assert usage.lus() == [
            ("documents_ajoutes", {"nombre": 3, "mode": "commercial", "formats": ["docx", "pdf"]})
        ]
    assert statuts(api._c) == [
        RECHARGES,
        "Ajouté : a.PDF, b.docx, c.pdf. Claude s'en sert dès la prochaine question",
    ]


def test_avertit_des_consignes_trop_longues(pont, savoir):
    api = pont(connaissances=savoir, reglages={"moteur": "claude_code"})
    long = savoir / "long.md"

    def taille_avec(n):
        long.write_text("x" * n, encoding="utf-8")
        (savoir / "court.txt").write_text("y", encoding="utf-8")
        taille = len(copilote.consignes_du_mode("commercial", savoir))
        (savoir / "court.txt").unlink()
        return taille

    n = 150000 - (taille_avec(1000) - 1000)
    assert taille_avec(n) == 150000
    api._copier([("court.txt", b"y")])
    assert statuts(api._c)[-1].startswith("Ajouté : court.txt.")

    (savoir / "court.txt").unlink()
    assert taille_avec(n + 1) == 150001
    api._copier([("court.txt", b"y")])
    assert statuts(api._c)[-1] == (
        "Attention : 150 k caractères de documents, Claude répondra plus lentement"
    )


NOMS_REFUSES = ["", ".", "..", "../x.md", "a/b.md", "a\\b.md", "x\0.md", "C:x.md"]


@pytest.mark.parametrize("nom", NOMS_REFUSES)
def test_seuls_les_noms_simples_sont_ecrits(pont, tmp_path, savoir, nom):
    api = pont(connaissances=savoir)
    vider_la_file(api._c)
    avant = contenu(tmp_path)
    with pytest.raises(ValueError, match="nom de fichier simple|caractère nul"):
        api._copier([("bon.md", b"x"), (nom, b"x")])
    with pytest.raises(ValueError, match="nom de fichier simple|caractère nul"):
        api._ecrire_document(nom, "x")
    assert contenu(tmp_path) == avant and statuts(api._c) == []


def test_ecrire_document(pont, savoir):
    (savoir / "contexte.md").write_text("ancien", encoding="utf-8")
    api = pont(connaissances=savoir)
    vider_la_file(api._c)
    assert api._ecrire_document("contexte.md", "Société Dupont\n") is None
    assert api._ecrire_document("rdv-dupont.md", "# RDV\n") is None
    assert contenu(savoir) == {
        "contexte.md": "Société Dupont\n".encode(),
        "rdv-dupont.md": b"# RDV\n",
    }
    assert statuts(api._c) == [RECHARGES, RECHARGES]


def test_choisir_documents(pont, tmp_path, savoir):
    ailleurs = tmp_path / "ailleurs"
    ailleurs.mkdir()
    (ailleurs / "offre.pdf").write_bytes(b"%PDF offre")
    (ailleurs / "notes.md").write_bytes(b"# Notes")
    (savoir / "notes.md").write_bytes(b"# Les miennes")
    api = pont(connaissances=savoir)
    fenetre = api._c.fenetre
    fenetre.choix = [[ailleurs / "offre.pdf", ailleurs / "notes.md"], None, []]

    assert api.choisir_documents()["ajoutes"] == ["offre.pdf", "notes (2).md"]
    assert fenetre.dialogues[0] == {"directory": "", "allow_multiple": True, "file_types": FILTRE}
    assert contenu(savoir)["notes (2).md"] == b"# Notes"

    vider_la_file(api._c)
    with EvenementsUsage() as usage:
        assert api.choisir_documents() is None  # cancelled
        assert api.choisir_documents() is None  # nothing chosen
        assert usage.lus() == []
    assert statuts(api._c) == [] and len(fenetre.dialogues) == 3


def test_retirer_puis_remettre(pont, tmp_path, savoir):
    (savoir / "a.md").write_text("premier", encoding="utf-8")
    (savoir / "b.pdf").write_bytes(b"%PDF")
    (tmp_path / "dehors.md").write_text("dehors", encoding="utf-8")
    api = pont(connaissances=savoir)
    fenetre = api._c.fenetre
    retires = savoir / "retirés"

    assert api.remettre_documents() == {"erreur": "Aucun document retiré pour l'instant."}
    assert fenetre.dialogues == []

    etat = api.retirer_document(0)
    assert [d["fichier"] for d in etat["documents"]] == ["b.pdf"]
    # Another a.md, set aside in its turn, does not take the first one's place.
    (savoir / "a.md").write_text("second", encoding="utf-8")
    api.retirer_document(0)
    assert contenu(retires) == {"a.md": b"premier", "a (2).md": b"second"}

    # A document of that name came back meanwhile: the set-aside one stays.
    (savoir / "a.md").write_text("troisième", encoding="utf-8")
    fenetre.choix = [[retires / "a.md"]]
    assert api.remettre_documents() is None
    assert fenetre.dialogues[-1] == {
        "directory": str(retires),
        "allow_multiple": True,
        "file_types": (),
    }
    (savoir / "a.md").unlink()

    vider_la_file(api._c)
    fenetre.choix = [[retires / "a (2).md", tmp_path / "dehors.md", retires / "a.md"]]
    etat = api.remettre_documents()
    assert etat["ajoutes"] == ["a (2).md", "a.md"] and list(etat)[:-1] == list(api.etat())
    assert sorted(d["fichier"] for d in etat["documents"]) == ["a (2).md", "a.md", "b.pdf"]
    assert contenu(retires) == {} and (tmp_path / "dehors.md").exists()
    assert statuts(api._c) == ["Remis : a (2).md, a.md", RECHARGES]
    assert api.remettre_documents() == {"erreur": "Aucun document retiré pour l'instant."}


def test_un_document_qui_ne_peut_pas_etre_retire_dit_pourquoi(pont, savoir):
    (savoir / "a.md").write_text("a", encoding="utf-8")
    (savoir / "retirés").write_text("pas un dossier", encoding="utf-8")
    api = pont(connaissances=savoir)
    with pytest.raises(OSError) as erreur:
        api.retirer_document(0)
    assert str(erreur.value) == (
        f"Le dossier « {savoir / 'retirés'} » ne peut pas être créé : "
        "un fichier ou un dossier porte déjà ce nom."
    )
    assert (savoir / "a.md").read_text(encoding="utf-8") == "a"


def test_connaissance_d_un_seul_fichier(pont, ouvreur, savoir):
    seul = savoir / "offre.md"
    seul.write_text("# Offre\n", encoding="utf-8")
    (savoir / "autre.md").write_text("# Autre\n", encoding="utf-8")
    api = pont(connaissances=seul)
    assert [d["fichier"] for d in api.etat()["documents"]] == ["offre.md"]
    assert api._copier([("ajout.txt", b"x")])["ajoutes"] == ["ajout.txt"]
    assert (savoir / "ajout.txt").read_bytes() == b"x"
    api.ouvrir_dossier()
    api.ouvrir(0)
    assert sorted(ouvreur(2)) == sorted([str(savoir), str(seul)])


@pytest.mark.parametrize("numero", [-1, 2, 2**63 - 1])
def test_numero_hors_de_la_liste(pont, savoir, numero):
    (savoir / "a.md").write_text("a", encoding="utf-8")
    (savoir / "b.md").write_text("b", encoding="utf-8")
    api = pont(connaissances=savoir)
    for methode in (api.document, api.retirer_document, api.ouvrir):
        with pytest.raises(IndexError, match="Aucun document"):
            methode(numero)
    assert sorted(p.name for p in savoir.iterdir()) == ["a.md", "b.md"]


@pytest.mark.parametrize(
    "methode, arguments",
    [
        ("document", ["0"]),
        ("document", [0.0]),
        ("document", [2**64]),
        ("retirer_document", [[0]]),
        ("ouvrir", [None]),
        ("ajouter_document", [["a.md"], "QUJD"]),
        ("ajouter_document", ["a.md", None]),
        ("ajouter_pack", [{"fichier": "vente-objections.md"}]),
        ("changer_mode", [["entretien"]]),
        ("reglage", [["epingle"], False]),
        ("_ecrire_document", ["a.md", 3]),
    ],
)
def test_argument_inutilisable(pont, tmp_path, savoir, methode, arguments):
    (savoir / "a.md").write_text("a", encoding="utf-8")
    api = pont(connaissances=savoir)
    avant, reglages = contenu(tmp_path), api._c.reglages
    with pytest.raises(TypeError):
        getattr(api, methode)(*arguments)
    assert contenu(tmp_path) == avant and api._c.reglages == reglages


def test_nul_dans_le_nom_donne_par_la_page(pont, savoir):
    api = pont(connaissances=savoir)
    with pytest.raises(ValueError, match="caractère nul"):
        api.ajouter_document("a\0.md", "QUJD")
    assert contenu(savoir) == {}


@pytest.mark.parametrize(
    ("nom", "cause"),
    [
        ("a.md", "un élément du chemin est un fichier, pas un dossier"),
        ("a" * 300 + ".md", "le chemin est trop long"),
    ],
    ids=["dossier-devenu-fichier", "nom-trop-long"],
)
def test_un_document_qui_ne_peut_pas_etre_ecrit_dit_pourquoi(pont, savoir, nom, cause):
    dossier = savoir / "offres"
    dossier.mkdir()
    (dossier / "offre.md").write_text("# Offre\n", encoding="utf-8")
    api = pont(connaissances=dossier / "offre.md")
    if nom == "a.md":
        shutil.rmtree(dossier)
        dossier.write_text("x", encoding="utf-8")
    attendu = f"Le fichier « {dossier / nom} » ne peut pas être écrit : {cause}."
    with pytest.raises(OSError) as erreur:
        api._ecrire_document(nom, "x")
    assert str(erreur.value) == attendu
