"""One-shot generation and the session factory, on the active engine."""

import gc
import os
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import keyring
import keyring.errors
import pytest

import moteurs
from doubles.pair_ia import RETENUE, PairIA, chat_sse, messages_sse
from doubles.scenario_claude import OutilClaude, processus_termine, reponse

AUCUNE_IA = "Aucune IA connectée."
SANS_CLE = "Aucune clé API : ouvre Réglages > Connexion à Claude."


@pytest.fixture(autouse=True)
def reglages_neufs():
    yield
    moteurs.suivre_usage(None)
    moteurs.configurer("claude_code", tempfile.gettempdir())
    try:
        keyring.delete_password("Tavelune", "anthropic")
    except keyring.errors.PasswordDeleteError:
        pass


def test_aucun_moteur(tmp_path):
    cache = tmp_path / "cache"
    moteurs.configurer("aucun", cache)
    appels = []
    with pytest.raises(RuntimeError) as erreur:
        moteurs.generer("consigne", "entrée", sur_texte=appels.append, sur_outil=appels.append)
    assert str(erreur.value) == AUCUNE_IA
    with pytest.raises(RuntimeError) as erreur:
        moteurs.nouvelle_session("sonnet", "medium", "consignes")
    assert str(erreur.value) == AUCUNE_IA
    assert appels == [] and not cache.exists()


def test_api_sans_cle(tmp_path):
    moteurs.configurer("api", tmp_path)
    releves = []
    moteurs.suivre_usage(releves.append)
    with pytest.raises(RuntimeError) as erreur:
        moteurs.generer("consigne", "entrée", modele="haiku", fonction="fiches")
    assert str(erreur.value) == SANS_CLE
    with pytest.raises(RuntimeError) as erreur:
        moteurs.nouvelle_session("sonnet", "medium", "consignes")
    assert str(erreur.value) == SANS_CLE
    assert releves == []


# --- The three engines, each against its stand-in ----------------------------------------------

ARRETE = "Claude Code s'est arrêté, il sera relancé à la prochaine question."
SANS_INTERNET = (
    "Tu n'as pas accès à internet : appuie-toi sur les documents et sur ce que tu sais, et "
    "marque « (à vérifier) » tout fait que tu ne peux pas confirmer."
)


def compteurs(entree, sortie):
    return {"entree": entree, "sortie": sortie, "cache_ecrit": 0, "cache_lu": 0, "recherches": 0}


class ClaudeCode:
    """The scripted `claude` program first on the test's PATH."""

    nom = "claude_code"
    classe = "SessionClaudeCode"

    def __init__(self, tmp_path, monkeypatch):
        self.outil = OutilClaude(tmp_path / "outil")
        monkeypatch.setenv(
            "PATH", f"{self.outil.dossier_programme}{os.pathsep}{os.environ['PATH']}"
        )
        monkeypatch.setenv("CLAUDE_DOUBLE", str(self.outil.dossier))
        self.outil.scenario(
            tours=[
                reponse(
                    "Bon",
                    "jour",
                    attente="suite",
                    total=0.0123456,
                    usage={"input_tokens": 100, "output_tokens": 20},
                )
            ]
        )
        moteurs.configurer("claude_code", tmp_path / "cache")

    def releve(self, fonction, modele):
        return {"fonction": fonction, "moteur": "claude_code", "modele": modele}, 0.01235

    def liberer(self):
        self.outil.liberer("suite")

    def arretee(self):
        notes = self.outil.journal("lancement")
        return bool(notes) and all(processus_termine(note["pid"]) for note in notes)

    def fermer(self):
        pass


class ServiceHttp:
    """The loopback AI peer, holding back all but the first piece of its one answer."""

    def __init__(self, tmp_path, reponse):
        self.pair = PairIA(reponse, defaut=reponse)

    def liberer(self):
        self.pair.liberer()

    def arretee(self):
        try:
            self.pair.attendre_fermeture(delai=0.2)
        except AssertionError:
            return False
        return True

    def fermer(self):
        self.pair.fermer()


