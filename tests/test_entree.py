"""The entry point: the application started as a user starts it, its real window and the
bridge seen from its page, a second start, the end of the process and the failures of threads."""

import json
import time

import gi
import pytest

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf  # noqa: E402

import copilote  # noqa: E402
from doubles.lanceur import Application, nos_lignes, traces_du_journal  # noqa: E402
from doubles.pair_http import PairHttp, Reponse  # noqa: E402

INTERRUPTEUR = "document.getElementById('interrupteur-ecoute')"


@pytest.fixture
def service():
    """A loopback analytics service, and the environment that sends the usage events to it."""
    with PairHttp() as pair:
        pair.environnement = {"TAVELUNE_ESSAI_USAGE": pair.url, "TAVELUNE_STATS": "1"}
        yield pair


def evenements(pair, nom):
    """The properties of every usage event `nom` that the service received."""
    return [
        e["properties"]
        for requete in pair.requetes
        for e in requete.json()["batch"]
        if e["event"] == nom
    ]


def ecrire_reglages(dossier, reglages):
    (dossier / "donnees").mkdir(parents=True, exist_ok=True)
    (dossier / "donnees" / "reglages.json").write_text(json.dumps(reglages), encoding="utf-8")


def largeur_ecran():
    moniteur = Gdk.Display.get_default().get_monitor(0)
    return moniteur.get_geometry().width


def appel_brut(nom):
    """A call of `nom` through the toolkit's own bridge, bypassing the page's `pywebview.api`."""
    nom = json.dumps(nom)
    return (
        "new Promise((resoudre, rejeter) => {"
        f"  const p = window.pywebview; p._returnValuesCallbacks[{nom}] ||= {{}};"
        f"  p._checkValue({nom}, resoudre, rejeter, 'brut');"
        f"  p._jsApiCallback({nom}, [], 'brut');"
        "})"
    )


def test_la_fenetre_et_son_pont(tmp_path, service):
    ecrire_reglages(tmp_path, {"theme": "sombre", "epingle": False})
    debut = time.monotonic()
    with Application(tmp_path, "--mode", "entretien", environnement=service.environnement) as appli:
        appli.pret()
        # Every page method, and nothing else.
        noms = appli.js("Object.keys(window.pywebview.api)")
        assert sorted(noms) == sorted(copilote.Api.PUBLIQUES)

        etat = appli.appeler("etat")["valeur"]
        assert (etat["mode"], etat["titre"], etat["reglages"]["theme"]) == (
            "entretien",
            "Entretien",
            "sombre",
        )
        for nom in ["_x", "a.b", "__class__"]:
            refus = appli.promesse(appel_brut(nom), delai=5)
            assert refus == {
                "erreur": "AttributeError",
                "message": f"La page ne peut pas appeler « {nom} ».",
            }

        # The page has drawn its state: only the page event can now tell it that listening is on.
        appli.attendre(f"{INTERRUPTEUR}?.textContent.includes('en veille')")
        assert appli.appeler("ecoute", True) == {"valeur": "ecoute"}
        appli.attendre(f"{INTERRUPTEUR}.getAttribute('aria-checked') === 'true'")

        # The start-up, which gives the window its icon, is over once page events flow.
        icone = GdkPixbuf.Pixbuf.new_from_file(str(copilote.RESSOURCES / "icone.png"))
        assert appli.fenetre() == {
            "title": "Tavelune",
            "x": max(0, largeur_ecran() - 544),
            "y": 24,
            "width": 520,
            "height": 860,
            "min_size": [400, 520],
            "on_top": False,
            "background_color": "#0e1014",
            "icone": [icone.get_width(), icone.get_height()],
        }
        appli.fermer()
        assert appli.fin() == 0
    (fermee,) = evenements(service, "app_fermee")
    assert 0 <= fermee["duree_min"] <= round((time.monotonic() - debut) / 60, 1)
    # Nothing but Parakeet's refusal, if the recognisers were loaded before the window closed.
    assert set(traces_du_journal(tmp_path)) <= {"LocalEntryNotFoundError"}


def test_fermer_malgre_un_appel_bloque(tmp_path):
    with PairHttp(Reponse(retenue=True)) as muet, Application(tmp_path) as appli:
        appli.pret()
        appli.js(f"window.pywebview.api.lister_modeles({json.dumps(muet.url)}, 'cle'); true")
        muet.attendre(1, delai=30)  # the call now waits for an answer that never comes
        debut = time.monotonic()
        appli.fermer()
        assert appli.fin() == 0
        assert time.monotonic() - debut < 3


