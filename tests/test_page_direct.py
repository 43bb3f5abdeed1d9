"""The live screen: live cards over a whole call, the streamed answer, the transcript and the
two sides, listening, ending the exchange and the mode, at both window sizes."""

import re

import pytest
from playwright.sync_api import expect

from doubles.page import (  # noqa: F401  (fixture)
    GRAND,
    PETIT,
    Echec,
    cote_transcription,
    etat_page,
    page,
)


def carte(genre, titre, **champs):
    return {
        "genre": genre,
        "cle": "%s|%s" % (genre, titre),
        "titre": titre,
        "demande": titre,
        "reponse": "…",
        "mots_cles": [],
        **champs,
    }


def grille(i, faits):
    return carte(
        "grille",
        "Parle-moi de ton dernier projet",
        cle="grille|%d" % i,
        reponse="Cherche : du concret",
        faits=faits,
        source="Grille.md",
    )


def fil(onglet):
    """The live list, top first: (block id, partial?, card titles), or ("réponse", title)."""
    return onglet.evaluate(
        """() => [...document.querySelectorAll('.fil > .bloc, .fil > .reponse')].map((e) => e.matches('.bloc')
              ? [e.dataset.bloc, e.matches('.provisoire'), [...e.querySelectorAll('.carte-titre')].map((t) => t.textContent)]
              : ['réponse', e.querySelector('.reponse-titre').textContent])"""
    )


@pytest.fixture
def appel(page):  # noqa: F811
    page.ouvrir(etat=etat_page(ecoute="ecoute", documents=[{"id": 0}]))
    return page


def test_les_blocs_suivent_un_appel_entier(appel):
    prix = carte("fiche", "Prix", reponse="29 € par mois")
    tarifs = carte("documents", "Tarifs", source="Tarifs.pdf")
    delai = carte("type", "Délai")
    etapes = [
        (("direct", {"id": 0, "final": False, "cartes": [prix]}), [["0", True, ["Prix"]]]),
        (
            ("direct", {"id": 0, "final": False, "cartes": [prix, tarifs]}),
            [["0", True, ["Prix", "Tarifs"]]],
        ),
        (("direct", {"id": 0, "final": True, "cartes": [prix]}), [["0", False, ["Prix"]]]),
        (
            ("direct", {"id": 1, "final": False, "cartes": [delai]}),
            [["1", True, ["Délai"]], ["0", False, ["Prix"]]],
        ),
        (("direct", {"id": 1, "final": True, "cartes": []}), [["0", False, ["Prix"]]]),
        (
            (
                "direct",
                {"id": "grille-2", "final": True, "cartes": [grille(2, ["1/3 questions posées"])]},
            ),
            [["grille-2", False, ["Parle-moi de ton dernier projet"]], ["0", False, ["Prix"]]],
        ),
        (
            (
                "direct",
                {"id": "grille-2", "final": True, "cartes": [grille(2, ["2/3 questions posées"])]},
            ),
            [["grille-2", False, ["Parle-moi de ton dernier projet"]], ["0", False, ["Prix"]]],
        ),
        (
            ("rappel", ["fiche|Prix", "type|Garantie"]),
            [
                ["rappel-fiche|Prix", False, ["Prix"]],
                ["rappel-type|Garantie", False, ["Garantie"]],
                ["grille-2", False, ["Parle-moi de ton dernier projet"]],
                ["0", False, ["Prix"]],
            ],
        ),
    ]
    o = appel.onglet
    for (genre, valeur), attendu in etapes:
        appel.recevoir(genre, valeur)
        assert fil(o) == attendu, (genre, valeur)
    expect(o.locator("[data-bloc='grille-2'] .carte-faits")).to_have_text("2/3 questions posées")
    rappel = o.locator("[data-bloc='rappel-fiche|Prix']")
    expect(rappel.locator(".badge-rappel")).to_have_text("Déjà vue")
    expect(rappel.locator(".carte-texte")).to_have_text("29 € par mois")
    expect(o.locator(".fil-vide")).to_have_count(0)


