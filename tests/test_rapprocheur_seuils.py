"""Thresholds, leads and ties of the matcher's queries, with a scripted embedder whose cosines
are known: exact in binary where a test sits on a threshold, else clear of it."""

import hashlib
import json
import sys
import time

import numpy as np
import pytest

import copilote
from doubles.plongeur import Plongeur, axe, melange

CACHE = copilote.CACHE
QUESTION = "Que pensez-vous de cette situation ?"


@pytest.fixture
def plongeur(monkeypatch):
    def vider():
        if CACHE.exists():
            for f in CACHE.iterdir():
                if f.name == "fiches.json" or f.name.startswith("types-"):
                    f.unlink()

    vider()
    plongeur = Plongeur({QUESTION: axe(0)})
    monkeypatch.setitem(sys.modules, "fastembed", plongeur.module)
    yield plongeur
    vider()


def attendre(condition, delai=20.0):
    fin = time.monotonic() + delai
    while not condition():
        assert time.monotonic() < fin, "délai dépassé"
        time.sleep(0.01)


def pret(dossier, mode="reunion", statuts=None):
    statuts = [] if statuts is None else statuts
    r = copilote.Rapprocheur(dossier, statuts.append, mode)
    attendre(lambda: r.pret or any("indisponibles" in s for s in statuts))
    assert r.pret, statuts
    return r


def cartes(dossier, *questions, nom="cartes.md"):
    dossier.mkdir(exist_ok=True)
    texte = "".join(f"### {q}\nRéponse à « {q} ».\n\n" for q in questions)
    (dossier / nom).write_text(texte, encoding="utf-8")
    return dossier


# --- Prepared cards --------------------------------------------------------------------------


@pytest.mark.parametrize(
    "cosinus, attendu",
    [
        ([0.72], 0.72),  # alone: the second counts as 0
        ([0.80, 0.70], 0.8),
        ([0.80, 0.77], None),  # 0.80 ≥ 0.78 but its lead is 0.03
        ([0.75, 0.60], 0.75),  # the clear lead of 0.15
        ([0.75, 0.65], None),
        ([0.9, 0.9], None),  # a tie has no lead
        ([0.5, 0.875], 0.88),  # the best need not come first; 0.875 rounds to even
    ],
)
def test_fiche_seuils_et_avance(plongeur, tmp_path, cosinus, attendu):
    questions = [f"Carte numéro {i} ?" for i in range(len(cosinus))]
    for i, (q, c) in enumerate(zip(questions, cosinus)):
        plongeur.vecteurs[q] = melange(0, c, reste=14 - i)
    r = pret(cartes(tmp_path / "k", *questions))
    trouve = r.chercher(QUESTION)
    assert (trouve and trouve["score"]) == attendu
    if attendu is not None:
        assert trouve["question"] == questions[cosinus.index(max(cosinus))]
        assert r.repondre(QUESTION, True)["genre"] == "fiche"


def test_une_variante_porte_sa_fiche_sans_concurrencer_sa_question(plongeur, tmp_path):
    dossier = cartes(tmp_path / "k", "Carte A ?", "Carte B ?")
    cle = hashlib.sha1("Carte A ?\nRéponse à « Carte A ? ».".encode()).hexdigest()[:16]
    CACHE.mkdir(exist_ok=True)
    (CACHE / "fiches.json").write_text(
        json.dumps({cle: {"variantes": ["Variante de A"], "mots_cles": ["clé"]}}), encoding="utf-8"
    )
    plongeur.vecteurs |= {
        "Carte A ?": melange(0, 0.5, reste=14),
        "Variante de A": melange(0, 0.875, reste=13),
        "Carte B ?": melange(0, 0.75, reste=12),
    }
    r = pret(dossier)
    assert r.entrees[0]["variantes"] == ["Variante de A"]
    carte = r.repondre(QUESTION, True)
    assert carte == {
        "genre": "fiche",
        "titre": "Carte A ?",
        "reponse": "Réponse à « Carte A ? ».",
        "mots_cles": ["clé"],
        "score": 0.88,
    }
    assert list(carte) == ["genre", "titre", "reponse", "mots_cles", "score"]


SALAIRE = "Et vos prétentions, on en parle ?"


