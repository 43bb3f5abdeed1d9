"""The platform services: flags, data folder, output-sound capture and the desktop.

Both roads are tried here: the Linux one for real (sound server, file lock, display), and the
Windows one through `plateforme._windows` against a recording stand-in of `ctypes`.
"""

import errno
import os
import signal
import subprocess
import sys
import threading
import time
import types
from pathlib import Path

import numpy as np
import pytest
import soundcard

import plateforme
from doubles.attente import attendre
from doubles.ctypes_windows import CtypesWindows
from doubles.ouvreur import enregistrer_ouvertures
from doubles.sons import la_440

MUTEX = "Tavelune-une-seule-fois"


def lancer_script(dossier, nom, source, args=(), **options):
    """Runs `source` as a script in a fresh interpreter."""
    script = dossier / nom
    script.write_text(source, encoding="utf-8")
    return subprocess.run(
        [sys.executable, str(script), *args], capture_output=True, text=True, timeout=30, **options
    )


# --- Flags and folders ---------------------------------------------------------------------


def test_drapeaux_gardent_les_valeurs_de_windows():
    assert (plateforme.MAC, plateforme.WINDOWS, plateforme.SYSTEME) == (False, True, "windows")
    assert plateforme.SANS_FENETRE == 0x08000000
    assert plateforme.API_MICRO == "ALSA"


def test_emplacements_claude_fixes_au_chargement(monkeypatch, tmp_path):
    attendu = [Path.home() / ".local" / "bin" / "claude"]
    assert plateforme.EMPLACEMENTS_CLAUDE == attendu
    assert all(isinstance(chemin, Path) for chemin in plateforme.EMPLACEMENTS_CLAUDE)
    monkeypatch.setenv("HOME", str(tmp_path))
    assert Path.home() == tmp_path
    assert plateforme.EMPLACEMENTS_CLAUDE == attendu


@pytest.mark.parametrize("appdata", [None, "", "dossier-qui-n-existe-pas", "existant"])
def test_dossier_donnees(monkeypatch, tmp_path, appdata):
    if appdata is None:
        monkeypatch.delenv("APPDATA", raising=False)
    elif appdata == "existant":
        monkeypatch.setenv("APPDATA", str(tmp_path))
    else:
        monkeypatch.setenv("APPDATA", appdata)
    attendu = {
        None: Path.home(),
        "": Path.home(),
        "dossier-qui-n-existe-pas": Path("dossier-qui-n-existe-pas"),
        "existant": tmp_path,
    }[appdata] / "Tavelune"
    assert plateforme.dossier_donnees() == attendu
    assert not attendu.exists()


def test_sans_bibliotheque_son_le_module_ne_se_charge_pas(tmp_path):
    resultat = lancer_script(
        tmp_path,
        "sans_son.py",
        "import sys\nsys.modules['soundcard'] = None\n"
        "try:\n    import plateforme\nexcept ImportError as e:\n"
        "    print(type(e.__cause__).__name__)\nelse:\n    print('chargé')\n",
    )
    assert resultat.stdout.strip() == "ModuleNotFoundError", resultat.stderr


def test_se_charge_sous_python_c():
    resultat = subprocess.run(
        [sys.executable, "-c", "import sys, plateforme; print(plateforme.nom_sortie(), sys.argv)"],
        capture_output=True,
        text=True,
        timeout=30,
    )
    assert resultat.stdout.strip() == "HautParleur ['-c']", resultat.stderr


# --- Output-sound capture, Linux road (the test world's PulseAudio) ------------------------


def test_nom_sortie_et_verification():
    assert plateforme.nom_sortie() == soundcard.default_speaker().name == "HautParleur"
    assert plateforme.verifier_capture() == "boucle de « HautParleur » (PulseAudio)"


@pytest.mark.parametrize("fonction", ["nom_sortie", "verifier_capture"])
def test_erreur_de_la_bibliotheque_son_inchangee(monkeypatch, fonction):
    erreur = RuntimeError("pas de sortie par défaut")

    def sans_sortie():
        raise erreur

    monkeypatch.setattr(soundcard, "default_speaker", sans_sortie)
    with pytest.raises(RuntimeError) as attrape:
        getattr(plateforme, fonction)()
    assert attrape.value is erreur


