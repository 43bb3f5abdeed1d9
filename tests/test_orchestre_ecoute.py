"""Listening on and off: the state word, the status texts, the prompter's start and renewal,
the captures and the start of the exchange."""

import shutil
import subprocess
import tempfile
import threading
import time

import pytest
from doubles.attente import attendre

import copilote
import moteurs
from doubles.fenetre import FenetreEnregistreuse
from doubles.invites import erreurs_de_mots, invites
from doubles.micro_fige import FluxBloque, encore_ouverts, micro_bloque  # noqa: F401
from doubles.orchestre import orchestre  # noqa: F401
from doubles.orchestre import vider_la_file
from doubles.scenario_claude import OutilClaude, reponse
from doubles.sons import enregistrements

VEILLE = "En veille : rien n'est écouté ni envoyé"
PAUSE = "En pause : rien n'est écouté ni envoyé"


def visibles(paires):
    return [(g, v) for g, v in paires if g in ("statut", "ecoute", "erreur")]


@pytest.mark.parametrize("mode, le", [("commercial", "le client"), ("recrutement", "le candidat")])
def test_sans_ia(orchestre, mode, le):
    d = orchestre(mode=mode, reglages={"micro": False})
    vider_la_file(d)
    d.activer_ecoute(True)
    assert visibles(vider_la_file(d)) == [
        ("statut", f"Prêt, sans IA : j'écoute {le}"),
        ("ecoute", "ecoute"),
    ]
    assert (d.ecoute.actif, d.micro.actif) == (True, False)  # the microphone is not wanted
    assert not d.souffleur_demarre and d.compteurs["debut"] is not None

    debut, mots = d.debut_ecoute, d.mots_au_debut
    d.mots_dits = 7
    d.activer_ecoute(True)  # again while on: the period goes on
    assert (d.debut_ecoute, d.mots_au_debut) == (debut, mots)
    assert visibles(vider_la_file(d))[-1] == ("ecoute", "ecoute")

    d.activer_ecoute(False)
    assert visibles(vider_la_file(d)) == [("statut", VEILLE), ("ecoute", "veille")]
    assert (d.ecoute.actif, d.micro.actif, d.ecoute_active) == (False, False, False)

    d.journal.write_text("=== Entretien ===\n", encoding="utf-8")
    d.activer_ecoute(False)  # off again: the same, now paused
    assert visibles(vider_la_file(d)) == [("statut", PAUSE), ("ecoute", "pause")]
    assert d.etat_ecoute() == "pause"


def test_micro_suit_le_reglage(orchestre):
    d = orchestre()
    d.activer_ecoute(True)
    assert (d.ecoute.actif, d.micro.actif) == (True, True)


def test_le_micro_n_est_ouvert_que_pendant_l_ecoute(orchestre):
    # On the tests' own sound server: what records the source "micro" is what would light
    # the microphone's lamp.
    d = orchestre(fenetre=FenetreEnregistreuse())
    api = copilote.Api(d)
    orchestre.demarrer(d)
    d.fenetre.attendre(lambda e: ("statut", VEILLE) in e)
    attendre(lambda: d.ecoute.dernier_son > 0)  # the other party's side stays open
    time.sleep(2.5)  # longer than a side takes to be said lost
    assert enregistrements("micro") == []  # standby
    # a microphone closed on purpose is not said lost
    assert not any(g == "capture_perdue" and v["moi"] for g, v in d.fenetre.evenements)

    d.activer_ecoute(True)
    attendre(lambda: len(enregistrements("micro")) == 1)
    api.reglage("micro", False)  # "micro coupé"
    attendre(lambda: enregistrements("micro") == [])
    api.reglage("micro", True)
    attendre(lambda: len(enregistrements("micro")) == 1)
    d.journal.write_text("=== Vente ===\n", encoding="utf-8")
    d.activer_ecoute(False)
    assert d.etat_ecoute() == "pause"
    attendre(lambda: enregistrements("micro") == [])

    fichier, attendu = invites(1)[0]
    d.activer_ecoute(True)
    attendre(lambda: d.micro.dernier_son > time.time() - 0.5, 10)
    subprocess.run(["paplay", "--device=alim_micro", str(fichier)], check=True, timeout=30)

    # A pause inside the prompt may cut it in two utterances: the test waits for both.
    def texte():
        return " ".join(v["texte"] for g, v in list(d.fenetre.evenements) if g == "moi")

    fin = time.monotonic() + 60
    while erreurs_de_mots(attendu, texte()) > 0.5 and time.monotonic() < fin:
        time.sleep(0.2)
    assert erreurs_de_mots(attendu, texte()) <= 0.5, (texte(), attendu)


class FluxLent(FluxBloque):
    """A stream whose every look at what is ready takes a second, as while the sound library
    is reset: its reader needs that long to let the device go."""

    @property
    def read_available(self):
        time.sleep(1.0)
        return 0


