"""The compatible engine, its model list, readable failures and connection test, against a
loopback chat service, through the real `httpx`."""

import gc
import tempfile
import threading
import time
import traceback

import httpx
import keyring
import keyring.errors
import pytest

import moteurs
from doubles.coffre import sans_coffre
from doubles.en_fond import lancer
from doubles.pair_ia import (
    RETENUE,
    PairIA,
    Reponse,
    adresse_refusee,
    chat_sse,
    erreur,
    json_reponse,
    modeles,
    morceau_chat,
)

CLE = "sk-compatible-0123456789"
ARRETE = "Claude Code s'est arrêté, il sera relancé à la prochaine question."
NON_CONFIGUREE = "IA non configurée : ouvre Réglages > Connexion à l'IA."
SANS_COFFRE = (
    "Le coffre des clés du système est indisponible : la clé ne peut pas y être gardée. "
    "Rien n'a été changé."
)
USAGE = {
    "prompt_tokens": 100,
    "completion_tokens": 20,
    "prompt_tokens_details": {"cached_tokens": 30},
}


def effacer_cle():
    try:
        keyring.delete_password("Tavelune", "compatible")
    except keyring.errors.PasswordDeleteError:
        pass


@pytest.fixture(autouse=True)
def releves():
    recus = []
    moteurs.suivre_usage(recus.append)
    yield recus
    moteurs.suivre_usage(None)
    moteurs.configurer("claude_code", tempfile.gettempdir())
    effacer_cle()


@pytest.fixture
def pair(tmp_path):
    """A service saved as the compatible engine's, with its stored key."""
    with PairIA() as service:
        service.reglages = {"fournisseur": "local", "url": service.url + "//", "modele": "modele-a"}
        moteurs.configurer("compatible", tmp_path, service.reglages)
        moteurs.enregistrer_cle_compatible(CLE, service.url)
        yield service


def session():
    conversation = moteurs.nouvelle_session("haiku", "low", "consignes")
    assert type(conversation) is moteurs.SessionCompatible
    return conversation


def par_session(rappel):
    for _, valeur in session().envoyer("question"):
        rappel(valeur)


def par_generer(rappel):
    return moteurs.generer("consigne", "entrée", sur_texte=rappel)


@pytest.mark.parametrize("appel", [par_session, par_generer])
def test_le_premier_morceau_arrive_pendant_que_le_pair_retient_la_suite(pair, releves, appel):
    pair.repondre(chat_sse("Bon", RETENUE, "jour", usage=USAGE))
    morceaux, fil, fin = lancer(appel)
    assert morceaux.get(timeout=5) == "Bon"
    assert releves == []
    pair.liberer()
    fil.join(5)
    assert morceaux.get_nowait() == "jour" and not fin.get("erreur")
    assert len(releves) == 1


def test_requete_et_lecture_du_flux(pair, releves):
    corps = b"".join(
        [
            b": commentaire\n\nevent: message\n",
            b'data: {"choices":[{"delta":{"role":"assistant"}}]}\n\n',
            b'data:{"choices":[{"delta":{"content":"Bon"}}]}\r\n\r\n',
            b'data: {"choices":[]}\n',
            b'data: {"choices":null}\n',
            b'data: {"choices":[{"delta":null}]}\n',
            b'data: {"choices":[{"delta":{}}],"usage":{"prompt_tokens":5,"completion_tokens":1}}\n',
            b'data: {"choices":[{"delta":{"content":"jour"}}]}\n',
            b'data: {"choices":[{"delta":{"content":""}}],"usage":{}}\n',
            b'data: {"choices":[{"delta":{"content":null}}],"usage":null}\n',
        ]
    )
    reponse = chat_sse(corps, morceau_chat(" !"), usage=USAGE, fin=False)
    # "[DONE]" ends the reading although more lines follow.
    reponse.etapes += [b"data:  [DONE] \n", b"data: {pas du json\n"]
    pair.repondre(reponse)
    texte = moteurs.generer("consigne", "entrée", modele="sonnet", effort="high", fonction="rdv")
    assert texte == "Bonjour !"
    (requete,) = pair.attendre(1)
    assert (requete.methode, requete.chemin) == ("POST", "/chat/completions")
    assert requete.entetes["authorization"] == f"Bearer {CLE}"
    assert list(requete.json()) == ["model", "messages", "stream"]
    assert requete.json() == {
        "model": "modele-a",
        "messages": [
            {"role": "system", "content": "consigne"},
            {"role": "user", "content": "entrée"},
        ],
        "stream": True,
    }
    assert releves == [
        {
            "fonction": "rdv",
            "moteur": "compatible",
            "modele": "modele-a",
            "entree": 70,
            "sortie": 20,
            "cache_ecrit": 0,
            "cache_lu": 30,
            "recherches": 0,
            "cout_usd": None,
        }
    ]