@pytest.mark.parametrize(
    "cosinus, attendu",
    [
        ((0.5, 0.5, 0.95), "Votre salaire actuel ?"),  # the intent wins over a better score
        ((0.125, 0.125, 0.95), "Autre chose ?"),  # below 0.4 the general rule decides
    ],
)
def test_intention_partagee(plongeur, tmp_path, cosinus, attendu):
    questions = ["Votre salaire actuel ?", "Votre rémunération ?", "Autre chose ?"]
    plongeur.vecteurs[SALAIRE] = axe(0)
    for i, (q, c) in enumerate(zip(questions, cosinus)):
        plongeur.vecteurs[q] = melange(0, c, reste=14 - 3 * i)
    r = pret(cartes(tmp_path / "k", *questions))
    assert r.chercher(SALAIRE)["question"] == attendu
    # the first of equal scores sharing the intent; no intent without a text
    assert r.chercher(QUESTION)["question"] == "Autre chose ?"


# --- Passages --------------------------------------------------------------------------------

REMPLISSAGE = (
    " Ce paragraphe reste assez long pour former à lui seul un passage du document, car il"
    " dépasse le tiers de la taille d'un passage."
)


def documents(dossier, *paragraphes):
    dossier.mkdir(exist_ok=True)
    (dossier / "notes.txt").write_text("\n\n".join(paragraphes), encoding="utf-8")
    return dossier


@pytest.mark.parametrize(
    "question, cosinus, attendu",
    [
        ("Parlons de logistique", 0.32, 0.32),  # one shared distinctive word
        ("Parlons de tout", 0.32, None),  # none: 0.32 < 0.5
        ("Parlons de tout", 0.5, 0.5),  # exactly on its own threshold
        ("Et la certification ?", 0.16, 0.16),  # a long word of this passage alone
    ],
)
def test_passage_seuils(plongeur, tmp_path, question, cosinus, attendu):
    textes = [
        "Notre logistique couvre la France entière en quarante-huit heures." + REMPLISSAGE,
        "La certification obtenue en mars garantit la qualité." + REMPLISSAGE,
        "Un troisième passage sans rapport avec la question." + REMPLISSAGE,
    ]
    plongeur.vecteurs[question] = axe(0)
    cible = 1 if "certification" in question else 0
    plongeur.vecteurs[textes[cible]] = melange(0, cosinus)
    r = pret(documents(tmp_path / "k", *textes))
    trouve = r.passage(question)
    assert (trouve and trouve["score"]) == attendu
    if attendu is not None:
        assert trouve == {
            "document": "Notes",
            "titre": "",
            "texte": textes[cible],
            "score": attendu,
        }


def test_passage_mot_long_partage_par_deux_passages_ne_compte_pas(plongeur, tmp_path):
    textes = [
        "La certification obtenue en mars garantit la qualité." + REMPLISSAGE,
        "Une seconde certification est prévue pour l'an prochain." + REMPLISSAGE,
    ]
    plongeur.vecteurs["Et la certification ?"] = axe(0)
    plongeur.vecteurs[textes[0]] = melange(0, 0.16)
    assert pret(documents(tmp_path / "k", *textes)).passage("Et la certification ?") is None


def test_passage_seul_le_premier_est_essaye(plongeur, tmp_path):
    # The first passage leads by its word bonus but fails; the second would pass alone.
    textes = [
        "Nos camions couvrent la France entière." + REMPLISSAGE,
        "Un autre passage sans mot commun avec la question." + REMPLISSAGE,
    ]
    plongeur.vecteurs["Parlons de camions"] = axe(0)
    plongeur.vecteurs[textes[0]] = melange(0, 0.29, reste=14)
    plongeur.vecteurs[textes[1]] = melange(0, 0.35, reste=13)
    assert pret(documents(tmp_path / "k", *textes)).passage("Parlons de camions") is None


def test_extraits_meilleurs_dans_l_ordre_des_documents(plongeur, tmp_path):
    textes = [f"Passage numéro {i} du document." + REMPLISSAGE for i in range(12)]
    ordre = [3, 11, 0, 7, 5, 9, 1, 2]  # best first
    for rang, i in enumerate(ordre):
        plongeur.vecteurs[textes[i]] = melange(0, 0.9 - 0.1 * rang, reste=14 - rang)
    r = pret(documents(tmp_path / "k", *textes))
    assert [p["texte"] for p in r.extraits(QUESTION, 4)] == [textes[i] for i in sorted(ordre[:4])]
    assert len(r.extraits(QUESTION)) == 8 and len(r.extraits(QUESTION, 20)) == 12


