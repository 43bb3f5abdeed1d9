"""The Anthropic API engine, through the real `anthropic` package, against a loopback peer."""

import gc
import tempfile
import threading
import time
import traceback

import keyring
import keyring.errors
import pytest

import moteurs
from doubles.en_fond import lancer
from doubles.pair_ia import service_anthropic  # noqa: F401  (fixture `anthropic`)
from doubles.pair_ia import (
    RECHERCHE,
    RETENUE,
    PairIA,
    Reponse,
    adresse_refusee,
    erreur_anthropic,
    message_json,
    messages_sse,
)

CLE = "sk-ant-essai-0123456789"
ARRETE = "Claude Code s'est arrêté, il sera relancé à la prochaine question."
MARQUE = {"type": "ephemeral"}
USAGE = {
    "input_tokens": 800,
    "cache_creation_input_tokens": 400,
    "cache_read_input_tokens": 600,
    "output_tokens": 200,
    "web_search_requests": 1,
}


@pytest.fixture(autouse=True)
def releves(tmp_path):
    """The engine `api` with a stored key; the usage records it makes."""
    keyring.set_password("Tavelune", "anthropic", CLE)
    recus = []
    moteurs.suivre_usage(recus.append)
    moteurs.configurer("api", tmp_path)
    yield recus
    moteurs.suivre_usage(None)
    moteurs.configurer("claude_code", tempfile.gettempdir())
    try:
        keyring.delete_password("Tavelune", "anthropic")
    except keyring.errors.PasswordDeleteError:
        pass


@pytest.fixture
def pair(anthropic):
    return anthropic


def textes(messages):
    """(role, text) of each message sent, whether its content is a text or one text block."""
    return [
        (m["role"], m["content"] if isinstance(m["content"], str) else m["content"][0]["text"])
        for m in messages
    ]


def par_session(rappel):
    for genre, valeur in moteurs.nouvelle_session("haiku", "low", "consignes").envoyer("question"):
        rappel(valeur)


def par_generer(rappel):
    return moteurs.generer("consigne", "entrée", modele="haiku", sur_texte=rappel)


@pytest.mark.parametrize("appel", [par_session, par_generer])
def test_le_premier_fragment_arrive_pendant_que_le_pair_retient_la_suite(pair, releves, appel):
    pair.repondre(messages_sse("Bon", RETENUE, "jour"))
    morceaux, fil, fin = lancer(appel)
    assert morceaux.get(timeout=5) == "Bon"
    assert releves == []
    pair.liberer()
    fil.join(5)
    assert morceaux.get_nowait() == "jour" and not fin.get("erreur")
    assert len(releves) == 1


@pytest.mark.parametrize(
    "modele, web, outils, cout",
    [
        ("haiku", False, None, 0.01024),
        (
            "haiku",
            True,
            [{"type": "web_search_20250305", "name": "web_search", "max_uses": 5}],
            0.01024,
        ),
        (
            "sonnet",
            True,
            [{"type": "web_search_20260209", "name": "web_search", "max_uses": 5}],
            0.01472,
        ),
    ],
)
def test_requete_et_releve_de_generer(pair, releves, modele, web, outils, cout):
    pair.repondre(messages_sse("Bon", "jour", usage=USAGE))
    texte = moteurs.generer(
        "consigne", "entrée", modele=modele, web=web, effort="low", fonction="fiches"
    )
    assert texte == "Bonjour"
    (requete,) = pair.attendre(1)
    corps = requete.json()
    assert requete.chemin == "/v1/messages" and CLE in requete.entetes["authorization"]
    assert corps["model"] == moteurs.MODELES_API[modele]
    assert (corps["max_tokens"], corps["stream"], corps["output_config"]) == (
        8000,
        True,
        {"effort": "low"},
    )
    assert corps["system"] == [{"type": "text", "text": "consigne", "cache_control": MARQUE}]
    assert corps["messages"] == [
        {"role": "user", "content": [{"type": "text", "text": "entrée", "cache_control": MARQUE}]}
    ]
    assert corps.get("tools") == outils
    assert releves == [
        {
            "fonction": "fiches",
            "moteur": "api",
            "modele": modele,
            "entree": 800,
            "sortie": 200,
            "cache_ecrit": 400,
            "cache_lu": 600,
            "recherches": 1,
            "cout_usd": cout,
        }
    ]