class Api(ServiceHttp):
    nom = "api"
    classe = "SessionAPI"

    def __init__(self, tmp_path, monkeypatch):
        usage = {"input_tokens": 100, "output_tokens": 20}
        super().__init__(tmp_path, messages_sse("Bon", RETENUE, "jour", usage=usage))
        self.adresse = moteurs._adresse_api(self.pair.url)
        moteurs.enregistrer_cle_api("sk-ant-test")
        moteurs.configurer("api", tmp_path)

    def releve(self, fonction, modele):
        return {"fonction": fonction, "moteur": "api", "modele": modele}, {
            "haiku": 0.00002,
            "sonnet": 0.0004,
        }[modele]

    def fermer(self):
        super().fermer()
        moteurs._adresse_api(self.adresse)


class Compatible(ServiceHttp):
    nom = "compatible"
    classe = "SessionCompatible"

    def __init__(self, tmp_path, monkeypatch):
        usage = {"prompt_tokens": 100, "completion_tokens": 20}
        super().__init__(tmp_path, chat_sse("Bon", RETENUE, "jour", usage=usage))
        moteurs.configurer("compatible", tmp_path, {"url": self.pair.url + "/v1", "modele": "qwen"})

    def releve(self, fonction, modele):
        return {"fonction": fonction, "moteur": "compatible", "modele": "qwen"}, None


@pytest.fixture(params=[ClaudeCode, Api, Compatible], ids=["claude_code", "api", "compatible"])
def moteur(request, tmp_path, monkeypatch):
    moteur = request.param(tmp_path, monkeypatch)
    moteur.releves = []
    moteurs.suivre_usage(moteur.releves.append)
    yield moteur
    moteur.liberer()
    moteur.fermer()


def releve_attendu(moteur, fonction, modele):
    debut, cout = moteur.releve(fonction, modele)
    return {**debut, **compteurs(100, 20), "cout_usd": cout}


class Appel(threading.Thread):
    """`generer` on a thread of its own, its fragments noted as they come."""

    def __init__(self, sur_texte=None, **options):
        super().__init__(daemon=True)
        self.fragments = []
        self.premier = threading.Event()
        self.sur_texte = sur_texte
        self.options = options
        self.resultat = self.erreur = None
        self.start()

    def noter(self, fragment):
        self.fragments.append(fragment)
        self.premier.set()
        if self.sur_texte:
            self.sur_texte(fragment)

    def run(self):
        try:
            self.resultat = moteurs.generer(
                "Consigne", "Question ?", sur_texte=self.noter, **self.options
            )
        except BaseException as e:  # noqa: BLE001 - the test reads it
            self.erreur = e

    def finir(self):
        self.join(10)
        assert not self.is_alive(), "generer attend toujours"
        return self


def test_generer_diffuse_puis_laisse_son_releve(moteur):
    appel = Appel(modele="sonnet", fonction="rdv")
    assert appel.premier.wait(10)
    time.sleep(0.1)
    assert appel.is_alive() and appel.fragments == ["Bon"] and moteur.releves == []
    moteur.liberer()
    assert appel.finir().erreur is None
    assert (appel.resultat, appel.fragments) == ("Bonjour", ["Bon", "jour"])
    assert moteur.releves == [releve_attendu(moteur, "rdv", "sonnet")]


def test_generer_arrete_d_un_autre_fil(moteur):
    appel = Appel()
    assert appel.premier.wait(10)
    moteurs._interrompre_tout()
    assert isinstance(appel.finir().erreur, RuntimeError) and str(appel.erreur) == ARRETE
    assert appel.fragments == ["Bon"]
    assert moteur.arretee()
    assert moteur.releves == []


