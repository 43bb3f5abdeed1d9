"""Usage records with their cost, and the one readable sentence of a failed request."""

import os
import subprocess
import sys
import tempfile
import threading

import pytest

import moteurs

SONNET = {"entree": 800, "cache_ecrit": 400, "cache_lu": 600, "sortie": 200, "recherches": 1}
ORDRE = [
    "fonction",
    "moteur",
    "modele",
    "entree",
    "sortie",
    "cache_ecrit",
    "cache_lu",
    "recherches",
    "cout_usd",
]


@pytest.fixture(autouse=True)
def reglages_neufs():
    yield
    moteurs.suivre_usage(None)
    moteurs.configurer("claude_code", tempfile.gettempdir())


@pytest.fixture
def releves():
    recus = []
    moteurs.suivre_usage(recus.append)
    return recus


# --- Usage records -------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "moteur, compatible, modele, usage, cout, attendu_modele, attendu_cout",
    [
        ("api", None, "sonnet", SONNET, None, "sonnet", 0.01472),
        ("api", None, "haiku", {**SONNET, "recherches": 0}, None, "haiku", 0.00024),
        ("api", None, "opus", SONNET, None, "opus", None),
        ("api", None, None, SONNET, None, None, None),
        ("api", None, "sonnet", SONNET, 0.5, "sonnet", 0.5),
        ("claude_code", None, "sonnet", SONNET, 0.0123456, "sonnet", 0.01235),
        ("claude_code", None, "haiku", SONNET, None, "haiku", None),
        ("compatible", {"url": "http://127.0.0.1:1/v1", "modele": "qwen"}, None, SONNET, None,
         "qwen", None),
        ("compatible", {"url": "http://127.0.0.1:1/v1"}, "sonnet", SONNET, None, None, None),
    ],
)  # fmt: skip
def test_releve_et_son_cout(
    tmp_path, releves, moteur, compatible, modele, usage, cout, attendu_modele, attendu_cout
):
    moteurs.configurer(moteur, tmp_path, compatible)
    moteurs._signaler("rdv", modele, usage, cout)
    [releve] = releves
    assert list(releve) == ORDRE
    assert releve == {
        "fonction": "rdv",
        "moteur": moteur,
        "modele": attendu_modele,
        **SONNET,
        **usage,
        "cout_usd": attendu_cout,
    }
    assert all(type(releve[cle]) is int for cle in ORDRE[3:8])
    if attendu_cout is not None:
        assert type(releve["cout_usd"]) is float


def test_test_de_connexion_sous_un_autre_moteur(tmp_path, releves):
    """A compatible request reported while another engine is active: no model, no price."""
    for moteur in ("claude_code", "api"):
        moteurs.configurer(moteur, tmp_path)
        moteurs._signaler("test", None, {"entree": 10, "sortie": 2})
    assert [(r["fonction"], r["moteur"], r["modele"], r["cout_usd"]) for r in releves] == [
        ("test", "claude_code", None, None),
        ("test", "api", None, None),
    ]


def test_pas_de_releve_sans_rappel_ni_compteurs(tmp_path):
    recus = []
    moteurs._signaler("autre", "sonnet", SONNET)  # no callback yet
    moteurs.suivre_usage(recus.append)
    moteurs._signaler("autre", "sonnet", {})  # a service that sent no usage
    moteurs._signaler("autre", "sonnet", None)
    assert recus == []
    for eteint in (None, 0, "", []):
        moteurs.suivre_usage(recus.append)
        moteurs.suivre_usage(eteint)
        moteurs._signaler("autre", "sonnet", SONNET)
    assert recus == []
    with pytest.raises(TypeError):
        moteurs.suivre_usage("pas une fonction")


def test_un_seul_rappel_a_la_fois():
    premier, second = [], []
    moteurs.suivre_usage(premier.append)
    moteurs.suivre_usage(second.append)
    moteurs._signaler("fiches", "haiku", {"entree": 1})
    assert (len(premier), len(second)) == (0, 1)


def test_un_rappel_qui_echoue_ne_gene_rien():
    appels = []

    def rappel(releve):
        appels.append(releve)
        raise ValueError("le journal est plein")

    moteurs.suivre_usage(rappel)
    moteurs._signaler("debrief", "sonnet", SONNET)
    moteurs._signaler("debrief", "sonnet", SONNET)
    assert len(appels) == 2


def test_rappel_depuis_plusieurs_fils(releves):
    def rapporter(numero):
        for _ in range(50):
            moteurs._signaler(f"fil{numero}", "haiku", {"sortie": numero})

    fils = [threading.Thread(target=rapporter, args=(n,)) for n in range(8)]
    for fil in fils:
        fil.start()
    for fil in fils:
        fil.join()
    assert sorted(r["sortie"] for r in releves) == sorted(n for n in range(8) for _ in range(50))


