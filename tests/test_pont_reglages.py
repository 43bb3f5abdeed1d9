"""Settings, microphones and the mode as the page changes them: the settings file, what
applies at once, and the usage events."""

import json

import pytest
import sounddevice

import beta
import copilote
from doubles.orchestre import arguments
from doubles.pont import echange_debriefe, orchestre, pont  # noqa: F401  (fixtures)
from doubles.usage import EvenementsUsage


def fichier():
    return copilote.PREFS.read_text(encoding="utf-8")


def test_reglage_garde_toute_cle_et_ecrit_le_fichier_entier(pont):
    api = pont()
    api.reglage("interlocuteur_nom", "Hélène Lefèvre")
    api.reglage("de_la_page", {"liste": [1, 2.5, None], "oui": True})
    assert fichier() == json.dumps(api._c.reglages)  # one line, ", " and ": ", \u escapes
    assert '"H\\u00e9l\\u00e8ne Lef\\u00e8vre"' in fichier()
    assert api.etat()["reglages"]["de_la_page"] == {"liste": [1, 2.5, None], "oui": True}

    relu = copilote.Divuzeda(arguments())
    try:
        assert relu.reglages["interlocuteur_nom"] == "Hélène Lefèvre"
        assert relu.reglages["de_la_page"] == {"liste": [1, 2.5, None], "oui": True}
    finally:
        relu.arreter()


def imbrique(profondeur):
    valeur = 0
    for _ in range(profondeur):
        valeur = [valeur]
    return valeur


def profondeur(valeur):
    n = 0
    while isinstance(valeur, list):
        valeur, n = valeur[0], n + 1
    return n


def _cycle():
    cycle = {}
    cycle["a"] = [cycle]
    return cycle


@pytest.mark.parametrize(
    "valeur, refus",
    [
        (imbrique(300_000), "imbriquée trop profondément"),
        (_cycle(), "imbriquée trop profondément"),
        ({"a": {1j: 1}}, "une clé JSON"),
        ([1, object()], "de type object ne s'écrit pas en JSON"),
        (2**2000, "nombre trop grand"),
    ],
)  # fmt: skip
def test_reglage_inconvertible_refuse_en_francais(pont, valeur, refus):
    api = pont()
    api.reglage("theme", "sombre")
    avant = fichier()
    with pytest.raises((TypeError, ValueError), match=refus):
        api.reglage("de_la_page", valeur)
    assert fichier() == avant and "de_la_page" not in api._c.reglages
    # As deep as the settings reader reads back, inside the file's own object, it is kept.
    api.reglage("de_la_page", imbrique(999))
    assert json.loads(fichier())["de_la_page"] == imbrique(999)


@pytest.mark.parametrize(
    "methode, arguments",
    [("etat", [1]), ("reglage", ["theme"]), ("changer_mode", [3]), ("document", ["1"])],
)
def test_arguments_inattendus_refuses_en_francais(pont, methode, arguments):
    api = pont()
    with pytest.raises(TypeError, match="^la page a transmis des valeurs que cette action"):
        getattr(api, methode)(*arguments)


def test_epingle_s_applique_a_la_fenetre(pont):
    api = pont()
    fenetre = api._c.fenetre
    for valeur, dessus in [(True, True), (False, False), ("oui", True), (0, False)]:
        api.reglage("epingle", valeur)
        assert fenetre.on_top is dessus
    assert json.loads(fichier())["epingle"] == 0


def test_micro_suit_l_ecoute(pont):
    api = pont(reglages={"micro": False})
    micro = api._c.micro
    api.reglage("micro", True)
    assert micro.actif is False  # listening is off
    api.ecoute(True)
    assert micro.actif is True
    api.reglage("micro", False)
    assert micro.actif is False
    api.reglage("micro", True)
    assert micro.actif is True