@pytest.mark.parametrize(
    "usage, attendu",
    [
        (None, None),
        (
            {"prompt_tokens": 100, "completion_tokens": 20, "prompt_tokens_details": None},
            (100, 20, 0),
        ),
        ({"prompt_tokens": None, "completion_tokens": 7}, (0, 7, 0)),
    ],
)
def test_usage_et_fin_sans_done(pair, releves, usage, attendu):
    pair.repondre(chat_sse("a", "b", usage=usage, fin=False))
    assert list(session().envoyer("q")) == [("texte", "a"), ("texte", "b")]
    compteurs = [(r["entree"], r["sortie"], r["cache_lu"]) for r in releves]
    assert compteurs == ([] if attendu is None else [attendu])
    assert all(r["cout_usd"] is None for r in releves)


LONG = "é" * 150 + CLE + "x" * 400


@pytest.mark.parametrize(
    "reponse, debut, recus",
    [
        (erreur(401, LONG), "Le service d'IA a répondu 401. Clé refusée : ", []),
        (erreur(302, "ailleurs"), "Le service d'IA a répondu 302. Réessaie dans un instant.", []),
        (
            chat_sse("Bon", {"error": {"message": "quota " + CLE, "code": 429}}),
            "Le service d'IA a répondu 429. Le service refuse pour l'instant (quota",
            ["Bon"],
        ),
        (
            chat_sse({"error": {"message": "Rate limit reached", "code": "rate"}}),
            "Le service d'IA a répondu 429. ",
            [],
        ),
        (
            chat_sse({"error": {"message": "surchargé", "code": "overloaded"}}),
            "Le service d'IA a signalé une erreur pendant sa réponse.",
            [],
        ),
        (chat_sse({"error": "en panne"}), "Le service d'IA a signalé une erreur pendant", []),
        (
            Reponse(200, {}, [b'data: {"choices":[{"delta":{"content":"Bon"}}]}\n'], coupee=True),
            "Service d'IA injoignable (http://127.0.0.1:",
            ["Bon"],
        ),
        (Reponse(brut=b"pas du HTTP\r\n\r\n"), "Service d'IA injoignable (http://127.0.0.1:", []),
        (None, "Service d'IA injoignable (http://127.0.0.1:", []),
    ],
)
def test_echecs_du_flux(pair, releves, reponse, debut, recus):
    if reponse is None:
        pair.reglages["url"] = adresse_refusee()
    else:
        pair.repondre(reponse)
    morceaux = []
    with pytest.raises(RuntimeError) as echec:
        for _, texte in session().envoyer("q"):
            morceaux.append(texte)
    message = str(echec.value)
    assert message.startswith(debut) and morceaux == recus
    # The service's own text is never quoted, nor the client's English.
    assert not any(mot in message for mot in ("ééé", "ailleurs", "surchargé", "panne", "Errno"))
    trace = "".join(traceback.format_exception(echec.value))
    assert CLE not in trace and CLE[:8] not in trace
    assert releves == []


def test_flux_muet_pendant_20_secondes_echoue(pair, releves):
    pair.repondre(chat_sse("Nous livrons", 30))
    morceaux = []
    debut = time.monotonic()
    with pytest.raises(RuntimeError) as echec:
        for _, texte in session().envoyer("q"):
            morceaux.append(texte)
    assert 19 < time.monotonic() - debut < 25
    assert morceaux == ["Nous livrons"]
    assert str(echec.value).startswith("Service d'IA injoignable (http://127.0.0.1:")
    assert releves == []


@pytest.mark.parametrize("charge", [b"data: {pas du json\n", b"data: [1, 2]\n"])
def test_charge_illisible(pair, releves, charge):
    pair.repondre(chat_sse("a", charge))
    flux = session().envoyer("q")
    assert next(flux) == ("texte", "a")
    with pytest.raises(ValueError):
        next(flux)
    assert releves == []


@pytest.mark.parametrize(
    "reglages", [{"url": "", "modele": "m"}, {"url": "http://127.0.0.1:9", "modele": ""}]
)
def test_non_configure(tmp_path, reglages):
    moteurs.configurer("compatible", tmp_path, reglages)
    with pytest.raises(RuntimeError) as echec:
        list(session().envoyer("q"))
    assert str(echec.value) == NON_CONFIGUREE


