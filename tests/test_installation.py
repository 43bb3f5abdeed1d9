"""`pip install .` gives the ten modules, their one shared library and the resources, and
they load from any folder."""

import subprocess
import sys
import zipfile
from pathlib import Path

from test_modules import MODULES

RACINE = Path(__file__).resolve().parents[1]

# Imports the unpacked wheel alone: the editable build of the environment stays out of sight.
SCRIPT = """
import sys
sys.meta_path[:] = [f for f in sys.meta_path if "editable" not in type(f).__module__]
sys.path.insert(0, sys.argv[1])
import analyse, plateforme, beta, copilote
from pathlib import Path
assert Path(copilote.__file__).parent == Path(sys.argv[1]), copilote.__file__
assert copilote.RESSOURCES == Path(sys.argv[1]) / "tavelune-ressources"
assert copilote.RESSOURCES.is_dir()
print("ok")
"""


def test_roue_complete_et_chargeable(tmp_path):
    subprocess.run(
        [
            sys.executable,
            "-m",
            "pip",
            "wheel",
            "-q",
            "--no-deps",
            "--no-build-isolation",
            "-w",
            str(tmp_path),
            f"-Cbuild-dir={RACINE}/build/roue",
            str(RACINE),
        ],
        check=True,
    )
    (roue,) = tmp_path.glob("tavelune-*.whl")
    with zipfile.ZipFile(roue) as archive:
        noms = archive.namelist()
        archive.extractall(tmp_path / "site")
    bibliotheques = [n for n in noms if n.endswith(".so") and "/" not in n]
    assert sorted(b.split(".")[0] for b in bibliotheques) == sorted(MODULES + ["libtavelune_coeur"])
    assert any(n.startswith("tavelune-ressources/") for n in noms)

    dossier = tmp_path / "ailleurs"
    dossier.mkdir()
    sortie = subprocess.run(
        [sys.executable, "-c", SCRIPT, str(tmp_path / "site")],
        cwd=dossier,
        capture_output=True,
        text=True,
    )
    assert sortie.returncode == 0, sortie.stderr
    assert sortie.stdout.strip() == "ok"