def test_les_evenements_de_la_page_ne_laissent_rien_derriere_eux(tmp_path):
    with Application(tmp_path) as appli:
        appli.pret()
        appli.attendre("!!window.distribuerEvenement")
        appli.js(
            "(() => { const suite = window.distribuerEvenement; window.recus = 0;"
            " window.distribuerEvenement = (g, v) => { window.recus++; suite(g, v); };"
            " return true; })()"
        )
        avant = appli.rappels()
        time.sleep(3)  # the level and the lost sides are told at least once a second
        apres = appli.rappels()
        assert (appli.js("window.recus") >= 5, apres - avant) == (True, 0)


def test_une_seconde_instance_n_ouvre_rien(tmp_path):
    with Application(tmp_path) as premiere:
        premiere.pret()
        with Application(tmp_path) as seconde:
            assert seconde.fin() == 0
        assert premiere.fenetre()["title"] == "Tavelune"  # the one that is still open
        premiere.fermer()
        assert premiere.fin() == 0


@pytest.mark.parametrize("console", [True, False])
def test_l_echec_d_un_fil(tmp_path, service, console):
    with Application(tmp_path, environnement=service.environnement, console=console) as appli:
        appli.pret()
        appli.echouer("panne d'essai")
        appli.fermer()
        assert appli.fin() == 0
        sortie = appli.erreurs
    echecs = [(e["lieu"], e["type"]) for e in evenements(service, "erreur") if e["lieu"] == "fil"]
    assert echecs == [("fil", "ValueError"), ("fil", "std::runtime_error")]
    journal = tmp_path / "donnees" / "erreurs.log"
    if not console:
        assert sortie == ""
        sortie = journal.read_text(encoding="utf-8")
        # The sound server's connection, opened as the application loads, kept its own
        # descriptors: the log did not take one of them.
        assert "pa_write" not in sortie
    else:  # the log keeps only what the console is spared: Parakeet's refusal
        assert set(traces_du_journal(tmp_path)) <= {"LocalEntryNotFoundError"}
    assert "ValueError: panne d'essai" in sortie  # the interpreter's own trace
    assert "« essai »" in sortie and sortie.count("panne d'essai") == 2


@pytest.mark.parametrize("deja_dit", [False, True])
def test_un_modele_refuse_tient_en_une_ligne(tmp_path, service, deja_dit):
    # Parakeet is not in this world's cache: both sides meet its refusal, and Whisper takes
    # over. When the start-up script told the refusal already, the application tells nothing.
    env = {**service.environnement, **({"TAVELUNE_DEJA_DIT": "parakeet"} if deja_dit else {})}
    with Application(tmp_path, environnement=env) as appli:
        appli.pret()
        appli.attendre(
            "pywebview.api.etat().then(e => window.__t = e.transcription) && window.__t"
            " && window.__t.lui.etat === 'pret' && window.__t.moi.etat === 'pret'",
            delai=120,
        )
        transcription = appli.appeler("etat")["valeur"]["transcription"]
        appli.fermer()
        assert appli.fin() == 0
        sortie = appli.erreurs
    journal = tmp_path / "donnees" / "erreurs.log"
    cote = {
        "moteur": "Whisper (small)",
        "raison": "la transcription rapide n'a pas pu être chargée",
        "etat": "pret",
    }
    assert transcription == {"lui": cote, "moi": cote}
    assert nos_lignes(sortie) == (
        []
        if deja_dit
        else [
            "La transcription rapide (Parakeet) n'a pas pu être chargée : Whisper prend le"
            f" relais (détail dans {journal})"
        ]
    )
    # Each side records its own.
    assert traces_du_journal(tmp_path) == ["LocalEntryNotFoundError"] * 2
    echecs = [e["lieu"] for e in evenements(service, "erreur")]
    assert echecs == ["parakeet", "parakeet"]


@pytest.mark.parametrize("option", [["--mode", "vacances"], ["--inconnue"]])
def test_ligne_de_commande_refusee(tmp_path, option):
    with Application(tmp_path, *option) as appli:
        assert appli.fin() == 2
        assert "usage:" in appli.erreurs
    assert not (tmp_path / "donnees" / "reglages.json").exists()


def test_un_demarrage_ne_laisse_aucun_fichier_de_telemetrie(tmp_path):
    # "0" as a user's environment may hold it: the application still turns the runtime's
    # telemetry off before the runtime loads.
    maison, temporaire = tmp_path / "maison", tmp_path / "tmp"
    maison.mkdir()
    temporaire.mkdir()
    environnement = {
        "HOME": str(maison),
        "XDG_CACHE_HOME": str(maison / ".cache"),
        "TMPDIR": str(temporaire),
        "ORT_DISABLE_TELEMETRY": "0",
    }
    with Application(tmp_path / "appli", environnement=environnement) as appli:
        appli.pret()
        appli.fermer()
        assert appli.fin() == 0
    laisses = sorted(str(p.relative_to(tmp_path)) for p in temporaire.rglob("*"))
    laisses += sorted(
        str(p.relative_to(tmp_path)) for p in maison.rglob("*") if "Microsoft" in p.parts
    )
    assert laisses == []
