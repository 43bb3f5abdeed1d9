"""The prompter's thread: its session and warm-up, the batches of requests, failures and stop,
against the scripted `claude` program, on the simulated clock."""

import json
import os
import queue
import tempfile
import time

import keyring
import pytest
from doubles.attente import attendre
from doubles.pair_ia import RETENUE, PairIA, chat_sse, messages_sse
from doubles.scenario_claude import OutilClaude, bloc_texte, processus_termine, recherche, resultat

import beta
import copilote
import moteurs

CONNEXION = ("statut", "Connexion à Claude…")
PRET = ("statut", "Prêt : j'écoute le client")
REFLECHIT = ("statut", "Claude réfléchit…")
FIN = ("fin", None)
COUPEE = ("fin", {"interrompue": True})
ARRETE = "Claude Code s'est arrêté, il sera relancé à la prochaine question."
AUCUNE_IA = "Aucune IA connectée."
RELAIS = " Tes fiches et tes documents prennent le relais."
ENCORE = (
    "erreur",
    "Pas de réponse de l'IA cette fois : tes fiches et tes documents prennent le relais.",
)
RECHERCHE = object()


def tour(*morceaux, attente=None):
    """One answer of the tool: a text block per text, a web search for RECHERCHE; `attente`
    holds everything after the first piece back until that gate is opened."""
    etapes, index = [], 0
    for rang, morceau in enumerate(morceaux):
        if rang == 1 and attente:
            etapes.append({"attendre": attente})
        if morceau is RECHERCHE:
            etapes += recherche(index)
            index += 2
        else:
            etapes += bloc_texte(morceau, index=index)
            index += 1
    return [*etapes, resultat()]


PRETS = "Nous sommes prêts à répondre."
ECHAUFFEMENT = tour(PRETS)


class Evenements:
    """Stands for the event queue: what the prompter puts, in order."""

    def __init__(self, mode):
        self.file = queue.Queue()
        self.pret = ("statut", f"Prêt : j'écoute {copilote.MODES[mode]['le']}")

    def __call__(self, paire):
        self.file.put(paire)

    def jusqu_a(self, *fins, delai=10.0):
        """The pairs up to the first one of `fins`, that one included."""
        lues = []
        limite = time.monotonic() + delai
        while not lues or lues[-1] not in fins:
            try:
                lues.append(self.file.get(timeout=max(0.0, limite - time.monotonic())))
            except queue.Empty:
                raise AssertionError(f"aucun de {fins} après {lues}") from None
        return lues

    def reponse(self):
        """The pairs of one request, up to the ready status that follows it, shown or not."""
        return self.jusqu_a(self.pret)

    def restantes(self, delai=0.2):
        """The pairs put until the prompter has been quiet for a while."""
        time.sleep(delai)
        lues = []
        while not self.file.empty():
            lues.append(self.file.get_nowait())
        return lues

    def rien_de_plus(self):
        assert self.restantes() == []


@pytest.fixture
def outil(tmp_path, monkeypatch):
    outil = OutilClaude(tmp_path / "outil")
    monkeypatch.setenv("PATH", f"{outil.dossier_programme}{os.pathsep}{os.environ['PATH']}")
    monkeypatch.setenv("CLAUDE_DOUBLE", str(outil.dossier))
    moteurs.configurer("claude_code", str(tmp_path / "cache"))
    yield outil
    moteurs.configurer("claude_code", tempfile.gettempdir())
    for note in outil.journal("lancement"):
        attendre(lambda note=note: processus_termine(note["pid"]))


@pytest.fixture
def horloge():
    beta._horloge_simulee()
    yield beta._avancer
    beta._horloge_reelle()


@pytest.fixture
def souffleur(outil, horloge):
    """Makes prompters (with their events), each stopped at the end of the test."""
    faits = []

    def fabriquer(mode="commercial", consignes="Consignes du mode"):
        evenements = Evenements(mode)
        s = copilote.Souffleur("haiku", "low", consignes, mode, evenements)
        faits.append(s)
        return s, evenements

    yield fabriquer
    for s in faits:
        s.arreter()


def demarre(souffleur, outil, *tours, mode="commercial"):
    """A started prompter whose session answers its warm-up, then `tours` in order."""
    outil.scenario(tours=[ECHAUFFEMENT, *tours])
    s, evenements = souffleur(mode)
    s.start()
    assert evenements.jusqu_a(evenements.pret) == [CONNEXION, evenements.pret]
    return s, evenements


