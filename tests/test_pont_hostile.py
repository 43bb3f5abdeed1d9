"""Every page method of the bridge, given what a hostile page could send.

Each call runs in a child process (this file, run as a program) on an orchestrator of the data
folder, with a recording window whose file dialogs are cancelled, a browser that only writes
down what it is asked to open, a scripted embedder, an Anthropic service on the loopback that
refuses every key, and compatible services at a closed local port. A crash or a hang of a call
fails that call's test, and a new child takes the next calls.
"""

from __future__ import annotations

import json
import math
import os
import re
import select
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

DELAI = 10.0

# What the page sends is JSON; a cycle is what only a Python caller could hand over.
VALEURS = {
    "null": lambda d: None,
    "vrai": lambda d: True,
    "zero": lambda d: 0,
    "negatif": lambda d: -1,
    "entier_enorme": lambda d: 2**70,
    "flottant": lambda d: 1.5,
    "nan": lambda d: math.nan,
    "infini": lambda d: -math.inf,
    "texte_vide": lambda d: "",
    "blancs": lambda d: " \n\t ",
    "texte_enorme": lambda d: "é" * 1_000_000,
    "nul": lambda d: "a\0b",
    "surrogat_seul": lambda d: "\ud800x\udfff",
    "chemin_relatif": lambda d: "../../dehors/piege.md",
    "chemin_absolu": lambda d: str(d / "piege.md"),
    "racine": lambda d: "/",
    "liste_vide": lambda d: [],
    "objet_vide": lambda d: {},
    "liste": lambda d: [1, "a", None, [True]],
    "objet": lambda d: {"a": 1, "": [None], "b": {"c": "d"}},
    "dossiers_dehors": lambda d: {"entretien": "../dehors", "commercial": str(d)},
    "liste_profonde": lambda d: _imbriquer([], 300_000),
    "objet_profond": lambda d: _imbriquer({}, 5_000),
    "cycle": lambda d: _cycle(),
}

# Plausible arguments of each method; each position in turn gets the hostile value.
PLAUSIBLES = {
    "connexion": [],
    "installer_claude_code": [],
    "connecter_claude_code": [],
    "utiliser": ["aucun"],
    "cle_api": ["sk-ant-essai"],
    "lister_modeles": ["http://127.0.0.1:9/v1", ""],
    "configurer_compatible": ["ollama", "http://127.0.0.1:9/v1", "", "m"],
    "changer_mode": ["entretien"],
    "reactiver_appels": [],
    "accueil_fait": [],
    "ouvrir_lien": ["https://exemple.fr"],
    "etat": [],
    "document": [0],
    "ajouter_document": ["a.md", "QUJD"],
    "choisir_documents": [],
    "remettre_documents": [],
    "retirer_document": [0],
    "reglage": ["theme", "sombre"],
    "micros": [],
    "repondre": [],
    "demander": ["Bonjour"],
    "recette": ["résume"],
    "brief": [],
    "ouvrir": [0],
    "ouvrir_dossier": [],
    "recharger": [],
    "nouvel_echange": [],
    "ecoute": [False],
    "packs": [],
    "ajouter_pack": ["pack.json"],
    "question_suivante": [],
    "arreter_simulation": [],
    "terminer": [],
    "a_valider": [],
    "valider": ["1.000", "Quel est votre prix ?", "Trente euros."],
    "ignorer": ["1.000"],
    "historique": [],
    "echange": ["2024-05-02_090000"],
    "supprimer_echange": ["2024-05-02_090000"],
    "tout_effacer": [],
    "ouvrir_historique": [],
    "demander_historique": ["Qu'a dit Dupont ?"],
    "mots_cles": ["Le client veut une remise. Il signe lundi."],
    "debrief": ["2026-03-14_100000"],
    "refaire_debrief": ["2026-03-14_100000", "reunion"],
    "cocher": ["2026-03-14_100000", 0, True],
    "ouvrir_debrief": ["2026-03-14_100000"],
}

# Further argument forms, and what runs after each call of a method to show what it left.
AUTRES_FORMES = {"reglage": [["dossiers", {}]]}
SUITES = {"reglage-dossiers": [("changer_mode", ["entretien"]), ("changer_mode", ["commercial"])]}

# Words of English sentences, which no message of ours holds.
ANGLAIS = re.compile(
    r"\b(the|is|are|must|not|object|invalid|expected|cannot|unsupported|incompatible|"
    r"arguments?|error)\b",
    re.I,
)


