"""The Claude Code engine, against the scripted `claude` program of tests/doubles.

The program is found on the test's own PATH; what it was given (command line, instructions,
input, message lines) comes back through its journal. Usage records are read through
`suivre_usage`. The Windows road runs here against a recording stand-in of `subprocess`.
"""

import gc
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import pytest

import moteurs
from doubles.scenario_claude import (
    OutilClaude,
    bloc_texte,
    erreur,
    processus_termine,
    recherche,
    reponse,
    resultat,
)
from doubles.subprocess_windows import CREATE_NEW_CONSOLE, CREATE_NO_WINDOW, SubprocessWindows

ARRETE = "Claude Code s'est arrêté, il sera relancé à la prochaine question."
PAS_INSTALLE = "Claude Code n'est pas installé : ouvre Réglages > Connexion à Claude."
NOM_CONSIGNES = re.compile(r"c-[0-9a-f]{16}\.tmp")


def attendre(condition, delai=5.0):
    fin = time.monotonic() + delai
    while not condition():
        assert time.monotonic() < fin, "la condition n'est pas venue"
        time.sleep(0.005)


@pytest.fixture
def outil(tmp_path, monkeypatch):
    """The scripted tool first on PATH, a cache folder with spaces, usage records collected.
    Every run it started is gone and reaped once the test is over."""
    outil = OutilClaude(tmp_path / "outil claude")
    monkeypatch.setenv("PATH", f"{outil.dossier_programme}{os.pathsep}{os.environ['PATH']}")
    monkeypatch.setenv("CLAUDE_DOUBLE", str(outil.dossier))
    outil.cache = tmp_path / "cache avec espaces" / "moteurs"
    moteurs.configurer("claude_code", str(outil.cache))
    outil.usages = []
    moteurs.suivre_usage(outil.usages.append)
    yield outil
    moteurs.suivre_usage(None)
    moteurs.configurer("claude_code", tempfile.gettempdir())
    gc.collect()
    for note in outil.journal():
        attendre(lambda: processus_termine(note["pid"]))


@pytest.fixture
def horloge():
    """A clock that moves only when the test advances it."""
    moteurs._horloge_simulee()
    yield moteurs._avancer
    moteurs._horloge_reelle()


@pytest.fixture
def windows(monkeypatch):
    double = SubprocessWindows()
    monkeypatch.setitem(sys.modules, "subprocess", double)
    moteurs._route_windows(True)
    yield double
    moteurs._route_windows(False)


class Appel(threading.Thread):
    """Runs `fonction` on a thread of its own; `resultat` or `erreur` once it has ended."""

    def __init__(self, fonction, *arguments, **options):
        super().__init__()
        self.fonction, self.arguments, self.options = fonction, arguments, options
        self.resultat = self.erreur = None
        self.start()

    def run(self):
        try:
            self.resultat = self.fonction(*self.arguments, **self.options)
        except BaseException as e:  # noqa: BLE001 - handed to the test
            self.erreur = e.with_traceback(None)

    def finir(self, delai=10.0):
        self.join(delai)
        assert not self.is_alive(), "l'appel ne s'est pas terminé"
        return self


def pousser_le_temps(avancer, appel, pas):
    """Advances the clock by `pas` until the call has ended: however late it starts to wait."""
    fin = time.monotonic() + 10
    while appel.is_alive():
        assert time.monotonic() < fin, "l'appel attend toujours"
        avancer(pas)
        appel.join(0.01)


def generer(**options):
    """`generer` with both callbacks noted in one list: (genre, valeur) as a stream gives."""
    paires = []
    options.setdefault("consigne", "Consignes")
    options.setdefault("entree", "Question ?")
    try:
        texte = moteurs.generer(
            sur_texte=lambda fragment: paires.append(("texte", fragment)),
            sur_outil=lambda: paires.append(("outil", None)),
            **options,
        )
    except Exception as e:
        e.paires = paires
        raise
    return texte, paires