def test_historique_de_session(pair):
    pair.repondre(
        chat_sse("  \n "),
        chat_sse("\n Réponse ", "\n"),
        erreur(500, "panne"),
        chat_sse("ok"),
    )
    conversation = session()
    assert list(conversation.envoyer("un")) == [("texte", "  \n ")]
    list(conversation.envoyer("deux"))
    with pytest.raises(
        RuntimeError, match="^Le service d'IA a répondu 500. Réessaie dans un instant.$"
    ):
        list(conversation.envoyer("trois"))
    list(conversation.envoyer("quatre"))
    conversation.fermer()
    assert conversation.vivante()
    assert pair.attendre(4)[3].json()["messages"] == [
        {"role": "system", "content": "consignes"},
        {"role": "user", "content": "un"},
        {"role": "assistant", "content": "RIEN"},
        {"role": "user", "content": "deux"},
        {"role": "assistant", "content": "Réponse"},
        {"role": "user", "content": "trois"},
        {"role": "user", "content": "quatre"},
    ]


def test_un_tour_coupe_entre_deux_morceaux_est_repris(pair):
    """Cut while its reader is between two pieces, and still held by whoever cut it: the next
    turn follows the instructions alone, as services that want the turns to alternate need."""
    pair.repondre(chat_sse("Bon", RETENUE, "jour"), chat_sse("ok"))
    conversation = session()
    flux = conversation.envoyer("un")
    assert next(flux) == ("texte", "Bon")
    moteurs._interrompre_tout()
    with pytest.raises(RuntimeError, match=f"^{ARRETE}$"):
        next(flux)
    assert list(conversation.envoyer("deux")) == [("texte", "ok")]
    assert pair.attendre(2)[1].json()["messages"] == [
        {"role": "system", "content": "consignes"},
        {"role": "user", "content": "deux"},
    ]
    del flux


def test_historique_raccourci(pair):
    pair.repondre(*[chat_sse(f"r{i}") for i in range(22)])
    conversation = session()
    for i in range(22):
        list(conversation.envoyer(f"q{i}"))
    requetes = [r.json()["messages"][1:] for r in pair.attendre(22)]
    assert len(requetes[19]) == 39 and len(requetes[20]) == 41
    # The 21st exchange left 42 messages, cut to the newest 20.
    assert requetes[21][0] == {"role": "user", "content": "q11"} and len(requetes[21]) == 21


def test_reglages_et_cle_lus_a_chaque_requete(pair, releves):
    conversation = session()
    with PairIA(chat_sse("deux", usage=USAGE)) as autre:
        pair.repondre(chat_sse("un", usage=USAGE))
        list(conversation.envoyer("q1"))
        pair.reglages.update(url=autre.url, modele="modele-b")  # in place, as the settings do
        moteurs.enregistrer_cle_compatible("cle-b", autre.url)
        list(conversation.envoyer("q2"))
        (requete,) = autre.attendre(1)
    assert (
        requete.json()["model"] == "modele-b" and requete.entetes["authorization"] == "Bearer cle-b"
    )
    assert [r["modele"] for r in releves] == ["modele-a", "modele-b"]


def test_separateurs_unicode_gardes_dans_la_reponse(pair):
    morceaux = ["ligne\u2028suite", "para\u2029graphe", "nel\x85fin"]
    pair.repondre(chat_sse(*morceaux))
    assert list(session().envoyer("q")) == [("texte", m) for m in morceaux]


def test_flux_abandonne_ferme_sa_connexion(pair, releves):
    pair.repondre(chat_sse("Bon", RETENUE, "jour", usage=USAGE))
    flux = session().envoyer("q")
    assert next(flux) == ("texte", "Bon")
    del flux
    gc.collect()
    pair.attendre_fermeture()
    assert releves == []


@pytest.mark.parametrize("avant_la_tete", [True, False])
def test_appel_termine_depuis_un_autre_fil(pair, releves, avant_la_tete):
    reponse = chat_sse("Bon", RETENUE, "jour", usage=USAGE)
    reponse.tete_retenue = avant_la_tete
    pair.repondre(reponse, chat_sse("encore"))
    conversation = session()
    flux = conversation.envoyer("q")
    if not avant_la_tete:
        assert next(flux) == ("texte", "Bon")

    def couper():
        pair.attendre(1)
        time.sleep(0.2)
        moteurs._interrompre_tout()

    threading.Thread(target=couper).start()
    debut = time.monotonic()
    with pytest.raises(RuntimeError) as echec:
        next(flux)
    assert str(echec.value) == ARRETE and time.monotonic() - debut < 3
    pair.attendre_fermeture()
    assert releves == []
    assert list(conversation.envoyer("q2")) == [("texte", "encore")]