@pytest.mark.parametrize(
    "c, badge, visibles",
    [
        (
            carte(
                "fiche",
                "Quel est le prix ?",
                demande="c'est combien",
                reponse="29 €",
                mots_cles=["29 €", "sans engagement"],
            ),
            "Fiche préparée",
            ["Entendu : « c'est combien »", "29 €", "sans engagement"],
        ),
        (
            carte("type", "Tes défauts ?", trame=True, reponse="Un vrai défaut → ce que tu fais"),
            "Trame",
            ["Un vrai défaut → ce que tu fais"],
        ),
        (
            carte("documents", "Livraison", source="CGV.pdf", reponse="Sous 48 h."),
            "Dans tes documents",
            ["CGV.pdf", "Sous 48 h."],
        ),
        (
            carte("absent", "Et la garantie ?", reponse="Rien dans tes fiches ni tes documents."),
            "Rien de préparé",
            ["Rien dans tes fiches ni tes documents."],
        ),
        (
            grille(0, ["1/5 questions posées", "Ensuite : « Pourquoi nous ? »"]),
            "Grille d'entretien",
            [
                "Cherche : du concret",
                "1/5 questions posées",
                "Ensuite : « Pourquoi nous ? »",
                "Grille.md",
            ],
        ),
    ],
)
def test_chaque_genre_de_carte_a_son_titre(appel, c, badge, visibles):
    appel.recevoir("direct", {"id": 7, "final": True, "cartes": [c]})
    montree = appel.onglet.locator(".carte")
    expect(montree.locator(".badge")).to_have_text(badge)
    expect(montree.locator(".carte-titre")).to_have_text(c["titre"])
    for texte in visibles:
        expect(montree).to_contain_text(texte)


def _boites(onglet):
    return onglet.evaluate(
        """() => ['.zone-reponse', '.fil', '.transcription'].map((s) => {
              const r = document.querySelector(s).getBoundingClientRect();
              return [r.top, r.height];
            })"""
    )


def test_sans_ia_la_boite_vide_tient_sur_une_ligne(page):  # noqa: F811
    page.ouvrir(etat=etat_page(ecoute="ecoute", ia=False, documents=[{"id": 0}]))
    o = page.onglet
    expect(o.locator(".reponse-vide")).to_contain_text("Sans IA")
    (_, hauteur), _, _ = _boites(o)
    assert hauteur < 60
    # Once an engine is connected, the box keeps its fixed height for the answers to come.
    page.repondre("etat", etat_page(ecoute="ecoute", ia=True, documents=[{"id": 0}]))
    o.evaluate("() => import('./page/etat.js').then((m) => m.rafraichir())")
    expect(o.locator(".reponse-vide")).to_contain_text("Les réponses de l'IA")
    (_, hauteur), _, _ = _boites(o)
    assert hauteur >= 150


def test_la_reponse_en_flux_grandit_sans_rien_deplacer(appel):
    o = appel.onglet
    appel.recevoir(
        "direct", {"id": 0, "final": True, "cartes": [carte("fiche", "Prix", reponse="29 €")]}
    )
    appel.recevoir("question", "Ma question · comment répondre au prix ?")
    appel.recevoir("latence", 0.8)
    appel.recevoir("texte", "Commence ")
    avant = _boites(o)
    for i in range(60):
        appel.recevoir("texte", "par la valeur %d, " % i)
    assert _boites(o) == avant
    reponse = o.locator(".zone-reponse .reponse")
    expect(reponse).to_have_attribute("aria-busy", "true")
    expect(reponse).to_have_class("reponse reponse-ia etiquette-suggestion deborde")
    appel.recevoir("fin")
    expect(reponse).to_have_attribute("aria-busy", "false")
    texte = reponse.locator(".reponse-texte").inner_text()
    assert texte.startswith("Commence par la valeur 0, ") and texte.endswith("par la valeur 59, ")

    # The newest answer is the largest thing on screen, in its type and its box.
    tailles = o.evaluate(
        """() => [...document.querySelectorAll('.reponse-texte, .carte-texte, .ligne, .carte-titre')].map((e) => {
              const r = e.closest('.reponse, .carte, .ligne').getBoundingClientRect();
              return [e.matches('.zone-reponse .reponse-texte'), parseFloat(getComputedStyle(e).fontSize), r.width * r.height];
            })"""
    )
    reponse_ = [t for t in tailles if t[0]][0]
    assert all(t[1] < reponse_[1] and t[2] < reponse_[2] for t in tailles if not t[0])


def test_une_nouvelle_question_avant_la_fin_commence_une_autre_reponse(appel):
    o = appel.onglet
    appel.recevoir("question", "Quel est votre délai ?")
    appel.recevoir("texte", "48 h")
    appel.recevoir("question", "À demander")
    appel.recevoir("texte", "Quel volume par mois ?")
    appel.recevoir("fin")
    expect(o.locator(".zone-reponse .reponse-titre")).to_have_text("À demander")
    expect(o.locator(".zone-reponse .reponse-texte")).to_have_text("Quel volume par mois ?")
    ancienne = o.locator(".fil .reponse")
    expect(ancienne).to_have_class("reponse reponse-ia etiquette-suggestion ancienne inachevee")
    expect(ancienne.locator(".reponse-texte")).to_have_text("48 h")


