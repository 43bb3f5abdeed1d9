"""The engine choice, the stored keys, the Claude Code executable and the service catalogue.

The keys go to the real credential store of the tests' world (a private Secret Service).
"""

import json
import os
import subprocess
import sys
import tempfile
import time

import keyring
import keyring.backends.fail
import keyring.errors
import pytest

import moteurs

SERVICE = "Tavelune"


@pytest.fixture(autouse=True)
def reglages_neufs():
    yield
    moteurs.configurer("claude_code", tempfile.gettempdir())
    for utilisateur in ("anthropic", "compatible"):
        try:
            keyring.delete_password(SERVICE, utilisateur)
        except keyring.errors.PasswordDeleteError:
            pass


@pytest.fixture
def coffre_en_panne():
    reel = keyring.get_keyring()
    keyring.set_keyring(keyring.backends.fail.Keyring())
    yield
    keyring.set_keyring(reel)


def executable(dossier, nom="claude", mode=0o755):
    dossier.mkdir(parents=True, exist_ok=True)
    chemin = dossier / nom
    chemin.write_text("#!/bin/sh\n", encoding="utf-8")
    chemin.chmod(mode)
    return chemin


def lancer(source, **env):
    """Runs `source` in a fresh interpreter, with `env` over the tests' environment."""
    return subprocess.run(
        [sys.executable, "-c", source],
        capture_output=True,
        text=True,
        timeout=60,
        env={**os.environ, **env},
    )


# --- Engine choice ---------------------------------------------------------------------------


def test_avant_toute_configuration():
    resultat = lancer(
        "import moteurs\nprint(moteurs.moteur_actif(), moteurs.recherche_disponible())"
    )
    assert resultat.stdout.split() == ["claude_code", "True"], resultat.stderr


@pytest.mark.parametrize(
    "mot, actif, recherche",
    [
        ("claude_code", "claude_code", True),
        ("api", "api", True),
        ("compatible", "compatible", False),
        ("aucun", "aucun", False),
        ("claude", "claude_code", True),
        ("API", "claude_code", True),
        (" api", "claude_code", True),
        ("", "claude_code", True),
        (None, "claude_code", True),
        (3, "claude_code", True),
    ],
)
def test_configurer_choisit_le_moteur(tmp_path, mot, actif, recherche):
    moteurs.configurer(mot, tmp_path)
    assert moteurs.moteur_actif() == actif
    assert moteurs.recherche_disponible() is recherche


def test_configurer_efface_les_consignes_abandonnees(tmp_path):
    """Instruction files left by a run that ended before their deletion: older than a minute."""
    vieux = time.time() - 120
    fichiers = {
        "c-0123456789abcdef.tmp": (vieux, False),
        "c-0123456789abcdef.tmp.bak": (vieux, True),
        "c-0123456789ABCDEF.tmp": (vieux, True),
        "c-0123456789abcde.tmp": (vieux, True),
        "notes.txt": (vieux, True),
        "c-fedcba9876543210.tmp": (time.time() - 20, True),
    }
    for nom, (date, _) in fichiers.items():
        (tmp_path / nom).write_text("documents de l'utilisateur", encoding="utf-8")
        os.utime(tmp_path / nom, (date, date))
    moteurs.configurer("aucun", tmp_path)
    assert {f.name for f in tmp_path.iterdir()} == {
        n for n, (_, reste) in fichiers.items() if reste
    }
    moteurs.configurer("aucun", tmp_path / "pas-encore-la")
    assert not (tmp_path / "pas-encore-la").exists()


def test_aucun_moteur_n_est_jamais_configure(tmp_path):
    moteurs.configurer("aucun", str(tmp_path))
    assert moteurs.moteur_configure() is False


@pytest.mark.parametrize(
    "compatible, attendu",
    [
        (None, False),
        ({}, False),
        ({"url": "http://127.0.0.1:11434/v1"}, False),
        ({"url": "http://127.0.0.1:11434/v1", "modele": ""}, False),
        ({"url": "", "modele": "llama3"}, False),
        ({"url": 5, "modele": "llama3"}, False),
        (["url", "modele"], False),
        ({"fournisseur": "ollama", "url": "http://127.0.0.1:11434/v1", "modele": "llama3"}, True),
    ],
)
def test_compatible_configure_sans_regarder_la_cle(tmp_path, compatible, attendu):
    moteurs.configurer("compatible", tmp_path, compatible)
    assert moteurs.moteur_configure() is attendu


