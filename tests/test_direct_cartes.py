"""Live cards: which cards a text gets, the blocks that show them, recalls and their journal,
with the matcher on a scripted embedder whose similarities are known."""

import threading

import pytest

from doubles.direct import direct, file, lignes, orchestre, page, plongeur  # noqa: F401
from doubles.plongeur import axe, melange

CARTES = {  # prepared cards, each on its own axis
    "Votre budget ?": 0,
    "Vos délais ?": 1,
    "Votre remise ?": 2,
    "Vos garanties ?": 3,
    "Votre service ?": 4,
}
REPONSE = "Dix mille euros.\nEt plus."
PHRASE_DOC = "Nous livrons partout en France sous quarante-huit heures ouvrées."
PIECES = {  # pieces of what is said, and the axis of what they find
    "Quel budget ?": 0,
    "votre budget ?": 0,
    "Vos tarifs": 0,
    "Merci beaucoup pour tout": 1,
    "Quel délai ?": 1,
    "Quelle remise ?": 2,
    "Quelle garantie ?": 3,
    "Quel service ?": 4,
    "Envoyez-moi le devis demain matin": 5,
    "Quel est le délai de livraison ?": 5,
}
FICHIERS = {
    "cartes.md": "".join(f"### {q}\n{REPONSE}\n\n" for q in CARTES),
    "dossier.md": f"## Livraison\n\n{PHRASE_DOC}\n",
}
ABSENT_VENTE = (
    "Rien dans tes fiches ni tes documents. Tu peux dire : « Je vérifie ce point et je reviens "
    "vers vous très vite. »"
)
IA = {"moteur": "compatible", "compatible": {"url": "http://127.0.0.1:9/v1", "modele": "m"}}


@pytest.fixture(autouse=True)
def vecteurs(plongeur):  # noqa: F811
    plongeur.vecteurs |= {q: axe(i) for q, i in CARTES.items()}
    plongeur.vecteurs |= {p: melange(i, 0.875, reste=15) for p, i in PIECES.items()}
    plongeur.vecteurs[f"Livraison. {PHRASE_DOC}"] = axe(5)
    plongeur.vecteurs["Quels sont vos défauts ?"] = axe(6)  # a pack answer of the interview mode
    plongeur.vecteurs["vos défauts alors ?"] = axe(6)


@pytest.mark.parametrize(
    "mode, texte, final, reglages, attendu",
    [
        ("commercial", "Quel budget ?", True, None, [("fiche", "Quel budget ?")]),
        # two words that ask nothing
        ("commercial", "Vos tarifs.", True, None, []),
        # courtesy is a request like another only in the sales mode
        ("commercial", "Merci beaucoup pour tout.", True, None, [("fiche", "Merci beaucoup pour tout")]),
        ("entretien", "Merci beaucoup pour tout.", True, None, []),
        # a passage for a demand that is no question: sales mode only, and without an engine
        ("commercial", "Envoyez-moi le devis demain matin.", True, None,
         [("documents", "Envoyez-moi le devis demain matin")]),
        ("entretien", "Envoyez-moi le devis demain matin.", True, None, []),
        ("entretien", "Quel est le délai de livraison ?", False, None,
         [("documents", "Quel est le délai de livraison ?")]),
        ("commercial", "Envoyez-moi le devis demain matin.", True, IA, []),
        ("commercial", "Quel budget ?", True, IA, [("fiche", "Quel budget ?")]),
        # a finished question that nothing answers
        ("commercial", "Quelles sont vos conditions de paiement ?", True, None,
         [("absent", "Quelles sont vos conditions de paiement ?")]),
        ("commercial", "Quelles sont vos conditions de paiement ?", False, None, []),
        ("commercial", "Quelles sont vos conditions de paiement ?", True, IA, []),
        ("reunion", "Quelles sont vos conditions de paiement ?", True, None, []),
        ("commercial", "Et le paiement ?", True, None, []),
        # one card per key, the first request keeps it; four cards at most
        ("commercial", "Quel budget ? Et votre budget ?", True, None, [("fiche", "Quel budget ?")]),
        ("commercial", "Quel budget ? Quel délai ? Quelle remise ? Quelle garantie ? Quel service ?",
         True, None,
         [("fiche", "Quel budget ?"), ("fiche", "Quel délai ?"), ("fiche", "Quelle remise ?"),
          ("fiche", "Quelle garantie ?")]),
    ],
)  # fmt: skip
def test_choix_des_cartes(direct, mode, texte, final, reglages, attendu):  # noqa: F811
    d = direct(mode, FICHIERS, reglages)
    cartes = d.montrer_direct(texte, final)
    assert [(c["genre"], c["demande"]) for c in cartes] == attendu
    for c in cartes:
        assert c["cle"] == f"{c['genre']}|{c['titre']}"
        if c["genre"] == "absent":
            assert c == {
                "genre": "absent",
                "titre": texte,
                "mots_cles": [],
                "reponse": ABSENT_VENTE,
                "cle": f"absent|{texte}",
                "demande": texte,
            }


def test_trame_d_une_reponse_type_en_entretien(direct):  # noqa: F811
    d = direct("entretien", FICHIERS)
    d.phrase_client("Et vos défauts alors ?")
    (carte,) = page(d, "direct")[0][1]["cartes"]
    assert (carte["genre"], carte["trame"], carte["titre"]) == (
        "type",
        True,
        "Quels sont vos défauts ?",
    )
    assert carte["reponse"] == "Un vrai défaut → Comment je le corrige → Un exemple de progrès"
    assert list(carte)[-3:] == ["trame", "cle", "demande"]
    assert lignes(d)[-1] == (
        "Fiche préparée « Quels sont vos défauts ? » (ressemblance 1.0) : " + carte["reponse"]
    )