def test_une_reponse_coupee_le_dit_jusque_dans_le_fil(appel):
    o = appel.onglet
    appel.recevoir("question", "Quel est votre délai ?")
    appel.recevoir("texte", "Nous livrons")
    appel.recevoir("fin", {"interrompue": True})
    reponse = o.locator(".zone-reponse .reponse")
    expect(reponse).to_have_attribute("aria-busy", "false")
    expect(reponse.locator(".reponse-texte")).to_contain_text("Nous livrons")
    expect(reponse.locator(".reponse-texte .reponse-coupee")).to_have_text(
        "Réponse interrompue : l'IA s'est arrêtée avant la fin."
    )
    appel.recevoir("question", "Et en Corse ?")
    appel.recevoir("texte", "Aussi, sous trois jours.")
    appel.recevoir("fin")
    expect(o.locator(".zone-reponse .reponse-coupee")).to_have_count(0)
    expect(o.locator(".fil .reponse .reponse-coupee")).to_have_count(1)


@pytest.mark.parametrize(
    "titre, badge, classe",
    [
        ("Complément IA", None, "etiquette-complement"),
        ("À demander", None, "etiquette-demander"),
        ("À demander aussi", "Suggestion", "etiquette-suggestion"),
        ("Ma question · <b>délai</b> ?", None, "etiquette-suggestion"),
        ("Quel est votre délai ?", "Suggestion", "etiquette-suggestion"),
    ],
)
def test_les_reponses_de_l_ia_sont_titrees_comme_l_application_les_nomme(
    appel, titre, badge, classe
):
    appel.recevoir("question", titre)
    reponse = appel.onglet.locator(".zone-reponse .reponse")
    expect(reponse.locator(".reponse-titre")).to_have_text(titre)
    expect(reponse).to_have_class("reponse reponse-ia %s" % classe)
    expect(reponse.locator(".badge")).to_have_count(0 if badge is None else 1)
    if badge:
        expect(reponse.locator(".badge")).to_have_text(badge)


@pytest.mark.parametrize(
    "genre, valeur, badge, titre, texte",
    [
        (
            "fiche",
            {"titre": "Quel est le prix ?", "reponse": "29 €", "mots_cles": ["29 €"]},
            "Fiche préparée",
            "Quel est le prix ?",
            "29 €",
        ),
        (
            "passage",
            {
                "question": "Et la livraison ?",
                "document": "CGV",
                "titre": "Article 4",
                "texte": "Sous 48 h.",
                "score": 0.7,
            },
            "Dans tes documents",
            "Et la livraison ?",
            "Sous 48 h.",
        ),
        (
            "recette",
            {"titre": "Résumé de l'échange", "texte": "- Budget validé\n- Rappel lundi"},
            "Recette",
            "Résumé de l'échange",
            "- Budget validé\n- Rappel lundi",
        ),
    ],
)
def test_fiches_passages_et_recettes_viennent_en_haut(appel, genre, valeur, badge, titre, texte):
    appel.recevoir(genre, valeur)
    reponse = appel.onglet.locator(".zone-reponse .reponse")
    expect(reponse.locator(".badge")).to_have_text(badge)
    expect(reponse.locator(".reponse-titre")).to_have_text(titre)
    expect(reponse.locator(".reponse-texte")).to_have_text(texte)