def test_micro_nom_rouvre_la_capture(pont):
    api = pont()
    api.reglage("micro_nom", "Casque USB")
    assert api._c.micro.micro_voulu == "Casque USB"
    assert api.micros()["actuel"] == "Casque USB"
    # What is no name gives the default device, as it will at the next start.
    for autre in ["", 3, None]:
        api.reglage("micro_nom", "Casque USB")
        api.reglage("micro_nom", autre)
        assert api._c.micro.micro_voulu is None
        assert json.loads(fichier())["micro_nom"] == autre


def test_micros(pont):
    api = pont()
    # The library names the server's default by its alias, which is no microphone offered.
    alias = sounddevice.query_devices(kind="input")["name"]
    assert alias in ("default", "pulse")
    assert api.micros() == {"liste": copilote.micros_disponibles(), "actuel": "", "defaut": ""}


@pytest.mark.parametrize(
    "permises, valeur, actif",
    [(False, True, False), (True, True, True), (True, False, False), (True, None, False)],
)
def test_statistiques(pont, monkeypatch, permises, valeur, actif):
    if permises:
        monkeypatch.setenv("TAVELUNE_STATS", "1")
    api = pont()
    with EvenementsUsage():
        api.reglage("statistiques", valeur)
        assert beta._etat()["actif"] is actif
        assert api.etat()["statistiques"] is valeur


def test_consignes_refaites(pont, tmp_path):
    api = pont(connaissances=tmp_path)
    api.reglage("registre", "tu")
    assert "Tutoie toujours" in api._c.souffleur.consignes

    echange_debriefe(
        "2023-01-02_100000",
        "Appel commercial",
        {"titre": "Point avec Durand", "resume": "Budget validé.", "a_faire": []},
    )
    api.reglage("interlocuteur_nom", "Durand")
    assert "Échanges précédents avec Durand" in api._c.souffleur.consignes
    assert "Tutoie toujours" in api._c.souffleur.consignes
    assert "Durand" in api._c._noms


def test_changer_mode(pont):
    api = pont()
    ancien = api._c._echange
    with EvenementsUsage() as usage:
        etat = api.changer_mode("recrutement")
        assert usage.lus() == [("usage_change", {"mode": "recrutement"})]
    assert (etat["mode"], etat["titre"], etat["interlocuteur"]) == (
        "recrutement",
        "Entretien de recrutement",
        "le candidat",
    )
    assert json.loads(fichier())["mode"] == "recrutement"
    assert api._c.args.mode == "recrutement" and api._c._echange != ancien


@pytest.mark.parametrize("mode", ["commercial", "inconnu", "Recrutement"])
def test_changer_mode_sans_effet(pont, mode):
    api = pont()
    ancien, avant = api._c._echange, fichier()
    with EvenementsUsage() as usage:
        assert api.changer_mode(mode) == api.etat()
        assert usage.lus() == []
    assert api._c._echange == ancien and fichier() == avant


@pytest.mark.parametrize("ignores", [["Teams", "Zoom"], None])
def test_reactiver_appels(pont, ignores):
    api = pont(reglages={} if ignores is None else {"appels_ignores": ignores})
    assert api.reactiver_appels()["reglages"]["appels_ignores"] == []
    assert json.loads(fichier())["appels_ignores"] == []


def test_accueil_fait(pont):
    api = pont()
    assert api.etat()["premiere_fois"] is True
    with EvenementsUsage() as usage:
        assert api.accueil_fait() is None
        assert usage.lus() == [("accueil_termine", {})]
    assert api.etat()["premiere_fois"] is False
    relu = copilote.Api(copilote.Divuzeda(arguments()))
    try:
        assert relu.etat()["premiere_fois"] is False
    finally:
        relu._c.arreter()


