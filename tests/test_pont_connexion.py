"""The connection panel: the state of each AI engine, the Anthropic key and the compatible
services set up through the bridge against loopback services, and the outside links."""

import contextlib
import json
import os
import tempfile
import time

import keyring
import keyring.backend
import keyring.errors
import pytest

import beta
import copilote
import moteurs
from doubles.coffre import coffre_verrouille, sans_coffre
from doubles.direct import direct, orchestre, plongeur  # noqa: F401
from doubles.pair_ia import PairIA, chat_sse, erreur, erreur_anthropic, message_json, modeles
from doubles.ouvreur import ouvreur  # noqa: F401
from doubles.pair_ia import service_anthropic  # noqa: F401  (fixture `anthropic`)
from doubles.scenario_claude import OutilClaude
from doubles.usage import EvenementsUsage

CLE = "sk-enregistree-0123456789"
CLES_DE_L_ETAT = ["moteur", "claude_code", "api", "compatible", "fournisseurs", "ia"]
CLE_D_ABORD = "Colle d'abord ta clé API, puis choisis le modèle."
SANS_COFFRE = (
    "Le coffre des clés du système est indisponible : la clé ne peut pas y être gardée. "
    "Rien n'a été changé."
)


def effacer_cles():
    for utilisateur in ("anthropic", "compatible"):
        try:
            keyring.delete_password("Tavelune", utilisateur)
        except keyring.errors.PasswordDeleteError:
            pass


@pytest.fixture(autouse=True)
def cles():
    effacer_cles()
    yield
    effacer_cles()
    moteurs.configurer("claude_code", tempfile.gettempdir())


@pytest.fixture
def enregistre():
    """The compatible service saved before the test, with its stored key."""
    with PairIA(defaut=chat_sse("direct")) as service:
        service.reglage = {"fournisseur": "autre", "url": service.url + "/v1", "modele": "m"}
        moteurs.enregistrer_cle_compatible(CLE, service.url + "/v1")
        yield service


@pytest.fixture
def essai():
    with PairIA() as service:
        yield service


def reglages_du_fichier():
    return json.loads(copilote.PREFS.read_text(encoding="utf-8"))


@pytest.mark.parametrize(
    "moteur, outil, cle, claude_code, ia",
    [
        ("claude_code", False, False, {"installe": False, "connecte": False}, False),
        ("claude_code", True, False,
         {"installe": True, "connecte": True, "abonnement": "pro"}, True),
        ("api", False, True, {"installe": False, "connecte": False}, True),
        ("api", True, False, {"installe": True, "connecte": True, "abonnement": "pro"}, False),
    ],
)  # fmt: skip
def test_etat_de_la_connexion(direct, monkeypatch, tmp_path, moteur, outil, cle, claude_code, ia):  # noqa: F811
    if outil:
        claude = OutilClaude(tmp_path / "claude")
        monkeypatch.setenv("PATH", f"{claude.dossier_programme}{os.pathsep}{os.environ['PATH']}")
        monkeypatch.setenv("CLAUDE_DOUBLE", str(claude.dossier))
    if cle:
        keyring.set_password("Tavelune", "anthropic", "sk-ant-0123456789")
    etat = copilote.Api(direct(reglages={"moteur": moteur}, ecoute=False)).connexion()
    assert list(etat) == CLES_DE_L_ETAT
    assert etat == {
        "moteur": moteur,
        "claude_code": claude_code,
        "api": {"cle": cle},
        "compatible": {"cle": False},
        "fournisseurs": moteurs.FOURNISSEURS,
        "ia": ia,
    }


def test_cle_api_acceptee(direct, anthropic):  # noqa: F811
    a = copilote.Api(direct(ecoute=False))
    anthropic.repondre(message_json())
    with EvenementsUsage() as usage:
        etat = a.cle_api("  sk-ant-nouvelle-0123 \n")
        assert usage.lus() == [("ia_connectee", {"moteur": "api", "fournisseur": None})]
    assert anthropic.attendre(1)[0].entetes["authorization"] == "Bearer sk-ant-nouvelle-0123"
    assert list(etat) == [*CLES_DE_L_ETAT, "ok", "message"]
    assert (etat["ok"], etat["message"], etat["moteur"], etat["api"], etat["ia"]) == (
        True, "Clé valide", "api", {"cle": True}, True
    )  # fmt: skip
    assert keyring.get_password("Tavelune", "anthropic") == "sk-ant-nouvelle-0123"
    assert reglages_du_fichier()["moteur"] == "api"
    assert "sk-ant-nouvelle" not in copilote.PREFS.read_text() + json.dumps(etat)