def test_sortie_inconnue_refusee_avant_la_capture():
    with pytest.raises(IndexError, match="« Nulle part »"):
        plateforme.enregistreur_sortie(16000, "Nulle part")


def niveau(bloc):
    return float(np.sqrt(np.mean(np.square(bloc[:, 0], dtype=np.float64))))


@pytest.mark.parametrize(
    ("sortie", "appareil"), [("HautParleur", []), ("AlimMicro", ["--device=alim_micro"])]
)
def test_capture_reelle_de_la_sortie(tmp_path, sortie, appareil):
    son = la_440(tmp_path)
    enregistreur = plateforme.enregistreur_sortie(16000, sortie)
    with enregistreur as flux:
        premier = flux.record(numframes=1600)
        lecteur = subprocess.Popen(["paplay", *appareil, str(son)])
        blocs = [flux.record(numframes=1600) for _ in range(15)]
        lecteur.wait(timeout=10)
    assert premier.shape == (1600, 1) and premier.dtype == np.float32
    assert all(bloc.shape == (1600, 1) and bloc.dtype == np.float32 for bloc in blocs)
    assert niveau(premier) < 1e-3
    plus_fort = max(blocs, key=niveau)
    assert niveau(plus_fort) > 0.1
    spectre = np.abs(np.fft.rfft(plus_fort[:, 0]))
    assert abs(np.argmax(spectre) * 16000 / 1600 - 440) <= 10


SERVEUR_SON = Path(__file__).resolve().parents[1] / "outils" / "serveur-son.sh"

RETOUR_DU_SERVEUR = """\
import os, subprocess, sys
import plateforme
outil, dossier = sys.argv[1:]
with plateforme.enregistreur_sortie(16000, plateforme.nom_sortie()) as flux:
    flux.record(numframes=1600)
    subprocess.run([outil, "stop", dossier], check=True)
    try:
        while True:
            flux.record(numframes=1600)
    except Exception:
        pass
    fils = len(os.listdir("/proc/self/task"))
    echecs = set()
    for _ in range(10):  # each attempt leaves no thread of the library behind
        try:
            plateforme.nom_sortie()
        except Exception as e:
            echecs.add(f"{type(e).__name__}: {e}")
    print("sans serveur", *echecs, len(os.listdir("/proc/self/task")) - fils)
    subprocess.run([outil, "start", dossier], check=True, stdout=subprocess.DEVNULL)
    print(plateforme.nom_sortie())
with plateforme.enregistreur_sortie(16000, plateforme.nom_sortie()) as flux:
    print(flux.record(numframes=1600).shape)
"""


def test_le_serveur_son_revient(tmp_path):
    # A sound server of its own, which the child stops and starts again while it captures.
    son = tmp_path / "son"
    variables = subprocess.run(
        [SERVEUR_SON, "start", son], capture_output=True, text=True, check=True
    ).stdout
    env = dict(os.environ)
    for ligne in variables.splitlines():
        nom, _, valeur = ligne.removeprefix("export ").partition("=")
        env[nom] = valeur
    try:
        resultat = lancer_script(
            tmp_path, "retour.py", RETOUR_DU_SERVEUR, env=env, args=[str(SERVEUR_SON), str(son)]
        )
    finally:
        subprocess.run([SERVEUR_SON, "stop", son], capture_output=True)
    # Without its server the library raises; once it is back, a new connection serves.
    assert (resultat.returncode, resultat.stdout.splitlines()) == (
        0,
        [
            "sans serveur ConnectionError: Le serveur de son ne répond pas. 0",
            "HautParleur",
            "(1600, 1)",
        ],
    ), resultat.stderr


def test_alertes_neuves_et_vides():
    premieres = plateforme.alertes()
    premieres.append("modifiée")
    assert plateforme.alertes() == [] and plateforme.alertes() is not plateforme.alertes()


# --- Single instance, Linux road -----------------------------------------------------------

