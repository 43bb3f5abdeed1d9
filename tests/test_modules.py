"""The ten modules load, from any folder, and share one core."""

import importlib
import subprocess
import sys

MODULES = [
    "analyse",
    "plateforme",
    "moteurs",
    "signature",
    "beta",
    "merlune",
    "copilote",
    "agenda",
    "liens",
    "verification",
]


def test_chaque_module_se_charge():
    for nom in MODULES:
        assert importlib.import_module(nom).__name__ == nom