def usage(fonction="autre", modele="sonnet", entree=10, sortie=5, cout=0.01, **compteurs):
    return {
        "fonction": fonction,
        "moteur": "claude_code",
        "modele": modele,
        "entree": entree,
        "sortie": sortie,
        "cache_ecrit": compteurs.get("cache_ecrit", 0),
        "cache_lu": compteurs.get("cache_lu", 0),
        "recherches": compteurs.get("recherches", 0),
        "cout_usd": cout,
    }


def fichier_de(note):
    return Path(note["argv"][note["argv"].index("--system-prompt-file") + 1])


# --- Command line and instruction files ------------------------------------------------------


def ligne_attendue(modele, web, *suite):
    return [
        "-p",
        "--model",
        modele,
        "--output-format",
        "stream-json",
        "--verbose",
        "--include-partial-messages",
        "--tools",
        "WebSearch" if web else "",
        "--strict-mcp-config",
        "--disable-slash-commands",
        "--setting-sources",
        "project",
        "--no-session-persistence",
        "--system-prompt-file",
        "FICHIER",
        *suite,
    ]


@pytest.mark.parametrize(
    "appel, attendu",
    [
        (lambda: generer(modele="haiku"), ligne_attendue("haiku", False)),
        # A one-shot request never carries the effort it was given.
        (
            lambda: generer(web=True, effort="high"),
            ligne_attendue("sonnet", True, "--allowedTools", "WebSearch"),
        ),
        (
            lambda: moteurs.nouvelle_session("haiku", "", "Consignes"),
            ligne_attendue(
                "haiku", True, "--allowedTools", "WebSearch", "--input-format", "stream-json"
            ),
        ),
        (
            lambda: moteurs.SessionClaudeCode("sonnet", "low", "Consignes"),
            ligne_attendue(
                "sonnet",
                True,
                "--allowedTools",
                "WebSearch",
                "--effort",
                "low",
                "--input-format",
                "stream-json",
            ),
        ),
    ],
    ids=["une-demande", "une-demande-web", "session", "session-effort"],
)
def test_ligne_de_commande(outil, appel, attendu):
    garde = appel()
    (note,) = outil.attendre("lancement")
    fichier = fichier_de(note)
    assert note["argv"] == [mot if mot != "FICHIER" else str(fichier) for mot in attendu]
    assert note["programme"] == str(outil.programme)
    assert Path(note["cwd"]) == outil.cache
    assert fichier.parent == outil.cache and NOM_CONSIGNES.fullmatch(fichier.name)
    assert note["consignes"] == "Consignes"
    del garde


def test_fichiers_de_consignes(outil):
    sessions = [moteurs.SessionClaudeCode("haiku", "", texte) for texte in ("Même", "Même", "")]
    notes = outil.attendre("lancement", 3)
    fichiers = {fichier_de(note) for note in notes}
    assert len(fichiers) == 3
    assert sorted(note["consignes"] for note in notes) == ["", "Même", "Même"]
    assert {f.read_bytes() for f in fichiers} == {b"", "Même".encode()}
    del sessions


def test_sans_claude_rien_ne_part(outil, monkeypatch, tmp_path):
    monkeypatch.setenv("PATH", str(tmp_path / "vide"))
    for appel in (
        lambda: moteurs.SessionClaudeCode("haiku", "low", "Consignes"),
        lambda: moteurs.nouvelle_session("haiku", "low", "Consignes"),
        lambda: moteurs.generer("Consignes", "Question ?"),
    ):
        with pytest.raises(RuntimeError, match=f"^{re.escape(PAS_INSTALLE)}$"):
            appel()
    assert not outil.cache.exists()
    assert outil.journal() == []


def test_dossier_de_cache_impossible(outil, tmp_path):
    (tmp_path / "un fichier").write_text("")
    moteurs.configurer("claude_code", str(tmp_path / "un fichier" / "cache"))
    with pytest.raises(RuntimeError, match="^Les consignes de Claude Code ne peuvent pas être"):
        moteurs.SessionClaudeCode("haiku", "", "Consignes")
    assert outil.journal() == []