DETENTEUR = """\
import subprocess, sys, time
import plateforme
print(plateforme.une_seule_instance(), flush=True)
# A child that inherits every descriptor and outlives its parent.
enfant = subprocess.Popen(["sleep", "60"], close_fds=False)
print(enfant.pid, flush=True)
time.sleep(60)
"""

ESSAI = (
    "import plateforme\nprint(plateforme.une_seule_instance(), plateforme.une_seule_instance())\n"
)


@pytest.mark.parametrize("dossier", ["XDG_RUNTIME_DIR", "TMPDIR", "XDG_RUNTIME_DIR relatif"])
def test_une_seule_instance_reelle(tmp_path, dossier):
    lieu = tmp_path / "verrous"
    lieu.mkdir()
    outils = tmp_path / "outils"
    outils.mkdir()
    journal = tmp_path / "wmctrl.txt"
    wmctrl = outils / "wmctrl"
    wmctrl.write_text(f"#!/bin/sh\nprintf '%s ' \"$@\" >> '{journal}'\n")
    wmctrl.chmod(0o755)
    env = dict(os.environ, PATH=f"{outils}:{os.environ['PATH']}")
    env.pop("XDG_RUNTIME_DIR")
    if dossier == "XDG_RUNTIME_DIR relatif":
        # Not a runtime folder: the guard goes to the temporary folder.
        env.update(XDG_RUNTIME_DIR="verrous", TMPDIR=str(lieu))
    else:
        env[dossier] = str(lieu)
    (tmp_path / "essai.py").write_text(ESSAI)
    (tmp_path / "detenteur.py").write_text(DETENTEUR)

    def essayer():
        resultat = subprocess.run(
            [sys.executable, str(tmp_path / "essai.py")],
            env=env,
            capture_output=True,
            text=True,
            timeout=30,
        )
        return resultat.stdout.split()

    detenteur = subprocess.Popen(
        [sys.executable, str(tmp_path / "detenteur.py")], env=env, stdout=subprocess.PIPE, text=True
    )
    enfant = None
    try:
        assert detenteur.stdout.readline().strip() == "True"
        enfant = int(detenteur.stdout.readline())
        (fichier,) = lieu.iterdir()
        if dossier != "XDG_RUNTIME_DIR":
            assert fichier.name == f"{MUTEX}-{os.getuid()}.verrou"
        else:
            assert fichier.name == f"{MUTEX}.verrou"
        assert fichier.stat().st_mode & 0o777 == 0o600

        assert not journal.exists()
        assert essayer() == ["False", "False"]
        for _ in range(100):
            if journal.exists() and journal.read_text().count("Tavelune") == 2:
                break
            time.sleep(0.05)
        assert journal.read_text() == "-F -a Tavelune " * 2

        detenteur.send_signal(signal.SIGKILL)
        detenteur.wait(timeout=10)
        os.kill(enfant, 0)  # still alive, and holding the parent's descriptors
        assert essayer() == ["True", "True"]
        assert journal.read_text().count("Tavelune") == 2
    finally:
        detenteur.kill()
        detenteur.wait()
        if enfant is not None:
            os.kill(enfant, signal.SIGKILL)


def test_verrou_d_un_autre_utilisateur_ignore(tmp_path):
    # In the shared temporary folder, another user made the guard's file first and holds it.
    fichier = tmp_path / f"{MUTEX}-{os.getuid()}.verrou"
    fichier.touch()
    fichier.chmod(0o666)
    os.chown(fichier, 65534, 65534)
    detenteur = subprocess.Popen(
        [
            sys.executable,
            "-c",
            "import fcntl, os, sys, time\n"
            "fcntl.lockf(os.open(sys.argv[1], os.O_RDWR), fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
            "print('pris', flush=True)\ntime.sleep(60)\n",
            str(fichier),
        ],
        stdout=subprocess.PIPE,
        text=True,
    )
    try:
        assert detenteur.stdout.readline().strip() == "pris"
        env = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
        resultat = lancer_script(tmp_path, "essai.py", ESSAI, env={**env, "TMPDIR": str(tmp_path)})
        # Not this user's guard: the process runs as if alone, and leaves the file as it was.
        assert resultat.stdout.split() == ["True", "True"], resultat.stderr
        assert (fichier.stat().st_uid, fichier.stat().st_mode & 0o777) == (65534, 0o666)
    finally:
        detenteur.kill()
        detenteur.wait()