def test_tour_en_pause_repris_avec_les_blocs_de_la_reponse(pair, releves):
    usage = {
        "input_tokens": 10,
        "output_tokens": 5,
        "cache_read_input_tokens": 2,
        "web_search_requests": 1,
    }
    pair.repondre(
        messages_sse("Je cherche", RECHERCHE, arret="pause_turn", usage=usage),
        messages_sse(RECHERCHE, "Trouvé", arret="pause_turn", usage=usage),
        messages_sse(" : voilà.\n", arret="max_tokens", usage=usage),
        messages_sse("Oui."),
    )
    session = moteurs.SessionAPI("sonnet", "medium", "consignes")
    assert list(session.envoyer("Quel temps ?")) == [
        ("texte", "Je cherche"),
        ("outil", None),
        ("outil", None),
        ("texte", "Trouvé"),
        ("texte", " : voilà.\n"),
    ]
    assert len(releves) == 1
    assert {k: releves[0][k] for k in ("entree", "sortie", "cache_lu", "recherches")} == {
        "entree": 30,
        "sortie": 15,
        "cache_lu": 6,
        "recherches": 3,
    }
    assert list(session.envoyer("Et demain ?")) == [("texte", "Oui.")]

    premiere, deuxieme, troisieme, suivante = (r.json()["messages"] for r in pair.attendre(4))
    question = {"role": "user", "content": "Quel temps ?"}
    assert premiere == [
        {
            "role": "user",
            "content": [{"type": "text", "text": "Quel temps ?", "cache_control": MARQUE}],
        }
    ]
    # Each continuation sends the paused turns back as the API gave them, the mark on the last block.
    assert deuxieme[0] == question and deuxieme[1]["role"] == "assistant"
    pause = deuxieme[1]["content"]
    assert [b["type"] for b in pause] == ["text", "server_tool_use", "web_search_tool_result"]
    assert (
        pause[1]["input"] == {"query": "météo"}
        and pause[2]["content"][0]["encrypted_content"] == "chiffre"
    )
    assert pause[-1].pop("cache_control") == MARQUE
    assert all("cache_control" not in b for b in pause)
    assert troisieme[:2] == [question, {"role": "assistant", "content": pause}]
    assert troisieme[2]["content"][-1]["cache_control"] == MARQUE
    assert [b["type"] for b in troisieme[2]["content"]] == [
        "server_tool_use",
        "web_search_tool_result",
        "text",
    ]
    # The session keeps the whole answer as plain text.
    assert textes(suivante) == [
        ("user", "Quel temps ?"),
        ("assistant", "Je chercheTrouvé : voilà."),
        ("user", "Et demain ?"),
    ]


REFUSEE = "Clé API refusée : ouvre Réglages > Connexion à Claude."
SANS_CONNEXION = "Pas de connexion à Anthropic : vérifie internet."
REFUS = erreur_anthropic(401, "invalid x-api-key", "authentication_error")
COUPEE = Reponse(
    200, {"Content-Type": "text/event-stream"}, messages_sse("Bon").etapes[:3], coupee=True
)