def test_consignes_effacees_apres_15_secondes(outil, horloge, capfd):
    session = moteurs.SessionClaudeCode("haiku", "", "Consignes")
    deja_effacee = moteurs.SessionClaudeCode("haiku", "", "Autres")
    premier, second = (fichier_de(note) for note in outil.attendre("lancement", 2))
    second.unlink()
    horloge(14)
    time.sleep(0.05)
    assert premier.exists()
    horloge(2)
    attendre(lambda: not premier.exists())
    assert session.vivante()  # the file goes, the run goes on
    assert list(session.envoyer("Encore là ?")) == [("texte", "Bonjour.")]
    assert capfd.readouterr().err == ""  # a file already gone is no failure
    del deja_effacee


def test_configurer_efface_les_consignes_abandonnees(outil):
    outil.cache.mkdir(parents=True)
    vieux = time.time() - 120
    noms = {
        "c-0123456789abcdef.tmp": True,
        "c-0123456789abcde.tmp": False,
        "c-0123456789ABCDEF.tmp": False,
        "c-0123456789abcdef.txt": False,
        "notes.txt": False,
    }
    for nom in noms:
        (outil.cache / nom).write_text("documents de l'utilisateur")
        os.utime(outil.cache / nom, (vieux, vieux))
    (outil.cache / "c-fedcba9876543210.tmp").write_text("encore lu")
    moteurs.configurer("claude_code", str(outil.cache))
    restes = {f.name for f in outil.cache.iterdir()}
    assert restes == {nom for nom, efface in noms.items() if not efface} | {
        "c-fedcba9876543210.tmp"
    }


# --- The stream ------------------------------------------------------------------------------


def test_session_diffuse_pendant_que_l_outil_retient_la_suite(outil):
    outil.scenario(tours=[reponse("Bon", "jour", attente="suite", total=0.02)])
    session = moteurs.SessionClaudeCode("haiku", "low", "Consignes")
    flux = session.envoyer("Bonjour ?")
    assert next(flux) == ("texte", "Bon")
    outil.attendre("bloque")
    assert outil.usages == []
    outil.liberer("suite")
    assert list(flux) == [("texte", "jour")]
    assert outil.usages == [usage("direct", "haiku", cout=0.02)]
    assert list(outil.usages[0]) == list(usage())
    session.fermer()


def test_generer_diffuse_pendant_que_l_outil_retient_la_suite(outil):
    outil.scenario(tours=[reponse("Bon", "jour", attente="suite")])
    premier = threading.Event()
    fragments = []

    def noter(fragment):
        fragments.append(fragment)
        premier.set()

    appel = Appel(moteurs.generer, "Consignes", "Question ?", "haiku", sur_texte=noter)
    assert premier.wait(10)
    outil.attendre("bloque")
    assert appel.is_alive() and fragments == ["Bon"]
    outil.liberer("suite")
    assert appel.finir().resultat == "Bonjour"
    assert fragments == ["Bon", "jour"]
    assert outil.usages == [usage("autre", "haiku")]


@pytest.mark.parametrize(
    "tour, paires",
    [
        (reponse("t1", "t2"), [("texte", "t1"), ("texte", "t2")]),
        (
            [
                *bloc_texte("Je cherche. "),
                *recherche(1),
                *bloc_texte("Il fait beau.", index=3),
                resultat(),
            ],
            [("texte", "Je cherche. "), ("outil", None), ("texte", "Il fait beau.")],
        ),
        ([*recherche(0, "tool_use"), resultat()], [("outil", None)]),
        # Line feeds, surrounding spaces and U+2028 stay inside their fragment.
        (
            reponse(" début\n", "a\u2028b\u2029c\x85d"),
            [("texte", " début\n"), ("texte", "a\u2028b\u2029c\x85d")],
        ),
        (
            [{"brut": "\n"}, *bloc_texte("a"), {"brut": "   \n\r\n"}, {"brut": "\t\n"}, resultat()],
            [("texte", "a")],
        ),
        (reponse(), []),
    ],
    ids=["texte", "recherche", "outil", "blancs-gardes", "lignes-vides", "reponse-vide"],
)
def test_lecture_des_evenements(outil, tour, paires):
    outil.scenario(tours=[tour])
    texte, lues = generer()
    assert lues == paires
    assert texte == "".join(valeur for genre, valeur in paires if genre == "texte")
    assert len(outil.usages) == 1