@pytest.mark.parametrize(
    "cle, valeur, motif",
    [
        ("moteur", "compatible", "panneau « IA »"),
        (
            "compatible",
            {"fournisseur": "mistral", "url": "https://ailleurs.example/v1", "modele": "m"},
            "panneau « IA »",
        ),
        ("dossiers", {"entretien": "../hors-donnees"}, "sous-dossier"),
        ("dossiers", {"entretien": "Ventes/../../hors-donnees"}, "sous-dossier"),
        ("dossiers", {"entretien": "..\\hors-donnees"}, "sous-dossier"),
        ("dossiers", {"entretien": "/hors-donnees"}, "sous-dossier"),
        ("dossiers", {"entretien": "D:/Ventes"}, "sous-dossier"),
        ("dossiers", {"entretien": ["Ventes"]}, "sous-dossier"),
        ("dossiers", "Ventes", "sous-dossier"),
        ("ancien_dossier", "../hors-donnees", "sous-dossier"),
        ("de_la_page", imbrique(1000), "trop imbriqué"),
    ],
    ids=[
        "moteur",
        "compatible",
        "parent",
        "parent-plus-loin",
        "parent-barre-inverse",
        "absolu",
        "lecteur",
        "pas-un-texte",
        "pas-un-objet",
        "ancien-parent",
        "1000-niveaux",
    ],
)
def test_reglage_refuse_ce_que_la_page_ne_peut_pas_changer(pont, cle, valeur, motif):
    api = pont(reglages={"dossiers": {"commercial": "Ventes"}})
    avant, reglages = fichier(), api.etat()["reglages"]
    resultat = api.reglage(cle, valeur)
    assert list(resultat) == ["erreur"] and motif in resultat["erreur"]
    assert fichier() == avant and api.etat()["reglages"] == reglages
    api.changer_mode("entretien")
    assert not (copilote.DONNEES.parent / "hors-donnees").exists()


def test_reglage_garde_les_dossiers_du_dossier_de_donnees_et_ce_qui_se_relit(pont):
    api = pont()
    for cle, valeur in [
        ("dossiers", {"entretien": "Entretiens/2024", "commercial": "", "reunion": None}),
        ("ancien_dossier", "connaissances"),
        ("ancien_dossier", None),
        ("profond", imbrique(999)),  # the deepest the settings reader reads back
    ]:
        assert api.reglage(cle, valeur) is None
    relu = copilote.Divuzeda(arguments())
    try:
        assert relu.reglages["dossiers"]["entretien"] == "Entretiens/2024"
        assert profondeur(relu.reglages["profond"]) == 999
    finally:
        relu.arreter()


def test_la_cle_d_un_ancien_fichier_ne_va_ni_a_la_page_ni_au_fichier(pont):
    compatible = {"fournisseur": "mistral", "url": "https://api.mistral.ai/v1", "modele": "m"}
    api = pont(reglages={"compatible": {**compatible, "cle": "sk-secret-123"}})
    assert "sk-secret-123" not in json.dumps(api.etat())
    assert api.etat()["reglages"]["compatible"] == compatible
    api.reglage("taille", 18)
    assert "sk-secret-123" not in fichier()
    assert json.loads(fichier())["compatible"] == compatible


@pytest.mark.parametrize(
    "appel, resultat_d_erreur",
    [
        (lambda api: api.reglage("taille", 30), lambda r: r["erreur"]),
        (lambda api: api.changer_mode("entretien"), lambda r: r["erreur"]),
        (lambda api: api.reactiver_appels(), lambda r: r["erreur"]),
        (lambda api: api.utiliser("claude_code"), lambda r: r["ok"] is False and r["message"]),
    ],
    ids=["reglage", "changer_mode", "reactiver_appels", "utiliser"],
)
def test_un_changement_non_enregistre_n_est_pas_garde(pont, appel, resultat_d_erreur):
    api = pont(reglages={"appels_ignores": ["Teams"]})
    avant = api.etat()["reglages"]
    copilote.PREFS.unlink()
    copilote.PREFS.mkdir()  # the file cannot be replaced
    try:
        erreur = resultat_d_erreur(appel(api))
        assert erreur.startswith(f"Le fichier « {copilote.PREFS} » ne peut pas être écrit : ")
        assert api.etat()["reglages"] == avant
        assert api.etat()["mode"] == "commercial" and api.connexion()["moteur"] == "aucun"
    finally:
        copilote.PREFS.rmdir()
    assert api.reglage("epingle", False) is None
    assert json.loads(fichier()) == {**avant, "epingle": False}