def test_l_erreur_d_un_rappel_arrete_la_demande(moteur):
    class Refus(Exception):
        pass

    refus = Refus("l'affichage a échoué")

    def refuser(fragment):
        raise refus

    appel = Appel(sur_texte=refuser)
    assert appel.finir().erreur is refus
    assert appel.fragments == ["Bon"]
    assert moteur.arretee()
    assert moteur.releves == []


def test_un_flux_coupe_puis_lache_ne_laisse_rien(moteur, monkeypatch):
    # Ended from another thread while idle, then dropped: its clean-up raises nothing.
    perdues = []
    monkeypatch.setattr(sys, "unraisablehook", perdues.append)
    session = moteurs.nouvelle_session("haiku", "low", "Consignes")
    try:
        flux = session.envoyer("Question ?")
        assert next(flux) == ("texte", "Bon")
        moteurs._interrompre_tout()
        del flux
        gc.collect()
    finally:
        session.fermer()
    assert perdues == []


def test_nouvelle_session_du_moteur_actif(moteur):
    moteur.liberer()
    session = moteurs.nouvelle_session("haiku", "low", "Consignes")
    try:
        assert type(session) is getattr(moteurs, moteur.classe)
        paires = list(session.envoyer("Question ?"))
        assert paires == [("texte", "Bon"), ("texte", "jour")]
        assert session.vivante()
    finally:
        session.fermer()
    assert moteur.releves == [releve_attendu(moteur, "direct", "haiku")]


@pytest.mark.parametrize(
    "web, systeme", [(False, "Consigne"), (True, "Consigne\n\n" + SANS_INTERNET)]
)
def test_compatible_sans_recherche(tmp_path, web, systeme):
    with PairIA(chat_sse("D'accord.")) as pair:
        moteurs.configurer("compatible", tmp_path, {"url": pair.url + "/v1/", "modele": "qwen"})
        outils = []
        texte = moteurs.generer(
            "Consigne",
            "Entrée",
            modele="haiku",
            web=web,
            effort="high",
            sur_outil=lambda: outils.append(1),
        )
        [requete] = pair.requetes
    assert texte == "D'accord." and outils == []
    assert requete.chemin == "/v1/chat/completions"
    corps = requete.json()
    assert corps["model"] == "qwen"
    assert corps["messages"] == [
        {"role": "system", "content": systeme},
        {"role": "user", "content": "Entrée"},
    ]


def test_a_la_sortie_les_appels_en_attente_finissent(tmp_path):
    """Threads still waiting on an engine when the interpreter exits (a one-shot request, a
    session's stream) are ended and let back into the interpreter before it shuts down."""
    source = f"""
import sys, threading
sys.path.insert(0, {str(Path(__file__).parent)!r})
import moteurs
from doubles.pair_ia import RETENUE, PairIA, chat_sse

pair = PairIA(chat_sse("Bon", RETENUE, "jour"), defaut=chat_sse("Bon", RETENUE, "jour"))
moteurs.configurer("compatible", {str(tmp_path)!r}, {{"url": pair.url + "/v1", "modele": "m"}})
partis = threading.Semaphore(0)

def un_coup():
    moteurs.generer("c", "e", sur_texte=lambda fragment: partis.release())

def en_session():
    flux = moteurs.nouvelle_session("haiku", "low", "c").envoyer("q")
    next(flux)
    partis.release()
    next(flux)

def attrape(cible):
    try:
        cible()
    except RuntimeError:
        pass

for cible in (un_coup, en_session):
    threading.Thread(target=attrape, args=(cible,), daemon=True).start()
for _ in range(2):
    assert partis.acquire(timeout=10)
print("sortie", flush=True)
"""
    resultat = subprocess.run(
        [sys.executable, "-c", source], capture_output=True, text=True, timeout=60, env=os.environ
    )
    assert (resultat.returncode, resultat.stdout) == (0, "sortie\n"), resultat.stderr
