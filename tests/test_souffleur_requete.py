"""The request text that the orchestrator gives the prompter for one thing the other party said,
read where the scripted `claude` receives it; without an engine, the documents answer."""
# ruff: noqa: F811  (the fixture `orchestre`)

import json
import sys
import time

import pytest

import copilote
from doubles.orchestre import orchestre  # noqa: F401  (fixture)
from doubles.plongeur import Plongeur, axe, melange
from doubles.scenario_claude import OutilClaude
from test_souffleur_fil import ECHAUFFEMENT, FIN, RELAIS, attendre, tour

SIMPLE = (
    "Donne la réponse à dire. Si ce n'est en fait pas une question qui attend une réponse de "
    "l'utilisateur (une présentation, une remarque, une phrase coupée), écris exactement RIEN."
)
COMPLEMENT = (
    " ». Ne la répète pas. Ajoute ce qui la rend plus forte pour CETTE question : un chiffre, un "
    "exemple concret de son parcours, un fait sur l'entreprise ou le poste tiré de ses documents, "
    "ou ce qu'il faut dire à la place si elle répond à côté. Deux ou trois phrases courtes au "
    "plus. Écris directement les mots qu'il dira, à la première personne, comme la suite de sa "
    "réponse : jamais de consigne ni de conseil (pas de « Dites que », « Pour la suite », « Vous "
    "pouvez », « Précisez »). Si la phrase n'est pas une vraie question de l'échange (bruit, "
    "vidéo, phrase sans rapport), écris exactement RIEN et rien d'autre : jamais de commentaire "
    "sur la transcription."
)
INCERTAINE = (
    "Réponds seulement si c'est une question ou une demande adressée à l'utilisateur, qui attend "
    "une réponse de sa part : donne alors la réponse à dire. La transcription perd souvent le "
    "point d'interrogation : « ça tient le coup en hiver », « c'est compatible avec ce que j'ai », "
    "« vous avez déjà encadré une équipe » sont des questions, réponds-y."
)


def offre(le):
    return (
        f"\nSinon, si ce n'est pas une question et que {le} vient de présenter quelque chose "
        "d'important (son entreprise, le poste, un projet, un besoin, une difficulté), tu peux "
        "proposer UNE question courte et pertinente que l'utilisateur pourrait lui poser en "
        "retour : commence alors exactement par « À DEMANDER : » puis la question, rien d'autre."
    )


MOTS_CLES = "\n\n" + copilote.FORMAT_MOTS_CLES
SI_REPONSE = MOTS_CLES + " (Seulement si tu réponds.)"
Q = "Vous livrez en combien de temps ?"
PREPAREE = "Quels sont vos délais ?"


@pytest.fixture
def outil(tmp_path):
    return OutilClaude(tmp_path / "outil")


def paires(d, *fins, delai=10.0):
    """The pairs of the orchestrator's queue up to one of `fins`, then whatever follows soon."""
    lues = []
    limite = time.monotonic() + delai
    while not lues or lues[-1] not in fins:
        assert time.monotonic() < limite, lues
        try:
            lues.append(d.evenements.get_nowait())
        except Exception:
            time.sleep(0.005)
    time.sleep(0.2)
    while not d.evenements.empty():
        lues.append(d.evenements.get_nowait())
    return lues


def envoyes(outil):
    return [json.loads(n["texte"])["message"]["content"] for n in outil.journal("message")]