@pytest.mark.parametrize(
    "reponses, message, recus",
    [
        ([REFUS], REFUSEE, []),
        ([messages_sse("Bon", arret="pause_turn"), REFUS], REFUSEE, ["Bon"]),
        (
            [erreur_anthropic(400, f"trop long pour {CLE}", "invalid_request_error")],
            "Anthropic : ",
            [],
        ),
        ([Reponse(307, {"Location": "/ailleurs"})], "Anthropic : ", []),
        ([COUPEE], SANS_CONNEXION, ["Bon"]),
        (None, SANS_CONNEXION, []),
    ],
)
def test_echecs_du_flux(pair, releves, reponses, message, recus):
    if reponses is None:
        moteurs._adresse_api(adresse_refusee())
    else:
        pair.repondre(*reponses)
    flux = moteurs.SessionAPI("haiku", "low", "consignes").envoyer("question")
    morceaux = []
    with pytest.raises(RuntimeError) as erreur:
        for _, texte in flux:
            morceaux.append(texte)
    assert str(erreur.value).startswith(message) and morceaux == recus
    assert CLE not in "".join(traceback.format_exception(erreur.value))
    assert releves == []


@pytest.mark.parametrize("avant_la_tete", [False, True])
def test_reponse_en_direct_muette_pendant_20_secondes_echoue(pair, releves, avant_la_tete):
    reponse = messages_sse("Nous livrons", 25, " demain")
    reponse.tete_retenue = avant_la_tete
    pair.repondre(reponse, messages_sse("Nous livrons", 25, " demain"))
    if not avant_la_tete:
        # The same stall in a one-shot request, run meanwhile, is waited out.
        _, generation, fin = lancer(lambda _: moteurs.generer("c", "e", modele="haiku"))
    morceaux = []
    debut = time.monotonic()
    with pytest.raises(RuntimeError) as erreur:
        for _, texte in moteurs.nouvelle_session("haiku", "low", "c").envoyer("q"):
            morceaux.append(texte)
    assert 19 < time.monotonic() - debut < 24
    assert str(erreur.value) == SANS_CONNEXION
    if avant_la_tete:
        # Not sent again: a retry would wait as long again.
        assert morceaux == [] and len(pair.requetes) == 1 and releves == []
    else:
        assert morceaux == ["Nous livrons"]
        generation.join(15)
        assert fin == {"resultat": "Nous livrons demain"}
        assert [r["fonction"] for r in releves] == ["autre"]


def test_historique_de_session(pair):
    pair.repondre(
        messages_sse("  \n "),
        messages_sse("\n Réponse ", "\n"),
        erreur_anthropic(400, "refusé", "invalid_request_error"),
        messages_sse("ok"),
    )
    session = moteurs.SessionAPI("haiku", "low", "consignes")
    assert list(session.envoyer("un")) == [("texte", "  \n ")]
    assert list(session.envoyer("deux")) == [("texte", "\n Réponse "), ("texte", "\n")]
    with pytest.raises(RuntimeError, match="^Anthropic : "):
        list(session.envoyer("trois"))
    list(session.envoyer("quatre"))
    session.fermer()
    assert session.vivante()
    derniere = pair.attendre(4)[3].json()
    assert textes(derniere["messages"]) == [
        ("user", "un"),
        ("assistant", "RIEN"),
        ("user", "deux"),
        ("assistant", "Réponse"),
        ("user", "trois"),
        ("user", "quatre"),
    ]
    assert derniere["tools"][0]["type"] == "web_search_20250305"  # a session always offers search


def test_separateurs_unicode_gardes_dans_la_reponse(pair):
    morceaux = ["ligne\u2028suite", "para\u2029graphe", "nel\x85fin"]
    pair.repondre(messages_sse(*morceaux))
    assert list(moteurs.SessionAPI("haiku", "low", "c").envoyer("q")) == [
        ("texte", m) for m in morceaux
    ]


