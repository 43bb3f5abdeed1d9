"""The past exchanges with a person, found by their debrief title and journal label, and the
reminder of them in the AI instructions."""

import json

import pytest

import copilote
from doubles.orchestre import orchestre  # noqa: F401  (fixture)


def journal(identifiant, libelle, corps="", debrief=None):
    """Writes a journal, and its debrief when given, into the journal folder (emptied after
    each test by the orchestrator fixture)."""
    chemin = copilote.APPELS / f"{identifiant}.txt"
    chemin.write_text(
        f"=== {libelle} · 02/01/2023 10:00:00 · usage=commercial ===\n"
        f"[10:00:05] Client : {corps or 'Bonjour.'}\n",
        encoding="utf-8",
    )
    if debrief is not None:
        texte = debrief if isinstance(debrief, str) else json.dumps(debrief)
        (copilote.APPELS / f"{identifiant}-debrief.json").write_text(texte, encoding="utf-8")
    return chemin


def debrief(titre, resume="Fait.", suite=None, a_faire=()):
    d = {"titre": titre, "resume": resume, "a_faire": list(a_faire)}
    if suite is not None:
        d["prochaine_etape"] = suite
    return d


def passes():
    """Exchanges with Durand among others, oldest first; only two of them count."""
    journal(
        "2023-01-02_100000",
        "Société Durand",
        debrief=debrief(
            "Point annuel",
            "Budget validé.",
            "Envoyer le devis",
            [{"texte": "Devis", "fait": False}, {"texte": "Appel", "fait": True}],
        ),
    )
    journal(
        "2023-01-09_100000",
        "Appel commercial",
        debrief=debrief("Démo pour DURAND", "Démo faite.", ""),
    )
    journal(
        "2023-01-16_100000",
        "Appel commercial",
        corps="Durand en parle.",
        debrief=debrief("Autre sujet"),
    )
    journal("2023-01-23_100000", "Durand")  # no debrief
    journal("2023-01-30_100000", "Durand", debrief="{pas du json")
    journal("2023-02-06_100000", "Durand", debrief={})
    journal("notes", "Durand", debrief=debrief("Durand"))  # no exchange identifier
    # A journal that cannot be read, beside a debrief that can.
    (copilote.APPELS / "2023-02-13_100000.txt").mkdir()
    (copilote.APPELS / "2023-02-13_100000-debrief.json").write_text(
        json.dumps(debrief("Durand")), encoding="utf-8"
    )


ANNUEL = {
    "id": "2023-01-02_100000",
    "date": "Lundi 2 janvier 10:00",
    "titre": "Point annuel",
    "resume": "Budget validé.",
    "prochaine_etape": "Envoyer le devis",
    "a_faire": ["Devis"],
}
DEMO = {
    "id": "2023-01-09_100000",
    "date": "Lundi 9 janvier 10:00",
    "titre": "Démo pour DURAND",
    "resume": "Démo faite.",
    "prochaine_etape": "",
    "a_faire": [],
}


def test_historique_avec_une_personne(orchestre, tmp_path):
    d = orchestre(connaissances=tmp_path)
    passes()
    assert d.historique_avec("durand") == [DEMO, ANNUEL]
    assert d.historique_avec("Société-Durand") == [ANNUEL]
    assert d.historique_avec("Durand", 1) == [DEMO]


@pytest.mark.parametrize("nom", [None, "", "Du", " !? "])
def test_nom_trop_court(orchestre, tmp_path, nom):
    d = orchestre(connaissances=tmp_path)
    passes()
    assert d.historique_avec(nom) == []


@pytest.mark.parametrize(
    "nom, libelle, trouve",
    [
        ("Sage", "Appel commercial", False),  # the header's usage part is not looked at
        ("Réunion Dupont", "Dupont SA", True),  # a proper noun, as a whole word
        ("Réunion Dupont", "Dupontel SA", False),
        ("Point Visio", "Visio avec Martin", False),  # meeting words count for nothing
        ("durand fils", "Durand · Fils", True),  # a label that holds the fields' separator
    ],
)
def test_noms_propres(orchestre, tmp_path, nom, libelle, trouve):
    d = orchestre(connaissances=tmp_path)
    journal("2023-03-06_100000", libelle, debrief=debrief("Sans nom"))
    assert bool(d.historique_avec(nom)) is trouve


def test_l_echange_en_cours_n_est_pas_rappele(orchestre, tmp_path):
    d = orchestre(connaissances=tmp_path)
    journal(d.journal.stem, "Durand", debrief=debrief("Durand"))
    assert d.historique_avec("Durand") == []


def test_rappel_dans_les_consignes(orchestre, tmp_path):
    d = orchestre(reglages={"interlocuteur_nom": "Durand"}, connaissances=tmp_path)
    passes()
    assert d.consignes().endswith(
        "\n\nÉchanges précédents avec Durand (débriefs, du plus récent au plus ancien) :\n"
        "- Lundi 9 janvier 10:00 · Démo pour DURAND : Démo faite.\n"
        "- Lundi 2 janvier 10:00 · Point annuel : Budget validé. Suite prévue : Envoyer le devis"
    )
    # A name too long to correct still names the person whose debriefs are recalled.
    long = "Durand " + "x" * 40
    d = orchestre(reglages={"interlocuteur_nom": long}, connaissances=tmp_path)
    passes()
    assert long not in d.noms_a_bien_ecrire()
    assert f"Échanges précédents avec {long} (débriefs" in d.consignes()