def test_reglages_compatibles_partages_avec_l_appelant(tmp_path):
    reglages = {"url": "http://127.0.0.1:1234/v1", "modele": "m"}
    moteurs.configurer("compatible", tmp_path, reglages)
    assert moteurs.moteur_configure()
    reglages["modele"] = ""
    assert not moteurs.moteur_configure()
    reglages["modele"] = "autre"
    assert moteurs.moteur_configure()

    # An empty mapping is replaced by a new one: filling the caller's later changes nothing.
    vide = {}
    moteurs.configurer("compatible", tmp_path, vide)
    vide.update(reglages)
    assert not moteurs.moteur_configure()


def test_api_configure_selon_la_cle_stockee(tmp_path):
    moteurs.configurer("api", tmp_path)
    assert moteurs.moteur_configure() is False
    moteurs.enregistrer_cle_api("sk-test")
    assert moteurs.moteur_configure() is True


def test_coffre_en_panne_se_lit_comme_sans_cle(tmp_path, coffre_en_panne):
    moteurs.configurer("api", tmp_path)
    assert moteurs.cle_api() is None
    assert moteurs.cle_compatible() is None
    assert moteurs.moteur_configure() is False
    assert moteurs.recherche_disponible() is True
    # Deleting never fails, storing reports the store's own error.
    moteurs.enregistrer_cle_api("")
    with pytest.raises(keyring.errors.NoKeyringError):
        moteurs.enregistrer_cle_api("sk-test")


# --- Keys --------------------------------------------------------------------------------------


def test_cles_dans_le_vrai_coffre():
    assert moteurs.COFFRE == (SERVICE, "anthropic")
    moteurs.enregistrer_cle_api("")  # nothing stored: no failure
    assert moteurs.cle_api() is None

    moteurs.enregistrer_cle_api("sk-ant-é 1")
    moteurs.enregistrer_cle_compatible("gsk-2", "https://api.groq.com/openai/v1")
    assert keyring.get_password(SERVICE, "anthropic") == "sk-ant-é 1"
    assert json.loads(keyring.get_password(SERVICE, "compatible")) == {
        "cle": "gsk-2",
        "adresse": "https://api.groq.com/openai/v1",
    }
    assert (moteurs.cle_api(), moteurs.cle_compatible()) == ("sk-ant-é 1", "gsk-2")

    moteurs.enregistrer_cle_compatible("gsk-3", "https://api.groq.com/openai/v1")
    moteurs.enregistrer_cle_compatible(None, "")
    assert moteurs.cle_compatible() is None
    assert moteurs.cle_api() == "sk-ant-é 1"
    moteurs.enregistrer_cle_api("")
    assert keyring.get_password(SERVICE, "anthropic") is None


def test_sans_aucun_coffre_rien_n_est_ecrit_en_clair(tmp_path):
    """No credential store answers: no key is read, and storing one fails rather than landing
    in a file."""
    maison = tmp_path / "maison"
    maison.mkdir()
    resultat = lancer(
        "import keyring.errors, moteurs\n"
        f"moteurs.configurer('api', {str(maison)!r})\n"
        "print(moteurs.cle_api(), moteurs.moteur_configure())\n"
        "moteurs.enregistrer_cle_api('')\n"
        "try:\n"
        "    moteurs.enregistrer_cle_api('sk-ant-secret-42')\n"
        "except keyring.errors.KeyringError as e:\n"
        "    print(type(e).__name__)\n",
        DBUS_SESSION_BUS_ADDRESS="unix:path=" + str(tmp_path / "aucun-bus"),
        HOME=str(maison),
        XDG_DATA_HOME=str(maison / "donnees"),
        XDG_CONFIG_HOME=str(maison / "config"),
        TMPDIR=str(maison),
    )
    assert resultat.stdout.split() == ["None", "False", "NoKeyringError"], resultat.stderr
    for fichier in tmp_path.rglob("*"):
        if fichier.is_file():
            assert b"sk-ant-secret-42" not in fichier.read_bytes(), fichier


# --- The key that may go to an address -------------------------------------------------------

ENREGISTREE = "https://api.mistral.ai/v1"


