"""Building the orchestrator: the settings file, the installation identifier, usage events,
the mode, and the two capture and transcription pairs."""

import json
import re

import pytest

import beta
import copilote
import merlune
from doubles.hub import preparation
from doubles.orchestre import orchestre  # noqa: F401
from doubles.pair_http import PairHttp

DEFAUTS = ["auto", "epingle", "taille", "format", "micro", "interlocuteur_nom", "moteur"]


def lire_prefs():
    return copilote.PREFS.read_text(encoding="utf-8")


@pytest.fixture
def analytique(monkeypatch):
    """Usage events allowed for the run and posted to a loopback service."""
    monkeypatch.setenv("TAVELUNE_STATS", "1")
    with PairHttp() as service:
        beta._editeur(hote=service.url, cle_projet="cle")
        yield service
        beta.activer(False)
        service.liberer()
        beta.vider(1.0)
    beta._editeur(hote="", cle_projet="")


def evenements_postes(service):
    beta.vider(2.0)
    return [e["event"] for r in service.requetes for e in r.json()["batch"]]


def test_premier_lancement(orchestre, analytique):
    d = orchestre(reglages=False)
    ecrit = json.loads(lire_prefs())
    assert list(ecrit) == DEFAUTS + ["id_stats"]
    assert ecrit["moteur"] == "claude_code" and ecrit["interlocuteur_nom"] == ""
    assert re.fullmatch(r"[0-9a-f]{32}", ecrit["id_stats"])
    assert d.reglages == ecrit
    assert d.stats_permises and beta._etat()["id"] == ecrit["id_stats"]
    assert evenements_postes(analytique) == ["installation"]
    # Without a download site the voice is neither fetched nor ever ready.
    assert not merlune.pret() and not (copilote.DONNEES / "voix").exists()


def test_fusion_et_format_d_ecriture(orchestre):
    # Partial, with members that no default names: they stay, after the defaults, as written.
    orchestre(reglages={"theme": "sombre", "taille": 20, "interlocuteur_nom": "Hélène 😀"})
    ecrit = lire_prefs()
    identifiant = json.loads(ecrit)["id_stats"]
    assert ecrit == (
        '{"auto": true, "epingle": true, "taille": 20, "format": "phrases", "micro": true, '
        '"interlocuteur_nom": "H\\u00e9l\\u00e8ne \\ud83d\\ude00", "moteur": "aucun", '
        f'"theme": "sombre", "id_stats": "{identifiant}"}}'
    )


@pytest.mark.parametrize("identifiant, reecrit", [("a" * 32, False), ("", True)])
def test_identifiant_existant(orchestre, analytique, identifiant, reecrit):
    orchestre(reglages={"id_stats": identifiant, "statistiques": True})
    avant = json.dumps({"moteur": "aucun", "id_stats": identifiant, "statistiques": True})
    assert (lire_prefs() != avant) == reecrit
    attendus = ["installation"] if reecrit else []
    assert evenements_postes(analytique) == attendus


@pytest.mark.parametrize(
    "contenu, lu",
    [
        (b'\xef\xbb\xbf{"taille": 12, "id_stats": "x"}', True),  # a byte-order mark is read
        (b'{"taille": 12,', False),  # no JSON
        (b'{"taille": "\xff"}', False),  # no UTF-8
        (b"[1, 2]", False),  # no object
    ],
    ids=["bom", "json", "utf8", "tableau"],
)
def test_fichier_abime_mis_de_cote(orchestre, analytique, contenu, lu):
    # A file set aside before keeps its place: the new one is numbered.
    ancien = copilote.DONNEES / "reglages.json.abime"

    def preparer(prefs):
        ancien.write_text("ancien", encoding="utf-8")
        prefs.write_bytes(contenu)

    d = orchestre(reglages=preparer)
    assert d.reglages["taille"] == (12 if lu else 17)
    assert d.stats_permises
    # The user's refusal of usage events may have been in the damaged file.
    assert beta._etat()["actif"] is lu
    cote = copilote.DONNEES / "reglages.json.abime.2"
    assert ancien.read_text(encoding="utf-8") == "ancien"
    if lu:
        assert not cote.exists()
        return
    assert cote.read_bytes() == contenu
    ecrit = json.loads(lire_prefs())
    assert list(ecrit) == DEFAUTS + ["statistiques", "id_stats"]
    assert d.reglages == ecrit and ecrit["statistiques"] is False

    # The next start reads the fresh file: events stay off until the user allows them.
    d = orchestre(reglages=lire_prefs())
    assert d.reglages["statistiques"] is False and beta._etat()["actif"] is False
    assert evenements_postes(analytique) == []
    assert copilote.Api(d).etat()["statistiques"] is False
    copilote.Api(d).reglage("statistiques", True)
    assert beta._etat()["actif"] is True