@pytest.mark.parametrize(
    "mode, reglages, client, moi, question, arguments, attendu, titre, tenue",
    [
        (
            "commercial", {}, ["Bonjour.", "Nous cherchons un fournisseur.", Q], [], Q, {},
            "Ce que le client a dit juste avant :\n- Bonjour.\n- Nous cherchons un fournisseur."
            f"\n\nQuestion du client : « {Q} »\n{SIMPLE}",
            Q, False,
        ),
        # Only the last sentence is compared with the question.
        (
            "commercial", {}, [Q, "Et le prix ?"], [], Q, {},
            f"Ce que le client a dit juste avant :\n- {Q}\n- Et le prix ?\n\n"
            f"Question du client : « {Q} »\n{SIMPLE}",
            Q, False,
        ),
        (
            "commercial", {}, [f"Phrase {i}." for i in range(1, 10)], [], Q, {},
            "Ce que le client a dit juste avant :\n"
            + "".join(f"- Phrase {i}.\n" for i in range(4, 10))
            + f"\nQuestion du client : « {Q} »\n{SIMPLE}",
            Q, False,
        ),
        (
            "entretien", {}, [], ["J'ai dirigé une équipe.", "Pendant trois ans."], Q,
            {"en_cours": "et pour le salaire"},
            "Ce que l'utilisateur a dit depuis ta dernière réponse (ne lui fais pas répéter, "
            "rebondis si utile) :\n- J'ai dirigé une équipe.\n- Pendant trois ans.\n\n"
            "Ce que le recruteur est en train de dire : « et pour le salaire »\n\n"
            f"Question du recruteur : « {Q} »\n{SIMPLE}",
            Q, False,
        ),
        (
            "commercial", {}, [Q], [], Q, {"en_cours": ""},
            f"Question du client : « {Q} »\n{SIMPLE}",
            Q, False,
        ),
        (
            "commercial", {"format": "mots_cles"}, [], [], Q, {"fiche": {"question": PREPAREE}},
            f"Question du client : « {Q} »\nL'utilisateur a déjà sous les yeux sa réponse "
            f"préparée à « {PREPAREE}{COMPLEMENT}{SI_REPONSE}",
            "Complément IA", True,
        ),
        # The bridge's answer on demand: three sentences joined, each also given as context.
        (
            "commercial", {"format": "mots_cles"}, ["Un.", "Deux.", "Trois ?"], [],
            "Un. Deux. Trois ?", {},
            "Ce que le client a dit juste avant :\n- Un.\n- Deux.\n- Trois ?\n\n"
            f"Question du client : « Un. Deux. Trois ? »\n{SIMPLE}{MOTS_CLES}",
            "Un. Deux. Trois ?", False,
        ),
    ],
    ids=["contexte", "derniere-seulement", "six-au-plus", "mes-reponses", "en-cours-vide",
         "complement", "a-la-demande"],
)  # fmt: skip
def test_texte_de_la_demande(
    orchestre, outil, mode, reglages, client, moi, question, arguments, attendu, titre, tenue
):
    # Asked in standby, the request goes first: no warm-up before it.
    outil.scenario(tours=[tour("Nous livrons en 48 heures", " partout.")])
    d = orchestre(mode=mode, outil=outil, reglages=reglages)
    for phrase in client:
        d.phrase_client(phrase)
    for phrase in moi:
        d.phrase_moi(phrase)
    d.envoyer(question, **arguments)
    assert d.non_traites == [] and d.mes_reponses == []
    vues = paires(d, FIN)
    assert envoyes(outil) == [attendu]
    assert ("question", titre) in vues
    textes = [v for g, v in vues if g == "texte"]
    assert textes == (["Nous livrons en 48 heures partout."] if tenue else
                      ["Nous livrons en 48 heures", " partout."])  # fmt: skip


@pytest.mark.parametrize("reglages, fin", [({}, ""), ({"format": "mots_cles"}, SI_REPONSE)])
def test_demande_incertaine(orchestre, outil, reglages, fin):
    outil.scenario(tours=[tour("Nous livrons en 48 heures.")])
    d = orchestre(outil=outil, reglages=reglages)
    d.envoyer(Q, incertain=True)
    paires(d, FIN)
    (message,) = envoyes(outil)
    # The first uncertain request after start-up may offer a question to ask.
    debut = f"Dernière phrase du client : « {Q} »\n{INCERTAINE}{offre('le client')}{fin}\n\n"
    assert message.startswith(debut)
    cloture = message[len(debut) :]
    assert "RIEN" in cloture and "\n" not in cloture


