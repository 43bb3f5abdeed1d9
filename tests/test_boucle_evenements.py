"""The event loop: every queued pair handled by its genre, counted, journaled, then sent to the
page as one `recevoir(genre, valeur)` call, in queue order."""

import pathlib
import re
import time

import pytest

import copilote
from doubles.disque import disque_plein
from doubles.fenetre import FenetreEnregistreuse
from doubles.orchestre import orchestre  # noqa: F401  (fixture)
from doubles.usage import EvenementsUsage

FIN = ("statut", "fin du test")


@pytest.fixture
def d(orchestre):  # noqa: F811
    objet = orchestre(mode="commercial")
    objet._distribuer()
    return objet


@pytest.fixture
def usage(d):
    with EvenementsUsage() as evenements:
        yield evenements


def passer(d, *paires):
    """Puts the pairs, then waits until the loop has handled them all; the page's events then."""
    for paire in (*paires, FIN):
        d.evenements.put(paire)
    evenements = d.fenetre.attendre(lambda recus: recus and recus[-1] == FIN)
    d.fenetre.evenements.clear()
    return evenements[:-1]


def attendre(condition, delai=5.0):
    fin = time.monotonic() + delai
    while not condition():
        assert time.monotonic() < fin, "la condition n'est pas venue"
        time.sleep(0.005)


def lignes_du_journal(d):
    return d.journal.read_text(encoding="utf-8").splitlines() if d.journal.exists() else []


def test_format_de_la_page_et_ordre(d):
    passer(
        d,
        ("statut", "Prêt : j'écoute le client"),
        ("son", {"a": [1, 2.5], "b": None}),
        ("recette", ("Point", 3)),
        ("ecoute", None),
    )
    assert d.fenetre.scripts[:4] == [
        'recevoir("statut", "Prêt : j\'écoute le client")',
        'recevoir("son", {"a": [1, 2.5], "b": null})',
        'recevoir("recette", ["Point", 3])',
        'recevoir("ecoute", null)',
    ]


@pytest.mark.parametrize(
    "envoyer, genre, message",
    [
        (lambda d, g: d.evenements.put((g, None)), "rdv", "Genre d'événement inconnu : « rdv »."),
        (lambda d, g: d.evenements._put_pour(1, (g, None)), "Statut", "inconnu : « Statut »."),
        (lambda d, g: d.vers_js_plus_tard(g, None), "fin_du_test", "inconnu : « fin_du_test »."),
        (lambda d, g: d.vers_js(g, None), "été", "Genre d'événement inconnu : « été »."),
        (lambda d, g: d.vers_js(g, None), "fin_tour", "« fin_tour » ne va pas à la page."),
        (lambda d, g: d.vers_js(g, None), "anticipation", "« anticipation » ne va pas à la page."),
    ],
)
def test_genre_inconnu_refuse(orchestre, envoyer, genre, message):  # noqa: F811
    # No loop runs: what a refused call would have put stays visible on the queue.
    d = orchestre(mode="commercial")
    with pytest.raises(ValueError, match=re.escape(message)):
        envoyer(d, genre)
    assert d.evenements.empty() and d.fenetre.scripts == []


def test_la_page_ecoute_les_genres_qu_elle_recoit(d):
    # Page-internal events carry a ":"; every other name the page subscribes to must be one
    # that the application sends it.
    page = copilote.RESSOURCES / "page"
    noms = {
        nom
        for fichier in page.glob("*.js")
        for nom in re.findall(r'surEvenement\("([^"]+)"', fichier.read_text(encoding="utf-8"))
        if ":" not in nom
    }
    assert {"client", "statut", "question", "fin", "direct", "rappel"} <= noms
    for nom in sorted(noms):
        d.vers_js(nom, None)
    assert [genre for genre, _ in d.fenetre.evenements] == sorted(noms)


def test_rappel_et_a_valider_mis_en_file_vont_a_la_page(d):
    # Their producers send them at once; put on the queue, they reach the page all the same.
    d.vers_js_plus_tard("a_valider", 2)
    recus = passer(d, ("rappel", ["fiche|Prix", "type|Garantie"]))
    assert recus == [("a_valider", 2), ("rappel", ["fiche|Prix", "type|Garantie"])]