@pytest.mark.parametrize(
    "enregistree, demandee, donnee",
    [
        (ENREGISTREE, "https://api.mistral.ai/v1", True),
        (ENREGISTREE, "https://api.mistral.ai/v1/", True),
        (ENREGISTREE, "HTTPS://API.Mistral.AI:443/autre/chemin?x=1", True),
        (ENREGISTREE, "https://moi@api.mistral.ai/v1", True),
        (ENREGISTREE, "http://api.mistral.ai/v1", False),
        (ENREGISTREE, "https://api.mistral.ai:8443/v1", False),
        (ENREGISTREE, "https://api.mistral.ai.ailleurs.example/v1", False),
        (ENREGISTREE, "https://api.mistral.ai@ailleurs.example/v1", False),
        (ENREGISTREE, "https://ailleurs.example/?https://api.mistral.ai", False),
        (ENREGISTREE, "https://ailleurs.example#@api.mistral.ai", False),
        (ENREGISTREE, "https://ailleurs.example\\@api.mistral.ai/", False),
        (ENREGISTREE, "api.mistral.ai/v1", False),
        (ENREGISTREE, "ftp://api.mistral.ai/v1", False),
        (ENREGISTREE, "https://api.mistral.ai:/v1", True),
        (ENREGISTREE, "https://api.mistral.ai:abc/v1", False),
        (ENREGISTREE, "", False),
        ("http://127.0.0.1:11434/v1", "http://127.0.0.1:11434", True),
        ("http://127.0.0.1:11434/v1", "http://localhost:11434/v1", False),
        ("http://127.0.0.1:11434/v1", "http://127.0.0.1/v1", False),
        ("http://127.0.0.1/v1", "http://127.0.0.1:80/v1", True),
        ("http://[::1]:8080/v1", "http://[::1]:8080/", True),
        ("http://[::1]:8080/v1", "http://[::2]:8080/", False),
        ("", "", False),
        ("pas une adresse", "pas une adresse", False),
    ],
)
def test_cle_pour_adresse(enregistree, demandee, donnee):
    moteurs.enregistrer_cle_compatible("cle-enregistree", enregistree)
    assert moteurs.cle_pour_adresse(demandee) == ("cle-enregistree" if donnee else None)


def test_cle_pour_adresse_sans_cle_ni_reglages(tmp_path):
    moteurs.configurer("compatible", tmp_path, {"url": ENREGISTREE, "modele": "m"})
    assert moteurs.cle_pour_adresse(ENREGISTREE) is None
    moteurs.enregistrer_cle_compatible("cle", ENREGISTREE)
    moteurs.configurer("compatible", tmp_path)
    assert moteurs.cle_pour_adresse(ENREGISTREE) == "cle"


def test_la_cle_reste_liee_a_son_adresse(tmp_path):
    """Settings rewritten after the key was stored never send it elsewhere; a bare key from an
    earlier version is bound to the address saved when the process first configures."""
    moteurs.enregistrer_cle_compatible("cle-liee", ENREGISTREE)
    moteurs.configurer(
        "compatible", tmp_path, {"url": "https://ailleurs.example/v1", "modele": "m"}
    )
    assert moteurs.cle_pour_adresse("https://ailleurs.example/v1") is None
    assert moteurs.cle_pour_adresse(ENREGISTREE) == "cle-liee"

    keyring.set_password(SERVICE, "compatible", "cle-nue")
    resultat = lancer(
        "import moteurs\n"
        f"moteurs.configurer('compatible', {str(tmp_path)!r}, {{'url': {ENREGISTREE!r}, 'modele': 'm'}})\n"
        f"moteurs.configurer('compatible', {str(tmp_path)!r}, {{'url': 'https://ailleurs.example', 'modele': 'm'}})\n"
        "print(moteurs.cle_compatible(), moteurs.cle_pour_adresse('https://ailleurs.example'),"
        f" moteurs.cle_pour_adresse({ENREGISTREE!r}))\n"
    )
    assert resultat.stdout.split() == ["cle-nue", "None", "cle-nue"], resultat.stderr


# --- The Claude Code executable ----------------------------------------------------------------


def test_chemin_claude_sur_le_path_absolu(monkeypatch, tmp_path):
    vide = tmp_path / "vide"
    vide.mkdir()
    trouve = executable(tmp_path / "bin")
    monkeypatch.setenv("PATH", f"{vide}:{trouve.parent}:/usr/bin")
    assert moteurs.chemin_claude() == trouve
    moteurs.configurer("claude_code", tmp_path)
    assert moteurs.moteur_configure() is True


@pytest.mark.parametrize("path", ["", ".", "bin", ":", "bin:.:/usr/bin", None])
def test_chemin_claude_jamais_dans_le_dossier_courant(monkeypatch, tmp_path, path):
    executable(tmp_path)
    executable(tmp_path / "bin")
    monkeypatch.chdir(tmp_path)
    if path is None:
        monkeypatch.delenv("PATH")
    else:
        monkeypatch.setenv("PATH", path)
    assert moteurs.chemin_claude() is None
    moteurs.configurer("claude_code", tmp_path)
    assert moteurs.moteur_configure() is False
    assert moteurs.recherche_disponible() is True