def test_le_micro_s_ouvre_et_se_ferme_sans_retenir_la_page(orchestre, micro_bloque):
    micro_bloque.InputStream = FluxLent
    d = orchestre()
    api = copilote.Api(d)
    d.micro.demarrer()
    allumer, eteindre = (lambda: d.activer_ecoute(True)), (lambda: d.activer_ecoute(False))
    micro = {True: lambda: api.reglage("micro", True), False: lambda: api.reglage("micro", False)}
    # What the page asks, quickly one after the other, and whether the microphone ends open.
    for appels, ouvert in [
        ([allumer], True),
        ([eteindre], False),
        ([allumer, eteindre], False),
        ([allumer, eteindre, allumer], True),
        ([micro[False], micro[True], micro[False]], False),
        ([micro[True]], True),
    ]:
        debut = time.monotonic()
        for appel in appels:
            appel()
        assert time.monotonic() - debut < 0.3
        time.sleep(2.5)  # longer than a reader takes to stop, and the next opening
        assert (len(encore_ouverts()), d.micro.suspendue) == (int(ouvert), not ouvert), appels


def test_debut_de_l_echange_une_seule_fois(orchestre):
    d = orchestre()
    d.activer_ecoute(True)
    debut = d.compteurs["debut"]
    assert debut == pytest.approx(copilote._maintenant(), abs=5)
    d.activer_ecoute(False)
    d.activer_ecoute(True)
    assert d.compteurs["debut"] == debut
    assert d.derniere_parole >= debut


@pytest.fixture
def outil(tmp_path):
    outil = OutilClaude(tmp_path / "claude")
    # The warm-up answer waits, so that the prompter has not said it is ready.
    outil.scenario(tours=[reponse("Bonjour", ".", attente="echauffement")])
    yield outil
    outil.liberer("echauffement")


def test_avec_ia_le_souffleur_demarre_puis_se_renouvelle(orchestre, outil):
    d = orchestre(outil=outil)
    vider_la_file(d)
    d.activer_ecoute(True)
    assert d.souffleur_demarre and not d.session_a_renouveler
    assert [
        p for p in visibles(vider_la_file(d)) if p[0] != "statut" or p[1].startswith("Prêt")
    ] == [("ecoute", "ecoute")]

    d.traiter_question("Quel est votre tarif pour dix personnes ?")
    assert d.envoi_en_direct is not None
    d.activer_ecoute(False)
    assert d.envoi_en_direct is None  # a live question whose sentence never ended is dropped
    vider_la_file(d)
    d.activer_ecoute(True)  # running, nothing to renew: this operation says it is ready
    assert ("statut", "Prêt : j'écoute le client") in visibles(vider_la_file(d))

    d.activer_ecoute(False)
    d.nouvel_echange()  # closed while listening is off: the next activation renews
    assert d.session_a_renouveler and d.compteurs["debut"] is None
    vider_la_file(d)
    d.activer_ecoute(True)
    assert not d.session_a_renouveler and d.compteurs["debut"] is not None
    assert not [v for g, v in vider_la_file(d) if g == "statut" and v.startswith("Prêt")]


def test_souffleur_deja_lance_par_une_question(orchestre, outil):
    # A question typed before listening starts the prompter; switching on then finds it ready.
    d = orchestre(outil=outil)
    d.envoyer("Quel est votre tarif pour dix personnes ?")
    assert d.souffleur_demarre and d.ecoute_active is False
    vider_la_file(d)
    d.activer_ecoute(True)
    assert d.souffleur_demarre
    assert ("statut", "Prêt : j'écoute le client") in visibles(vider_la_file(d))


def statut_apres(d, genre):
    """The first status put after the first pair of `genre`, waited for."""
    vues = []

    def apres():
        vues.extend(vider_la_file(d))
        genres = [g for g, _ in vues]
        if genre not in genres:
            return None
        return next((v for g, v in vues[genres.index(genre) + 1 :] if g == "statut"), None)

    attendre(lambda: apres() is not None)
    return apres()


