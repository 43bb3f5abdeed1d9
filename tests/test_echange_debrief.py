"""The debrief of an exchange: the AI's record with the analysis of the user's answers, or the
one computed on the machine, saved beside the journal and announced to the page, against
loopback AI services."""

import json
import re
import subprocess
import sys
import threading
import time

import keyring
import keyring.errors
import pytest

import copilote
from doubles.orchestre import orchestre  # noqa: F401  (fixture)
from doubles.pair_ia import RETENUE, PairIA, chat_sse, erreur, messages_sse
from doubles.pair_ia import service_anthropic  # noqa: F401  (fixture `anthropic`)
from doubles.usage import EvenementsUsage

ID = "2026-03-14_100000"
ENTETE = "=== Appel commercial · 14/03/2026 10:00:00 · usage=commercial ==="
SIMULATION = "=== Simulation · Appel commercial · 14/03/2026 10:00:00 · usage=commercial ==="
DIT = [
    "[10:00:00] Client : Vous livrez où exactement ?",
    "[10:00:05] Moi : Partout en France, en 48 heures.",
    "[10:00:09] Note : Rappeler lundi",
]
AFFICHE = "[10:00:01] Fiche préparée « Livraison » (ressemblance 0.9) : Partout en France."
LIGNES = [DIT[0], AFFICHE, *DIT[1:]]

# The main answer, in the shapes an AI may give, and the analysis.
PRINCIPALE = {
    "titre": "Acme : livraison",
    "resume": "Le client demande les délais.",
    "decisions": None,
    "a_faire": ["Envoyer le devis", {"texte": "Rappeler lundi", "fait": 1}, None],
    "prochaine_etape": None,
    "points_cles": "Livraison en 48 heures",
    "mail": {"objet": "Suite de notre appel", "corps": None},
    "note": 3,
    "humeur": 4,
    "pas_ce_type": True,
    "notes_enrichies": [{"note": "Rappeler lundi", "ajouts": ["Avant midi"]}],
}
QUESTIONS = [
    {"question": "Où livrez-vous ?", "verdict": "solide", "ma_reponse": "Partout", "conseil": ""}
]
ANALYSE = {"note": 8, "questions": QUESTIONS, "ameliorations": []}


def ecrire_journal(entete=ENTETE, lignes=LIGNES):
    copilote.APPELS.mkdir(parents=True, exist_ok=True)
    journal = copilote.APPELS / f"{ID}.txt"
    journal.write_text("\n".join([entete, *lignes]) + "\n", encoding="utf-8")
    return journal


def fichiers(journal):
    return [journal.with_name(f"{ID}-debrief.{ext}") for ext in ("json", "md")]


def enregistre(journal):
    return json.loads(fichiers(journal)[0].read_text(encoding="utf-8"))


def fin(d, genre="debrief_fin", nombre=1):
    d.fenetre.attendre(lambda _: d.fenetre.genres().count(genre) >= nombre)
    return d.fenetre.valeurs(genre)


@pytest.fixture
def compatible(orchestre):  # noqa: F811
    """An orchestrator on a loopback compatible service, whose loop runs, and that service."""
    with PairIA() as pair:

        def fabriquer(mode=None):
            reglages = {"compatible": {"url": pair.url + "/v1", "modele": "m"}}
            d = orchestre(mode=mode, moteur="compatible", reglages=reglages)
            d._distribuer()
            return d, pair

        yield fabriquer


@pytest.fixture
def anthropique(anthropic, orchestre):  # noqa: F811
    keyring.set_password("Tavelune", "anthropic", "sk-ant-debrief-0123456789")
    d = orchestre(moteur="api")
    d._distribuer()
    yield d, anthropic
    try:
        keyring.delete_password("Tavelune", "anthropic")
    except keyring.errors.PasswordDeleteError:
        pass


def analyse_retenue(d, pair):
    """A debrief started whose analysis is held until `pair.liberer()`; its journal."""
    journal = ecrire_journal()
    pair.repondre(chat_sse("{", RETENUE, "}"), chat_sse(json.dumps(PRINCIPALE)))
    d.lancer_debrief(journal)
    pair.attendre(1)
    return journal