def test_la_transcription_des_deux_cotes_et_leur_etat(page):  # noqa: F811
    page.ouvrir(etat=etat_page(ecoute="ecoute", reglages={"micro": False}))
    o = page.onglet
    lui, moi = o.locator(".cote-lui"), o.locator(".cote-moi")
    expect(moi).to_have_text("Moi · micro coupé")
    page.recevoir("son", {"etat": "voix", "niveau": 0.8})
    expect(lui).to_have_text("Le client · parle")
    expect(o.locator(".jauge")).to_have_attribute("aria-label", "Son de l'appel : voix, 80 %")

    page.recevoir("silence_lui", "le client")
    expect(o.locator(".alerte-silence")).to_contain_text("Le client n'est pas entendu")
    page.recevoir("partiel", "Bonjour je")
    page.recevoir("partiel", "Bonjour je voudrais")
    page.recevoir("moi", {"heure": "10:00:02", "texte": "Oui ?"})
    page.recevoir("client", {"heure": "10:00:03", "texte": "Bonjour, je voudrais <b>un devis</b>."})
    page.recevoir("note", {"heure": "10:00:04", "texte": "Devis à envoyer"})
    lignes = o.locator(".ligne")
    expect(lignes).to_have_text(
        [
            "Moi10:00:02Oui ?",
            "Le client10:00:03Bonjour, je voudrais <b>un devis</b>.",
            "Note10:00:04Devis à envoyer",
        ]
    )
    expect(o.locator(".ligne b, .ligne-partiel")).to_have_count(0)
    expect(o.locator(".alerte-silence")).to_be_hidden()

    page.recevoir("ecoute", "pause")
    expect(lui).to_have_text("Le client · pas d'écoute")
    expect(moi).to_have_text("Moi · pas d'écoute")


# Counts what the page changes in its document until `compter()` is called.
_OBSERVER = """() => {
  const changes = [];
  new MutationObserver((m) => changes.push(...m)).observe(document, {
    subtree: true, childList: true, attributes: true, characterData: true,
  });
  window.compter = () => changes.splice(0).map((m) => m.attributeName || m.type);
}"""


@pytest.mark.parametrize(
    "ecoute, son, cote, jauge",
    [
        ("ecoute", {"etat": "silence", "niveau": 0}, "Le client · silence", "silence, 0 %"),
        ("ecoute", {"etat": "son", "niveau": 0.44}, "Le client · son entendu", "son, 44 %"),
        ("ecoute", {"etat": "voix", "niveau": 0.87}, "Le client · parle", "voix, 87 %"),
        ("veille", {"etat": "silence", "niveau": 0}, "Le client · pas d'écoute", "silence, 0 %"),
    ],
)
def test_le_niveau_repete_ne_touche_pas_la_page(page, ecoute, son, cote, jauge):  # noqa: F811
    # The level comes about seven times a second, most often unchanged: rewriting the same
    # text, data and style each time kept the web process busy while nothing was said.
    page.ouvrir(etat=etat_page(ecoute=ecoute))
    o = page.onglet
    page.recevoir("son", {"etat": "voix", "niveau": 0.5})
    page.recevoir("son", son)
    expect(o.locator(".cote-lui")).to_have_text(cote)
    expect(o.locator(".jauge")).to_have_attribute("aria-label", "Son de l'appel : " + jauge)
    o.evaluate(_OBSERVER)
    for _ in range(5):
        page.recevoir("son", son)
    assert o.evaluate("window.compter()") == []
    page.recevoir("son", {"etat": "voix", "niveau": 0.9})
    assert o.evaluate("window.compter()")  # a new level is still shown
    if ecoute == "ecoute":
        expect(o.locator(".cote-lui")).to_have_text("Le client · parle")
    expect(o.locator(".jauge")).to_have_attribute("aria-label", "Son de l'appel : voix, 90 %")


def test_un_cote_perdu_reste_dit_jusqu_a_son_retour(page):  # noqa: F811
    page.ouvrir(etat=etat_page(ecoute="ecoute"))
    o = page.onglet
    lui, moi = o.locator(".cote-lui"), o.locator(".cote-moi")
    page.recevoir("capture_perdue", {"lui": True, "moi": True})
    page.recevoir("son", {"etat": "voix", "niveau": 0.8})  # the meter says nothing over it
    expect(lui).to_have_text("Le client · son de l'appel perdu")
    expect(moi).to_have_text("Moi · micro perdu")
    expect(o.locator(".voyant-son")).to_have_attribute("data-etat", "perdu")
    expect(o.locator(".cote-moi .cote-etat")).to_have_attribute("title", re.compile("reconnexion"))
    expect(o.locator(".lignes-vide")).to_contain_text("Le son n'arrive plus")
    page.capture("cotes-perdus")
    page.recevoir("ecoute", "pause")  # nor does listening switched off
    expect(lui).to_have_text("Le client · son de l'appel perdu")
    page.recevoir("ecoute", "ecoute")

    page.recevoir("capture_perdue", {"lui": False, "moi": True})
    expect(lui).to_have_text("Le client · silence")
    page.recevoir("son", {"etat": "voix", "niveau": 0.8})
    expect(lui).to_have_text("Le client · parle")
    expect(moi).to_have_text("Moi · micro perdu")
    page.recevoir("capture_perdue", {"lui": False, "moi": False})
    expect(moi).to_have_text("Moi · micro actif")
    expect(o.locator(".cote-perdu, .cote-etat[title]")).to_have_count(0)
    expect(o.locator(".lignes-vide")).to_contain_text("dès que quelqu'un parle")