def messages(outil):
    """What each run of the tool received, by run, in order."""
    par_run = {}
    for note in outil.journal("message"):
        contenu = json.loads(note["texte"])["message"]["content"]
        par_run.setdefault(note["pid"], []).append(contenu)
    return list(par_run.values())


def montree(titre, *textes):
    """The pairs of an answer shown: its heading, its delay on the still clock, its text, its end."""
    return [("question", titre), ("latence", 0.0), *[("texte", t) for t in textes], FIN]


def echauffement(du, question):
    return (
        "(Essai de démarrage : ignore-le pour la suite de l'appel.)\n"
        f"Question {du} : « {question} »\nDonne la réponse à dire."
    )


def test_demarrage_reponse_et_renouvellement(souffleur, outil):
    s, evenements = demarre(
        souffleur, outil, tour("Nous livrons", " en 48 heures", " partout."), ECHAUFFEMENT
    )
    s.demander("Le message", "Livrez-vous vite ?")
    assert evenements.reponse() == [
        REFLECHIT,
        *montree("Livrez-vous vite ?", "Nous livrons en 48 heures", " partout."),
        PRET,
    ]
    # The warm-up is built from the mode current at renewal time.
    s.mode = "entretien"
    assert (s.mode, s.interlocuteur) == ("entretien", "le recruteur")
    s.nouvelle_session()
    assert evenements.jusqu_a(("statut", "Prêt : j'écoute le recruteur")) == [
        CONNEXION,
        ("statut", "Prêt : j'écoute le recruteur"),
    ]
    evenements.rien_de_plus()
    premier, second = messages(outil)
    assert premier == [
        echauffement("du client", "Pouvez-vous me présenter votre offre en deux mots ?"),
        "Le message",
    ]
    assert second == [echauffement("du recruteur", "Pouvez-vous vous présenter en quelques mots ?")]
    lancements = outil.journal("lancement")
    assert processus_termine(lancements[0]["pid"])
    assert [n["consignes"] for n in lancements] == ["Consignes du mode"] * 2


# A request answered while these wait; then one answer for the whole batch. "?" marks an
# uncertain request, "|" a renewal marker.
@pytest.mark.parametrize(
    "lot, choisie, relances",
    [
        ("A B C", "C", 0),
        ("A? B", "B", 0),
        ("A B?", "A", 0),
        ("A? B C?", "B", 0),
        ("A? B?", "B?", 0),
        ("A | B", "B", 1),
        ("A |", None, 1),
        ("| A? |", None, 1),
    ],
)
def test_un_lot_donne_une_seule_reponse(souffleur, outil, lot, choisie, relances):
    s, evenements = demarre(
        souffleur, outil, tour("Première ", "réponse.", attente="suite"), tour("Réponse au lot.")
    )
    s.demander("premiere", "Première")
    outil.attendre("bloque")
    for nom in lot.split():
        if nom == "|":
            s.nouvelle_session()
        else:
            s.demander(f"demande {nom}", nom, incertain=nom.endswith("?"))
    outil.liberer("suite")
    assert evenements.reponse()[-3:] == [("texte", "Première réponse."), FIN, PRET]
    if relances and choisie:
        # A renewed session answers the request that waits at once, without warm-up: its fresh
        # run answers from its first turn.
        attendu = [CONNEXION, REFLECHIT, *montree(choisie, PRETS), PRET]
    elif relances:
        attendu = [CONNEXION, PRET]
    else:
        attendu = [REFLECHIT, *montree(choisie, "Réponse au lot."), PRET]
    assert evenements.jusqu_a(PRET) == attendu
    evenements.rien_de_plus()
    runs = messages(outil)
    assert len(runs) == 1 + relances
    demandes = [m for run in runs for m in run if m.startswith("demande")]
    assert demandes == ([f"demande {choisie}"] if choisie else [])
    if relances and choisie:
        assert runs[1] == [f"demande {choisie}"]