# --- Document sentences and answer cards ------------------------------------------------------


def phrases_de(dossier, sections):
    """A Markdown document of titled sections, each a list of sentences of 8 words or more."""
    dossier.mkdir(exist_ok=True)
    blocs = [f"## {titre}\n\n" + "\n".join(phrases) for titre, phrases in sections]
    (dossier / "dossier.md").write_text("\n\n".join(blocs), encoding="utf-8")
    return dossier


def phrase(n):
    return f"La phrase numéro {n} décrit un point précis du dossier."


@pytest.mark.parametrize(
    "cosinus, demande, attendu",
    [
        # three sections, acceptable sentences: 9 words ask for 2, 10 words for 3
        ([0.8, 0.76, 0.74], "Un deux trois quatre cinq six sept huit neuf", [0, 1]),
        ([0.8, 0.76, 0.74], "Un deux trois quatre cinq six sept huit neuf dix", [0, 1, 2]),
        # a sentence more than 0.08 below the first kept one ends the list
        ([0.8, 0.7, 0.75], "Un deux", [0, 2]),
        ([0.8, 0.7, 0.3], "Un deux", [0]),
    ],
)
def test_phrases_nombre_et_ecart(plongeur, tmp_path, cosinus, demande, attendu):
    sections = [(f"Section {i}", [phrase(i)]) for i in range(3)]
    plongeur.vecteurs[demande] = axe(0)
    for i, c in enumerate(cosinus):
        plongeur.vecteurs[f"Section {i}. {phrase(i)}"] = melange(0, c, reste=14 - i)
    carte = pret(phrases_de(tmp_path / "k", sections)).repondre(demande, True)
    assert carte["genre"] == "documents"
    assert carte["reponse"] == " ".join(phrase(i) for i in attendu)
    assert (carte["titre"], carte["source"]) == (f"Section {attendu[0]}", "Dossier")
    assert list(carte) == ["genre", "titre", "source", "reponse", "mots_cles", "score"]


def test_phrases_question_des_documents_et_section_elargie(plongeur, tmp_path):
    questions = "Que faites-vous dans ce cas précis, selon vous ?"
    section = [phrase(1), questions, phrase(2), phrase(3)]
    plongeur.vecteurs[f"Titre. {questions}"] = melange(0, 0.95, reste=14)
    plongeur.vecteurs[f"Titre. {phrase(1)}"] = melange(0, 0.6, reste=13)
    r = pret(phrases_de(tmp_path / "k", [("Titre", section), ("Autre", [phrase(9)])]))
    # the question is never kept, but its short section comes back whole, in order
    assert r.repondre(QUESTION, True)["reponse"] == " ".join(section)
    # a statement asks for one sentence under the strict test, and never widens
    carte = r.repondre("Une remarque de cinq mots.", False)
    assert carte is None


def test_score_arrondi_au_pair_et_mot_rare(plongeur, tmp_path):
    sections = [("Budget", ["Le budget annuel de la mairie atteint quarante mille euros."])]
    plongeur.vecteurs["Quel budget ?"] = axe(0)
    plongeur.vecteurs["Budget. " + sections[0][1][0]] = melange(0, 0.125)
    carte = pret(phrases_de(tmp_path / "k", sections)).repondre("Quel budget ?", True)
    assert carte["score"] == 0.12 == round(0.125, 2)


# --- Grid questions --------------------------------------------------------------------------

GRILLE = [
    "Parlez-moi de votre expérience en management",
    "Comment gérez-vous un conflit en équipe",
    "Quelle est votre disponibilité pour commencer",
]