def test_rappel_et_reglages_tenus_jusqu_a_la_sortie(tmp_path):
    """The interpreter objects held by the engines are let go cleanly when it shuts down."""
    source = (
        "import moteurs\n"
        "reglages = {'url': 'http://127.0.0.1:1/v1', 'modele': 'm'}\n"
        f"moteurs.configurer('compatible', {str(tmp_path)!r}, reglages)\n"
        "moteurs.suivre_usage(lambda releve: print(releve['modele']))\n"
        "del reglages\n"
        "moteurs._signaler('autre', None, {'entree': 1})\n"
        "moteurs._interrompre_tout()\n"
    )
    resultat = subprocess.run(
        [sys.executable, "-c", source], capture_output=True, text=True, timeout=60, env=os.environ
    )
    assert (resultat.returncode, resultat.stdout) == (0, "m\n"), resultat.stderr


# --- Readable failures -----------------------------------------------------------------------------

ABONNEMENT = "Limite de ton abonnement Claude atteinte pour le moment."
DECONNECTE = "Claude Code n'est plus connecté : Réglages > Connexion à l'IA."
LIMITE = "Limite de ton IA atteinte pour le moment."
CLE = "Clé refusée : Réglages > Connexion à l'IA."
MUETTE = "L'IA ne répond pas."


@pytest.mark.parametrize(
    "texte, claude_code, autres",
    [
        ("Usage LIMIT reached", ABONNEMENT, MUETTE),
        ("rate_limit_error", ABONNEMENT, MUETTE),
        ("Rate limit exceeded", ABONNEMENT, LIMITE),
        ("unlimited delimiter", MUETTE, MUETTE),
        ("Quota dépassé", ABONNEMENT, LIMITE),
        ("Please run /login", DECONNECTE, MUETTE),
        ("OAuth token expired", DECONNECTE, MUETTE),
        ("Invalid credentials", DECONNECTE, MUETTE),
        ("Le service d'IA a répondu 429 : trop de requêtes", LIMITE, LIMITE),
        ("Le service d'IA a répondu 401 : non", CLE, CLE),
        ("Le service d'IA a répondu 403 : interdit", CLE, CLE),
        ("Error code: 429", LIMITE, LIMITE),
        ("429 Too Many Requests", MUETTE, MUETTE),
        ("  429 Too Many Requests", MUETTE, MUETTE),
        ("contexte de 4290 tokens", MUETTE, MUETTE),
        ("contexte de 4290", MUETTE, MUETTE),
        ("erreur 14290", MUETTE, MUETTE),
        ("code:429", MUETTE, MUETTE),
        ("erreur 4010 dans le document", MUETTE, MUETTE),
        ("statut 401.", CLE, CLE),
        ("statut 429٣", MUETTE, MUETTE),
        ("Clé API refusée : ouvre Réglages > Connexion à Claude.", CLE, CLE),
        ("CLÉ REFUSÉE", CLE, CLE),
        ("Aucune clé API : ouvre Réglages > Connexion à Claude.", MUETTE, MUETTE),
        ("Aucune IA connectée.", MUETTE, MUETTE),
        ("Claude Code n'est pas installé : ouvre Réglages > Connexion à Claude.", MUETTE, MUETTE),
        ("Claude Code s'est arrêté, il sera relancé à la prochaine question.", MUETTE, MUETTE),
        ("quota 401", ABONNEMENT, LIMITE),
        ("Le service d'IA a répondu 401 : quota", ABONNEMENT, LIMITE),
        ("", MUETTE, MUETTE),
    ],
)
def test_message_clair(tmp_path, texte, claude_code, autres):
    for moteur, attendu in [
        ("claude_code", claude_code),
        ("api", autres),
        ("compatible", autres),
        ("aucun", autres),
    ]:
        moteurs.configurer(moteur, tmp_path)
        assert moteurs.message_clair(RuntimeError(texte)) == attendu, moteur


def test_message_clair_de_toute_erreur(tmp_path):
    moteurs.configurer("claude_code", tmp_path)

    class Illisible(Exception):
        def __str__(self):
            raise ValueError("illisible")

    assert moteurs.message_clair(RuntimeError()) == MUETTE
    assert moteurs.message_clair(Illisible()) == MUETTE
    assert moteurs.message_clair(KeyError("quota")) == ABONNEMENT
    assert moteurs.PRIX == {"haiku": (0.1, 0.5), "sonnet": (2.0, 10.0)}
    assert moteurs.PRIX_RECHERCHE == 0.01