def test_un_cote_sans_transcription_reste_dit(page):  # noqa: F811
    absent = ("Whisper (medium)", "le modèle n'a pas pu être chargé")
    chargement = cote_transcription(*absent, "chargement")
    page.ouvrir(
        etat=etat_page(ecoute="veille", transcription={"lui": chargement, "moi": chargement})
    )
    o = page.onglet
    lui, moi = o.locator(".cote-lui"), o.locator(".cote-moi")
    expect(lui).to_have_text("Le client · pas d'écoute")
    muet = cote_transcription(*absent, "indisponible")
    page.recevoir("transcription", {"lui": muet, "moi": muet})
    for etat in ["veille", "ecoute"]:
        page.recevoir("ecoute", etat)
        page.recevoir("son", {"etat": "voix", "niveau": 0.8})  # heard, but never written
        page.recevoir("statut", "30 réponses types prêtes à s'afficher")
        expect(lui).to_have_text("Le client · sans transcription")
        expect(moi).to_have_text("Moi · sans transcription")
    expect(o.locator(".cote-lui .cote-etat")).to_have_attribute(
        "title", re.compile("Ce que dit le client n'est pas transcrit")
    )
    expect(o.locator(".lignes-vide")).to_contain_text("La transcription est indisponible")


@pytest.mark.parametrize(
    "muet, micro, rien",
    [
        ("moi", True, False),  # the other party is still written
        ("lui", True, False),  # the user still is
        ("lui", False, True),  # the user would be, but the microphone is off
        ("moi", False, False),
    ],
)
def test_un_seul_cote_sans_transcription(page, muet, micro, rien):  # noqa: F811
    transcription = {"lui": cote_transcription(), "moi": cote_transcription()}
    transcription[muet] = cote_transcription("Whisper (medium)", None, "indisponible")
    page.ouvrir(
        etat=etat_page(ecoute="ecoute", reglages={"micro": micro}, transcription=transcription)
    )
    o = page.onglet
    autre = "moi" if muet == "lui" else "lui"
    expect(o.locator(f".cote-{muet}")).to_contain_text("sans transcription")
    expect(o.locator(f".cote-{autre}")).not_to_contain_text("sans transcription")
    vide = o.locator(".lignes-vide")
    if rien:
        expect(vide).to_contain_text("La transcription est indisponible")
    else:
        expect(vide).to_have_text("La transcription s'affichera ici dès que quelqu'un parle.")


@pytest.mark.parametrize(
    "bouton, methode, resultat, message",
    [
        ("Terminer", "terminer", "2024-05-02_090000", None),
        (
            "Terminer",
            "terminer",
            None,
            "Échange terminé. Il était trop court pour un compte rendu.",
        ),
        ("Nouvel échange", "nouvel_echange", None, "Nouvel échange commencé."),
    ],
)
def test_finir_l_echange_repart_d_un_ecran_vide(appel, bouton, methode, resultat, message):
    o = appel.onglet
    appel.repondre(methode, resultat)
    appel.recevoir("client", {"heure": "10:00:00", "texte": "Merci, au revoir."})
    appel.recevoir("direct", {"id": 3, "final": True, "cartes": [carte("fiche", "Prix")]})
    appel.recevoir("question", "À demander")
    o.get_by_role("button", name=bouton, exact=True).click()
    if message:
        expect(o.locator(".message")).to_have_text([message + "×"])
    else:
        # The exchange had a debrief to write: its screen opens and says so.
        expect(o.locator(".debrief")).to_be_visible()
        expect(o.locator(".message")).to_have_count(0)
    expect(o.locator(".ligne, .bloc, .reponse")).to_have_count(0)
    expect(o.locator(".reponse-vide")).to_be_visible()
    assert appel.appels(methode) == [[]]
    if methode == "terminer":
        expect(o.get_by_role("switch")).to_have_attribute("aria-checked", "false")