# When an answer is over (shown, failed, or its session could not open), the status says what
# listening is now, never that the AI still thinks or connects.
@pytest.mark.parametrize(
    "ecoute, issue, attendu",
    [
        ("ecoute", "montree", "Prêt : j'écoute le client"),
        ("veille", "montree", VEILLE),
        ("pause", "panne", PAUSE),
        ("ecoute", "sans_ia", "Prêt, sans IA : j'écoute le client"),
    ],
)
def test_le_statut_apres_une_reponse(orchestre, tmp_path, ecoute, issue, attendu):
    outil = OutilClaude(tmp_path / "claude")
    tour = [{"quitter": 3}] if issue == "panne" else reponse("Nous livrons sous deux jours.")
    # Listening warms the session up first; a request typed in standby goes first.
    outil.scenario(tours=[reponse("Prêts."), tour] if ecoute == "ecoute" else [tour])
    d = orchestre(outil=outil)
    if ecoute == "ecoute":
        d.activer_ecoute(True)
        vues = []
        pret = ("statut", "Prêt : j'écoute le client")
        attendre(lambda: pret in vues or vues.extend(vider_la_file(d)))
    elif ecoute == "pause":
        d.journal.write_text("=== Appel commercial ===\n", encoding="utf-8")
    if issue == "sans_ia":
        # Disconnected once the session was open: the next request cannot open one.
        d.souffleur.recharger(d.souffleur.consignes)
        moteurs.configurer("aucun", tempfile.gettempdir())
        try:
            d.souffleur.demander("Un message", "Une question ?")
            assert statut_apres(d, "erreur") == attendu
        finally:
            moteurs.configurer("claude_code", tempfile.gettempdir())
        return
    d.envoyer("Quel est votre délai de livraison ?")
    assert statut_apres(d, "fin" if issue == "montree" else "erreur") == attendu


def test_l_ecoute_coupee_pendant_que_le_souffleur_dit_pret(orchestre, tmp_path, monkeypatch):
    """The prompter works out its ready status while listening goes off: the standby status
    still comes last, never an older «Prêt» over it."""
    outil = OutilClaude(tmp_path / "claude")
    outil.scenario(tours=[reponse("Prêts."), reponse("Nous livrons sous deux jours.")])
    d = orchestre(outil=outil)
    d.activer_ecoute(True)
    vues = []
    pret = ("statut", "Prêt : j'écoute le client")
    attendre(lambda: pret in vues or vues.extend(vider_la_file(d)))

    # Looking for the engine's program is part of working out the ready status: held there,
    # in the prompter's thread, once its answer is over.
    principal = threading.get_ident()
    arrive, libere = threading.Event(), threading.Event()
    chercher = shutil.which

    def which_retenu(*args, **kwargs):
        if threading.get_ident() != principal and not libere.is_set():
            arrive.set()
            libere.wait(10)
        return chercher(*args, **kwargs)

    monkeypatch.setattr(shutil, "which", which_retenu)
    d.envoyer("Quel est votre délai de livraison ?")
    assert arrive.wait(10)
    coupure = threading.Thread(target=d.activer_ecoute, args=(False,))
    coupure.start()
    coupure.join(1.0)
    libere.set()
    coupure.join(10)
    attendre(lambda: vues.extend(vider_la_file(d)) or ("ecoute", "veille") in vues)
    time.sleep(0.3)  # what the prompter might still put
    vues.extend(vider_la_file(d))
    assert [v for g, v in vues if g == "statut"][-1] == VEILLE


@pytest.mark.parametrize("micro", [True, False])
@pytest.mark.parametrize("avec_ia", [False, True])
def test_une_transcription_impossible_n_est_jamais_dite_prete(orchestre, tmp_path, avec_ia, micro):
    outil = None
    if avec_ia:
        outil = OutilClaude(tmp_path / "claude")
        outil.scenario(tours=[reponse("Bonjour", ".")])
    fenetre = FenetreEnregistreuse()
    # The command line offers "medium", which the set-up never built: it cannot be loaded.
    reglages = {"transcription": "whisper", "micro": micro}
    d = orchestre(outil=outil, reglages=reglages, whisper="medium", fenetre=fenetre)
    orchestre.demarrer(d)
    cote = {
        "moteur": "Whisper (medium)",
        "raison": "le modèle n'a pas pu être chargé",
        "etat": "indisponible",
    }
    attendu = {"lui": cote, "moi": cote}
    attendre(lambda: copilote.Api(d).etat()["transcription"] == attendu, delai=60)
    dits = fenetre.attendre(lambda e: ("transcription", attendu) in e)
    assert [v for g, v in dits if g == "transcription"][-1] == attendu

    statut = (
        "Transcription indisponible : ni toi ni le client n'êtes transcrits"
        if micro
        else "Transcription indisponible : ce que dit le client n'est pas transcrit"
    )
    d.activer_ecoute(True)
    fenetre.attendre(lambda e: ("ecoute", "ecoute") in e)  # what this switch said is out
    if avec_ia:  # the prompter, once its session is open, says what listening is worth
        fenetre.attendre(lambda e: ("statut", statut) in e, delai=30)
    deja = len(fenetre.evenements)
    d.activer_ecoute(True)
    apres = fenetre.attendre(lambda e: ("ecoute", "ecoute") in e[deja:])[deja:]
    assert ("statut", statut) in apres
    assert not [v for g, v in fenetre.evenements if g == "statut" and v.startswith("Prêt")]