@pytest.mark.parametrize(
    "similarites, phrase_dite, attendu",
    [
        ((0.80, 0, 0), "Je voudrais savoir ceci", 0),
        ((0.78125, 0, 0), "Je voudrais savoir ceci", 0),  # above 0.78 by a hair
        ((0.5, 0, 0), "Et votre management alors", 0),  # one word of that question alone
        ((0.5, 0, 0), "Je voudrais savoir ceci", None),
        ((0.39, 0, 0), "management et expérience alors", None),
        ((0.5, 0, 0), "Et votre équipe alors", None),  # «votre» is in all three: no bonus
        ((0.60, 0.50, 0), "un conflit avec votre équipe", 1),  # 0.74 against 0.60
        ((0.75, 0.60, 0), "ce conflit quelque part", None),  # A chosen (0.75 > 0.72), refused
        ((0.9, 0, 0), "deux mots", None),
    ],
)
def test_question_de_grille(plongeur, tmp_path, similarites, phrase_dite, attendu):
    dossier = tmp_path / "k"
    dossier.mkdir()
    (dossier / "grille.md").write_text(
        "".join(f"#### « {q} »\nRelance : pourquoi ?\n\n" for q in GRILLE), encoding="utf-8"
    )
    plongeur.vecteurs[phrase_dite] = axe(0)
    for i, (q, s) in enumerate(zip(GRILLE, similarites)):
        plongeur.vecteurs[q] = melange(0, s, reste=14 - i) if s else axe(1 + i)
    r = pret(dossier, "recrutement")
    assert r.grille[0] == {"question": GRILLE[0], "document": "Grille", "relance": "pourquoi ?"}
    assert r.question_de_grille(phrase_dite) == attendu


# --- Readiness, stop -------------------------------------------------------------------------


def test_rien_a_indexer_aucun_modele_aucun_statut(plongeur, tmp_path):
    (tmp_path / "k").mkdir()
    statuts = []
    r = copilote.Rapprocheur(tmp_path / "k", statuts.append, "reunion")
    time.sleep(0.5)
    assert (r.pret, statuts, plongeur.chargements) == (False, [], [])
    assert r.chercher(QUESTION) is None and r.repondre(QUESTION, True) is None
    assert r.passage(QUESTION) is None and r.extraits(QUESTION) == []
    assert r.question_de_grille("une phrase de grille") is None
    assert (r.entrees, r.passages, r.types, r.phrases, r.grille) == ([], [], [], [], [])


def test_echec_du_chargement_puis_nouvel_essai(plongeur, tmp_path, capfd):
    dossier = cartes(tmp_path / "k", "Carte A ?")
    plongeur.echecs = 1
    statuts = []
    r = copilote.Rapprocheur(dossier, statuts.append, "reunion")
    attendre(lambda: len(statuts) == 2)
    assert statuts == [
        "Préparation des fiches…",
        "Fiches préparées indisponibles (voir erreurs.log)",
    ]
    assert not r.pret and "modèle introuvable" in capfd.readouterr().err
    statuts.clear()
    pret(dossier, statuts=statuts)
    assert statuts == ["Préparation des fiches…", "1 réponse préparée prête à s'afficher"]
    # loaded once for the process: a third build reuses it, and still says so
    statuts.clear()
    pret(dossier, statuts=statuts)
    assert statuts[0] == "Préparation des fiches…"
    assert len(plongeur.chargements) == 2


def test_arret_pendant_l_indexation_et_requetes_d_un_autre_rapprocheur(plongeur, tmp_path):
    premier = pret(cartes(tmp_path / "a", "Carte A ?"))
    plongeur.vecteurs["Carte A ?"] = melange(0, 0.9)
    premier = pret(tmp_path / "a")
    plongeur.retenir = {"Carte B ?"}
    statuts = []
    second = copilote.Rapprocheur(cartes(tmp_path / "b", "Carte B ?"), statuts.append, "reunion")
    assert plongeur.retenue.wait(10)
    # the other matcher answers while this one's indexing waits inside the model
    debut = time.monotonic()
    assert premier.chercher(QUESTION)["question"] == "Carte A ?"
    assert time.monotonic() - debut < 1
    second.arreter()
    plongeur.liberer()
    time.sleep(0.3)
    assert statuts == ["Préparation des fiches…"] and not second.pret


def test_fichier_illisible_signale_une_fois_et_ignore(plongeur, tmp_path, capfd):
    dossier = cartes(tmp_path / "k", "Carte A ?")
    (dossier / "abime.md").mkdir()
    (dossier / "ancien.md").write_bytes(
        "### Carte Windows ?\nRéponse accentuée : été.\n".encode("cp1252")
    )
    r = pret(dossier, "recrutement")
    assert [e["question"] for e in r.entrees] == ["Carte Windows ?", "Carte A ?"]
    signales = [
        ligne for ligne in capfd.readouterr().err.splitlines() if "Fichier illisible" in ligne
    ]
    assert len(signales) == 1 and "abime.md" in signales[0]