def test_cle_api_refusee(direct, anthropic):  # noqa: F811
    a = copilote.Api(direct(reglages={"moteur": "aucun"}, ecoute=False))
    avant = copilote.PREFS.read_bytes()
    anthropic.repondre(erreur_anthropic(401, "invalid x-api-key", "authentication_error"))
    with EvenementsUsage() as usage:
        assert a.cle_api("sk-ant-mauvaise") == {
            "ok": False,
            "message": "Clé refusée par Anthropic : vérifie-la",
        }
        assert usage.lus() == []
    assert keyring.get_password("Tavelune", "anthropic") is None
    assert copilote.PREFS.read_bytes() == avant and moteurs.moteur_actif() == "aucun"


@pytest.mark.parametrize(
    "adresse, collee, envoyee",
    [
        ("enregistre", "", f"Bearer {CLE}"),  # the stored key goes to its own service
        ("essai", "", None),  # and to no other, even on this computer
        ("essai par son nom", "", None),
        ("essai", " sk-collee ", "Bearer sk-collee"),
        ("en ligne", "", CLE_D_ABORD),
    ],
)
def test_lister_modeles(direct, enregistre, essai, adresse, collee, envoyee):  # noqa: F811
    reglages = {"moteur": "compatible", "compatible": enregistre.reglage}
    a = copilote.Api(direct(reglages=reglages, ecoute=False))
    service = enregistre if adresse == "enregistre" else essai
    service.repondre(modeles("b-modele", "a-modele"))
    url = {
        "enregistre": enregistre.url + "/v1/",
        "essai": essai.url,
        "essai par son nom": essai.url.replace("127.0.0.1", "localhost"),
        "en ligne": "https://api.mistral.ai/v1",
    }[adresse]
    resultat = a.lister_modeles(url, collee)
    if envoyee == CLE_D_ABORD:
        assert resultat == {"ok": False, "message": CLE_D_ABORD}
        assert enregistre.requetes == essai.requetes == []
        return
    assert resultat == {"ok": True, "modeles": ["a-modele", "b-modele"]}
    (requete,) = service.attendre(1)
    assert requete.chemin.endswith("/models")
    assert requete.entetes.get("authorization") == envoyee


def test_lister_modeles_en_echec(direct, essai):  # noqa: F811
    essai.repondre(erreur(401, "non"))
    resultat = copilote.Api(direct(ecoute=False)).lister_modeles(essai.url, "sk-x")
    assert resultat == {
        "ok": False,
        "message": "Clé refusée : vérifie qu'elle est bien copiée en entier, ou crée-en une.",
    }


@pytest.mark.parametrize("modele", ["modele-x", ""])
def test_service_compatible_configure(direct, essai, modele):  # noqa: F811
    a = copilote.Api(direct(ecoute=False))
    if not modele:
        essai.repondre(modeles("text-embedding-3", "modele-x", "whisper-1"))
    essai.repondre(chat_sse("OK"))
    with EvenementsUsage() as usage:
        etat = a.configurer_compatible("autre", essai.url, " sk-essai ", modele)
        assert ("ia_connectee", {"moteur": "compatible", "fournisseur": "autre"}) in usage.lus()
    *liste, test = essai.attendre(2 if not modele else 1)
    assert [r.chemin for r in liste] == ([] if modele else ["/models"])
    assert test.json()["model"] == "modele-x"
    assert test.entetes["authorization"] == "Bearer sk-essai"
    assert list(etat)[-2:] == ["ok", "message"]
    assert (etat["ok"], etat["message"], etat["moteur"], etat["ia"]) == (
        True, "Connexion réussie", "compatible", True
    )  # fmt: skip
    compatible = {"fournisseur": "autre", "url": essai.url, "modele": "modele-x"}
    assert etat["compatible"] == {**compatible, "cle": True}
    fichier = reglages_du_fichier()
    assert (fichier["moteur"], fichier["compatible"]) == ("compatible", compatible)
    assert moteurs.cle_pour_adresse(essai.url) == "sk-essai"
    assert "sk-essai" not in copilote.PREFS.read_text() + json.dumps(etat)