def test_l_interrupteur_et_le_mode(page):  # noqa: F811
    page.ouvrir(reponses={"ecoute": "ecoute"})
    o = page.onglet
    interrupteur = o.get_by_role("switch")
    interrupteur.click()
    expect(interrupteur).to_have_attribute("aria-checked", "true")
    expect(interrupteur).to_have_text("Écoute en cours")
    page.repondre("ecoute", "pause")
    interrupteur.click()
    expect(interrupteur).to_have_text("Écoute en pause")
    assert page.appels("ecoute") == [[True], [False]]

    # Going through the modes with the keyboard changes nothing until one is chosen.
    page.recevoir("client", {"heure": "10:00:00", "texte": "Bonjour"})
    page.repondre(
        "changer_mode", etat_page(mode="reunion", titre="Réunion", interlocuteur="l'interlocuteur")
    )
    mode = o.locator("#choix-mode")
    mode.focus()
    for touche in ["ArrowDown", "ArrowDown", "ArrowDown", "Tab"]:
        o.keyboard.press(touche)
    mode.focus()
    for touche in ["ArrowDown", "ArrowDown", "Escape"]:
        o.keyboard.press(touche)
    expect(mode).to_be_focused()
    expect(o.get_by_role("menu")).to_be_hidden()
    assert page.appels("changer_mode") == []
    for touche in ["ArrowDown", "ArrowUp", "Enter"]:
        o.keyboard.press(touche)
    expect(o.locator(".cote-lui")).to_contain_text("L'interlocuteur")
    expect(o.locator(".ligne")).to_have_count(0)
    expect(o.locator(".message")).to_contain_text("Mode « Réunion » : un nouvel échange commence.")
    expect(mode).to_have_attribute("data-mode", "reunion")

    page.repondre("changer_mode", Echec("Dossier introuvable"))
    mode.click()
    o.get_by_role("menuitemradio", name="Entretien", exact=True).click()
    expect(o.get_by_role("alert")).to_contain_text("Dossier introuvable")
    expect(mode).to_have_attribute("data-mode", "reunion")
    assert page.appels("changer_mode") == [["reunion"], ["entretien"]]


@pytest.mark.parametrize(
    "taille, texte",
    [(GRAND, 17), (PETIT, 17), (PETIT, 26)],
    ids=["520x860", "400x520", "400x520-grand-texte"],
)
@pytest.mark.parametrize("theme", ["clair", "sombre"])
def test_rien_ne_deborde_de_la_fenetre(page, taille, texte, theme):  # noqa: F811
    reglages = {"theme": theme, "taille": texte}
    page.ouvrir(etat=etat_page(ecoute="ecoute", a_valider=3, reglages=reglages), taille=taille)
    page.recevoir("ecoute", "ecoute")
    page.recevoir("statut", "Documents rechargés : Claude les utilise dès la prochaine question")
    page.recevoir(
        "client",
        {
            "heure": "10:02:11",
            "texte": "Pour dix postes, c'est combien par mois, installation comprise ?",
        },
    )
    page.recevoir(
        "direct",
        {
            "id": 3,
            "final": True,
            "cartes": [
                carte(
                    "fiche",
                    "Quel est le prix ?",
                    demande="c'est combien par mois",
                    reponse="29 € par poste et par mois, 25 € dès 10 postes.",
                    mots_cles=["29 €", "dégressif"],
                ),
                carte(
                    "documents",
                    "Tarifs 2025",
                    source="Grille-tarifaire-2025-version-finale-signée.pdf",
                    reponse="Remise de 15 % dès 10 licences.",
                ),
            ],
        },
    )
    page.recevoir(
        "question", "Ma question · comment justifier le prix face à un concurrent moins cher ?"
    )
    page.recevoir(
        "texte",
        "Mets en avant le coût total : l'installation est incluse, le support répond en 2 h et il n'y a aucun engagement.",
    )
    debordes = page.onglet.evaluate(
        """() => [...document.querySelectorAll('.entete *, .saisie *, .direct *')].filter((e) => {
              const r = e.getBoundingClientRect();
              return r.width && (r.left < -0.5 || r.right > innerWidth + 0.5);
            }).map((e) => e.className || e.tagName)"""
    )
    assert debordes == []
    assert page.onglet.evaluate("document.documentElement.scrollWidth") <= taille["width"]
    # At the usual text size each row of the header stays one line.
    lignes = page.onglet.evaluate(
        """() => [...document.querySelectorAll('.entete-ligne')].map((ligne) => {
              let nombre = 0, bas = -Infinity;
              for (const e of ligne.children) {
                const r = e.getBoundingClientRect();
                if (!r.width) continue;
                if (r.top >= bas - 1) nombre += 1;
                bas = Math.max(bas, r.bottom);
              }
              return nombre;
            })"""
    )
    assert texte > 17 or lignes == [1, 1], lignes
    page.capture("direct-%s-%d" % (theme, texte), taille)
