"""Waiting in a test for what another thread does."""

import time


def attendre(condition, delai=10.0):
    """Polls `condition` until it holds; AssertionError after `delai` seconds."""
    fin = time.monotonic() + delai
    while not condition():
        assert time.monotonic() < fin, "la condition n'est pas venue"
        time.sleep(0.005)
