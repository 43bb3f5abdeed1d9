"""Start-up once the page has loaded, the window icon and the repaint after a restore, on both
roads of the platform services."""

import os
import subprocess
import sys
import threading
import time
import types
from pathlib import Path

import gi
import pytest

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf  # noqa: E402

import copilote  # noqa: E402
import plateforme  # noqa: E402
from doubles.ctypes_windows import CtypesWindows  # noqa: E402
from doubles.fenetre import FenetreEnregistreuse  # noqa: E402
from doubles.orchestre import orchestre  # noqa: E402, F401

VEILLE = "En veille : rien n'est écouté ni envoyé"


class GtkFactice:
    """The toolkit's GTK window, with the state that the desktop reports, and its icons."""

    def __init__(self, etat=0):
        self.etat = etat
        self.icones = []

    def get_window(self):
        return self

    def get_state(self):
        return self.etat

    def set_icon(self, image):
        self.icones.append(image)


def icone(dossier):
    image = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, True, 8, 32, 32)
    image.fill(0x3366CCFF)
    chemin = dossier / "tavelune.ico"
    image.savev(str(chemin), "ico", [], [])
    return chemin


def test_attend_la_page_puis_demarre(orchestre):
    fenetre = FenetreEnregistreuse(chargee=False)
    d = orchestre(fenetre=fenetre)
    orchestre.demarrer(d)
    for etape in ["une", "deux"]:  # statuses from other threads before the loop runs
        fil = threading.Thread(target=d.sur_statut, args=(etape,))
        fil.start()
        fil.join()
    time.sleep(0.6)
    assert fenetre.evenements == [] and d.rapprocheur is None

    fenetre.events.loaded.set()
    statuts = [v for g, v in fenetre.attendre(lambda e: ("statut", VEILLE) in e) if g == "statut"]
    assert statuts.index("une") < statuts.index("deux") < statuts.index(VEILLE)
    assert d.rapprocheur is not None and d.rapprocheur.mode == "commercial"
    # The sound watcher runs: the meter reaches the page.
    fenetre.attendre(lambda e: any(g == "son" for g, _ in e))
    assert not d.ecoute.actif and not d.ecoute_active


def test_arreter_avant_la_page(orchestre):
    d = orchestre(fenetre=FenetreEnregistreuse(chargee=False))
    fil = orchestre.demarrer(d)
    time.sleep(0.3)
    d.arreter()
    fil.join(5)
    assert not fil.is_alive() and d.rapprocheur is None


SORTIE = """
import sys, threading, types
sys.path.insert(0, {tests!r})
import copilote
from doubles.fenetre import FenetreEnregistreuse
d = copilote.Divuzeda(types.SimpleNamespace(mode=None))
d.fenetre = fenetre = FenetreEnregistreuse()
threading.Thread(target=d.demarrer, daemon=True).start()
fenetre.attendre(lambda e: ("statut", copilote.VEILLE_STATUT) in e)
d.activer_ecoute(True)
print("en route", flush=True)
"""


def test_la_sortie_arrete_tout(tmp_path):
    # The application leaves without stopping anything: the exit hook does it, before the
    # interpreter would abort a thread that still enters it.
    script = SORTIE.format(tests=str(Path(__file__).parent))
    environnement = {**os.environ, "TAVELUNE_DONNEES": str(tmp_path)}
    fini = subprocess.run(
        [sys.executable, "-c", script],
        env=environnement,
        capture_output=True,
        text=True,
        timeout=60,
    )
    assert fini.returncode == 0 and fini.stdout.startswith("en route\n"), fini.stderr
    # The threads loading the models, just started, meet the interpreter's shut-down.
    assert "atexit" not in fini.stderr


@pytest.fixture
def horloge():
    copilote._horloge_simulee()
    yield copilote._avancer
    copilote._horloge_reelle()


def pousser(horloge, secondes, condition=lambda: False):
    """Moves the clock on by small steps, letting the threads follow, until `condition`."""
    for _ in range(round(secondes / 0.05)):
        if condition():
            return
        horloge(0.05)
        time.sleep(0.005)