@pytest.mark.parametrize(
    "arguments, secours", [({}, Q), ({"incertain": True}, None), ({"fiche": PREPAREE}, None)]
)
def test_repli_d_une_demande_qui_echoue(orchestre, outil, arguments, secours):
    """Started by the request in standby, the prompter answers, then says standby again."""
    outil.scenario(tours=[[{"quitter": 3}]])
    d = orchestre(outil=outil)
    d.envoyer(Q, **arguments)
    vues = paires(d, ("statut", "Claude réfléchit…"))
    erreur = next(v for g, v in vues if g == "erreur")
    assert erreur.endswith(RELAIS)
    assert vues == [
        ("statut", "Connexion à Claude…"),
        ("statut", "Claude réfléchit…"),
        ("erreur", erreur),
        *([("secours", secours)] if secours else []),
        ("statut", "En veille : rien n'est écouté ni envoyé"),
    ]


REMPLISSAGE = (
    " Ce paragraphe reste assez long pour former à lui seul un passage du document, car il"
    " dépasse le tiers de la taille d'un passage."
)
LOGISTIQUE = "Notre logistique couvre la France entière en quarante-huit heures." + REMPLISSAGE


@pytest.fixture
def rapprocheur(monkeypatch, tmp_path):
    """A matcher of one document whose passage answers « Parlons de logistique »."""
    for f in copilote.CACHE.glob("*") if copilote.CACHE.exists() else []:
        if f.name == "fiches.json" or f.name.startswith("types-"):
            f.unlink()
    plongeur = Plongeur({"Parlons de logistique": axe(0), LOGISTIQUE: melange(0, 0.32)})
    monkeypatch.setitem(sys.modules, "fastembed", plongeur.module)
    dossier = tmp_path / "k"
    dossier.mkdir()
    (dossier / "notes.txt").write_text(
        "\n\n".join([LOGISTIQUE, "Un autre passage sans rapport." + REMPLISSAGE]), encoding="utf-8"
    )
    r = copilote.Rapprocheur(dossier, lambda _: None, "commercial")
    attendre(lambda: r.pret, delai=20)
    yield r
    r.arreter()


@pytest.mark.parametrize(
    "arguments, montre", [({}, True), ({"incertain": True}, False), ({"fiche": PREPAREE}, False)]
)
def test_sans_moteur_les_documents_repondent(orchestre, rapprocheur, arguments, montre):
    d = orchestre(moteur="aucun")
    d.rapprocheur = rapprocheur
    d.phrase_client("Bonjour.")
    d.phrase_moi("Bonjour, je vous écoute.")
    d.envoyer("Parlons de logistique", **arguments)
    assert d.non_traites == [] and d.mes_reponses == []
    vues = []
    while not d.evenements.empty():
        vues.append(d.evenements.get_nowait())
    assert [g for g, _ in vues] == (["passage"] if montre else [])
    if montre:
        assert vues[0][1]["question"] == "Parlons de logistique"
        assert vues[0][1]["texte"] == LOGISTIQUE


def test_offre_a_demander_apres_la_pause_du_mode(orchestre, outil):
    copilote._horloge_simulee()
    try:
        outil.scenario(tours=[ECHAUFFEMENT])
        d = orchestre(mode="recrutement", outil=outil)
        orchestre.demarrer(d)
        d.evenements.put(("question", "À demander"))
        attendre(lambda: d.derniere_demande > 0)
        for rang, (ecart, offerte) in enumerate([(29.9, False), (0.6, True)], start=1):
            copilote._avancer(ecart)
            d.envoyer(Q, incertain=True)
            outil.attendre("message", rang)
            assert ("À DEMANDER" in envoyes(outil)[-1]) is offerte
    finally:
        copilote._horloge_reelle()