def test_recharger_rouvre_sans_echauffement(souffleur, outil):
    s, evenements = demarre(souffleur, outil)
    assert s.session is not None and s.session.vivante()
    s.recharger("Nouvelles consignes")
    assert s.session is None and s.consignes == "Nouvelles consignes"
    premier = outil.journal("lancement")[0]
    attendre(lambda: processus_termine(premier["pid"]))
    s.demander("Après", "Après ?")
    assert evenements.reponse() == [REFLECHIT, *montree("Après ?", PRETS), PRET]
    assert [n["consignes"] for n in outil.journal("lancement")] == [
        "Consignes du mode",
        "Nouvelles consignes",
    ]
    assert messages(outil)[1] == ["Après"]


def test_recharger_avec_l_api_ouvre_une_conversation_neuve(tmp_path, horloge):
    """The service's session stays alive once closed: it is dropped all the same."""
    keyring.set_password("Tavelune", "anthropic", "sk-ant-essai-0123456789")
    moteurs.configurer("api", tmp_path)
    evenements = Evenements("commercial")
    with PairIA(messages_sse(PRETS), messages_sse("Un."), messages_sse("Deux.")) as pair:
        avant = moteurs._adresse_api(pair.url)
        s = copilote.Souffleur("haiku", "low", "Consignes du mode", "commercial", evenements)
        try:
            s.start()
            assert evenements.jusqu_a(evenements.pret)[-1] == evenements.pret
            s.demander("un", "Un ?")
            assert evenements.reponse()[-3:] == [("texte", "Un."), FIN, PRET]
            ancienne = s.session
            s.recharger("Nouvelles consignes")
            assert s.session is None and ancienne.vivante()
            s.demander("deux", "Deux ?")
            assert evenements.reponse() == [REFLECHIT, *montree("Deux ?", "Deux."), PRET]
            corps = pair.attendre(3)[2].json()
        finally:
            s.arreter()
            moteurs._adresse_api(avant)
            moteurs.configurer("claude_code", tempfile.gettempdir())
            keyring.delete_password("Tavelune", "anthropic")
    assert [bloc["text"] for bloc in corps["system"]] == ["Nouvelles consignes"]
    assert [m["role"] for m in corps["messages"]] == ["user"]


# A request that waits when the session opens skips the warm-up; one that comes while the
# warm-up streams cuts it, as no failure. Either is answered at once, and nothing makes up for
# the warm-up afterwards.
@pytest.mark.parametrize("quand", ["avant", "pendant"])
def test_une_demande_n_attend_pas_l_echauffement(souffleur, outil, quand):
    outil.scenario(tours=[tour("Nous sommes", " prêts.", attente="jamais")])
    s, evenements = souffleur()
    if quand == "pendant":
        s.start()
        outil.attendre("bloque")
    else:
        s.nouvelle_session()  # nothing to renew yet
        assert not s.demarre
    outil.scenario(tours=[tour("Nous livrons en 48 heures.")])
    s.demander("Tapée", "Ma question · Tapée")
    assert evenements.reponse() == [
        CONNEXION,
        REFLECHIT,
        *montree("Ma question · Tapée", "Nous livrons en 48 heures."),
        PRET,
    ]
    s.start()
    evenements.rien_de_plus()
    coupee = [echauffement("du client", "Pouvez-vous me présenter votre offre en deux mots ?")]
    assert messages(outil) == ([coupee] if quand == "pendant" else []) + [["Tapée"]]


def test_un_echauffement_coupe_ne_reste_pas_dans_la_conversation(tmp_path, horloge):
    """A service that wants the turns to alternate gets the typed question alone after the
    instructions, not behind the warm-up's unanswered one."""
    evenements = Evenements("commercial")
    with PairIA(chat_sse("Nous sommes", RETENUE, " prêts."), chat_sse("Sous 48 heures.")) as pair:
        moteurs.configurer(
            "compatible", tmp_path, {"fournisseur": "local", "url": pair.url, "modele": "m"}
        )
        s = copilote.Souffleur("haiku", "low", "Consignes du mode", "commercial", evenements)
        try:
            s.start()
            pair.attendre(1)
            s.demander("Tapée", "Tapée ?")
            assert evenements.reponse()[-3:] == [("texte", "Sous 48 heures."), FIN, PRET]
            corps = pair.attendre(2)[1].json()
        finally:
            s.arreter()
            moteurs.configurer("claude_code", tempfile.gettempdir())
    assert corps["messages"] == [
        {"role": "system", "content": "Consignes du mode"},
        {"role": "user", "content": "Tapée"},
    ]


