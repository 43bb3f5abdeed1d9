"""The live road through the event loop, without an engine and with a failing one: the page
still gets the matcher's cards and, for a failed answer, the passage of the documents."""

from doubles.direct import direct, messages, orchestre, plongeur  # noqa: F401
from doubles.pair_ia import erreur
from doubles.plongeur import axe, melange

CARTE = "Votre budget ?"
PHRASE_DOC = "Nous livrons partout en France sous quarante-huit heures ouvrées."
FICHIERS = {
    "cartes.md": f"### {CARTE}\nDix mille euros.\n",
    "dossier.md": f"## Livraison\n\n{PHRASE_DOC}\n",
}
BUDGET = "Quel budget ?"
DEVIS = "Envoyez-moi le devis demain matin"
PAIEMENT = "Quelles sont vos conditions de paiement ?"
LIVRAISON = "Et la livraison se passe comment chez vous ?"


def vecteurs(plongeur):  # noqa: F811
    plongeur.vecteurs |= {
        CARTE: axe(0),
        BUDGET: melange(0, 0.875, reste=15),
        f"Livraison. {PHRASE_DOC}": axe(5),
        DEVIS: melange(5, 0.875, reste=15),
        LIVRAISON: axe(5),
    }


def cartes_finales(page):
    return [
        [(c["genre"], c["demande"]) for c in v["cartes"]]
        for g, v in page.evenements
        if g == "direct" and v["final"]
    ]


def test_sans_moteur_les_cartes_et_les_absents_s_affichent(direct, plongeur):  # noqa: F811
    vecteurs(plongeur)
    d = direct("commercial", FICHIERS)
    d._distribuer()
    for phrase in (BUDGET, f"{DEVIS}.", PAIEMENT):
        d.evenements.put(("client", phrase))
    page = d.fenetre.attendre(lambda e: sum(g == "client" for g, _ in e) == 3)
    assert cartes_finales(d.fenetre) == [
        [("fiche", BUDGET)],
        [("documents", DEVIS)],
        [("absent", PAIEMENT)],
    ]
    assert not any(g in ("question", "erreur", "passage") for g, _ in page)


def test_un_moteur_en_panne_donne_une_erreur_et_les_documents(direct, plongeur):  # noqa: F811
    vecteurs(plongeur)
    d = direct("commercial", FICHIERS, ia=True)
    d._distribuer()
    direct.pair.attendre(1)  # the warm-up took the default answer
    direct.pair.repondre(erreur(500, "panne"), erreur(500, "panne"))
    d.evenements.put(("client", LIVRAISON))
    page = d.fenetre.attendre(lambda e: any(g == "passage" for g, _ in e))
    erreurs = [v for g, v in page if g == "erreur"]
    assert [g for g, _ in page if g in ("erreur", "passage", "question")] == [
        *["erreur"] * len(erreurs),
        "passage",
    ]
    # Each failure is told; a repeat within the pause in one short line.
    assert erreurs[1:] == [
        "Pas de réponse de l'IA cette fois : tes fiches et tes documents prennent le relais."
    ] * (len(erreurs) - 1)
    ((_, passage),) = [(g, v) for g, v in page if g == "passage"]
    assert (passage["question"], passage["document"]) == (LIVRAISON, "Dossier")
    assert PHRASE_DOC in passage["texte"]
    assert len(messages(direct.pair, 1)) == 1
