"""Where copilote keeps its data and finds its resources, and its settings tables."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

import copilote


def charger(script, **environnement):
    """Runs `script` in a fresh interpreter and returns what it prints."""
    env = {**os.environ, **environnement}
    for nom, valeur in environnement.items():
        if valeur is None:
            env.pop(nom)
    sortie = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True)
    assert sortie.returncode == 0, sortie.stderr
    return sortie.stdout.strip()


def test_donnees_selon_le_lancement(tmp_path):
    demande = tmp_path / "a" / "b" / "donnees"
    imprime = "import copilote; print(copilote.DONNEES, copilote.DONNEES.is_dir())"
    assert charger(imprime, TAVELUNE_DONNEES=str(demande)) == f"{demande} True"
    # Empty counts as unset: not packaged, the data stay beside the modules.
    assert charger(imprime, TAVELUNE_DONNEES="") == f"{copilote.ICI} True"


@pytest.mark.parametrize("sous_dossier", [False, True], ids=["fichier", "parent"])
def test_dossier_de_donnees_impossible(tmp_path, sous_dossier):
    fichier = tmp_path / "un-fichier"
    fichier.write_text("x", encoding="utf-8")
    demande = fichier / "donnees" if sous_dossier else fichier
    script = (
        "import sys\ntry:\n    import copilote\nexcept ImportError as e:\n"
        "    print(e, 'copilote' in sys.modules)"
    )
    assert charger(script, TAVELUNE_DONNEES=str(demande)) == (
        f"Le dossier de données « {demande} » ne peut pas être créé : "
        "un élément du chemin est un fichier, pas un dossier. False"
    )


EMBALLE = """
import sys
sys.frozen = True
sys._MEIPASS = {ressources!r}
import plateforme
{avant}
import copilote
print(copilote.EMBALLE, copilote.RESSOURCES, copilote.DONNEES, copilote.DONNEES.is_dir())
"""


def test_lancement_emballe(tmp_path):
    ressources = tmp_path / "paquet"
    ressources.mkdir()
    appdata = tmp_path / "appdata"
    script = EMBALLE.format(ressources=str(ressources), avant="")
    attendu = f"True {ressources} {appdata / 'Tavelune'} True"
    assert charger(script, TAVELUNE_DONNEES=None, APPDATA=str(appdata)) == attendu

    # The chosen folder wins: the platform is not even asked.
    refuse = "def refus(): raise AssertionError('demandé')\nplateforme.dossier_donnees = refus"
    script = EMBALLE.format(ressources=str(ressources), avant=refuse)
    choisi = tmp_path / "choisi"
    assert charger(script, TAVELUNE_DONNEES=str(choisi)) == f"True {ressources} {choisi} True"


def test_chemins_derives():
    d = copilote.DONNEES
    assert (copilote.PREFS, copilote.CACHE, copilote.CACHE_FICHES) == (
        d / "reglages.json",
        d / "cache",
        d / "cache" / "fiches.json",
    )
    assert (copilote.APPELS, copilote.CONSOMMATION) == (d / "appels", d / "consommation.jsonl")
    assert copilote.VERSION == "0.7.4 bêta"


@pytest.mark.parametrize(
    ("programmes", "dossier"),
    [(r"D:\Programmes", r"D:\Programmes"), (None, r"C:\Program Files")],
    ids=["choisi", "absent"],
)
def test_brave(programmes, dossier):
    imprime = "import copilote; print(copilote.BRAVE)"
    attendu = pathlib.Path(dossier, "BraveSoftware", "Brave-Browser", "Application", "brave.exe")
    assert charger(imprime, ProgramFiles=programmes) == str(attendu)


def test_un_paquet_manquant_empeche_le_chargement():
    script = (
        "import sys; sys.modules['webview'] = None\n"
        "try:\n    import copilote\nexcept ImportError:\n"
        "    print('copilote' in sys.modules)"
    )
    assert charger(script) == "False"


def test_seuls_les_avertissements_connus_sont_tus():
    script = (
        "import warnings\n"
        "warnings.simplefilter('always')\n"
        "import copilote\n"
        "with warnings.catch_warnings(record=True) as vus:\n"
        "    warnings.warn('de l appelant', UserWarning)\n"
        "    warnings.warn('déprécié ici', DeprecationWarning)\n"
        "    warnings.warn_explicit('bruit', DeprecationWarning, 'sounddevice.py', 1,"
        " module='sounddevice')\n"
        "    warnings.warn_explicit('autre', UserWarning, 'sounddevice.py', 1, module='sounddevice')\n"
        "print([str(v.message) for v in vus])"
    )
    assert charger(script) == "['de l appelant', 'déprécié ici', 'autre']"


def test_modes():
    assert list(copilote.MODES) == ["commercial", "entretien", "recrutement", "reunion"]
    attendues = ["consignes", "connaissances", "titre", "usage", "nom", "le", "du"]
    for cle, mode in copilote.MODES.items():
        pause = ["pause_demandes"] if cle in ("recrutement", "reunion") else []
        assert list(mode) == attendues + pause + ["echauffement"]
        assert mode["connaissances"] == f"connaissances/{cle}"
    assert copilote.MODES["recrutement"]["pause_demandes"] == 30
    assert copilote.MODES["reunion"]["pause_demandes"] == 600
    assert copilote.MODES["reunion"]["du"] == "de l'interlocuteur"
    assert copilote.LIMITE_CONTEXTE == {"claude_code": 300000, "api": 300000, "compatible": 40000}
    assert list(copilote.REGISTRES) == ["auto", "vous", "tu"]


@pytest.mark.parametrize(
    "texte, phrases",
    [
        ("Oui. Non", ["Oui.", "Non"]),
        ("Vraiment?Oui. Bien", ["Vraiment?Oui.", "Bien"]),
        ("Attends…  voilà ! Fin", ["Attends…", "voilà !", "Fin"]),
    ],
)
def test_fin_de_phrase(texte, phrases):
    assert copilote.FIN_DE_PHRASE.split(texte) == phrases


def test_motifs_sont_ceux_de_l_interpreteur():
    assert isinstance(copilote.LIGNE_JOURNAL, re.Pattern)
    assert copilote.MOTS_CLES_FICHE.flags & re.IGNORECASE
    assert copilote.LIGNE_JOURNAL.match("[09:05:00] Client : Bonjour").groups() == (
        "09:05:00",
        "Client : Bonjour",
    )
    assert copilote.IDENTIFIANT_ECHANGE.match("2026-12-29_0930")
    assert not copilote.IDENTIFIANT_ECHANGE.match("../2026-12-29_093000")
    assert copilote.GRILLE.match("#### « Pourquoi nous ? »").group(1) == "Pourquoi nous ?"


@pytest.mark.parametrize(
    "texte, intention",
    [
        ("Pourquoi voulez-vous changer d'entreprise ?", "depart"),
        ("Pourquoi voulez-vous changer d’entreprise ?", "depart"),
        ("Pourquoi changer de boîte maintenant ?", "depart"),
        ("Pourquoi partez-vous ?", "depart"),
        ("Quelles sont vos prétentions ?", "salaire"),
        ("Citez-moi vos points forts", "forces"),
        ("Un axe d'amélioration ?", "faiblesses"),
        ("Présentez-vous en quelques mots", "presentation"),
        ("Parle-moi un peu de toi", "presentation"),
    ],
)
def test_intentions(texte, intention):
    trouvees = [cle for cle, motif in copilote.INTENTIONS.items() if motif.search(texte)]
    assert trouvees == [intention]


def test_groupes_du_depart():
    assert copilote.INTENTIONS["depart"].search("changer de poste").group(3) == "poste"


def test_intention_absente():
    phrase = "Nous partons de Lyon à dix heures"
    assert not any(motif.search(phrase) for motif in copilote.INTENTIONS.values())