# a header whose shape does not fit in memory, over no data
DEMESURE = (
    b"\x93NUMPY\x01\x00v\x00"
    + (b"{'descr': '<f4', 'fortran_order': False, 'shape': (4611686018427387904, 1), }").ljust(117)
    + b"\n"
)


@pytest.mark.parametrize("abime", [b"pas un tableau", "lignes en trop", DEMESURE])
def test_vecteurs_de_packs_abimes_refaits(plongeur, tmp_path, abime):
    (tmp_path / "vide").mkdir()
    questions = [t["question"] for t in pret(tmp_path / "vide", "commercial").types]
    cle = hashlib.sha1("\n".join([copilote.MODELE_SENS, *questions]).encode()).hexdigest()[:16]
    fichier = CACHE / f"types-{cle}.npy"
    assert [f.name for f in CACHE.glob("types-*.npy")] == [fichier.name]
    if isinstance(abime, bytes):
        fichier.write_bytes(abime)
    else:
        np.save(fichier, np.ones((len(questions) + 1, 16), dtype=np.float32))
    (CACHE / "types-ancien.npy").write_bytes(b"")
    appels = len(plongeur.appels)
    r = pret(tmp_path / "vide", "commercial")
    assert len(plongeur.appels) == appels + 1  # embedded again, once
    assert np.load(fichier).shape == (len(questions), 16) == r.vecteurs_types.shape
    assert [f.name for f in CACHE.glob("types-*.npy")] == [fichier.name]


NON_SUPPRIME = "L'ancien cache « {} » ne peut pas être supprimé : le dossier n'est pas vide."
NON_ECRIT = "Le fichier « {} » ne peut pas être écrit : c'est un dossier, pas un fichier."


@pytest.mark.parametrize(
    ("bloque", "phrases"), [("ancien", [NON_SUPPRIME]), ("nouveau", [NON_SUPPRIME, NON_ECRIT])]
)
def test_cache_de_vecteurs_bloque_le_rapprocheur_sert_de_memoire(
    plongeur, tmp_path, capfd, bloque, phrases
):
    """A locked cache file (here a folder that holds a file, so that it can be neither removed
    nor replaced) is printed, and the pack answers still show."""
    (tmp_path / "vide").mkdir()
    questions = [t["question"] for t in pret(tmp_path / "vide", "commercial").types]
    (fichier,) = CACHE.glob("types-*.npy")
    fichier.unlink()
    verrou = CACHE / ("types-ancien.npy" if bloque == "ancien" else fichier.name)
    verrou.mkdir()
    (verrou / "ouvert-ailleurs").write_bytes(b"")
    plongeur.vecteurs[questions[0]] = axe(0)
    capfd.readouterr()
    try:
        statuts = []
        r = pret(tmp_path / "vide", "commercial", statuts)
        assert statuts[-1] == f"{len(questions)} réponses types prêtes à s'afficher"
        assert r.vecteurs_types.shape == (len(questions), 16)
        carte = r.repondre(QUESTION, True)
        assert (carte["genre"], carte["titre"]) == ("type", questions[0])
        imprime = [ligne for ligne in capfd.readouterr().err.splitlines() if str(verrou) in ligne]
        assert imprime == [phrase.format(verrou) for phrase in phrases]
        assert fichier.is_file() is (bloque == "ancien")
    finally:
        for f in verrou.iterdir():
            f.unlink()
        verrou.rmdir()


def test_vecteurs_en_cache_rend_ses_lignes(plongeur):
    modele = sys.modules["fastembed"].TextEmbedding(copilote.MODELE_SENS)
    for _ in range(2):  # computed, then read back from the cache
        lignes = copilote.vecteurs_en_cache(modele, [QUESTION, "Autre chose ?"])
        np.testing.assert_array_equal(lignes[0], np.array(axe(0), np.float32) / 3)
        assert lignes.shape == (2, 16) and np.isfinite(lignes).all()
