"""The matcher with the real sentence-embedding model: French wordings that differ find their
card, pack answer, CV sentences or grid question; unrelated ones find nothing."""

import json
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
import pytest

import analyse
import copilote
import moteurs
from doubles.pair_ia import PairIA, chat_sse

CACHE = copilote.CACHE


@pytest.fixture(autouse=True)
def cache_vide():
    def vider():
        if CACHE.exists():
            for f in CACHE.iterdir():
                if f.name == "fiches.json" or f.name.startswith("types-"):
                    f.unlink()

    vider()
    yield
    vider()
    moteurs.configurer("claude_code", tempfile.gettempdir())


def pret(dossier, mode="commercial", statuts=None):
    statuts = [] if statuts is None else statuts
    r = copilote.Rapprocheur(dossier, statuts.append, mode)
    fin = time.monotonic() + 120
    while not r.pret and not any("indisponibles" in s for s in statuts):
        assert time.monotonic() < fin
        time.sleep(0.02)
    assert r.pret, statuts
    return r


CARTES = """### Quel est votre délai de livraison ?
Nous livrons sous 48 heures partout en France.

### Proposez-vous une période d'essai ?
Oui, un mois d'essai gratuit, sans carte bancaire.

### Comment se passe l'installation ?
Un technicien installe le logiciel en une demi-journée.
"""


@pytest.fixture
def connaissances(tmp_path):
    dossier = tmp_path / "connaissances"
    dossier.mkdir()
    (dossier / "cartes.md").write_text(CARTES, encoding="utf-8")
    # A note about CVs, sorted before the CV itself, is no CV.
    (dossier / "Conseils pour mon CV.md").write_text(
        "## Rédiger son CV\n"
        "Un bon CV tient sur une page et commence par les expériences les plus récentes.\n"
        "Évitez la photo, relisez-le deux fois et adaptez-le à chaque offre d'emploi.\n",
        encoding="utf-8",
    )
    (dossier / "cv-ana.md").write_text(
        "## Expérience\n"
        "Responsable commerciale chez Arvel pendant six ans, avec une équipe de huit personnes.\n"
        "Avant cela, quatre ans de vente de logiciels aux PME de la région lyonnaise.\n"
        "Aujourd'hui, je pilote aussi les grands comptes de la société à Paris.\n",
        encoding="utf-8",
    )
    return dossier


ESSAI = "Est-ce que je peux essayer gratuitement ?"


def test_une_question_autrement_dite_trouve_sa_fiche_grace_aux_variantes(tmp_path, connaissances):
    moteurs.configurer("aucun", tmp_path)
    assert pret(connaissances).chercher(ESSAI) is None

    variantes = [
        {
            "id": 1,
            "variantes": [
                "Y a-t-il un essai gratuit ?",
                "On peut l'essayer gratuitement pendant un mois ?",
            ],
            "mots_cles": ["un mois", "sans carte"],
        },
        {"id": 0, "variantes": ["Vous livrez en combien de temps ?"]},
    ]
    with PairIA(chat_sse(json.dumps(variantes))) as pair:
        moteurs.configurer("compatible", tmp_path, {"url": pair.url + "/v1", "modele": "qwen"})
        statuts = []
        r = pret(connaissances, statuts=statuts)
        assert len(pair.requetes) == 1
    assert statuts == [
        "Préparation des fiches…",
        "L'IA prépare 3 nouvelles fiches…",
        "3 réponses préparées prêtes à s'afficher",
    ]
    assert [e.get("variantes") for e in r.entrees] == [
        ["Vous livrez en combien de temps ?"],
        variantes[0]["variantes"],
        [],
    ]
    trouvee = r.chercher(ESSAI)
    assert trouvee["question"] == "Proposez-vous une période d'essai ?"
    carte = r.repondre(ESSAI, True)
    assert (carte["genre"], carte["titre"], carte["mots_cles"]) == (
        "fiche",
        "Proposez-vous une période d'essai ?",
        ["un mois", "sans carte"],
    )
    # rows of questions and variants are unit vectors, though the model's are not
    assert r.vecteurs.shape == (6, 384) and r.vecteurs.dtype == np.float32
    assert np.allclose(np.linalg.norm(r.vecteurs, axis=1), 1, atol=1e-6)