def test_la_cle_ne_va_qu_a_l_adresse_donnee(pair, monkeypatch):
    with PairIA() as ailleurs:
        for variable in ("ANTHROPIC_BASE_URL", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"):
            monkeypatch.setenv(variable, ailleurs.url)
            monkeypatch.setenv(variable.lower(), ailleurs.url)
        monkeypatch.setenv("ANTHROPIC_API_KEY", "cle-de-l-environnement")
        monkeypatch.setenv("SSL_CERT_FILE", "/nulle/part.pem")
        pair.repondre(
            messages_sse("a"),
            messages_sse("b"),
            message_json(),
            Reponse(307, {"Location": ailleurs.url}),
        )
        assert moteurs.generer("c", "e", modele="haiku") == "a"
        assert list(moteurs.SessionAPI("haiku", "low", "c").envoyer("q")) == [("texte", "b")]
        assert moteurs.tester_cle_api("cle-essai") == (True, "Clé valide")
        with pytest.raises(RuntimeError, match="^Anthropic : "):
            moteurs.generer("c", "e", modele="haiku")
        cles = [r.entetes["authorization"] for r in pair.attendre(4)]
        assert cles == [f"Bearer {CLE}"] * 2 + ["Bearer cle-essai", f"Bearer {CLE}"]
        time.sleep(0.2)
        assert ailleurs.requetes == []


def test_flux_abandonne_ferme_sa_connexion(pair, releves):
    pair.repondre(messages_sse("Bon", RETENUE, "jour"))
    flux = moteurs.SessionAPI("haiku", "low", "c").envoyer("q")
    assert next(flux) == ("texte", "Bon")
    del flux
    gc.collect()
    pair.attendre_fermeture()
    assert releves == []


@pytest.mark.parametrize("avant_la_tete", [True, False])
def test_appel_termine_depuis_un_autre_fil(pair, releves, avant_la_tete):
    reponse = messages_sse("Bon", RETENUE, "jour")
    reponse.tete_retenue = avant_la_tete
    pair.repondre(reponse, messages_sse("encore"))
    session = moteurs.SessionAPI("haiku", "low", "c")
    flux = session.envoyer("q")
    if not avant_la_tete:
        assert next(flux) == ("texte", "Bon")

    def couper():
        pair.attendre(1)
        time.sleep(0.2)
        moteurs._interrompre_tout()

    threading.Thread(target=couper).start()
    debut = time.monotonic()
    with pytest.raises(RuntimeError) as erreur:
        next(flux)
    assert str(erreur.value) == ARRETE and time.monotonic() - debut < 3
    pair.attendre_fermeture()
    assert releves == []
    # Only that call ended: the session goes on.
    assert list(session.envoyer("q2")) == [("texte", "encore")]
    assert len(releves) == 1


@pytest.mark.parametrize(
    "reponse, attendu",
    [
        (message_json(), (True, "Clé valide")),
        (
            erreur_anthropic(401, "invalid x-api-key", "authentication_error"),
            (False, "Clé refusée par Anthropic : vérifie-la"),
        ),
        (
            erreur_anthropic(403, "forbidden", "permission_error"),
            (False, "Clé sans accès à ce modèle : vérifie ton compte Anthropic"),
        ),
        (
            erreur_anthropic(400, "modèle inconnu de cle-essai", "invalid_request_error"),
            (False, "Anthropic a répondu par une erreur (400) : réessaie dans un instant"),
        ),
        (None, (False, "Pas de connexion à Anthropic : vérifie internet")),
    ],
)
def test_tester_cle_api(pair, releves, reponse, attendu):
    if reponse is None:
        moteurs._adresse_api(adresse_refusee())
    else:
        pair.repondre(reponse)
    ok, message = moteurs.tester_cle_api("cle-essai")
    assert ok == attendu[0] and message.startswith(attendu[1]) and "cle-essai" not in message
    if reponse is not None:
        (requete,) = pair.attendre(1)
        assert requete.json() == {
            "max_tokens": 64,
            "messages": [{"role": "user", "content": "Réponds seulement : OK"}],
            "model": "claude-haiku-5-5",
            "output_config": {"effort": "low"},
        }
        assert requete.entetes["authorization"] == "Bearer cle-essai"
    assert keyring.get_password("Tavelune", "anthropic") == CLE
    assert releves == []