@pytest.mark.parametrize("reglages, ecoute", [({"auto": False}, True), (None, False)])
def test_sans_reponses_auto_ou_sans_ecoute(direct, reglages, ecoute):  # noqa: F811
    d = direct("commercial", FICHIERS, reglages, ecoute)
    assert d.montrer_direct("Quel budget ?", False) == d.montrer_direct("Quel budget ?", True) == []
    assert (page(d, "direct"), d.direct_id) == ([], 0)


def test_sans_rapprocheur_la_phrase_finale_prend_un_numero(direct):  # noqa: F811
    d = direct("commercial", FICHIERS)
    d.rapprocheur = None
    assert d.montrer_direct("Quel budget ?", False) == d.montrer_direct("Quel budget ?", True) == []
    assert (page(d, "direct"), d.direct_id) == ([], 1)


def test_blocs_partiels_puis_final(direct):  # noqa: F811
    d = direct("commercial", FICHIERS)
    file(d)
    d.montrer_direct("Euh alors", False)  # no cards: nothing is sent
    d.montrer_direct("Bon. Quel budget ?", False)
    d.montrer_direct("Bon. Quel budget ? Euh", False)  # the same cards: not sent again
    d.montrer_direct("Bon. Quel budget ? Euh alors", False)
    assert [(v["id"], v["final"], len(v["cartes"])) for _, v in page(d, "direct")] == [
        (0, False, 1)
    ]
    assert (d.direct_signature, d.fiches_vues) == (["fiche|Votre budget ?"], {})

    # the final text lost its question: an empty final block takes the partial block's place
    d.phrase_client("Bon. Euh alors.")
    vide = {"id": 0, "final": True, "cartes": []}
    assert page(d, "direct")[-1] == ("direct", vide)
    assert ("direct", vide) in file(d)
    assert (d.direct_id, d.direct_signature, d.fiches_vues) == (1, [], {})

    # no cards and no partial block: nothing on the page, the next number all the same
    d.phrase_client("Bon.")
    assert (len(page(d, "direct")), d.direct_id) == (2, 2)


def test_rappel_selon_la_ressemblance(direct, plongeur):  # noqa: F811
    phrases = {"Premier budget ?": 0.75, "Deuxième budget ?": 0.8, "Troisième budget ?": 0.9}
    for texte, cosinus in phrases.items():
        plongeur.vecteurs[texte] = melange(0, cosinus)
    d = direct("commercial", FICHIERS)
    # seen in a partial block only: not yet seen
    d.montrer_direct("Premier budget ?", False)
    d.phrase_client("Premier budget ?")
    assert page(d, "direct")[-1][1]["final"] and d.fiches_vues == {"fiche|Votre budget ?": 0}

    # 0.80 < 0.75 + 0.1: recalled, not shown
    avant = len(page(d))
    d.phrase_client("Deuxième budget ?")
    assert page(d)[avant:] == [("rappel", ["fiche|Votre budget ?"])]
    assert lignes(d)[-1] == "Déjà affichée : Votre budget ?"
    assert (d.direct_id, d.rappel_replique, d.rappels) == (2, 1, {"fiche|Votre budget ?"})

    d.phrase_client("Troisième budget ?")
    assert page(d)[-1][1]["cartes"][0]["score"] == 0.9
    assert d.scores_vus == {"fiche|Votre budget ?": 0.9}

    # a new exchange has seen nothing yet
    d.nouvel_echange()
    d.phrase_client("Deuxième budget ?")
    assert page(d)[-1][0] == "direct" and page(d)[-1][1]["cartes"][0]["score"] == 0.8


def test_nouvel_echange_pendant_le_choix_des_cartes(direct, plongeur):  # noqa: F811
    d = direct("commercial", FICHIERS)
    d.phrase_client("Quel budget ?")
    # the budget card is judged seen, then the exchange closes while the next request is matched
    plongeur.retenir = {"Quel délai ?"}
    bloc = threading.Thread(target=d.montrer_direct, args=("Quel budget ? Quel délai ?", True))
    bloc.start()
    try:
        assert plongeur.retenue.wait(10)
        avant = len(page(d))
        d.nouvel_echange()
    finally:
        plongeur.liberer()
        bloc.join(10)
    # the block is the new exchange's: the budget card is shown again, not recalled
    ((genre, valeur),) = page(d)[avant:]
    assert genre == "direct" and [c["titre"] for c in valeur["cartes"]] == [
        "Votre budget ?",
        "Vos délais ?",
    ]
    assert d.fiches_vues == {"fiche|Votre budget ?": 1, "fiche|Vos délais ?": 1}


def test_journal_des_cartes_d_une_phrase(direct, plongeur):  # noqa: F811
    plongeur.vecteurs["Quel budget ?"] = axe(0)
    d = direct("commercial", FICHIERS)
    texte = (
        "Quel budget ? Envoyez-moi le devis demain matin. Quelles sont vos conditions de paiement ?"
    )
    d.phrase_client(texte)
    assert [c["genre"] for c in page(d, "direct")[0][1]["cartes"]] == [
        "fiche",
        "documents",
        "absent",
    ]
    assert lignes(d) == [
        f"Client : {texte}",
        "Fiche préparée « Votre budget ? » (ressemblance 1.0) : Dix mille euros. Et plus.",
        f"Dans tes documents « Dossier » : {PHRASE_DOC}",
    ]