# --- Desktop, Linux road -------------------------------------------------------------------


@pytest.fixture
def ouvreur(tmp_path, monkeypatch):
    """A desktop opener that writes down its arguments, then takes its time."""
    return enregistrer_ouvertures(tmp_path, monkeypatch, attente=3)


def test_ouvrir_confie_au_bureau_sans_attendre(tmp_path, monkeypatch, ouvreur):
    dossier = tmp_path / "connaissances"
    dossier.mkdir()
    (tmp_path / "-tiret.txt").write_text("x")
    monkeypatch.chdir(tmp_path)
    cibles = [
        dossier,
        str(dossier),
        "https://exemple.fr/réunion?a=1&b=2",
        "mailto:avis@exemple.fr?subject=Bonjour%20!",
        "-tiret.txt",
    ]
    debut = time.monotonic()
    for cible in cibles:
        assert plateforme.ouvrir(cible) is None
    assert time.monotonic() - debut < 1.5
    assert sorted(ouvreur(len(cibles))) == sorted(
        [str(dossier), str(dossier), cibles[2], cibles[3], "./-tiret.txt"]
    )


def zombies_a_nous():
    """Our children that have ended and that nobody has waited for."""
    zombies = []
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            etat, parent = stat.read_text().rsplit(")", 1)[1].split()[:2]
        except (OSError, ValueError):
            continue
        if etat == "Z" and int(parent) == os.getpid():
            zombies.append(stat.parent.name)
    return zombies


def test_ouvrir_ne_laisse_pas_de_zombie(tmp_path, monkeypatch):
    ouvertures = enregistrer_ouvertures(tmp_path, monkeypatch)
    assert zombies_a_nous() == []
    plateforme.ouvrir("https://exemple.fr/")
    assert ouvertures(1) == ["https://exemple.fr/"]
    time.sleep(0.3)  # the opener ends right after writing
    assert zombies_a_nous() == []
    monkeypatch.setenv("PATH", str(tmp_path / "vide"))
    with pytest.raises(FileNotFoundError):
        plateforme.ouvrir("https://exemple.fr/")


def ouvreur_seul(tmp_path, monkeypatch, contenu):
    """An executable `xdg-open` made of `contenu`, the only program on PATH."""
    outils = tmp_path / "ouvreur"
    outils.mkdir()
    (outils / "xdg-open").write_text(contenu)
    (outils / "xdg-open").chmod(0o755)
    monkeypatch.setenv("PATH", str(outils))


def test_l_ouvreur_a_les_signaux_par_defaut(tmp_path, monkeypatch):
    """Ctrl+C still stops what was started (a terminal, say): nothing comes ignored or blocked
    from us, whose interpreter ignores the broken pipe."""
    releve = tmp_path / "signaux.txt"
    # Read by the program that the script becomes: the shell, while it waits for a command of
    # its own, blocks signals for a moment.
    ouvreur_seul(
        tmp_path,
        monkeypatch,
        f"#!/bin/sh\nexec /bin/grep -E '^Sig(Ign|Blk)' /proc/self/status > '{releve}'\n",
    )
    plateforme.ouvrir("https://exemple.fr/")
    attendre(lambda: "SigIgn" in (releve.read_text() if releve.exists() else ""))
    assert releve.read_text().split() == ["SigBlk:", "0" * 16, "SigIgn:", "0" * 16]


@pytest.mark.parametrize(
    "contenu, numero",
    [("du texte, pas un programme\n", errno.ENOEXEC), ("#!/nulle/part/sh\n", errno.ENOENT)],
)
def test_un_ouvreur_qui_ne_peut_pas_s_executer(tmp_path, monkeypatch, contenu, numero):
    ouvreur_seul(tmp_path, monkeypatch, contenu)
    with pytest.raises(OSError) as attrape:
        plateforme.ouvrir("https://exemple.fr/")
    assert (attrape.value.errno, attrape.value.filename) == (numero, "xdg-open")
    assert zombies_a_nous() == []


