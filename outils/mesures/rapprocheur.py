"""The matcher's answer to one sentence, beyond the embedding of that sentence: 500 cards of 5
variants, 5,000 document sentences and the sales packs, on the path where no card is found
(sentences, packs and the career rule all run), with the real model."""

import hashlib
import json
import random
import tempfile
import time
from pathlib import Path

import numpy as np

import copilote
from commun import Mesure, chronometrer

DEMANDE = "Est-ce que vos équipes peuvent intervenir le samedi matin en cas de panne ?"
SUJETS = ["tarif", "contrat", "livraison", "support", "formation", "sécurité", "facture", "stock"]
OBJETS = ["client", "serveur", "logiciel", "camion", "entrepôt", "magasin", "dossier", "agence"]


def _dossier() -> Path:
    hasard = random.Random(7)
    dossier = Path(tempfile.mkdtemp(prefix="mesure-rapprocheur-"))
    cartes, cache = [], {}
    for i in range(500):
        question = f"Question {i} : que faut-il savoir sur le {hasard.choice(SUJETS)} numéro {i} ?"
        reponse = f"Réponse {i} sur le {hasard.choice(OBJETS)} et ses conditions."
        cartes.append(f"### {question}\n{reponse}\n")
        variantes = [f"Variante {v} de la question {i} sur le {SUJETS[v]}" for v in range(5)]
        cle = hashlib.sha1(f"{question}\n{reponse}".encode()).hexdigest()[:16]
        cache[cle] = {"variantes": variantes, "mots_cles": []}
    (dossier / "cartes.md").write_text("\n".join(cartes), encoding="utf-8")
    copilote.CACHE.mkdir(exist_ok=True)
    copilote.CACHE_FICHES.write_text(json.dumps(cache, ensure_ascii=False), encoding="utf-8")
    paragraphes = []
    for p in range(1250):
        phrases = [
            f"Le {hasard.choice(OBJETS)} {p * 4 + k} suit la règle du {hasard.choice(SUJETS)}"
            f" pour l'équipe {hasard.randrange(90)} chaque mois."
            for k in range(4)
        ]
        paragraphes.append(f"## Section {p}\n\n" + " ".join(phrases))
    (dossier / "documents.txt").write_text("\n\n".join(paragraphes), encoding="utf-8")
    return dossier


def _pret():
    statuts = []
    r = copilote.Rapprocheur(_dossier(), statuts.append, "commercial")
    while not r.pret:
        if any("indisponibles" in s for s in statuts):
            raise RuntimeError(statuts)
        time.sleep(0.05)
    assert len(r.phrases) >= 5000 and r.vecteurs.shape[0] == 3000, (
        len(r.phrases),
        r.vecteurs.shape,
    )
    assert (r.repondre(DEMANDE, True) or {}).get("genre") != "fiche"
    return r


def _au_dela_du_plongement() -> float:
    from fastembed import TextEmbedding

    r = _pret()
    modele = TextEmbedding(copilote.MODELE_SENS)

    def plonger():
        v = np.asarray(next(iter(modele.embed([DEMANDE]))), dtype=np.float32)
        return v / np.linalg.norm(v)

    total = chronometrer(lambda: r.repondre(DEMANDE, True), "ms")
    plongement = chronometrer(plonger, "ms")
    return max(0.0, total - plongement)


MESURES = [Mesure("repondre", "ms", _au_dela_du_plongement, 1.5)]
