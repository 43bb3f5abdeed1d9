"""The usage events that the application raises, read back from a loopback analytics service.

with EvenementsUsage() as usage:
    ...
    assert usage.lus() == [("reponse_affichee", {"source": "fiche", "mode": "commercial"})]
"""

from __future__ import annotations

import time

import beta
from doubles.pair_http import PairHttp

_COMMUNES = {"version", "windows", "$lib", "$process_person_profile", "distinct_id"}


def _au_repos(etat):
    """Nothing queued, gathered or being posted."""
    return etat["en_file"] == etat["en_lot"] == etat["envois"] == 0


class EvenementsUsage:
    """Events on for the length of the block; `lus()` posts what is queued and returns the
    (name, properties) of every event since the last call, without the common properties."""

    def __enter__(self):
        self._pair = PairHttp().__enter__()
        beta._editeur(hote=self._pair.url, cle_projet="cle-de-test")
        beta.demarrer("0123456789abcdef0123456789abcdef", True, "0.0")
        self._vus = 0
        return self

    def lus(self):
        # The sender may be posting a batch of its own, gone before the flush (a simulated clock
        # moved past its gathering time): it is waited for too, until seen at rest twice in a row.
        fin = time.monotonic() + 5.0
        au_repos = 0
        while au_repos < 2:
            assert time.monotonic() < fin, f"des événements restent en route : {beta._etat()}"
            beta.vider(5.0)
            au_repos = au_repos + 1 if _au_repos(beta._etat()) else 0
            time.sleep(0.005)
        requetes = list(self._pair.requetes)
        evenements = [e for r in requetes[self._vus :] for e in r.json()["batch"]]
        self._vus = len(requetes)
        return [
            (e["event"], {k: v for k, v in e["properties"].items() if k not in _COMMUNES})
            for e in evenements
        ]

    def noms(self):
        return [nom for nom, _ in self.lus()]

    def __exit__(self, *exc):
        beta.activer(False)
        beta.vider(1.0)
        beta._editeur(hote="", cle_projet="")
        self._pair.__exit__(*exc)