def _imbriquer(feuille, profondeur):
    valeur = feuille
    for _ in range(profondeur):
        valeur = [valeur] if isinstance(feuille, list) else {"a": valeur}
    return valeur


def _cycle():
    liste = []
    liste.append(liste)
    return liste


def formes(methode):
    return [PLAUSIBLES[methode], *AUTRES_FORMES.get(methode, [])]


def nom_de_forme(methode, numero):
    """The method's name, followed for a further form by its first argument."""
    return f"{methode}-{formes(methode)[numero][0]}" if numero else methode


def cas():
    for methode in PLAUSIBLES:
        for numero, forme in enumerate(formes(methode)):
            nom_forme = nom_de_forme(methode, numero)
            for position in range(max(len(forme), 1)):
                for nom in VALEURS:
                    identifiant = f"{nom_forme}-{position}-{nom}"
                    yield pytest.param(methode, numero, position, nom, id=identifiant)
        yield pytest.param(methode, 0, -1, "", id=f"{methode}-un_de_moins")
        yield pytest.param(methode, 0, -2, "", id=f"{methode}-un_de_trop")


# --- The parent: one child at a time, a new one after a crash or a hang -----------------------


class Enfant:
    def __init__(self, monde: Path):
        self.monde = monde
        self.processus = None

    def _lancer(self):
        self.processus = subprocess.Popen(
            [sys.executable, "-X", "faulthandler", __file__, str(self.monde)],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            cwd=self.monde / "ici" / "sous",
            text=True,
        )
        assert self._lire(120) == {"pret": True}

    def _lire(self, delai):
        pret, _, _ = select.select([self.processus.stdout], [], [], delai)
        ligne = self.processus.stdout.readline() if pret else ""
        return json.loads(ligne) if ligne else None

    def appeler(self, methode, forme, position, valeur):
        if self.processus is None or self.processus.poll() is not None:
            self._lancer()
        self.processus.stdin.write(json.dumps([methode, forme, position, valeur]) + "\n")
        self.processus.stdin.flush()
        reponse = self._lire(DELAI + 5)
        if reponse is None or "bloque" in reponse:
            self.processus.kill()
            code = self.processus.wait()
            self.processus = None
            quoi = "est restée bloquée" if reponse or code == -9 else f"a tué le processus ({code})"
            pytest.fail(f"{methode} avec « {valeur} » en position {position} {quoi}")
        return reponse

    def fermer(self):
        if self.processus is not None and self.processus.poll() is None:
            self.processus.stdin.close()
            try:
                self.processus.wait(20)
            except subprocess.TimeoutExpired:
                self.processus.kill()
                self.processus.wait()


@pytest.fixture(scope="module")
def enfant(tmp_path_factory):
    # Imported here: the child doubles the embedder before the application is imported.
    from doubles.direct import vider_vecteurs
    from doubles.orchestre import vider_donnees

    monde = tmp_path_factory.mktemp("hostile")
    (monde / "ici" / "sous").mkdir(parents=True)
    (monde / "dehors").mkdir()
    e = Enfant(monde)
    yield e
    e.fermer()
    vider_vecteurs()
    vider_donnees()


def test_la_table_tient_toutes_les_methodes_de_la_page():
    import copilote

    assert tuple(PLAUSIBLES) == copilote.Api.PUBLIQUES


@pytest.mark.parametrize("methode, forme, position, valeur", list(cas()))
def test_appel_hostile(enfant, methode, forme, position, valeur):
    r = enfant.appeler(methode, forme, position, valeur)
    textes = r["textes"] + ([r["erreur"]] if r["erreur"] else [])
    provoquees = {m for m in r["provoquees"] if len(m) >= 10 and " " in m.strip()}
    assert [(m, t) for m in provoquees for t in textes if m in t] == []
    if r["erreur"]:
        assert not ANGLAIS.search(r["erreur"]), r["erreur"]
    assert r["dehors"] == []


# --- The child: runs each call it is given, and says what came of it -------------------------


def _textes(valeur, textes):
    if isinstance(valeur, str):
        textes.append(valeur[:2000])
    elif isinstance(valeur, dict):
        for cle, element in valeur.items():
            _textes(cle, textes)
            _textes(element, textes)
    elif isinstance(valeur, list | tuple):
        for element in valeur:
            _textes(element, textes)
    elif valeur is not None and not isinstance(valeur, bool | int | float):
        textes.append(str(valeur)[:2000])
    return textes


