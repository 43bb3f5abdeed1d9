"""A recording stand-in for the Windows side of ctypes (`windll`) and for `os.startfile`.

Installed as `sys.modules["ctypes"]`, it keeps the real `byref`, `c_int`, `sizeof` and
`wintypes`, so what the code builds for a call is the real thing; only the system libraries
are replaced. Every call lands in `journal` as (library, function, arguments).
"""

import ctypes
import ctypes.wintypes
import types


class Fonction:
    """One system function: returns `retour`, raises it when it is an exception, or calls it."""

    def __init__(self, journal, bibliotheque, nom, retour):
        self.journal = journal
        self.bibliotheque = bibliotheque
        self.nom = nom
        self.retour = retour

    def __call__(self, *arguments):
        self.journal.append((self.bibliotheque, self.nom, arguments))
        if isinstance(self.retour, BaseException):
            raise self.retour
        if callable(self.retour):
            return self.retour(*arguments)
        return self.retour


def zone_1920_1080(action, _, reference, __):
    """SystemParametersInfoW on a 1920 by 1080 screen with a 48-pixel taskbar at the bottom."""
    rect = reference._obj
    rect.left, rect.top, rect.right, rect.bottom = 0, 0, 1920, 1032
    return 1


FONCTIONS = {
    "kernel32": {"CreateMutexW": 0x1A4, "GetLastError": 0},
    "user32": {
        "FindWindowW": 0,
        "IsIconic": 0,
        "ShowWindow": 1,
        "SetForegroundWindow": 1,
        "GetSystemMetrics": 1920,
        "SystemParametersInfoW": zone_1920_1080,
    },
    "shell32": {"SetCurrentProcessExplicitAppUserModelID": 0},
    "dwmapi": {"DwmSetWindowAttribute": 0},
    "ole32": {"CoInitializeEx": 0},
}


class CtypesWindows(types.ModuleType):
    def __init__(self):
        super().__init__("ctypes")
        self.journal = []
        self.byref = ctypes.byref
        self.c_int = ctypes.c_int
        self.sizeof = ctypes.sizeof
        self.wintypes = ctypes.wintypes
        self.windll = types.SimpleNamespace(
            **{
                bibliotheque: types.SimpleNamespace(
                    **{
                        nom: Fonction(self.journal, bibliotheque, nom, retour)
                        for nom, retour in fonctions.items()
                    }
                )
                for bibliotheque, fonctions in FONCTIONS.items()
            }
        )
        self.retour_startfile = None

    def regler(self, chemin, retour):
        """Sets what "library.Function" gives; None removes the function from its library."""
        bibliotheque, nom = chemin.split(".")
        espace = getattr(self.windll, bibliotheque)
        if retour is None:
            delattr(espace, nom)
        else:
            getattr(espace, nom).retour = retour

    def startfile(self, cible):
        self.journal.append(("os", "startfile", (cible,)))
        if isinstance(self.retour_startfile, BaseException):
            raise self.retour_startfile

    def appels(self):
        return [
            (f"{bibliotheque}.{nom}", arguments) for bibliotheque, nom, arguments in self.journal
        ]