@pytest.mark.parametrize(
    "tour, classe, message",
    [
        ([*bloc_texte("a")], RuntimeError, f"^{re.escape(ARRETE)}$"),
        ([], RuntimeError, f"^{re.escape(ARRETE)}$"),
        ([*bloc_texte("a"), {"quitter": 3}], RuntimeError, f"^{re.escape(ARRETE)}$"),
        ([*bloc_texte("a"), erreur("Limite atteinte")], RuntimeError, "^Limite atteinte$"),
        ([*bloc_texte("a"), erreur()], RuntimeError, "^erreur de Claude Code$"),
        ([*bloc_texte("a"), erreur("")], RuntimeError, "^erreur de Claude Code$"),
        (
            [*bloc_texte("a"), {"ligne": {"type": "result", "is_error": True, "result": None}}],
            RuntimeError,
            "^erreur de Claude Code$",
        ),
        ([*bloc_texte("a"), erreur(42)], RuntimeError, "^42$"),
        ([*bloc_texte("a"), {"brut": "pas du JSON\n"}, resultat()], ValueError, None),
        ([*bloc_texte("a"), {"ligne": [1, 2]}, resultat()], ValueError, "objet"),
        ([*bloc_texte("a"), {"octets": '{"type": "\xff"}\n'}, resultat()], ValueError, "UTF-8"),
        ([*bloc_texte("a"), {"ligne": {"type": "stream_event"}}, resultat()], ValueError, "event"),
        (
            [
                *bloc_texte("a"),
                {"ligne": {"type": "stream_event", "event": {"delta": {"type": "text_delta"}}}},
                resultat(),
            ],
            ValueError,
            "texte",
        ),
    ],
    ids=[
        "fin-sans-resultat",
        "sortie-vide",
        "outil-arrete",
        "erreur-texte",
        "erreur-absente",
        "erreur-vide",
        "erreur-nulle",
        "erreur-nombre",
        "pas-du-json",
        "pas-un-objet",
        "pas-utf8",
        "sans-event",
        "delta-sans-texte",
    ],
)
def test_echecs_de_lecture(outil, tour, classe, message):
    outil.scenario(tours=[tour])
    with pytest.raises(classe, match=message) as echec:
        generer()
    assert type(echec.value) is classe
    assert echec.value.paires == ([("texte", "a")] if tour else [])
    assert outil.usages == []


def test_un_outil_qui_refuse_sans_lire_sa_demande_dit_pourquoi(outil):
    """Its input is never read: the refusal it wrote is the failure, not the broken pipe."""
    outil.scenario(demarrage=[erreur("Not logged in · Please run /login"), {"quitter": 1}])
    with pytest.raises(RuntimeError, match="^Not logged in · Please run /login$"):
        generer(entree="x" * 4_000_000)


@pytest.mark.parametrize(
    "fin, attendu",
    [
        (
            resultat(
                0.0123456,
                {
                    "input_tokens": 120,
                    "output_tokens": 30,
                    "cache_creation_input_tokens": 7,
                    "cache_read_input_tokens": 9,
                    "server_tool_use": {"web_search_requests": 2},
                },
            ),
            usage("rdv", "haiku", 120, 30, 0.01235, cache_ecrit=7, cache_lu=9, recherches=2),
        ),
        (resultat(None), usage("rdv", "haiku", cout=None)),
        ({"ligne": {"type": "result", "total_cost_usd": 0.5}}, usage("rdv", "haiku", 0, 0, 0.5)),
        (
            {"ligne": {"type": "result", "total_cost_usd": 0.5, "usage": None}},
            usage("rdv", "haiku", 0, 0, 0.5),
        ),
        (resultat(0.5, {}), usage("rdv", "haiku", 0, 0, 0.5)),
    ],
    ids=["complet", "sans-cout", "sans-usage", "usage-nul", "usage-vide"],
)
def test_usage_d_une_demande(outil, fin, attendu):
    outil.scenario(tours=[[*bloc_texte("a"), fin]])
    assert generer(modele="haiku", fonction="rdv", effort="low")[0] == "a"
    assert outil.usages == [attendu]


