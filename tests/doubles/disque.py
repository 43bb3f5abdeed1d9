"""A real disk that fills up: a small tmpfs mounted over a folder, for as long as a test needs
it (the tests run as root in their own world)."""

import contextlib
import os
import shutil
import subprocess
import tempfile

MARGE = 256 * 1024


class Disque:
    def __init__(self, dossier):
        self.dossier = dossier
        self.bourre = dossier / ".bourre"

    def remplir(self):
        """Takes every free byte, down to the last page."""
        with open(self.bourre, "ab", buffering=0) as sortie:
            for morceau in (65536, 4096, 1):
                try:
                    while True:
                        sortie.write(b"\0" * morceau)
                except OSError:
                    pass

    def liberer(self):
        self.bourre.unlink(missing_ok=True)


@contextlib.contextmanager
def disque_plein(dossier):
    """Mounts a disk over `dossier` that holds a copy of what it held and `MARGE` bytes more;
    unmounted at the end whatever the test did, which brings the folder's own content back."""
    dossier.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as aside:
        copie = shutil.copytree(dossier, os.path.join(aside, "copie"))
        taille = sum(f.stat().st_size for f in dossier.rglob("*") if f.is_file())
        subprocess.run(
            ["mount", "-t", "tmpfs", "-o", f"size={taille + MARGE}", "tmpfs", str(dossier)],
            check=True,
        )
        try:
            shutil.copytree(copie, dossier, dirs_exist_ok=True)
            yield Disque(dossier)
        finally:
            subprocess.run(["umount", "-l", str(dossier)], check=True)