def envoye(requete):
    """(instruction, text) of a compatible request."""
    messages = requete.json()["messages"]
    return messages[0]["content"], messages[1]["content"]


def test_debrief_de_l_ia(compatible):
    d, pair = compatible()
    journal = ecrire_journal()
    pair.repondre(chat_sse(json.dumps(ANALYSE)[:5], RETENUE, json.dumps(ANALYSE)[5:]))
    pair.repondre(chat_sse("Voici : " + json.dumps(PRINCIPALE)))
    with EvenementsUsage() as usage:
        d.lancer_debrief(journal)
        pair.attendre(1)
        # The compatible engine takes one request at a time: the analysis runs first.
        assert pair.silence(0.3) == [] and d.debriefs_en_cours == {ID}
        pair.liberer()
        assert fin(d) == [{"id": ID}]
        ((genere,),) = [[p for nom, p in usage.lus() if nom == "debrief_genere"]]
    assert genere.pop("duree_s") in (0, 1)
    assert genere == {"mode": "commercial", "moteur": "compatible", "sans_ia": False}
    assert d.debriefs_en_cours == set()

    (analyse, _), (principale, texte) = [envoye(r) for r in pair.requetes]
    assert analyse.startswith(
        "Tu analyses les réponses de l'utilisateur dans un appel commercial (l'utilisateur est le "
        "commercial), à partir de son journal."
    )
    assert principale.startswith("Tu fais le débrief de un appel commercial")
    assert '"notes_enrichies"' in principale and "{echange}" not in principale + analyse
    # Each asks for every key that the flow reads and the report renders, on named scales.
    for cle in ["titre", "resume", "decisions", "a_faire", "prochaine_etape", "points_cles",
                "idees", "questions_ouvertes", "signaux", "humeur", "mail", "objet", "corps",
                "pas_ce_type"]:  # fmt: skip
        assert f'"{cle}"' in principale, cle
    for cle in ["note", "questions", "question", "verdict", "ma_reponse", "conseil",
                "ameliorations", "point", "comment", "solide", "moyen", "a_retravailler",
                "non_capte"]:  # fmt: skip
        assert f'"{cle}"' in analyse, cle
    assert "de 1 à 5" in principale and "de 0 à 10" in analyse
    # The main request reads what was said; the analysis also what the screen showed.
    assert texte == (
        f"Journal de l'échange {ID} (ce qui a été dit, et les notes) :\n\n"
        + "\n".join([ENTETE, *DIT])
    )
    assert envoye(pair.requetes[0])[1] == (
        texte + "\n\nCe que le copilote a affiché à l'utilisateur pendant l'échange (ce n'est PAS "
        "ce qui a été dit) :\n\n" + AFFICHE
    )

    d_ = enregistre(journal)
    assert re.fullmatch(r"\d\d/\d\d/20\d\d \d\d:\d\d", d_.pop("genere_le"))
    assert d_ == {
        "titre": "Acme : livraison",
        "resume": "Le client demande les délais.",
        "decisions": [],
        "a_faire": [
            {"texte": "Envoyer le devis", "fait": False},
            {"texte": "Rappeler lundi", "fait": True},
        ],
        "prochaine_etape": "",
        "points_cles": ["Livraison en 48 heures"],
        "mail": {"objet": "Suite de notre appel", "corps": ""},
        "note": 8,
        "humeur": 4,
        "pas_ce_type": True,
        "notes_enrichies": [{"note": "Rappeler lundi", "ajouts": ["Avant midi"]}],
        "questions": QUESTIONS,
        "ameliorations": [],
        "mode": "commercial",
        "notes": ["Rappeler lundi"],
    }
    rapport = fichiers(journal)[1].read_text(encoding="utf-8")
    assert rapport.startswith("# Acme : livraison\n")
    assert "- [x] Rappeler lundi\n" in rapport and "## Mail de suivi\n" in rapport


RECRUTEMENT = "=== Entretien de recrutement · 14/03/2026 10:00:00 · usage=recrutement ==="