@pytest.mark.parametrize(
    "question", ["Quel temps fait-il à Marseille demain ?", "Vous aimez le football ?"]
)
def test_une_question_sans_rapport_ne_trouve_rien(connaissances, question):
    r = pret(connaissances, "reunion")
    assert r.chercher(question) is None
    assert r.repondre(question, True) is None
    assert r.passage(question) is None


def test_une_question_de_parcours_trouve_le_cv(connaissances):
    r = pret(connaissances, "entretien")
    carte = r.repondre("Racontez-moi un peu votre parcours professionnel.", True)
    assert carte["source"] == "CV" and carte["genre"] in ("type", "documents")
    cv = [p["texte"] for p in r.phrases if p["document"] == "CV"][:2]
    assert cv[0].startswith("Responsable commerciale chez Arvel")
    if carte["genre"] == "documents":
        assert carte["reponse"] == " ".join(cv) and carte["score"] == 0.55
    else:
        assert carte["faits"] == [analyse.reperes(t)[0] for t in cv]
    # in another mode the same question gets no CV sentences
    autre = pret(connaissances, "reunion").repondre("Racontez-moi votre parcours.", True)
    assert autre is None or autre.get("source") != "CV"


def test_une_question_de_grille_reformulee_est_reconnue(tmp_path):
    dossier = tmp_path / "grille"
    dossier.mkdir()
    (dossier / "grille.md").write_text(
        "#### « Pourquoi voulez-vous quitter votre poste actuel ? »\n"
        "Relance : qu'est-ce qui vous manque aujourd'hui ?\n"
        "#### « Comment gérez-vous un client mécontent ? »\n"
        "Bon signe : il écoute avant de répondre\n",
        encoding="utf-8",
    )
    r = pret(dossier, "recrutement")
    assert r.question_de_grille("Pourquoi souhaitez-vous changer de poste ?") == 0
    assert r.question_de_grille("Que faites-vous face à un client pas content ?") == 1
    assert r.question_de_grille("J'ai bien reçu votre dossier hier") is None
    assert pret(dossier, "entretien") is not None and pret(dossier, "entretien").grille == []


@pytest.mark.parametrize("mode", ["commercial", "entretien"])
def test_chaque_question_de_pack_se_trouve_elle_meme(tmp_path, mode):
    (tmp_path / "vide").mkdir()
    statuts = []
    r = pret(tmp_path / "vide", mode, statuts)
    assert (
        len(r.types) >= 20 and statuts[-1] == f"{len(r.types)} réponses types prêtes à s'afficher"
    )
    perdues = []
    for t in r.types:
        carte = r.repondre(t["question"], True)
        if not carte or carte["genre"] != "type" or carte["titre"] != t["question"]:
            perdues.append(t["question"])
    assert perdues == []
    assert np.allclose(np.linalg.norm(r.vecteurs_types, axis=1), 1, atol=1e-6)

    # the pack vectors are kept on disk: a second build loads them as they are
    (fichier,) = CACHE.glob("types-*.npy")
    avant = fichier.stat().st_mtime_ns
    assert np.array_equal(np.load(fichier), r.vecteurs_types)
    second = pret(tmp_path / "vide", mode)
    assert fichier.stat().st_mtime_ns == avant and list(CACHE.glob("types-*.npy")) == [fichier]
    assert np.array_equal(second.vecteurs_types, r.vecteurs_types)


def test_requetes_de_plusieurs_fils_a_la_fois(connaissances):
    r = pret(connaissances, "reunion")
    questions = ["Sous combien de jours arrive ma commande ?", "Vous aimez le football ?"] * 8
    seules = [r.chercher(q) for q in questions]
    resultats = [None] * len(questions)

    def poser(i):
        resultats[i] = r.chercher(questions[i])

    fils = [threading.Thread(target=poser, args=(i,)) for i in range(len(questions))]
    for f in fils:
        f.start()
    for f in fils:
        f.join()
    assert resultats == seules and seules[0] is not None


def test_sortie_pendant_l_indexation(connaissances):
    script = (
        "import copilote, time\n"
        f"r = copilote.Rapprocheur({str(connaissances)!r}, print, 'commercial')\n"
        "time.sleep(0.2)\n"
    )
    fini = subprocess.run(
        [sys.executable, "-c", script], capture_output=True, text=True, timeout=120
    )
    assert fini.returncode == 0, fini.stderr
    assert fini.stdout.splitlines() == ["Préparation des fiches…"]