@pytest.mark.parametrize("cible", ["", "absent.txt", "/nulle/part/rapport.pdf"])
def test_ouvrir_un_chemin_absent(tmp_path, monkeypatch, ouvreur, cible):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(FileNotFoundError) as attrape:
        plateforme.ouvrir(cible)
    assert attrape.value.errno == 2 and attrape.value.filename == cible
    plateforme.ouvrir("https://exemple.fr/")  # the opener's first and only call
    assert ouvreur(1) == ["https://exemple.fr/"]


def test_ecran_du_monde_de_test():
    assert plateforme.largeur_ecran() == 1280
    assert plateforme.zone_de_travail() == (0, 0, 1280, 1024)


def test_sans_ecran_valeurs_par_defaut(tmp_path):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    resultat = lancer_script(
        tmp_path,
        "sans_ecran.py",
        "import plateforme\nprint(plateforme.largeur_ecran(), plateforme.zone_de_travail())\n",
        env=env,
    )
    assert resultat.stdout.strip() == "1440 (0, 0, 1440, 860)", resultat.stderr


def test_identite_appli_nomme_le_programme(tmp_path):
    resultat = lancer_script(
        tmp_path,
        "identite.py",
        "import plateforme\nplateforme.identite_appli()\nplateforme.identite_appli()\n"
        "from gi.repository import GLib\n"
        "print(GLib.get_prgname(), GLib.get_application_name())\n",
    )
    assert (resultat.stdout.strip(), resultat.stderr) == ("Tavelune Tavelune", "")


def test_arrondir_fenetre_ne_fait_rien_sous_linux():
    assert plateforme.arrondir_fenetre(object()) is None


# --- The Windows road, against the recording stand-in --------------------------------------


@pytest.fixture
def windows(monkeypatch):
    double = CtypesWindows()
    monkeypatch.setitem(sys.modules, "ctypes", double)
    monkeypatch.setattr(os, "startfile", double.startfile, raising=False)
    return double


CREER = ("kernel32.CreateMutexW", (None, False, MUTEX))
LIRE = ("kernel32.GetLastError", ())
CHERCHER = ("user32.FindWindowW", (None, "Tavelune"))


@pytest.mark.parametrize(
    ("poignee", "erreur", "fenetre", "seule", "suite"),
    [
        (0x1A4, 0, 0x42, True, []),
        (
            0x1A4,
            183,
            0x42,
            False,
            [CHERCHER, ("user32.ShowWindow", (0x42, 9)), ("user32.SetForegroundWindow", (0x42,))],
        ),
        (0x1A4, 183, 0, False, [CHERCHER]),
        (0, 5, 0x42, True, []),  # creation failed for another reason
    ],
)
def test_windows_une_seule_instance(windows, poignee, erreur, fenetre, seule, suite):
    windows.regler("kernel32.CreateMutexW", poignee)
    windows.regler("kernel32.GetLastError", erreur)
    windows.regler("user32.FindWindowW", fenetre)
    assert plateforme._windows.une_seule_instance() is seule
    assert windows.appels() == [CREER, LIRE, *suite]
    assert windows.appels()[0][1][1] is False


def test_windows_identite_appli(windows):
    assert plateforme._windows.identite_appli() is None
    assert windows.appels() == [("shell32.SetCurrentProcessExplicitAppUserModelID", ("Tavelune",))]
    windows.regler("shell32.SetCurrentProcessExplicitAppUserModelID", None)
    with pytest.raises(AttributeError):
        plateforme._windows.identite_appli()


@pytest.mark.parametrize(
    ("metrique", "zone", "largeur", "attendu"),
    [
        (1920, None, 1920, (0, 0, 1920, 1032)),
        (OSError("refusé"), OSError("refusé"), 1440, (0, 0, 1440, 860)),
        (0, 0, 1440, (0, 0, 1440, 860)),  # failures reported through the results
        (2560, OSError("refusé"), 2560, (0, 0, 2560, 860)),
    ],
)
def test_windows_ecran(windows, metrique, zone, largeur, attendu):
    windows.regler("user32.GetSystemMetrics", metrique)
    if zone is not None:
        windows.regler("user32.SystemParametersInfoW", zone)
    assert plateforme._windows.largeur_ecran() == largeur
    assert windows.appels() == [("user32.GetSystemMetrics", (0,))]
    assert plateforme._windows.zone_de_travail() == attendu
    nom, (action, second, reference, dernier) = windows.appels()[1]
    assert (nom, action, second, dernier) == ("user32.SystemParametersInfoW", 48, 0, 0)
    assert type(reference._obj).__name__ == "RECT"


