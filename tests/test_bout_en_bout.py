"""The whole road, with nothing scripted inside the application: started as a user starts it,
listening switched on from its page, a human voice asking a question on the default output,
and the card written for that question on screen, through the real capture, recogniser,
embedding model and window."""

import json
import subprocess
import time

from doubles.invites import SONS
from doubles.lanceur import Application

QUESTION = SONS / "vm-savefolder.wav"  # « Dans quel dossier souhaitez-vous conserver ce message ? »
TITRE = "Dans quel dossier ranger un message ?"
REPONSE = "Dans le dossier Clients 2026, rubrique Messages reçus."
INTERRUPTEUR = "document.getElementById('interrupteur-ecoute')"
FICHES = f"### {TITRE}\n{REPONSE}\nMots-clés : dossier ; conserver ; ranger\n"


def carte_visible(appli):
    texte = appli.js("document.getElementById('direct').innerText")
    return TITRE in texte and REPONSE in texte


def carte_attendue(appli, delai):
    fin = time.monotonic() + delai
    while time.monotonic() < fin:
        if carte_visible(appli):
            return True
        time.sleep(0.2)
    return False


def test_une_question_entendue_montre_sa_fiche(tmp_path):
    connaissances = tmp_path / "connaissances"
    connaissances.mkdir()
    (connaissances / "fiches.md").write_text(FICHES, encoding="utf-8")
    donnees = tmp_path / "donnees"
    donnees.mkdir()
    reglages = {"transcription": "whisper", "accueil_fait": True}
    (donnees / "reglages.json").write_text(json.dumps(reglages), encoding="utf-8")

    with Application(tmp_path, "--connaissances", str(connaissances)) as appli:
        appli.pret()
        # Nothing of the machine's own is reached: no `claude` program, hence no AI engine.
        assert appli.appeler("etat")["valeur"]["ia"] is False
        appli.attendre(f"{INTERRUPTEUR}?.textContent.includes('en veille')")
        appli.js(f"{INTERRUPTEUR}.click(); true")
        appli.attendre(f"{INTERRUPTEUR}.getAttribute('aria-checked') === 'true'")
        # The other party asks again while the models may still be loading, as a caller would.
        for _ in range(4):
            subprocess.run(["paplay", str(QUESTION)], check=True, timeout=30)
            if carte_attendue(appli, 20):
                break
        assert carte_visible(appli), (
            appli.js("document.getElementById('direct').innerText") + "\n" + appli.erreurs
        )
        appli.fermer()
        assert appli.fin() == 0