# The model list.


def test_modeles_compatibles(pair):
    pair.repondre(
        modeles("mistral-small", "Llama-3", "bge-m3", "Éclair"), json_reponse({"object": "list"})
    )
    assert moteurs.modeles_compatibles(pair.url + "///", CLE) == [
        "Llama-3",
        "bge-m3",
        "mistral-small",
        "Éclair",
    ]
    assert moteurs.modeles_compatibles(pair.url, "") == []
    premiere, seconde = pair.attendre(2)
    assert (premiere.methode, premiere.chemin) == ("GET", "/models")
    assert (
        premiere.entetes["authorization"] == f"Bearer {CLE}"
        and "authorization" not in seconde.entetes
    )


@pytest.mark.parametrize(
    "reponse, phrase",
    [
        (
            erreur(401, "non"),
            "Clé refusée : vérifie qu'elle est bien copiée en entier, ou crée-en une.",
        ),
        (
            erreur(403, "non"),
            "Clé refusée : vérifie qu'elle est bien copiée en entier, ou crée-en une.",
        ),
        (
            erreur(429, "plus tard"),
            "Le service refuse pour l'instant (quota ou crédit épuisé) : vérifie ton compte.",
        ),
        (erreur(404, "?"), "Adresse inconnue : vérifie l'adresse de l'API."),
        (
            erreur(500, "panne"),
            "Le service a répondu par une erreur (500). Réessaie dans un instant.",
        ),
        (None, "Le service ne répond pas : vérifie ta connexion, ou que l'IA locale est lancée."),
        (
            json_reponse({"data": [{"object": "model"}]}),
            "Le service n'a pas répondu comme prévu. Réessaie dans un instant.",
        ),
        (
            erreur(200, "<html>"),
            "Le service n'a pas répondu comme prévu. Réessaie dans un instant.",
        ),
        (
            Reponse(brut=b"rien\r\n\r\n"),
            "Le service n'a pas répondu comme prévu. Réessaie dans un instant.",
        ),
    ],
)
def test_erreur_lisible_des_echecs_de_la_liste(pair, reponse, phrase):
    url = adresse_refusee() if reponse is None else pair.url
    if reponse is not None:
        pair.repondre(reponse)
    with pytest.raises(Exception) as echec:
        moteurs.modeles_compatibles(url, None)
    assert moteurs.erreur_lisible(echec.value) == phrase


@pytest.mark.parametrize(
    "exception, phrase",
    [
        (
            httpx.ReadTimeout("lent"),
            "Le service ne répond pas : vérifie ta connexion, ou que l'IA locale est lancée.",
        ),
        (
            httpx.PoolTimeout("plein"),
            "Le service ne répond pas : vérifie ta connexion, ou que l'IA locale est lancée.",
        ),
        (KeyError("id"), "Le service n'a pas répondu comme prévu. Réessaie dans un instant."),
        ("pas une exception", "Le service n'a pas répondu comme prévu. Réessaie dans un instant."),
    ],
)
def test_erreur_lisible_de_toute_erreur(exception, phrase):
    assert moteurs.erreur_lisible(exception) == phrase


# The connection test.


@pytest.fixture
def essai():
    """A service under test, not saved."""
    with PairIA() as service:
        yield service


@pytest.mark.parametrize("actif", ["claude_code", "compatible", "api"])
def test_connexion_reussie(pair, essai, releves, tmp_path, actif):
    # A service is tested before use, or while another one is in use: its record names the
    # tested model, whatever the active engine, and is never priced.
    moteurs.configurer(actif, tmp_path, pair.reglages)
    reglages = dict(pair.reglages)
    essai.repondre(chat_sse("O", "K", usage=USAGE))
    assert moteurs.tester_compatible(essai.url + "/", "cle-essai", "modele-essai") == (
        True,
        "Connexion réussie",
    )
    (requete,) = essai.attendre(1)
    assert (
        requete.chemin == "/chat/completions"
        and requete.entetes["authorization"] == "Bearer cle-essai"
    )
    assert requete.json()["model"] == "modele-essai"
    assert requete.json()["messages"] == [{"role": "user", "content": "Réponds seulement : OK"}]
    assert moteurs.cle_pour_adresse(essai.url) == "cle-essai"
    assert pair.reglages == reglages and pair.requetes == []
    assert [(r["fonction"], r["moteur"], r["modele"], r["cout_usd"]) for r in releves] == [
        ("test", actif, "modele-essai", None)
    ]