@pytest.mark.parametrize(
    "coffre, appel, testee",
    [
        (sans_coffre, "cle_api", False),  # said before the key is tested
        (sans_coffre, "compatible", False),
        (sans_coffre, "compatible conseillé", False),  # before the model list too
        (coffre_verrouille, "cle_api", True),  # the key works, the store will not keep it
        (coffre_verrouille, "compatible", True),
    ],
)
def test_coffre_qui_ne_garde_pas(direct, enregistre, essai, anthropic, coffre, appel, testee):  # noqa: F811
    reglages = {"moteur": "compatible", "compatible": enregistre.reglage}
    a = copilote.Api(direct(reglages=reglages, ecoute=False))
    avant = copilote.PREFS.read_bytes()
    anthropic.repondre(message_json())
    modele = "" if appel == "compatible conseillé" else "modele-x"
    essai.repondre(*([modeles("modele-x")] if not modele else []), chat_sse("OK"))
    with coffre(), EvenementsUsage() as usage:
        if appel == "cle_api":
            resultat = a.cle_api("sk-ant-nouvelle-0123")
        else:
            resultat = a.configurer_compatible("autre", essai.url, "sk-essai", modele)
        assert usage.lus() == []
    assert resultat == {"ok": False, "message": SANS_COFFRE}
    service, autre = (anthropic, essai) if appel == "cle_api" else (essai, anthropic)
    assert len(service.requetes) == testee and autre.requetes == []
    assert copilote.PREFS.read_bytes() == avant and moteurs.moteur_actif() == "compatible"
    assert keyring.get_password("Tavelune", "anthropic") is None
    assert moteurs.cle_pour_adresse(enregistre.url + "/v1") == CLE


class CoffreEnMemoire(keyring.backend.KeyringBackend):
    priority = 1

    def __init__(self):
        super().__init__()
        self.cles = {}

    def get_password(self, service, username):
        return self.cles.get((service, username))

    def set_password(self, service, username, password):
        self.cles[(service, username)] = password

    def delete_password(self, service, username):
        self.cles.pop((service, username), None)


# Only the package's own stand-ins mean "no store": a working one may have any name.
@pytest.mark.parametrize("nom", ["CoffreSansFaille", "CoffreNullePartAilleurs"])
def test_un_vrai_coffre_au_nom_trompeur(direct, essai, nom):  # noqa: F811
    coffre = type(nom, (CoffreEnMemoire,), {})()
    a = copilote.Api(direct(ecoute=False))
    essai.repondre(chat_sse("OK"))
    reel = keyring.get_keyring()
    keyring.set_keyring(coffre)
    try:
        etat = a.configurer_compatible("autre", essai.url, "sk-essai", "modele-x")
    finally:
        keyring.set_keyring(reel)
    assert (etat["ok"], etat["message"]) == (True, "Connexion réussie")
    assert "sk-essai" in coffre.cles[("Tavelune", "compatible")]


# The key already kept needs no writing, so a store that refuses changes does not stand in
# the way of connecting again with it, pasted again or not.
@pytest.mark.parametrize(
    "appel, collee", [("compatible", ""), ("compatible", CLE), ("cle_api", CLE)]
)
def test_meme_cle_avec_un_coffre_verrouille(direct, enregistre, anthropic, appel, collee):  # noqa: F811
    a = copilote.Api(direct(ecoute=False))
    enregistre.repondre(chat_sse("OK"))
    anthropic.repondre(message_json())
    keyring.set_password("Tavelune", "anthropic", CLE)
    with coffre_verrouille():
        if appel == "cle_api":
            etat = a.cle_api(collee)
        else:
            etat = a.configurer_compatible("autre", enregistre.url + "/v1", collee, "modele-x")
    attendu = ("Clé valide", "api") if appel == "cle_api" else ("Connexion réussie", "compatible")
    assert (etat["ok"], etat["message"], etat["moteur"]) == (True, *attendu)
    service = anthropic if appel == "cle_api" else enregistre
    assert CLE in service.attendre(1)[0].entetes["authorization"]
    assert moteurs.cle_pour_adresse(enregistre.url + "/v1") == CLE


@pytest.mark.parametrize("coffre", [contextlib.nullcontext, sans_coffre])
def test_service_local_sans_cle_garde_celle_d_un_autre(direct, enregistre, essai, coffre):  # noqa: F811
    reglages = {"moteur": "compatible", "compatible": enregistre.reglage}
    a = copilote.Api(direct(reglages=reglages, ecoute=False))
    essai.repondre(chat_sse("OK"))
    with coffre():
        etat = a.configurer_compatible("ollama", essai.url, "", "m")
    assert (etat["ok"], etat["moteur"]) == (True, "compatible")
    assert "authorization" not in essai.attendre(1)[0].entetes
    assert reglages_du_fichier()["compatible"]["url"] == essai.url
    # Back to the other service, whose key need not be pasted again.
    assert moteurs.cle_pour_adresse(essai.url) is None
    enregistre.repondre(modeles("m"))
    assert a.lister_modeles(enregistre.url + "/v1", "")["ok"] is True
    assert enregistre.attendre(1)[0].entetes["authorization"] == f"Bearer {CLE}"