def test_paires_gardees_dans_la_boucle(d):
    recus = passer(
        d,
        ("anticipation", "Et le prix"),
        ("secours", "Quel est le prix ?"),
        ("fin_tour", (123456, "Et donc")),
        ("direct", {"id": 1, "final": False, "cartes": [{"genre": "fiche"}]}),
    )
    assert recus == []


def test_cartes_comptees(d, usage):
    cartes = [{"genre": g} for g in ("fiche", "type", "documents", "absent", "grille")]
    fiche = {"titre": "Prix", "reponse": "Dix euros.", "mots_cles": []}
    passage = {"question": "Délai ?", "document": "offre.pdf", "titre": "", "texte": "Deux jours."}
    recus = passer(
        d,
        ("direct", {"id": 1, "final": False, "cartes": cartes}),
        ("direct", {"id": 2, "final": True, "cartes": cartes}),
        ("fiche", fiche),
        ("passage", passage),
    )
    assert recus == [("fiche", fiche), ("passage", passage)]
    assert d.compteurs == {"debut": None, "fiches": 3, "ia": 0, "demandes": 0, "documents": 2}
    assert usage.lus() == [
        ("reponse_affichee", {"source": "fiche", "mode": "commercial"}),
        ("reponse_affichee", {"source": "type", "mode": "commercial"}),
        ("reponse_affichee", {"source": "document", "mode": "commercial", "ia": False}),
        ("reponse_affichee", {"source": "fiche", "mode": "commercial"}),
        ("reponse_affichee", {"source": "document", "mode": "commercial", "ia": False}),
    ]


@pytest.mark.parametrize(
    "titre, latence, etiquette, compteur, suffixe",
    [
        ("Délai ?", 1.25, "Suggestion", "ia", "   [premiers mots en 1.2 s]"),
        ("Complément IA", 0, "Complément", "ia", ""),
        ("À demander", 3.0, "À demander", "demandes", "   [premiers mots en 3.0 s]"),
        ("À demander plus tard", None, "Suggestion", None, ""),
    ],
)
def test_reponse_ia(d, usage, titre, latence, etiquette, compteur, suffixe):
    paires = [("question", titre)]
    if latence is not None:
        paires.append(("latence", latence))
    paires += [("texte", "Sous deux jours,\n"), ("texte", "en général. \n "), ("fin", None)]

    assert passer(d, *paires) == paires
    entete, ligne, suite = lignes_du_journal(d)
    assert entete.startswith("=== ")
    assert re.fullmatch(r"\[\d\d:\d\d:\d\d\] " + etiquette + " : Sous deux jours,", ligne)
    assert suite == "en général." + suffixe
    assert d.suggestion is None and d.latence is None
    assert (d.titre_courant, d.etiquette) == (titre, etiquette)
    assert (d.derniere_demande > 0) == (etiquette == "À demander")

    compteurs = {"ia": 0, "demandes": 0}
    if compteur:
        compteurs[compteur] = 1
        source = "a_demander" if compteur == "demandes" else "ia"
        proprietes = {"source": source, "latence_s": round(latence, 1), "moteur": "aucun"}
        assert usage.lus() == [("reponse_affichee", {**proprietes, "mode": "commercial"})]
    assert {k: d.compteurs[k] for k in compteurs} == compteurs


def test_fragments_sans_reponse_en_cours(d, usage):
    assert passer(d, ("texte", "perdu"), ("fin", None), ("latence", 0.5)) == [
        ("texte", "perdu"),
        ("fin", None),
        ("latence", 0.5),
    ]
    assert not d.journal.exists()
    # Without an answer under way a delay still counts, as an AI answer.
    assert d.compteurs["ia"] == 1
    assert usage.lus()[0][1]["source"] == "ia"