def test_windows_arrondir_fenetre(windows):
    fenetre = types.SimpleNamespace(
        native=types.SimpleNamespace(Handle=types.SimpleNamespace(ToInt64=lambda: 0x5150))
    )
    assert plateforme._windows.arrondir_fenetre(fenetre) is None
    ((nom, (poignee, attribut, reference, taille)),) = windows.appels()
    assert (nom, poignee, attribut, taille) == ("dwmapi.DwmSetWindowAttribute", 0x5150, 33, 4)
    assert type(reference._obj).__name__ == "c_int" and reference._obj.value == 2

    windows.regler("dwmapi.DwmSetWindowAttribute", OSError("attribut inconnu"))
    assert plateforme._windows.arrondir_fenetre(fenetre) is None
    assert plateforme._windows.arrondir_fenetre(object()) is None
    assert len(windows.appels()) == 2


def test_windows_ouvrir(windows, tmp_path):
    for cible in [str(tmp_path), "mailto:avis@exemple.fr?subject=Avis", tmp_path / "absent.txt"]:
        plateforme._windows.ouvrir(cible)
    assert windows.appels() == [
        ("os.startfile", (str(tmp_path),)),
        ("os.startfile", ("mailto:avis@exemple.fr?subject=Avis",)),
        ("os.startfile", (str(tmp_path / "absent.txt"),)),
    ]
    erreur = FileNotFoundError(2, "Le fichier spécifié est introuvable", "absent.txt")
    windows.retour_startfile = erreur
    with pytest.raises(FileNotFoundError) as attrape:
        plateforme._windows.ouvrir("absent.txt")
    assert attrape.value is erreur


class SonWindows(types.ModuleType):
    """soundcard as on Windows, where an output's loopback carries the output's name."""

    def __init__(self):
        super().__init__("soundcard")
        self.journal = []
        self.enregistreur = object()

    def default_speaker(self):
        return types.SimpleNamespace(name="Haut-parleurs (Realtek)", id="{0.0.0.00000000}.{a1}")

    def get_microphone(self, **options):
        self.journal.append(("get_microphone", options))

        def recorder(**reglages):
            self.journal.append(("recorder", reglages))
            return self.enregistreur

        return types.SimpleNamespace(recorder=recorder)


def test_windows_capture(monkeypatch, windows):
    son = SonWindows()
    monkeypatch.setitem(sys.modules, "soundcard", son)
    boucle = ("get_microphone", {"id": "Haut-parleurs (Realtek)", "include_loopback": True})
    assert (
        plateforme._windows.verifier_capture() == "boucle de « Haut-parleurs (Realtek) » (WASAPI)"
    )
    assert son.journal == [boucle]
    assert (
        plateforme._windows.enregistreur_sortie(16000, "Haut-parleurs (Realtek)")
        is son.enregistreur
    )
    assert son.journal == [boucle, boucle, ("recorder", {"samplerate": 16000, "channels": 1})]


def test_windows_com_dans_chaque_fil_du_son(monkeypatch, windows):
    """WASAPI needs COM in each thread that calls the sound library: once per thread."""
    monkeypatch.setitem(sys.modules, "soundcard", SonWindows())
    com = ("ole32.CoInitializeEx", (None, 0))

    def dans_un_fil():
        plateforme._windows.nom_sortie()
        plateforme._windows.verifier_capture()
        plateforme._windows.enregistreur_sortie(16000, "Haut-parleurs (Realtek)")

    for _ in range(2):
        fil = threading.Thread(target=dans_un_fil)
        fil.start()
        fil.join()
    assert windows.appels() == [com, com]