# --- The session -----------------------------------------------------------------------------


def test_session_cout_par_tour_et_message_sur_une_ligne(outil):
    totaux = [0.01, None, 0.025, 0.05]
    outil.scenario(tours=[reponse(f"r{rang}", total=total) for rang, total in enumerate(totaux)])
    session = moteurs.nouvelle_session("haiku", "medium", "Consignes")
    pas_lu = session.envoyer("jamais demandé")
    messages = ["café\nau lait", "Deuxième", "\u2028 et 😀", ""]
    for rang, message in enumerate(messages):
        assert list(session.envoyer(message)) == [("texte", f"r{rang}")]
    assert [u["cout_usd"] for u in outil.usages] == [0.01, None, 0.015, 0.025]
    assert {u["fonction"] for u in outil.usages} == {"direct"}
    # The stream whose pairs were never asked for wrote nothing.
    assert [note["texte"] for note in outil.journal("message")] == [
        json.dumps({"type": "user", "message": {"role": "user", "content": m}}) + "\n"
        for m in messages
    ]
    assert len(outil.journal("lancement")) == 1
    del pas_lu
    session.fermer()


def test_erreur_de_l_outil_garde_la_conversation(outil):
    outil.scenario(tours=[[erreur("Oups")], reponse("Suite")])
    session = moteurs.SessionClaudeCode("haiku", "", "Consignes")
    with pytest.raises(RuntimeError, match="^Oups$"):
        list(session.envoyer("Un"))
    assert session.vivante()
    assert list(session.envoyer("Deux")) == [("texte", "Suite")]
    assert len(outil.journal("lancement")) == 1 and len(outil.journal("message")) == 2
    session.fermer()


@pytest.mark.parametrize(
    "tour, echec",
    [
        ([*bloc_texte("a"), {"quitter": 0}], ARRETE),
        ([*bloc_texte("a"), {"brut": "{pas du json\n"}, {"attendre": "jamais"}], None),
        ([*bloc_texte("a"), {"attendre": "jamais"}], "abandon"),
    ],
    ids=["fin-sans-resultat", "charabia", "tour-abandonne"],
)
def test_tour_inacheve_arrete_le_processus(outil, tour, echec):
    """A turn that ends before its result leaves its remains in the run: the run is stopped, so
    that the next question does not get this answer."""
    outil.scenario(tours=[tour, reponse("Réponse d'avant")])
    session = moteurs.SessionClaudeCode("haiku", "", "Consignes")
    flux = session.envoyer("Un")
    assert next(flux) == ("texte", "a")
    if echec == "abandon":
        del flux
    else:
        with pytest.raises((RuntimeError, ValueError), match=re.escape(echec) if echec else None):
            next(flux)
    assert not session.vivante()
    (note,) = outil.journal("lancement")
    assert processus_termine(note["pid"])
    with pytest.raises(BrokenPipeError):
        list(session.envoyer("Deux"))
    assert outil.usages == []


def test_processus_fini_de_lui_meme(outil):
    outil.scenario(tours=[[*reponse("Adieu"), {"quitter": 0}]])
    session = moteurs.SessionClaudeCode("haiku", "", "Consignes")
    assert list(session.envoyer("Un")) == [("texte", "Adieu")]
    attendre(lambda: not session.vivante())
    session.fermer()
    session.fermer()
    flux = session.envoyer("Deux")
    with pytest.raises(BrokenPipeError):
        next(flux)
    assert len(outil.usages) == 1


# --- Ending a call from another thread -------------------------------------------------------


def session_en_attente(outil):
    outil.scenario(tours=[reponse("Bon", "jour", attente="jamais")])
    session = moteurs.SessionClaudeCode("haiku", "", "Consignes")
    flux = session.envoyer("?")
    assert next(flux) == ("texte", "Bon")
    return session, flux