def test_reponse_inachevee_jamais_notee(d):
    passer(
        d,
        ("question", "Premier ?"),
        ("texte", "Abandonnée"),
        ("question", "Second ?"),
        ("texte", "Finie"),
        ("fin", None),
    )
    assert [ligne[11:] for ligne in lignes_du_journal(d)[1:]] == ["Suggestion : Finie"]


def test_paire_en_echec_n_arrete_pas_la_boucle(d, usage, capfd):
    recus = passer(d, ("latence", "pas un nombre"), ("statut", "encore là"))
    assert recus == [("statut", "encore là")]
    (nom, proprietes), *_ = usage.lus()
    assert (nom, proprietes["lieu"]) == ("erreur", "boucle")
    assert capfd.readouterr().err


def test_sans_fenetre_la_page_ne_recoit_rien(d):
    fenetre, d.fenetre = d.fenetre, None
    for paire in (("question", "Perdue ?"), ("texte", "Oui"), ("fin", None)):
        d.evenements.put(paire)
    attendre(lambda: len(lignes_du_journal(d)) == 2)
    d.fenetre = fenetre
    assert passer(d, ("statut", "revenue")) == [("statut", "revenue")]


PAS_GARDEE = "Cette réponse de l'IA n'a pas pu être gardée pour validation. "
APPRISE = [("question", "Quels sont vos délais de livraison ?"), ("texte", "Deux jours.")]


def test_apprendre_en_echec_la_fin_arrive(d, usage):
    # A folder where the waiting answers' file should be: reading it fails.
    dossier = d._dossier_documents() / "a-valider.json"
    dossier.mkdir()
    try:
        *recus, derniere = passer(d, *APPRISE, ("fin", None))
    finally:
        dossier.rmdir()
    cause = f"« {dossier} » est un dossier, pas un fichier."
    assert (recus, derniere) == ([*APPRISE, ("erreur", PAS_GARDEE + cause)], ("fin", None))
    assert lignes_du_journal(d)[-1].endswith("Suggestion : Deux jours.")
    assert [(n, p["lieu"]) for n, p in usage.lus() if n == "erreur"] == [("erreur", "apprendre")]


def test_une_reponse_apprise_sur_un_disque_plein_est_dite_a_la_page(d):
    dossier = pathlib.Path(d._dossier_documents())
    with disque_plein(dossier) as disque:
        disque.remplir()
        recus = passer(d, *APPRISE, ("fin", None))
        assert not (dossier / "a-valider.json").exists()
    fichier = dossier / "a-valider.json"
    plein = f"Le fichier « {fichier} » ne peut pas être écrit : le disque est plein."
    assert recus == [*APPRISE, ("erreur", PAS_GARDEE + plein), ("fin", None)]


@pytest.mark.parametrize(
    "fin, marque, apprise",
    [(None, "", True), ({"interrompue": True}, " (réponse interrompue)", False)],
    ids=["entiere", "coupee"],
)
def test_une_reponse_coupee_est_dite_et_jamais_apprise(d, fin, marque, apprise):
    paires = [("question", "Quels sont vos délais de livraison ?"), ("texte", "Nous livrons")]
    assert passer(d, *paires, ("latence", 1.4), ("fin", fin))[-1] == ("fin", fin)
    ligne = lignes_du_journal(d)[-1]
    assert ligne.endswith("Suggestion : Nous livrons   [premiers mots en 1.4 s]" + marque)
    # Read back, the marker stays part of the suggestion's text.
    (lue,) = [e for e in copilote.lire_journal(d.journal) if e["genre"] == "suggestion"]
    assert (lue["texte"], lue["latence"]) == ("Nous livrons" + marque, 1.4)
    assert bool(d.a_valider()) is apprise


class FenetreLente(FenetreEnregistreuse):
    def run_js(self, script):
        time.sleep(0.002)
        super().run_js(script)


def test_arret_sans_vider_la_file(orchestre):  # noqa: F811
    d = orchestre(mode="commercial", fenetre=FenetreLente())
    for n in range(1000):
        d.evenements.put(("statut", n))
    d._distribuer()
    d.arreter()
    # Stopped, the loop takes no further pair, however many wait.
    assert len(d.fenetre.evenements) < 1000 and not d.evenements.empty()