@pytest.mark.parametrize(
    "reponse, adresse, modele, message",
    [
        (chat_sse(" \n "), "essai", "m", "Réponse vide du service"),
        (erreur(401, "clé inconnue"), "essai", "m", "Le service d'IA a répondu 401. Clé refusée"),
        (None, "refusee", "m", "Service d'IA injoignable (http://127.0.0.1:"),
        (None, "", "m", NON_CONFIGUREE),
        (None, "essai", "", NON_CONFIGUREE),
    ],
)
def test_connexion_en_echec_garde_la_cle(pair, essai, releves, reponse, adresse, modele, message):
    if reponse is not None:
        essai.repondre(reponse)
    url = {"essai": essai.url, "refusee": adresse_refusee(), "": ""}[adresse]
    ok, texte = moteurs.tester_compatible(url, "cle-essai", modele)
    assert not ok and texte.startswith(message)
    assert moteurs.cle_compatible() == CLE
    assert pair.requetes == []


def test_connexion_sans_cle(pair, essai):
    # A local service needs no key: the one stored for another service stays, for it alone.
    essai.repondre(erreur(500, "panne"), chat_sse("OK"))
    assert moteurs.tester_compatible(essai.url, "", "m")[0] is False
    assert moteurs.tester_compatible(essai.url, "", "m") == (True, "Connexion réussie")
    assert all("authorization" not in r.entetes for r in essai.attendre(2))
    assert moteurs.cle_pour_adresse(pair.url) == CLE
    assert moteurs.cle_pour_adresse(essai.url) is None


def test_connexion_sans_coffre(essai):
    essai.repondre(chat_sse("OK"))
    with sans_coffre():
        assert moteurs.tester_compatible(essai.url, "cle-essai", "m") == (False, SANS_COFFRE)
        assert essai.requetes == []
        assert moteurs.tester_compatible(essai.url, "", "m") == (True, "Connexion réussie")


def test_connexion_pendant_une_requete_en_direct(pair, essai, releves):
    """A request made while a test runs still goes to the saved service, with its own key."""
    essai.repondre(chat_sse("O", RETENUE, "K"))
    pair.repondre(chat_sse("direct", usage=USAGE))
    resultat = {}
    fil = threading.Thread(
        target=lambda: resultat.update(
            test=moteurs.tester_compatible(essai.url, "cle-essai", "modele-essai")
        )
    )
    fil.start()
    essai.attendre(1)
    assert moteurs.generer("consigne", "entrée") == "direct"
    essai.liberer()
    fil.join(5)
    assert resultat["test"] == (True, "Connexion réussie")
    (direct,) = pair.attendre(1)
    assert (
        direct.json()["model"] == "modele-a" and direct.entetes["authorization"] == f"Bearer {CLE}"
    )
    assert essai.requetes[0].entetes["authorization"] == "Bearer cle-essai"


@pytest.mark.parametrize(
    "cle, cause",
    [
        ("sk-a\nb", "retour à la ligne"),
        ("sk-a\x00b", "caractère invisible"),
        ("sk-é", "accentué"),
        ("s" * 1001, "trop longue"),
    ],
)
def test_cle_impossible_refusee_avant_toute_requete(essai, cle, cause):
    ok, message = moteurs.tester_compatible(essai.url, cle, "m")
    assert not ok and cause in message and cle not in message
    ok, message = moteurs.tester_cle_api(cle)
    assert not ok and cause in message and cle not in message
    with pytest.raises(RuntimeError, match=cause):
        moteurs.modeles_compatibles(essai.url, cle)
    assert essai.requetes == []


@pytest.mark.parametrize(
    "url, cause",
    [
        ("api.mistral.ai/v1", "doit commencer par https://"),
        ("https://exemple.fr/" + "a" * 3000, "bien trop longue"),
        ("https://exemple.fr/v1\n", "caractère invisible"),
    ],
)
def test_adresse_impossible_dite_en_francais(url, cause):
    with pytest.raises(RuntimeError, match=cause):
        moteurs.modeles_compatibles(url, None)
    ok, message = moteurs.tester_compatible(url, "", "m")
    assert not ok and cause in message


def test_cle_masquee_sous_toutes_ses_formes():
    cle = "sk-é\nfin"
    texte = f"Illegal header value {('Bearer ' + cle).encode()!r} ou {cle!r}"
    assert moteurs._masquer_cle(texte, cle) == (
        "Illegal header value b'Bearer [clé masquée]' ou '[clé masquée]'"
    )