def _fichiers(racines, exclus):
    vus = set()
    for racine in racines:
        for dossier, sous, noms in os.walk(racine):
            sous[:] = [s for s in sous if os.path.join(dossier, s) not in exclus]
            vus.update(os.path.join(dossier, n) for n in sous + noms)
    return vus


def _arguments(methode, forme, position, nom, dehors):
    args = list(formes(methode)[forme])
    if position == -2:
        return [*args, "de trop"]
    if position == -1:
        return args[:-1] if args else None
    valeur = VALEURS[nom](dehors)
    if not args:
        return [valeur]
    args[position] = valeur
    return args


def _servir(monde: Path):
    dehors = monde / "dehors"
    ouvreur = monde / "ouvreur"
    ouvreur.mkdir(exist_ok=True)
    (ouvreur / "xdg-open").write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{ouvreur}/ouverts'\n")
    (ouvreur / "xdg-open").chmod(0o755)
    os.environ["PATH"] = f"{ouvreur}{os.pathsep}{os.environ['PATH']}"

    from doubles.pair_ia import PairIA, erreur_anthropic
    from doubles.plongeur import Plongeur

    sys.modules["fastembed"] = Plongeur({}).module
    import copilote
    import moteurs
    from doubles.fenetre import FenetreEnregistreuse
    from doubles.orchestre import arguments, vider_donnees, vider_la_file

    service = PairIA(defaut=erreur_anthropic(401, "invalid x-api-key", "authentication_error"))
    moteurs._adresse_api(service.url)
    # The test world's folders, the data folder and what others keep changing left out.
    donnees = copilote.DONNEES
    racines = [str(donnees.parent), str(monde)]
    exclus = {str(donnees), str(ouvreur), os.environ["TMPDIR"], os.environ["XDG_RUNTIME_DIR"]}

    provoquees = []

    def noter(code, decalage, exception):
        if code.co_filename != __file__:
            provoquees.append(str(exception)[:2000])

    outil = sys.monitoring.DEBUGGER_ID
    sys.monitoring.use_tool_id(outil, "appels hostiles")
    sys.monitoring.register_callback(outil, sys.monitoring.events.RAISE, noter)

    precedente, d, api = None, None, None
    print(json.dumps({"pret": True}), flush=True)
    for ligne in sys.stdin:
        methode, forme, position, nom = json.loads(ligne)
        if methode != precedente:
            if d is not None:
                d.arreter()
            vider_donnees()
            d = copilote.Divuzeda(arguments())
            d.fenetre = FenetreEnregistreuse()
            api = copilote.Api(d)
            precedente = methode
        args = _arguments(methode, forme, position, nom, dehors)
        suite = SUITES.get(nom_de_forme(methode, forme), [])
        avant = _fichiers(racines, exclus)
        del provoquees[:]
        fin = {}

        def corps():
            try:
                if args is None:
                    fin["retour"] = getattr(api, methode)(*[], **{"de_trop": 1})
                else:
                    fin["retour"] = getattr(api, methode)(*args)
            except Exception as e:
                fin["erreur"] = str(e)[:2000]
            for suivante, arguments_suivants in suite:
                try:
                    fin[suivante] = getattr(api, suivante)(*arguments_suivants)
                except Exception as e:
                    fin["erreur"] = fin.get("erreur") or str(e)[:2000]

        sys.monitoring.set_events(outil, sys.monitoring.events.RAISE)
        debut = time.monotonic()
        fil = threading.Thread(target=corps, daemon=True)
        fil.start()
        fil.join(DELAI)
        duree = time.monotonic() - debut
        sys.monitoring.set_events(outil, 0)
        if fil.is_alive():
            print(json.dumps({"bloque": duree}), flush=True)
            os._exit(3)
        textes = _textes([fin.get("retour"), *(fin.get(s) for s, _ in suite)], [])
        for _, valeur in vider_la_file(d):
            _textes(valeur, textes)
        for _, valeur in d.fenetre.evenements:
            _textes(valeur, textes)
        d.fenetre.evenements.clear()
        nouveaux = sorted(_fichiers(racines, exclus) - avant)
        reponse = {
            "textes": textes,
            "erreur": fin.get("erreur"),
            "provoquees": list(provoquees),
            "dehors": nouveaux,
        }
        print(json.dumps(reponse), flush=True)
    if d is not None:
        d.arreter()
    service.fermer()


if __name__ == "__main__":
    _servir(Path(sys.argv[1]))