def generer_en_attente(outil):
    outil.scenario(tours=[reponse("Bon", "jour", attente="jamais")])
    premier = threading.Event()
    appel = Appel(moteurs.generer, "Consignes", "?", sur_texte=lambda _: premier.set())
    assert premier.wait(10)
    return appel


@pytest.mark.parametrize("arret", ["fermer", "_interrompre", "_interrompre_tout"])
def test_tour_de_session_arrete_d_un_autre_fil(outil, arret):
    session, flux = session_en_attente(outil)
    outil.attendre("bloque")
    attente = Appel(next, flux)
    time.sleep(0.05)
    assert attente.is_alive()
    if arret == "fermer":
        session.fermer()
    elif arret == "_interrompre":
        flux._interrompre()
    else:
        moteurs._interrompre_tout()
    erreur_vue = attente.finir().erreur
    assert isinstance(erreur_vue, RuntimeError) and str(erreur_vue) == ARRETE
    assert not session.vivante()
    (note,) = outil.journal("lancement")
    assert processus_termine(note["pid"])
    assert outil.usages == []
    session.fermer()


def test_generer_arrete_d_un_autre_fil(outil):
    appel = generer_en_attente(outil)
    outil.attendre("bloque")
    moteurs._interrompre_tout()
    erreur_vue = appel.finir().erreur
    assert isinstance(erreur_vue, RuntimeError) and str(erreur_vue) == ARRETE
    (note,) = outil.journal("lancement")
    assert processus_termine(note["pid"])
    assert outil.usages == []


def test_silence_de_20_secondes(outil, horloge):
    session, flux = session_en_attente(outil)
    outil.attendre("bloque")
    attente = Appel(next, flux)
    horloge(19)
    time.sleep(0.05)
    assert attente.is_alive()
    pousser_le_temps(horloge, attente, 21)
    assert str(attente.erreur) == ARRETE
    assert not session.vivante()

    outil.scenario(tours=[[{"attendre": "jamais"}]])
    appel = Appel(generer)
    pousser_le_temps(horloge, appel, 21)
    assert str(appel.erreur) == ARRETE and appel.erreur.paires == []
    for note in outil.journal("lancement"):
        assert processus_termine(note["pid"])
    assert outil.usages == []


def test_un_outil_lent_mais_vivant_n_est_pas_coupe(outil, horloge):
    outil.scenario(tours=[[*bloc_texte("a", "b", attente="A"), {"attendre": "B"}, resultat()]])
    appel = Appel(generer)
    for rang, porte in enumerate("AB"):
        outil.attendre("bloque", rang + 1)
        time.sleep(0.05)
        horloge(15)
        time.sleep(0.05)
        outil.liberer(porte)
    assert appel.finir().resultat == ("ab", [("texte", "a"), ("texte", "b")])


# --- Status, installation and login ----------------------------------------------------------


@pytest.mark.parametrize(
    "statut, attendu",
    [
        (
            [{"ligne": {"loggedIn": True, "authMethod": "claude.ai", "subscriptionType": "max"}}],
            (True, "max"),
        ),
        ([{"ligne": {"subscriptionType": "pro"}}], (False, "pro")),
        (
            [{"ligne": {"loggedIn": True, "subscriptionType": "", "authMethod": "console"}}],
            (True, "console"),
        ),
        ([{"ligne": {"loggedIn": 1, "authMethod": "console"}}], (True, "console")),
        ([{"ligne": {"loggedIn": True}}], (True, None)),
        ([{"brut": '{\n  "loggedIn": true,\n  "subscriptionType": "team"\n}\n'}], (True, "team")),
        ([{"ligne": {"loggedIn": True, "subscriptionType": "pro"}}, {"quitter": 3}], (True, "pro")),
        ([], None),
        ([{"ligne": [{"loggedIn": True}]}], None),
        ([{"brut": "Not logged in\n"}], None),
        ([{"octets": '{"loggedIn": true, "authMethod": "\xe9"}'}], None),
        ([{"quitter": 1}], None),
    ],
    ids=[
        "connecte",
        "sans-loggedIn",
        "type-vide",
        "methode",
        "ni-l-un-ni-l-autre",
        "sur-plusieurs-lignes",
        "code-d-echec",
        "vide",
        "tableau",
        "texte",
        "pas-utf8",
        "echec-muet",
    ],
)
def test_etat_claude_code(outil, statut, attendu):
    outil.scenario(statut=statut)
    etat = moteurs.etat_claude_code()
    if attendu is None:
        assert list(etat.items()) == [("installe", True), ("connecte", False)]
    else:
        connecte, abonnement = attendu
        assert list(etat.items()) == [
            ("installe", True),
            ("connecte", connecte),
            ("abonnement", abonnement),
        ]
    assert outil.journal("statut")[0]["argv"] == ["auth", "status", "--json"]


