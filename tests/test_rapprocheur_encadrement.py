"""A search reads an 8-bit copy of the rows to bound every cosine, then computes exactly the
rows that may matter: the bounds must hold for any row, and be narrow enough to spare work."""

import numpy as np
import pytest

import copilote


def _lignes(hasard, nombre, colonnes):
    lignes = hasard.standard_normal((nombre, colonnes)).astype(np.float32)
    lignes[0] = 0  # a zero row stays zero
    lignes[1] = 0
    lignes[1, 7] = 3.0  # all of its length in one component: the coarsest code
    lignes[2] = np.float32(1e-6)  # a tiny row, whose scale is tiny too
    lignes[3] = np.where(np.arange(colonnes) % 2, 1.0, -1.0)  # every component at the maximum
    lignes[4] = -lignes[5]  # opposite rows
    return lignes


@pytest.mark.parametrize("colonnes", [384, 13, 600])
def test_les_bornes_tiennent_pour_toute_ligne(colonnes):
    hasard = np.random.default_rng(colonnes)
    lignes = _lignes(hasard, 2000, colonnes)
    for essai in range(5):
        requete = hasard.standard_normal(colonnes).astype(np.float32)
        if essai == 1:
            requete = lignes[7] / np.linalg.norm(lignes[7])  # a row itself: cosine 1
        if essai == 2:
            requete = np.zeros(colonnes, dtype=np.float32)
        requete = (requete / (np.linalg.norm(requete) or 1)).astype(np.float32)
        bas, haut, exacts = map(np.array, copilote._encadrer(lignes, requete.tolist()))
        assert np.all(bas <= exacts) and np.all(exacts <= haut)
        if colonnes <= 512:
            # the copy is worth reading: its bounds are narrow
            assert np.max(haut - bas) < 0.1
