"""The whole chain, for real: French speech played on the default output and into the
microphone comes out as text, through the test world's sound server, `soundcard`,
`sounddevice`, the real voice-activity model and the Whisper models built by the set-up."""

import subprocess
import time

import numpy as np
import pytest

import copilote
from doubles.invites import echantillons, erreurs_de_mots, invites


def attendre(condition, delai):
    fin = time.monotonic() + delai
    while not condition():
        assert time.monotonic() < fin, "délai dépassé"
        time.sleep(0.01)


class Cote:
    def __init__(self, source, modele):
        self.textes, self.partiels, self.anticipations, self.statuts = [], [], [], []
        self.travail = copilote.Transcription(
            modele,
            self.textes.append,
            self.partiels.append,
            self.statuts.append,
            self.anticipations.append,
        )
        self.ecoute = copilote.Ecoute(self.travail, self.statuts.append, source)

    def demarrer(self):
        self.travail.start()
        self.ecoute.start()

    def arreter(self):
        self.ecoute.arreter()
        self.travail.arreter()


@pytest.fixture
def cotes():
    # tiny on the other party's side, quick enough that the anticipated text is not overtaken
    # by the final one on a slow machine
    lui, moi = Cote("sortie", "tiny"), Cote("micro", "small")
    lui.demarrer()
    moi.demarrer()
    yield lui, moi
    lui.arreter()
    moi.arreter()


def test_la_parole_des_deux_cotes_devient_du_texte(cotes):
    lui, moi = cotes
    (fichier, attendu), (fichier_moi, attendu_moi) = invites(2)
    attendre(lambda: "Whisper prêt" in lui.statuts and "Whisper prêt" in moi.statuts, 60)
    attendre(lambda: lui.ecoute.dernier_son > 0 and moi.ecoute.dernier_son > 0, 10)
    assert "Écoute : HautParleur" in lui.statuts
    subprocess.run(["paplay", str(fichier)], check=True, timeout=30)
    subprocess.run(["paplay", "--device=alim_micro", str(fichier_moi)], check=True, timeout=30)
    # A pause inside a prompt may cut it in two utterances: the test waits for the whole text.
    fin = time.monotonic() + 90
    while time.monotonic() < fin and (
        erreurs_de_mots(attendu, " ".join(lui.textes)) > 0.6
        or erreurs_de_mots(attendu_moi, " ".join(moi.textes)) > 0.5
    ):
        time.sleep(0.2)
    assert lui.partiels and lui.anticipations
    assert moi.partiels == []
    assert erreurs_de_mots(attendu, " ".join(lui.textes)) <= 0.6, (lui.textes, attendu)
    assert erreurs_de_mots(attendu_moi, " ".join(moi.textes)) <= 0.5, (moi.textes, attendu_moi)


class Travaux:
    """The worker's door: keeps the final jobs' samples."""

    def __init__(self):
        self.finals = []

    def soumettre(self, genre, phrase, version, audio):
        if genre == "final":
            self.finals.append(np.array(audio))


def test_le_son_de_la_sortie_arrive_entier(tmp_path):
    # The sound server hands its packets of 10 ms one by one: a packet lost or read twice
    # between two blocks moves all that follows it.
    travaux = Travaux()
    ecoute = copilote.Ecoute(travaux, None, "sortie")
    ecoute.start()
    fichier = invites(1)[0][0]
    try:
        attendre(lambda: ecoute.dernier_son > 0, 10)
        subprocess.run(["paplay", str(fichier)], check=True, timeout=30)
        attendre(lambda: travaux.finals, 10)
    finally:
        ecoute.arreter()
    (capte,) = travaux.finals
    source = echantillons(fichier)
    n = len(capte) + len(source)
    correlation = np.fft.irfft(np.fft.rfft(capte, n) * np.conj(np.fft.rfft(source, n)), n)
    decalage = int(np.argmax(correlation[: len(capte)]))
    vus = 0
    for debut in range(0, len(source) - 4000, 4000):  # each quarter second heard, in its place
        morceau = source[debut : debut + 4000]
        if np.sqrt(np.mean(np.square(morceau))) < 0.02:
            continue
        vu = capte[decalage + debut : decalage + debut + 4000]
        assert len(vu) == len(morceau), debut
        assert np.dot(morceau, vu) / (np.linalg.norm(morceau) * np.linalg.norm(vu)) > 0.95, debut
        vus += 1
    assert vus >= 10


def test_une_sortie_qui_ne_donne_plus_rien_n_empeche_pas_l_arret():
    # A suspended sink keeps its monitor's stream open and ready, and gives it nothing: the
    # reader waiting for its block must still go when told to, not be left behind after the
    # time a stop gives it (two seconds).
    ecoute = copilote.Ecoute(Travaux(), None, "sortie")
    ecoute.start()
    try:
        attendre(lambda: ecoute.dernier_son > 0, 10)
        subprocess.run(["pactl", "suspend-sink", "haut_parleur", "1"], check=True)
        dernier = ecoute.dernier_son
        time.sleep(0.5)
        assert ecoute.dernier_son - dernier < 0.2  # nothing more came
        debut = time.monotonic()
        ecoute.arreter()
        assert time.monotonic() - debut < 1.0
    finally:
        ecoute.arreter()
        subprocess.run(["pactl", "suspend-sink", "haut_parleur", "0"], check=True)