def test_etat_sans_claude(outil, monkeypatch, tmp_path):
    monkeypatch.setenv("PATH", str(tmp_path / "vide"))
    assert list(moteurs.etat_claude_code().items()) == [("installe", False), ("connecte", False)]
    assert moteurs.connecter_claude_code() is False
    assert outil.journal() == []


def test_etat_d_un_outil_qui_ne_repond_pas(outil, horloge):
    outil.scenario(statut=[{"attendre": "jamais"}])
    appel = Appel(moteurs.etat_claude_code)
    outil.attendre("bloque")
    horloge(29)
    time.sleep(0.05)
    assert appel.is_alive()
    pousser_le_temps(horloge, appel, 31)
    assert appel.resultat == {"installe": True, "connecte": False}


def programme_qui_note(dossier, nom):
    """A program that writes its arguments, one a line, beside itself."""
    dossier.mkdir(parents=True, exist_ok=True)
    programme = dossier / nom
    programme.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{dossier}/{nom}.note"\n')
    programme.chmod(0o755)
    return dossier / f"{nom}.note"


def lire_note(note):
    attendre(note.exists)
    attendre(lambda: note.read_text().endswith("\n"))
    return note.read_text().splitlines()


def test_installer_ouvre_la_page_du_fournisseur(monkeypatch, tmp_path):
    note = programme_qui_note(tmp_path / "bin", "xdg-open")
    monkeypatch.setenv("PATH", f"{tmp_path / 'bin'}{os.pathsep}{os.environ['PATH']}")
    assert moteurs.installer_claude_code() is None
    (adresse,) = lire_note(note)
    assert adresse.startswith("https://") and "claude-code" in adresse


@pytest.mark.parametrize(
    "terminal, avant",
    [("x-terminal-emulator", ["-e"]), ("gnome-terminal", ["--"]), ("kitty", [])],
)
def test_connecter_dans_un_terminal(outil, monkeypatch, tmp_path, terminal, avant):
    note = programme_qui_note(tmp_path / "terminaux", terminal)
    monkeypatch.setenv("PATH", f"{outil.dossier_programme}{os.pathsep}{tmp_path / 'terminaux'}")
    assert moteurs.connecter_claude_code() is True
    assert lire_note(note) == [*avant, str(outil.programme), "auth", "login"]


def test_connecter_sans_terminal(outil, monkeypatch):
    monkeypatch.setenv("PATH", str(outil.dossier_programme))
    assert moteurs.connecter_claude_code() is False


# --- The Windows road ------------------------------------------------------------------------


def test_windows_installer_et_connecter(outil, windows):
    assert moteurs.installer_claude_code() is None
    assert moteurs.connecter_claude_code() is True
    assert windows.appels == [
        (
            [
                "powershell",
                "-NoExit",
                "-ExecutionPolicy",
                "Bypass",
                "-Command",
                "irm https://claude.ai/install.ps1 | iex",
            ],
            {"creationflags": CREATE_NEW_CONSOLE},
        ),
        ([str(outil.programme), "auth", "login"], {"creationflags": CREATE_NEW_CONSOLE}),
    ]


