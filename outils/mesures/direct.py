"""The live road: from a heard question to its cards on the page, beyond the embedding of the
question (500 cards and a 100-page PDF in the knowledge folder, the real model), and from an
AI fragment sent by the engine's service to its page call."""

import json
import math
import random
import sys
import threading
import time
from pathlib import Path

import copilote
from commun import Mesure, orchestre, rapprocheur_pret

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests"))
from doubles.pair_ia import PairIA, chat_sse  # noqa: E402

# The folder of the matcher's benchmark (500 cards of 5 variants) and the PDF of the documents'.
from documents import PAGES, _dossier_de_connaissances  # noqa: E402
from rapprocheur import _dossier  # noqa: E402

SUJETS = ["livraison", "garantie", "facture", "formation", "maintenance", "installation"]
JOURS = ["lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"]
QUESTIONS = 40
FRAGMENTS = 30


class Fenetre:
    """The main window, noting when each page event arrives."""

    def __init__(self):
        self.evenements = []
        self.changement = threading.Condition()

    def run_js(self, script):
        instant = time.perf_counter()
        genre, valeur = json.loads("[" + script.rstrip(" ")[len("recevoir(") : -1] + "]")
        with self.changement:
            self.evenements.append((instant, genre, valeur))
            self.changement.notify_all()

    def attendre(self, condition, delai=30.0):
        with self.changement:
            if not self.changement.wait_for(lambda: condition(self.evenements), delai):
                raise RuntimeError(f"la page n'a pas reçu l'attendu : {self.evenements[-5:]}")
            return list(self.evenements)


def _orchestre(reglages, connaissances=None):
    copilote.PREFS.write_text(json.dumps(reglages), encoding="utf-8")
    d = orchestre(connaissances, "small")
    d.fenetre = Fenetre()
    return d


def _percentile_95(valeurs):
    rangees = sorted(valeurs)
    return rangees[max(0, math.ceil(0.95 * len(rangees)) - 1)]


def _question(hasard, i):
    """Twelve words, each question its own."""
    sujet, jour = hasard.choice(SUJETS), hasard.choice(JOURS)
    return f"Est-ce que la {sujet} numéro {i} peut se faire le {jour} prochain ?"


class Plongements:
    """Times every call of the sentence model's `embed`, as the matcher makes it: the class is
    replaced before the matcher loads its model."""

    def __init__(self):
        import fastembed

        self.durees = []
        verrou = threading.Lock()
        durees = self.durees

        class Chronometre(fastembed.TextEmbedding):
            def embed(self, documents, *args, **kwargs):
                debut = time.perf_counter()
                vecteurs = list(super().embed(documents, *args, **kwargs))
                with verrou:
                    durees.append(time.perf_counter() - debut)
                return iter(vecteurs)

        fastembed.TextEmbedding = Chronometre

    def depuis(self, rang):
        return sum(self.durees[rang:])


def mesurer_direct():
    dossier = _dossier()
    _dossier_de_connaissances(dossier)
    assert len(list(dossier.glob("*.pdf"))) == 1 and PAGES == 100
    plongements = Plongements()
    d = _orchestre({"moteur": "aucun"}, str(dossier))
    try:
        d.rapprocheur = rapprocheur_pret(dossier)
        d.activer_ecoute(True)
        d._distribuer()
        hasard = random.Random(12)
        fenetre = d.fenetre
        au_dela = []
        for i in range(QUESTIONS):
            question = _question(hasard, i)
            assert len(question.rstrip(" ?").split()) == 12
            deja, rang = len(fenetre.evenements), len(plongements.durees)
            debut = time.perf_counter()
            d.evenements.put(("client", question))
            recus = fenetre.attendre(
                lambda e: any(g == "direct" and v["final"] for _, g, v in e[deja:])
            )
            arrivee = next(t for t, g, v in recus[deja:] if g == "direct" and v["final"])
            assert len(plongements.durees) > rang, "la question n'a pas été plongée"
            au_dela.append(arrivee - debut - plongements.depuis(rang))
        # the first questions warm the caches of the model and of the journal
        return max(0.0, _percentile_95(au_dela[5:]) * 1e3)
    finally:
        d.arreter()


def mesurer_fragment():
    morceaux = ["Nous livrons sous quarante-huit heures partout en France, "]
    etapes = [morceaux[0]]
    for k in range(FRAGMENTS):
        etapes += [0.03, f"et le point {k} tient aussi, "]
    with PairIA(chat_sse("Bonjour."), chat_sse(*etapes)) as pair:
        compatible = {"fournisseur": "local", "url": pair.url + "/v1", "modele": "m"}
        d = _orchestre({"moteur": "compatible", "compatible": compatible})
        try:
            d._distribuer()
            d.activer_ecoute(True)
            d.fenetre.attendre(lambda e: any(g == "statut" and "Prêt" in v for _, g, v in e))
            d.envoyer("Vous livrez en combien de temps ?")
            recus = d.fenetre.attendre(lambda e: any(g == "fin" for _, g, _ in e))
            ecrits = [(t, b) for t, b in pair.ecritures if b"le point" in b]
            montres = [(t, v) for t, g, v in recus if g == "texte" and "le point" in v]
            assert len(ecrits) == len(montres) == FRAGMENTS, (len(ecrits), len(montres))
            delais = [m[0] - e[0] for e, m in zip(ecrits, montres)]
            return _percentile_95(delais) * 1e3
        finally:
            d.arreter()


MESURES = [
    Mesure("direct", "ms", mesurer_direct, 2.0),
    Mesure("fragment", "ms", mesurer_fragment, 1.0),
]