@pytest.mark.parametrize(
    "reponse, attendu",
    [
        # Words were shown: no fallback, and the answer ends as cut.
        ([*bloc_texte("Nous livrons en quarante-huit heures"), {"quitter": 3}], "montree"),
        # Received but too short to show yet: shown after the failure, as cut.
        ([*bloc_texte("Nous livrons"), {"quitter": 3}], "retenue"),
        ([{"quitter": 3}], "rien"),
    ],
    ids=["apres-des-mots", "avant-d-etre-montree", "avant-tout-mot"],
)
def test_une_session_morte_est_remplacee(souffleur, outil, reponse, attendu):
    s, evenements = demarre(souffleur, outil, reponse)
    s.demander("Un", "Un ?", secours="Un ?")
    erreur = ("erreur", moteurs.message_clair(ARRETE) + RELAIS)
    if attendu == "montree":
        fin = [*montree("Un ?", "Nous livrons en quarante-huit heures")[:-1], erreur, COUPEE]
    elif attendu == "retenue":
        fin = [erreur, ("secours", "Un ?"), *montree("Un ?", "Nous livrons")[:-1], COUPEE]
    else:
        fin = [erreur, ("secours", "Un ?")]
    assert evenements.reponse() == [REFLECHIT, *fin, PRET]
    assert s.session is None
    # Reopened without warm-up nor connection status; its run answers from its first turn.
    s.demander("Deux", "Deux ?")
    assert evenements.reponse() == [REFLECHIT, *montree("Deux ?", PRETS), PRET]
    assert messages(outil)[1] == ["Deux"]


def test_les_pannes_sont_espacees(souffleur, outil, horloge):
    moteurs.configurer("aucun", tempfile.gettempdir())
    s, evenements = souffleur()
    erreur = ("erreur", moteurs.message_clair(AUCUNE_IA) + RELAIS)
    s.start()
    # The first failure after start shows (the quiet time runs from the epoch); the status
    # does not stay on the connection.
    assert evenements.jusqu_a(PRET) == [("statut", "Connexion à L'IA…"), erreur, PRET]
    # A repeat within the pause is told in one short line: this answer will not come either.
    for ecart, secours, montre in [(60, "S1", [ENCORE]), (90, "", [ENCORE]), (121, None, [erreur])]:
        horloge(ecart)
        avant = s.derniere_panne
        s.demander("q", "Q", secours=secours)
        attendre(lambda avant=avant: s.derniere_panne > avant)
        secourue = [("secours", secours)] if secours else []
        assert evenements.jusqu_a(PRET) == [*montre, *secourue, PRET]
    assert s.session is None


@pytest.mark.parametrize("attente", ["file", "moteur"])
def test_arreter_reveille_le_souffleur(souffleur, outil, attente):
    s, evenements = demarre(souffleur, outil, tour("Bon", "jour", attente="jamais"))
    if attente == "moteur":
        s.demander("Bloquée", "Bloquée ?")
        outil.attendre("bloque")
    debut = time.monotonic()
    s.arreter()
    assert time.monotonic() - debut < 5
    (lancement,) = outil.journal("lancement")
    assert processus_termine(lancement["pid"])
    assert s.session is None
    s.demander("Après l'arrêt", "Après ?")
    # The request cut by the stop has its thinking status; nothing follows, nothing is asked.
    assert evenements.restantes() == ([REFLECHIT] if attente == "moteur" else [])
    assert len(outil.journal("lancement")) == 1


def test_une_recherche_par_statut_hors_echauffement(souffleur, outil):
    outil.scenario(
        tours=[
            tour(RECHERCHE, "Nous sommes prêts."),
            tour(RECHERCHE, "Nous livrons en 48 heures", RECHERCHE, " partout."),
        ]
    )
    s, evenements = souffleur()
    s.start()
    assert evenements.jusqu_a(PRET) == [CONNEXION, PRET]
    s.demander("Recherche", "Météo ?")
    recherche_vue = ("statut", "🔎 Recherche sur internet…")
    assert evenements.reponse() == [
        REFLECHIT,
        recherche_vue,
        ("question", "Météo ?"),
        ("latence", 0.0),
        ("texte", "Nous livrons en 48 heures"),
        recherche_vue,
        ("texte", " partout."),
        FIN,
        PRET,
    ]
