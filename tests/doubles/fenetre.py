"""A window of the window toolkit that records what the application runs in its page."""

import json
import re
import threading
import types

_RECEVOIR = re.compile(r"recevoir\((.*)\)\s*$", re.S)


class FenetreEnregistreuse:
    """Records every script, and every `recevoir(genre, valeur)` call as a (genre, valeur) pair.

    Like the toolkit's window it has a `loaded` event (set at once unless `chargee` is false),
    a size that `resize` changes and records in `tailles`, an `on_top` flag, a `native` window,
    None until a test gives it one, and a file dialog that records how it was opened in
    `dialogues` and answers with the next entry of `choix` (a list of paths; None, or nothing
    left, for a cancelled dialog)."""

    def __init__(self, chargee=True, largeur=900, hauteur=700):
        self.scripts = []
        self.evenements = []
        self.changement = threading.Condition()
        self.events = types.SimpleNamespace(loaded=threading.Event())
        if chargee:
            self.events.loaded.set()
        self.width, self.height = largeur, hauteur
        self.tailles = []
        self.native = None
        self.on_top = False
        self.dialogues = []
        self.choix = []

    def run_js(self, script):
        script = script.rstrip(" ")  # what makes up a script's length for the web view
        with self.changement:
            self.scripts.append(script)
            trouve = _RECEVOIR.match(script)
            if trouve:
                genre, valeur = json.loads("[" + trouve.group(1) + "]")
                self.evenements.append((genre, valeur))
            self.changement.notify_all()

    def resize(self, largeur, hauteur):
        with self.changement:
            self.tailles.append((largeur, hauteur))
            self.width, self.height = largeur, hauteur
            self.changement.notify_all()

    def create_file_dialog(
        self, dialog_type=10, directory="", allow_multiple=False, save_filename="", file_types=()
    ):
        self.dialogues.append(
            {"directory": directory, "allow_multiple": allow_multiple, "file_types": file_types}
        )
        choix = self.choix.pop(0) if self.choix else None
        return None if choix is None else tuple(str(chemin) for chemin in choix)

    def genres(self):
        with self.changement:
            return [genre for genre, _ in self.evenements]

    def valeurs(self, genre):
        with self.changement:
            return [valeur for g, valeur in self.evenements if g == genre]

    def attendre(self, condition, delai=10.0):
        """Waits until `condition(evenements)` holds; returns the events then."""
        with self.changement:
            if not self.changement.wait_for(lambda: condition(self.evenements), delai):
                raise AssertionError(f"la page n'a pas reçu ce qu'on attendait : {self.evenements}")
            return list(self.evenements)