def test_aucun_modele_utilisable(direct, essai):  # noqa: F811
    a = copilote.Api(direct(ecoute=False))
    essai.repondre(modeles("whisper-1", "text-embedding-3-small"))
    assert a.configurer_compatible("openai", essai.url, "sk-essai", "") == {
        "ok": False,
        "message": "Aucun modèle utilisable proposé par ce service",
    }
    assert [r.chemin for r in essai.attendre(1)] == ["/models"]


def test_echec_garde_le_service_precedent(direct, enregistre, essai):  # noqa: F811
    reglages = {"moteur": "compatible", "compatible": enregistre.reglage}
    a = copilote.Api(direct(reglages=reglages, ecoute=False))
    avant = copilote.PREFS.read_bytes()
    essai.repondre(erreur(500, "panne"))
    resultat = a.configurer_compatible("mistral", essai.url, "sk-essai", "modele-x")
    assert resultat["ok"] is False and list(resultat) == ["ok", "message"]
    assert copilote.PREFS.read_bytes() == avant
    assert moteurs.cle_compatible() == CLE
    assert moteurs.generer("consigne", "entrée") == "direct"
    assert enregistre.attendre(1)[0].entetes["authorization"] == f"Bearer {CLE}"


def test_un_service_que_le_fichier_des_reglages_ne_peut_pas_garder_n_est_pas_pris(direct, essai):  # noqa: F811
    a = copilote.Api(direct(ecoute=False))
    avant = a.etat()["reglages"]
    essai.repondre(chat_sse("OK"))
    copilote.PREFS.unlink()
    copilote.PREFS.mkdir()
    try:
        resultat = a.configurer_compatible("autre", essai.url, "sk-essai", "modele-x")
    finally:
        copilote.PREFS.rmdir()
    assert resultat["ok"] is False
    assert resultat["message"].startswith(f"Le fichier « {copilote.PREFS} » ne peut pas être écrit")
    assert a.etat()["reglages"] == avant and a.connexion()["moteur"] == avant["moteur"]
    assert a.reglage("taille", 18) is None
    assert reglages_du_fichier() == {**avant, "taille": 18}


@pytest.mark.parametrize("moteur, actif", [("aucun", "aucun"), ("autre chose", "claude_code")])
def test_utiliser(direct, moteur, actif):  # noqa: F811
    a = copilote.Api(direct(reglages={"moteur": "api"}, ecoute=False))
    with EvenementsUsage() as usage:
        etat = a.utiliser(moteur)
        assert usage.lus() == [("ia_connectee", {"moteur": moteur, "fournisseur": None})]
    assert (etat["moteur"], etat["ia"]) == (actif, False)
    assert reglages_du_fichier()["moteur"] == moteur


SITE = "https://tavelune.example"
CLE_MISTRAL = moteurs.FOURNISSEURS["mistral"]["lien"]


@pytest.fixture
def site():
    def poser(adresse):
        beta._editeur(site=adresse)

    yield poser
    beta._editeur(site="")


@pytest.mark.parametrize(
    "adresse, ouverts, ignores",
    [
        (SITE, [f"{SITE}/aide", f"{SITE}/telecharger/?v=2", CLE_MISTRAL],
         [SITE, f"{SITE}.autre.example/", f"{SITE}x/aide", f"{CLE_MISTRAL}/x", f" {CLE_MISTRAL}",
          "mailto:avis@tavelune.example", "/etc/passwd", ""]),
        ("", [CLE_MISTRAL], ["/etc/passwd", "/", f"{SITE}/aide"]),
    ],
)  # fmt: skip
def test_liens_permis(direct, ouvreur, site, adresse, ouverts, ignores):  # noqa: F811
    a = copilote.Api(direct(ecoute=False))
    site(adresse)
    for lien in ignores + ouverts:
        assert a.ouvrir_lien(lien) is None
    assert sorted(ouvreur(len(ouverts))) == sorted(ouverts)
    time.sleep(0.3)
    assert len(ouvreur(len(ouverts))) == len(ouverts)
    with pytest.raises(TypeError):
        a.ouvrir_lien(None)