# Only a training call's header begins "=== Simulation · ": a meeting may be named so.
@pytest.mark.parametrize(
    "entete, entrainement, analyse",
    [
        (SIMULATION, True, "Tu analyses les réponses de l'utilisateur dans une simulation"),
        (
            ENTETE.replace("Appel commercial", "Simulation budget"),
            False,
            "Tu analyses les réponses de l'utilisateur dans un appel commercial",
        ),
        (RECRUTEMENT, False, "Tu analyses les réponses du candidat dans un entretien de recr"),
    ],
)
def test_les_deux_requetes_ensemble(anthropique, entete, entrainement, analyse):
    d, pair = anthropique
    journal = ecrire_journal(entete)
    # Whichever request comes first is held: the other one still comes.
    reponse = json.dumps(PRINCIPALE | ANALYSE)
    pair.repondre(messages_sse(reponse[:3], RETENUE, reponse[3:]), messages_sse(reponse))
    d.lancer_debrief(journal)
    # Generous: on a loaded machine each request first builds its own client.
    requetes = pair.attendre(2, delai=30)
    pair.liberer()
    fin(d)
    envois = {r.json()["model"]: r.json()["system"][0]["text"] for r in requetes}
    assert sorted(envois) == ["claude-haiku-5-5", "claude-sonnet-5-5"]
    assert envois["claude-sonnet-5-5"].startswith(analyse)
    assert envois["claude-haiku-5-5"].startswith("Tu fais le débrief de ")
    simulation = (
        "une simulation d'entraînement à un appel commercial (l'utilisateur est le "
        "commercial) : Tavelune jouait l'interlocuteur à voix haute."
    )
    assert [simulation in consigne for consigne in envois.values()] == [entrainement] * 2
    assert enregistre(journal)["pas_ce_type"] is not entrainement


def test_reunion_sans_analyse(anthropique):
    d, pair = anthropique
    entete = "=== Réunion · 14/03/2026 10:00:00 · usage=reunion ==="
    journal = ecrire_journal(entete, ["[10:00:00] Participant : On valide le budget ?", DIT[1]])
    pair.repondre(messages_sse(json.dumps({"titre": "Budget", "mail": {"objet": "CR"}})))
    d.lancer_debrief(journal)
    fin(d)
    assert pair.silence(0.3) == [] and len(pair.requetes) == 1
    corps = pair.requetes[0].json()
    assert corps["model"] == "claude-sonnet-5-5"
    assert corps["system"][0]["text"].startswith("Tu fais le compte rendu de une réunion")
    assert '"questions"' in corps["system"][0]["text"]
    assert '"notes_enrichies"' not in corps["system"][0]["text"]  # no note in this journal
    d_ = enregistre(journal)
    assert (d_["mode"], d_["pas_ce_type"], "questions" in d_) == ("reunion", False, False)
    assert "## Mail de compte rendu\n**Objet : CR**\n" in fichiers(journal)[1].read_text("utf-8")


@pytest.mark.parametrize(
    "analyse, principale, ia, lieu",
    [
        (chat_sse(json.dumps(ANALYSE)), chat_sse("Je n'ai rien compris."), False, "debrief"),
        (erreur(500, "panne"), chat_sse(json.dumps(PRINCIPALE)), True, "analyse"),
    ],
    ids=["principale_illisible", "analyse_en_panne"],
)
def test_une_requete_echoue(compatible, analyse, principale, ia, lieu):
    d, pair = compatible()
    journal = ecrire_journal()
    pair.repondre(analyse, principale)
    with EvenementsUsage() as usage:
        d.lancer_debrief(journal)
        fin(d)
        lus = usage.lus()
    assert [p["lieu"] for nom, p in lus if "lieu" in p] == [lieu]
    d_ = enregistre(journal)
    assert ("sans_ia" in d_) is not ia
    if ia:  # the local debrief's questions stand in for the analysis
        assert d_["titre"] == "Acme : livraison" and d_["note"] == 3
        assert [q["question"] for q in d_["questions"]] == ["Vous livrez où exactement ?"]
    else:
        assert d_["sans_ia"] is True and d_["panne"] and not d_["panne"].endswith(".")