def test_chemin_claude_ignore_ce_qui_ne_s_execute_pas(monkeypatch, tmp_path):
    executable(tmp_path / "simple", mode=0o644)
    (tmp_path / "dossier" / "claude").mkdir(parents=True)
    monkeypatch.setenv("PATH", f"{tmp_path / 'simple'}:{tmp_path / 'dossier'}")
    assert moteurs.chemin_claude() is None


def test_chemin_claude_aux_emplacements_habituels(tmp_path):
    """The search path lacks it: the first usual place that exists, executable or not."""
    maison = tmp_path / "maison"
    attendu = executable(maison / ".local" / "bin", mode=0o644)
    source = "import moteurs\nprint(moteurs.chemin_claude())"
    resultat = lancer(source, HOME=str(maison), PATH=str(tmp_path))
    assert resultat.stdout.strip() == str(attendu), resultat.stderr
    attendu.unlink()
    resultat = lancer(source, HOME=str(maison), PATH=str(tmp_path))
    assert resultat.stdout.strip() == "None", resultat.stderr


# --- Fixed tables and the service catalogue -----------------------------------------------------


def test_tables_fixes():
    assert moteurs.MODELES_API == {"haiku": "claude-haiku-5-5", "sonnet": "claude-sonnet-5-5"}
    assert moteurs.HISTORIQUE_MAX == 40
    assert moteurs.SANS_FENETRE == 0x08000000


def test_catalogue():
    assert list(moteurs.FOURNISSEURS) == [
        "mistral",
        "openai",
        "gemini",
        "deepseek",
        "groq",
        "ollama",
        "lmstudio",
        "autre",
    ]
    for cle, entree in moteurs.FOURNISSEURS.items():
        heberge = cle not in ("ollama", "lmstudio", "autre")
        attendues = ["nom", "url", "cle", "lien"] + (["modeles", "note"] if heberge else [])
        assert list(entree) == (attendues if cle != "autre" else ["nom", "url", "cle"]), cle
        if heberge:
            assert entree["url"].startswith("https://") and entree["cle"] is True
    assert moteurs.FOURNISSEURS["ollama"]["url"] == "http://127.0.0.1:11434/v1"
    assert moteurs.FOURNISSEURS["lmstudio"]["url"] == "http://127.0.0.1:1234/v1"
    assert moteurs.FOURNISSEURS["autre"] == {
        "nom": "Autre service compatible OpenAI",
        "url": "",
        "cle": True,
    }
    assert moteurs.FOURNISSEURS["gemini"]["url"].endswith("/v1beta/openai")
    assert moteurs.FOURNISSEURS["groq"]["url"].endswith("/openai/v1")
    assert moteurs.LIENS_CLES == {e["lien"] for e in moteurs.FOURNISSEURS.values() if e.get("lien")}
    assert len(moteurs.LIENS_CLES) == 7 and "" not in moteurs.LIENS_CLES
    assert all(lien.startswith("https://") for lien in moteurs.LIENS_CLES)


@pytest.mark.parametrize(
    "fournisseur, modeles, attendu",
    [
        ("mistral", ["mistral-large-latest", "mistral-small-latest"], "mistral-small-latest"),
        ("groq", ["whisper-large-v3", "openai/gpt-oss-120b", "zeta"], "openai/gpt-oss-120b"),
        ("openai", ["a", "organisation/gpt-4o-mini", "gpt-4o-mini"], "organisation/gpt-4o-mini"),
        ("openai", ["GPT-5-MINI", "my-gpt-5-mini"], "GPT-5-MINI"),
        ("openai", ["text-embedding-3", "my-gpt-5-mini"], "my-gpt-5-mini"),
        ("gemini", ["gemini-2.5-flash-image", "x"], "x"),
        ("ollama", ["llama-guard3", "Nomic-Embed-Text", "qwen2.5"], "qwen2.5"),
        ("inconnu", ["tts-1", "b"], "b"),
        (None, ["b"], "b"),
        ("lmstudio", ["WHISPER", "Dall-E-3", "omni-moderation", "gpt-audio"], None),
        ("mistral", [], None),
        ("mistral", ["mistral-ocr-latest", "mistral-medium-latest"], "mistral-medium-latest"),
    ],
)
def test_modele_conseille(fournisseur, modeles, attendu):
    assert moteurs.modele_conseille(fournisseur, modeles) == attendu
    assert moteurs.PAS_POUR_DISCUTER[0] == "whisper" and len(moteurs.PAS_POUR_DISCUTER) == 10
