"""Orchestrators on the live road: listening, with a matcher over a scripted embedder and, when
asked, a loopback AI service that answers every request with RIEN.

    from doubles.direct import direct, plongeur      # the fixtures (with doubles.orchestre's)

    def test_quelque_chose(direct, plongeur):
        plongeur.vecteurs |= {"Votre budget ?": axe(0), "Quel budget ?": axe(0)}
        d = direct("commercial", {"cartes.md": "### Votre budget ?\\nDix mille euros.\\n"}, ia=True)
        d.phrase_client("Quel budget ?")
        messages(direct.pair, 1)                       # what the AI was asked, warm-up left out
"""

import pathlib
import sys

import pytest

import copilote
from doubles.attente import attendre
from doubles.orchestre import orchestre  # noqa: F401  (the fixture that `direct` builds on)
from doubles.pair_ia import PairIA, chat_sse
from doubles.plongeur import Plongeur


def vider_vecteurs():
    """Drops the cached card and pack vectors, which a scripted embedder computed."""
    if copilote.CACHE.exists():
        for f in copilote.CACHE.iterdir():
            if f.name == "fiches.json" or f.name.startswith("types-"):
                f.unlink()


@pytest.fixture
def plongeur(monkeypatch):
    """The embedder, its vectors to fill before the matcher is built; the cached card and pack
    vectors are dropped before and after."""
    vider_vecteurs()
    plongeur = Plongeur({})
    monkeypatch.setitem(sys.modules, "fastembed", plongeur.module)
    yield plongeur
    vider_vecteurs()


def rapprocheur(dossier, mode):
    r = copilote.Rapprocheur(dossier, lambda _: None, mode)
    attendre(lambda: r.pret, 20)
    return r


@pytest.fixture
def direct(orchestre, plongeur, tmp_path):  # noqa: F811
    """Builds an orchestrator in `mode` whose knowledge folder holds `fichiers` (name: text)
    and whose matcher is ready; listening is on unless `ecoute` is false. With `ia`, the engine
    is a loopback service, `direct.pair`."""
    pairs = []

    def fabriquer(mode="commercial", fichiers=None, reglages=None, ecoute=True, ia=False):
        dossier = tmp_path / f"connaissances-{len(orchestre.construits)}"
        dossier.mkdir()
        for nom, texte in (fichiers or {}).items():
            (dossier / nom).write_text(texte, encoding="utf-8")
        reglages = dict(reglages or {})
        if ia:
            pair = PairIA(defaut=chat_sse("RIEN"))
            pairs.append(pair)
            fabriquer.pair = pair
            reglages = {
                "moteur": "compatible",
                "compatible": {"url": pair.url + "/v1", "modele": "m"},
            } | reglages
        d = orchestre(mode=mode, reglages=reglages)
        d.rapprocheur = rapprocheur(dossier, mode)
        if ecoute:
            d.activer_ecoute(True)
        return d

    yield fabriquer
    orchestre.finir()
    for pair in pairs:
        pair.fermer()


ECHAUFFEMENT = "(Essai de démarrage"
# How every mode's instructions begin, which the live session sends as its system prompt.
CONSIGNES_DU_DIRECT = "Tu aides en direct"


def messages(pair, nombre=0, delai=10.0):
    """What the live session asked the AI, one text per request, its warm-up and the other
    requests (such as the cards' variants) left out; waits until there are `nombre`."""

    def lus():
        textes = []
        for requete in pair.requetes:
            corps = requete.json()["messages"]
            systeme = [m["content"] for m in corps if m["role"] == "system"]
            tours = [m["content"] for m in corps if m["role"] == "user"]
            if not systeme or not systeme[0].startswith(CONSIGNES_DU_DIRECT):
                continue
            if tours and not tours[-1].startswith(ECHAUFFEMENT):
                textes.append(tours[-1])
        return textes

    attendre(lambda: len(lus()) >= nombre, delai)
    return lus()


def page(d, genre=None):
    """The page events of `d`, of one genre or all."""
    return [(g, v) for g, v in d.fenetre.evenements if genre in (None, g)]


def lignes(d):
    """The journal's entry lines, each without its time."""
    texte = pathlib.Path(d.journal).read_text(encoding="utf-8")
    sorties = []
    for ligne in texte.splitlines()[1:]:
        assert ligne[0] == "[" and ligne[9:11] == "] ", ligne
        sorties.append(ligne[11:])
    return sorties


def file(d):
    """The pairs waiting on the event queue, which they leave."""
    paires = []
    while not d.evenements.empty():
        paires.append(d.evenements.get_nowait())
    return paires
