"""Prints the project's benchmarks, one row each (see ./mesurer)."""

import importlib.util
import json
import numbers
import sys
from pathlib import Path

DOSSIER = Path(__file__).parent / "mesures"
# Last, so that a file named after a module (mesures/analyse.py) does not hide that module.
sys.path.append(str(DOSSIER))

from commun import Mesure  # noqa: E402


def toutes_les_mesures() -> list[Mesure]:
    mesures = []
    for fichier in sorted(DOSSIER.glob("*.py")):
        if fichier.stem == "commun":
            continue
        spec = importlib.util.spec_from_file_location(f"mesures_{fichier.stem}", fichier)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        mesures.extend(module.MESURES)
    return mesures


def simple(nombre):
    """A Python number for a row's value or target: a NumPy one is no JSON, and its comparisons
    give NumPy booleans."""
    return int(nombre) if isinstance(nombre, numbers.Integral) else float(nombre)


def main(arguments: list[str]) -> int:
    en_json = "--json" in arguments
    noms = [a for a in arguments if a != "--json"]
    mesures = toutes_les_mesures()
    connus = {m.nom for m in mesures}
    inconnus = [n for n in noms if n not in connus]
    if inconnus:
        print(f"Mesure inconnue : {', '.join(inconnus)}. Connues : {', '.join(sorted(connus))}.")
        return 2
    tout_tenu = True
    for mesure in mesures:
        if noms and mesure.nom not in noms:
            continue
        cible = None if mesure.cible is None else simple(mesure.cible)
        try:
            valeur = simple(mesure.executer())
        except Exception as erreur:
            # A row that cannot be measured is a miss, and the rows after it are still measured.
            print(f"{mesure.nom} : échec de la mesure : {erreur}", file=sys.stderr)
            valeur = None
        tenu = False if valeur is None else None if cible is None else valeur < cible
        tout_tenu = tout_tenu and tenu is not False
        if en_json:
            ligne = {
                "nom": mesure.nom,
                "valeur": None if valeur is None else round(valeur, 3),
                "unite": mesure.unite,
                "cible": cible,
                "tenu": tenu,
            }
            print(json.dumps(ligne, ensure_ascii=False), flush=True)
        else:
            borne = "—" if cible is None else f"< {cible:g} {mesure.unite}"
            verdict = {None: "référence", True: "tenu", False: "NON TENU"}[tenu]
            lu = "échec" if valeur is None else f"{valeur:.3f}"
            print(
                f"{mesure.nom:<28} {lu:>10} {mesure.unite:<3} {borne:>12}   {verdict}", flush=True
            )
    return 0 if tout_tenu else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