def test_les_copies_qu_un_arret_brutal_laisse_sont_retirees(orchestre):
    retirees = ["reglages.json.0.tmp", "reglages.json.17.tmp"]
    gardees = ["reglages.json.tmp", "reglages.json.x.tmp", "consommation.json.3.tmp"]
    for nom in retirees + gardees:
        (copilote.DONNEES / nom).write_text("{}", encoding="utf-8")
    try:
        orchestre(reglages={"taille": 20})
        restes = {nom for nom in retirees + gardees if (copilote.DONNEES / nom).exists()}
        assert restes == set(gardees)
    finally:
        for nom in retirees + gardees:
            (copilote.DONNEES / nom).unlink(missing_ok=True)


def test_fichier_illisible_jamais_ecrase(orchestre, analytique):
    d = orchestre(reglages=lambda prefs: prefs.mkdir())
    assert copilote.PREFS.is_dir() and list(copilote.PREFS.iterdir()) == []
    assert d.reglages["id_stats"] and d.reglages["statistiques"] is False
    assert beta._etat()["actif"] is False


@pytest.mark.parametrize(
    "mode, reglage, attendu",
    [
        ("recrutement", "entretien", "recrutement"),
        (None, "reunion", "reunion"),
        (None, None, "commercial"),
        (None, "inconnu", "commercial"),
        ("", "entretien", "entretien"),
    ],
)
def test_mode_du_lancement(orchestre, mode, reglage, attendu):
    reglages = {} if reglage is None else {"mode": reglage}
    d = orchestre(mode=mode, reglages=reglages)
    assert d.args.mode == attendu
    assert d.mode == copilote.MODES[attendu]
    assert json.loads(lire_prefs()).get("mode") == reglage


def test_mode_inconnu_en_ligne_de_commande(orchestre):
    with pytest.raises(ValueError, match="inconnu"):
        orchestre(mode="vente")


@pytest.mark.parametrize(
    "variable, reglage, modele",
    [
        (None, None, "parakeet"),
        ("", "whisper", "medium"),
        ("whisper", None, "medium"),
        ("parakeet", "whisper", "parakeet"),
        (None, "Parakeet", "medium"),
        (None, "", "medium"),
        (None, 3, "parakeet"),
    ],
)
def test_modele_de_transcription(orchestre, monkeypatch, variable, reglage, modele):
    if variable is None:
        monkeypatch.delenv("TAVELUNE_TRANSCRIPTION", raising=False)
    else:
        monkeypatch.setenv("TAVELUNE_TRANSCRIPTION", variable)
    reglages = {} if reglage is None else {"transcription": reglage}
    d = orchestre(reglages=reglages, whisper="medium")
    assert (d.transcription.modele, d.transcription_moi.modele) == (modele, modele)
    assert (d.transcription.beam, d.transcription_moi.beam) == (1, 5)
    # The start-up script builds, before the window opens, the recogniser that the application
    # will ask for: it reads the same settings file the same way.
    assert preparation().modele_du_lancement("medium", copilote.PREFS.parent) == modele


@pytest.mark.parametrize(
    "valeur, statistiques, permises, actif",
    [
        ("1", True, True, True),
        ("1", False, True, False),
        ("true", True, False, False),
        ("0", True, False, False),
    ],
)
def test_stats_permises_hors_paquet(
    orchestre, analytique, monkeypatch, valeur, statistiques, permises, actif
):
    monkeypatch.setenv("TAVELUNE_STATS", valeur)
    d = orchestre(reglages={"statistiques": statistiques, "id_stats": "a" * 32})
    assert d.stats_permises == permises
    # A refusal in the settings holds even where the run allows usage events.
    assert beta._etat()["actif"] is actif


@pytest.mark.parametrize("nom, voulu", [("", None), ("Casque USB", "Casque USB")])
def test_captures_au_repos(orchestre, nom, voulu):
    d = orchestre(reglages={"micro_nom": nom})
    assert (d.ecoute.source, d.micro.source) == ("sortie", "micro")
    assert (d.ecoute.actif, d.micro.actif) == (False, False)
    assert d.micro.micro_voulu == voulu
    assert (d.ecoute_active, d.souffleur_demarre, d.session_a_renouveler) == (False,) * 3
    assert d.etat_ecoute() == "veille"
    assert d.ouverture == pytest.approx(copilote._maintenant(), abs=5)
    assert copilote.APPELS.is_dir() and not d.journal.exists()
