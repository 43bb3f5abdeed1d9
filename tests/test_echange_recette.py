"""Recipes: a fixed AI task on what was said in the exchange, started from the typed line and
answered in the journal and the page, against a loopback Anthropic service."""

import json
import pathlib
import re
import threading

import keyring
import keyring.errors
import pytest

import copilote
from doubles.orchestre import orchestre  # noqa: F401  (fixture)
from doubles.pair_ia import RETENUE, erreur_anthropic, messages_sse
from doubles.pair_ia import service_anthropic  # noqa: F401  (fixture `anthropic`)
from doubles.usage import EvenementsUsage

CLE = "sk-ant-recette-0123456789"
RESUME = "Résumé de l'échange"
# What was said, and what was shown, written in this order into the journal.
DIT = ["[10:00:00] Client : Vous livrez où ?", "[10:00:02] Note : Rappeler lundi"]
AFFICHE = [
    "[10:00:01] Fiche préparée « Livraison » (ressemblance 0.9) : Partout en France.",
    "[10:00:03] Recette « Résumé de l'échange » : Un ancien résumé.",
]
HEURE = r"\[\d\d:\d\d:\d\d\] "


@pytest.fixture
def pair(anthropic):  # noqa: F811
    """The Anthropic engine's service, with its stored key."""
    keyring.set_password("Tavelune", "anthropic", CLE)
    yield anthropic
    try:
        keyring.delete_password("Tavelune", "anthropic")
    except keyring.errors.PasswordDeleteError:
        pass


@pytest.fixture
def api(pair, orchestre):  # noqa: F811
    """The bridge of an orchestrator on that engine whose loop runs; `journal` writes the
    exchange so far."""

    def fabriquer(moteur="api", journal=True):
        d = orchestre(moteur=moteur)
        d._distribuer()
        if journal:
            for ligne in [DIT[0], AFFICHE[0], DIT[1], AFFICHE[1]]:
                d.noter(ligne)
        return copilote.Api(d)

    return fabriquer


def recettes(a, nombre=1):
    fenetre = a._c.fenetre
    fenetre.attendre(lambda evenements: fenetre.genres().count("recette") >= nombre)
    return fenetre.valeurs("recette")


def derniere_ligne(a):
    return pathlib.Path(a._c.journal).read_text(encoding="utf-8").splitlines()[-1]


def test_reponse_au_journal_et_a_la_page(api, pair):
    a = api()
    entete = pathlib.Path(a._c.journal).read_text(encoding="utf-8").splitlines()[0]
    pair.repondre(messages_sse("\n  Premier point.\n", "Second point.  \n\n"))
    assert a.demander("/Résumé merci") == "recette"
    assert recettes(a) == [{"titre": RESUME, "texte": "Premier point.\nSecond point."}]
    assert re.fullmatch(HEURE + f"Recette « {RESUME} » : Premier point. Second point.",
                        derniere_ligne(a))  # fmt: skip

    corps = pair.attendre(1)[0].json()
    assert (corps["model"], corps["output_config"]) == ("claude-haiku-5-5", {"effort": "low"})
    consigne = corps["system"][0]["text"]
    assert "Résume ce qui s'est dit jusqu'ici en 3 à 5 puces courtes" in consigne
    assert "{consigne}" not in consigne
    # Only what was said: the header, the other party and the notes; no card, no recipe.
    assert corps["messages"][0]["content"][0]["text"] == (
        "Transcription de l'échange :\n\n" + "\n".join([entete, *DIT])
    )
    (releve,) = [json.loads(ligne) for ligne in copilote.CONSOMMATION.read_text().splitlines()]
    assert releve["fonction"] == "recette"


@pytest.mark.parametrize(
    "texte, titre, consigne",
    [
        ("resume", RESUME, "Résume ce qui s'est dit"),
        ("E-MAIL à Paul", "Mail de suivi", "Écris le mail de suivi"),
        ("raté", "Ce que tu as peut-être raté", "Relève ce que l'utilisateur a peut-être raté"),
        ("  Questions  ", "Questions à poser", "Propose 3 questions pertinentes"),
        ("coaching", "Coaching", "Dis à l'utilisateur comment il s'en sort"),
    ],
)
def test_mots_des_recettes(api, pair, texte, titre, consigne):
    a = api()
    pair.repondre(messages_sse("Fait."))
    assert a.recette(texte) == "recette"
    assert recettes(a) == [{"titre": titre, "texte": "Fait."}]
    assert f"Ce qu'il te demande : {consigne}" in pair.attendre(1)[0].json()["system"][0]["text"]


@pytest.mark.parametrize(
    "ligne, moteur, journal, resultat",
    [
        ("/", "api", True, "recettes"),
        ("/ 42 coach", "api", True, "recettes"),
        ("/recettes", "api", True, "recettes"),
        ("/mail", "aucun", True, "sans_ia"),
        ("/coach", "api", False, "vide"),
    ],
)
def test_rien_ne_part(api, pair, ligne, moteur, journal, resultat):
    a = api(moteur=moteur, journal=journal)
    assert a.demander(ligne) == resultat
    assert pair.silence(0.3) == []
    assert a._c.fenetre.valeurs("recette") == []


def test_echec_du_moteur(api, pair):
    a = api()
    pair.repondre(erreur_anthropic(401, "invalid x-api-key", "authentication_error"))
    with EvenementsUsage() as usage:
        assert a.recette("actions") == "recette"
        texte = "L'IA n'a pas répondu : Clé refusée : Réglages > Connexion à l'IA."
        assert recettes(a) == [{"titre": "Actions à faire", "texte": texte}]
        assert re.fullmatch(HEURE + f"Recette « Actions à faire » : {re.escape(texte)}",
                            derniere_ligne(a))  # fmt: skip
        ((_, erreur), recette) = usage.lus()
        assert erreur["lieu"] == "recette"
        assert recette == ("recette", {"mode": "commercial", "recette": "Actions à faire"})


@pytest.mark.parametrize("pendant", ["journal supprimé", "nouvel échange"])
def test_reponse_au_journal_lu(api, pair, pendant):
    a = api()
    journal = pathlib.Path(a._c.journal)
    pair.repondre(messages_sse("Fait", RETENUE, "."))
    assert a.recette("resume") == "recette"
    pair.attendre(1)
    if pendant == "journal supprimé":
        journal.unlink()
    else:
        a.nouvel_echange()
    pair.liberer()
    assert recettes(a) == [{"titre": RESUME, "texte": "Fait."}]
    if pendant == "journal supprimé":
        assert not journal.exists()
    else:
        derniere = journal.read_text(encoding="utf-8").splitlines()[-1]
        assert re.fullmatch(HEURE + f"Recette « {RESUME} » : Fait.", derniere)
        assert not pathlib.Path(a._c.journal).exists()


def test_arret_pendant_la_recette(api, pair):
    a = api()
    avant = derniere_ligne(a)
    pair.repondre(messages_sse("Fait", RETENUE, "."))
    assert a.recette("resume") == "recette"
    pair.attendre(1)
    fin = threading.Thread(target=a._c.arreter)
    fin.start()
    fin.join(5)
    assert not fin.is_alive()
    pair.attendre_fermeture()
    assert a._c.fenetre.valeurs("recette") == [] and derniere_ligne(a) == avant


def test_sans_journal_rien_n_est_demande(api, pair):
    a = api(journal=False)
    with pytest.raises(FileNotFoundError):
        a._c.recette(RESUME, "Résume.")
    assert pair.requetes == []