def test_sans_ia_le_debrief_local(orchestre):  # noqa: F811
    d = orchestre()
    d._distribuer()
    journal = ecrire_journal()
    d.lancer_debrief(journal)
    fin(d)
    d_ = enregistre(journal)
    assert (d_["sans_ia"], d_["panne"], d_["mode"]) == (True, None, "commercial")


def test_un_seul_debrief_a_la_fois(compatible):
    d, pair = compatible()
    journal = analyse_retenue(d, pair)
    d.lancer_debrief(journal)
    pair.liberer()
    fin(d)
    assert pair.silence(0.3) == [] and len(pair.requetes) == 2
    assert d.debriefs_en_cours == set()
    pair.repondre(chat_sse("{}"), chat_sse(json.dumps(PRINCIPALE)))
    d.lancer_debrief(journal)  # once ended, it may run again
    fin(d, nombre=2)


def test_rapport_en_echec_garde_le_debrief(compatible):
    d, pair = compatible()
    journal = ecrire_journal()
    fichiers(journal)[1].mkdir()  # the report cannot be written
    pair.repondre(chat_sse(json.dumps(ANALYSE)), chat_sse(json.dumps(PRINCIPALE)))
    with EvenementsUsage() as usage:
        d.lancer_debrief(journal)
        assert fin(d) == [{"id": ID}]
        assert [p.get("lieu") for nom, p in usage.lus() if "lieu" in p] == ["debrief"]
    assert d.debriefs_en_cours == set() and d.fenetre.genres().count("debrief_fin") == 1
    assert "sans_ia" not in enregistre(journal) and enregistre(journal)["note"] == 8


def test_journal_supprime_pendant_le_debrief(compatible):
    d, pair = compatible()
    journal = analyse_retenue(d, pair)
    journal.unlink()
    pair.liberer()
    ((erreur_,),) = [fin(d, "debrief_erreur")]
    assert erreur_["id"] == ID and erreur_["message"]
    assert [f for f in copilote.APPELS.iterdir()] == []
    assert "debrief_fin" not in d.fenetre.genres()


@pytest.mark.parametrize("attendues", [1, 2], ids=["analyse", "principale"])
def test_fermer_pendant_l_attente(compatible, attendues):
    d, pair = compatible()
    journal = ecrire_journal()
    pair.repondre(*([chat_sse("{}")] * (attendues - 1)), chat_sse("{", RETENUE, "}"))
    d.lancer_debrief(journal)
    pair.attendre(attendues)
    debut = time.monotonic()
    arret = threading.Thread(target=d.arreter)
    arret.start()
    arret.join(3)
    pair.liberer()
    assert not arret.is_alive() and time.monotonic() - debut < 3
    assert [f.name for f in copilote.APPELS.iterdir()] == [journal.name]


SORTIE = """
import json, sys, types
import copilote
copilote.PREFS.write_text(json.dumps({"moteur": "compatible",
                                      "compatible": {"url": sys.argv[1], "modele": "m"}}))
d = copilote.Divuzeda(types.SimpleNamespace(mode=None, connaissances=None, claude="haiku",
                                            effort="low", whisper="small"))
d.lancer_debrief(copilote.APPELS / (sys.argv[2] + ".txt"))
print("lancé", flush=True)
sys.stdin.readline()
"""


def test_la_sortie_n_attend_pas_l_ia(orchestre):  # noqa: F811
    """The process ends soon after its last line while the analysis still waits."""
    orchestre().arreter()  # a data folder as the application leaves it
    ecrire_journal()
    with PairIA(chat_sse("{", RETENUE, "}")) as pair:
        enfant = subprocess.Popen(
            [sys.executable, "-c", SORTIE, pair.url, ID],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
        )
        assert enfant.stdout.readline() == "lancé\n"
        pair.attendre(1, 20)
        debut = time.monotonic()
        enfant.stdin.close()
        assert enfant.wait(10) == 0
        assert time.monotonic() - debut < 3
        pair.liberer()
    assert [f.name for f in copilote.APPELS.iterdir()] == [f"{ID}.txt"]