def test_redessin_apres_restauration(orchestre, horloge):
    fenetre = FenetreEnregistreuse()
    # Started minimised.
    fenetre.native = gtk = GtkFactice(Gdk.WindowState.ICONIFIED)
    d = orchestre(fenetre=fenetre)
    orchestre.demarrer(d)
    pousser(horloge, 1.0)
    assert fenetre.tailles == []

    gtk.etat = 0
    pousser(horloge, 2.0, lambda: len(fenetre.tailles) == 2)
    assert fenetre.tailles == [(901, 700), (900, 700)]

    # Maximising and back, or restoring a window that was not minimised: no repaint.
    gtk.etat = Gdk.WindowState.MAXIMIZED
    pousser(horloge, 1.0)
    gtk.etat = 0
    pousser(horloge, 1.0)
    assert len(fenetre.tailles) == 2

    gtk.etat = Gdk.WindowState.ICONIFIED | Gdk.WindowState.MAXIMIZED
    pousser(horloge, 1.0)
    gtk.etat = Gdk.WindowState.MAXIMIZED
    pousser(horloge, 2.0, lambda: len(fenetre.tailles) == 4)
    assert fenetre.tailles[2:] == [(901, 700), (900, 700)]


def test_icone_des_ressources(orchestre, capfd):
    fenetre = FenetreEnregistreuse()
    fenetre.native = gtk = GtkFactice()
    d = orchestre(fenetre=fenetre)
    d._poser_icone()
    (image,) = gtk.icones
    assert image.get_width() == image.get_height() >= 64
    fenetre.native = None
    d._poser_icone()  # no GTK window yet: said, not raised
    assert "fenêtre GTK" in capfd.readouterr().err


def test_icone_par_la_fenetre_gtk(tmp_path):
    fenetre = FenetreEnregistreuse()
    fenetre.native = gtk = GtkFactice()
    plateforme._poser_icone(fenetre, icone(tmp_path))
    (image,) = gtk.icones
    assert (image.get_width(), image.get_height()) == (32, 32)
    assert plateforme._fenetre_minimisee(fenetre) is False
    gtk.etat = Gdk.WindowState.ICONIFIED | Gdk.WindowState.FOCUSED
    assert plateforme._fenetre_minimisee(fenetre) is True
    fenetre.native = None
    assert plateforme._fenetre_minimisee(fenetre) is None
    with pytest.raises(Exception):
        plateforme._poser_icone(fenetre, tmp_path / "tavelune.ico")


# --- The Windows road ------------------------------------------------------------------------


class FormeFactice:
    """A WinForms form: `Invoke` runs the action, as its own thread would, and `Icon`."""

    def __init__(self):
        self.Icon = None
        self.actions = []

    def Invoke(self, action):  # noqa: N802
        self.actions.append(action)
        action.corps()


@pytest.fixture
def dotnet(monkeypatch):
    class Action:
        def __init__(self, corps):
            self.corps = corps

    class Icon:
        def __init__(self, chemin):
            if not os.path.exists(chemin):
                raise FileNotFoundError(chemin)
            self.chemin = chemin

    monkeypatch.setitem(sys.modules, "System", types.SimpleNamespace(Action=Action))
    monkeypatch.setitem(sys.modules, "System.Drawing", types.SimpleNamespace(Icon=Icon))


def test_windows_icone_par_dotnet(dotnet, tmp_path, monkeypatch):
    chemin = icone(tmp_path)
    monkeypatch.chdir(tmp_path)
    fenetre = FenetreEnregistreuse()
    fenetre.native = forme = FormeFactice()
    plateforme._windows._poser_icone(fenetre, "tavelune.ico")
    assert len(forme.actions) == 1 and forme.Icon.chemin == str(chemin)  # the full path

    fenetre.native = None
    with pytest.raises(AttributeError):
        plateforme._windows._poser_icone(fenetre, chemin)
    forme = fenetre.native = FormeFactice()
    with pytest.raises(FileNotFoundError):
        plateforme._windows._poser_icone(fenetre, tmp_path / "absente.ico")
    assert forme.actions == [] and forme.Icon is None


@pytest.mark.parametrize(
    "trouvee, iconique, attendu", [(0, 1, None), (0x42, 0, False), (0x42, 1, True)]
)
def test_windows_fenetre_minimisee(monkeypatch, trouvee, iconique, attendu):
    windows = CtypesWindows()
    monkeypatch.setitem(sys.modules, "ctypes", windows)
    windows.regler("user32.FindWindowW", trouvee)
    windows.regler("user32.IsIconic", iconique)
    assert plateforme._windows._fenetre_minimisee(FenetreEnregistreuse()) is attendu
    attendus = [("user32.FindWindowW", (None, "Tavelune"))]
    if trouvee:
        attendus.append(("user32.IsIconic", (trouvee,)))
    assert windows.appels() == attendus