def test_windows_enfants_sans_fenetre_et_fins_de_ligne(outil, windows):
    assert moteurs.SANS_FENETRE == CREATE_NO_WINDOW
    assert generer(consigne="Ligne 1\nLigne 2", entree="Entrée 1\nEntrée 2\n")[0] == "Bonjour."
    session = moteurs.SessionClaudeCode("haiku", "low", "Un\nDeux")
    assert list(session.envoyer("Question\nsur deux lignes")) == [("texte", "Bonjour.")]
    assert moteurs.etat_claude_code()["connecte"] is True
    assert windows.drapeaux() == [CREATE_NO_WINDOW] * 3
    une_demande, de_session = outil.journal("lancement")
    assert une_demande["consignes"] == "Ligne 1\r\nLigne 2"
    assert outil.journal("entree")[0]["texte"] == "Entrée 1\r\nEntrée 2\r\n"
    assert de_session["consignes"] == "Un\r\nDeux"
    (message,) = outil.journal("message")
    assert message["texte"].endswith('sur deux lignes"}}\r\n')
    session.fermer()


# --- Nothing left behind ---------------------------------------------------------------------


def tubes():
    """The pipes this process holds: those of its children among them."""
    dossier = "/proc/self/fd"
    liens = []
    for nom in os.listdir(dossier):
        try:
            liens.append(os.readlink(f"{dossier}/{nom}"))
        except FileNotFoundError:
            pass
    return sorted(lien for lien in liens if lien.startswith("pipe:"))


def fils():
    return len(os.listdir("/proc/self/task"))


def test_rien_ne_reste_apres_les_appels(outil, horloge):
    generer()  # the module's first use sets up what stays for good
    horloge(16)
    attendre(lambda: not fichier_de(outil.journal("lancement")[0]).exists())
    time.sleep(0.05)
    avant_tubes, avant_fils = tubes(), fils()

    outil.scenario(tours=[reponse("a"), [erreur("Oups")], reponse("b", "c", attente="jamais")])
    session = moteurs.SessionClaudeCode("haiku", "", "Consignes")
    assert list(session.envoyer("1")) == [("texte", "a")]
    with pytest.raises(RuntimeError):
        list(session.envoyer("2"))
    flux = session.envoyer("3")
    next(flux)
    session.fermer()
    with pytest.raises(RuntimeError):
        next(flux)
    del flux, session
    generer()
    appel = generer_en_attente(outil)
    moteurs._interrompre_tout()
    appel.finir()
    moteurs.etat_claude_code()

    horloge(16)
    # Other modules' threads may end meanwhile, never ours begin.
    attendre(lambda: tubes() == avant_tubes and fils() <= avant_fils)
    for note in outil.journal():
        assert processus_termine(note["pid"])


def test_a_la_sortie(outil):
    """At exit the runs are stopped and reaped and the instruction files deleted at once, with
    the interpreter ending normally."""
    outil.scenario(tours=[reponse("Bon", "jour", attente="jamais")])
    script = (
        "import sys, moteurs\n"
        "moteurs.configurer('claude_code', sys.argv[1])\n"
        "inactive = moteurs.SessionClaudeCode('haiku', '', 'Consignes')\n"
        "occupee = moteurs.SessionClaudeCode('haiku', '', 'Consignes')\n"
        "flux = occupee.envoyer('?')\n"
        "print(next(flux), flush=True)\n"
        # Both runs under way before the exit.
        "import time\n"
        "journal = open(sys.argv[2], encoding='utf-8')\n"
        "while journal.read().count('lancement') < 2: time.sleep(0.005); journal.seek(0)\n"
    )
    fin = subprocess.run(
        [sys.executable, "-c", script, str(outil.cache), str(outil.dossier / "journal.jsonl")],
        capture_output=True,
        text=True,
        timeout=60,
    )
    assert (fin.returncode, fin.stdout, fin.stderr) == (0, "('texte', 'Bon')\n", "")
    notes = outil.journal("lancement")
    assert len(notes) == 2
    for note in notes:
        attendre(lambda: processus_termine(note["pid"]))
    assert list(outil.cache.iterdir()) == []
