"""The settings panel: each control saves its setting, shows the stored value, and takes it
back when the application refuses the change."""

import pytest
from playwright.sync_api import expect

from doubles.page import Echec, cote_transcription, etat_page, page  # noqa: F401  (fixture)

MICROS = {"liste": ["Micro USB", "Réseau de micros"], "actuel": "", "defaut": "Réseau de micros"}


def ouvrir_reglages(page, micros=MICROS, **etat):
    page.ouvrir(etat=etat_page(**etat), reponses={"micros": micros})
    page.onglet.get_by_role("button", name="Panneaux").click()
    page.onglet.get_by_role("tab", name="Réglages").click()
    return page.onglet


def cocher(o, nom, valeur):
    o.locator("input[name=%s]" % nom).set_checked(valeur)


def choisir(o, nom, valeur):
    o.locator("input[name=%s][value=%s]" % (nom, valeur)).check()


def glisser(o, nom, valeur):
    o.locator("input[name=%s]" % nom).fill(str(valeur))


def taper(o, nom, valeur):
    o.locator("input[name=%s]" % nom).fill(valeur)
    o.locator("input[name=%s]" % nom).press("Enter")


def selectionner(o, nom, valeur):
    o.locator("select[name=%s]" % nom).select_option(valeur)


@pytest.mark.parametrize(
    "action, cle, valeur",
    [
        (cocher, "auto", False),
        (cocher, "epingle", False),
        (cocher, "micro", False),
        (cocher, "statistiques", False),
        (choisir, "format", "mots_cles"),
        (choisir, "registre", "tu"),
        (choisir, "theme", "sombre"),
        (choisir, "transcription", "whisper"),
        (glisser, "taille", 21),
        (taper, "interlocuteur_nom", "Société Éole"),
        (selectionner, "micro_nom", "Micro USB"),
    ],
)
def test_chaque_reglage_est_enregistre(page, action, cle, valeur):
    o = ouvrir_reglages(page)
    expect(o.locator("select[name=micro_nom]")).to_be_enabled()
    action(o, cle, valeur)
    o.wait_for_function("window.__pontFactice.appels.some(([n]) => n === 'reglage')")
    assert page.appels("reglage") == [[cle, valeur]]


def test_les_effets_visibles_d_un_reglage(page):
    o = ouvrir_reglages(page)
    choisir(o, "theme", "sombre")
    expect(o.locator("html")).to_have_attribute("data-theme", "sombre")
    glisser(o, "taille", 22)
    o.wait_for_function(
        "getComputedStyle(document.documentElement).getPropertyValue('--taille').trim() === '22px'"
    )
    choisir(o, "transcription", "whisper")
    expect(o.get_by_text("Whisper servira au prochain démarrage")).to_be_visible()


RELAIS = "la transcription rapide n'a pas pu être chargée"
MEDIUM_ABSENT = cote_transcription(
    "Whisper (medium)", "le modèle n'a pas pu être chargé", "indisponible"
)


@pytest.mark.parametrize(
    "lui, moi, texte",
    [
        (
            cote_transcription("Whisper (small)", RELAIS),
            cote_transcription("Whisper (small)", RELAIS),
            f"En service : Whisper (small), car {RELAIS}.",
        ),
        (cote_transcription(), cote_transcription(), "En service : Parakeet."),
        (
            MEDIUM_ABSENT,
            MEDIUM_ABSENT,
            "Whisper (medium) : le modèle n'a pas pu être chargé. Rien n'est transcrit jusqu'au"
            " prochain démarrage.",
        ),
        # One worker's load failed and the other's did not: each side says its own.
        (
            cote_transcription(),
            cote_transcription("Whisper (small)", RELAIS),
            f"Pour le client : Parakeet. Pour toi : Whisper (small), car {RELAIS}.",
        ),
        (
            cote_transcription("Whisper (small)", RELAIS, "chargement"),
            cote_transcription(),
            f"Pour le client : Whisper (small), car {RELAIS} (chargement en cours…). Pour toi :"
            " Parakeet.",
        ),
        (
            cote_transcription(),
            MEDIUM_ABSENT,
            "Pour le client : Parakeet. Pour toi : Whisper (medium) n'a pas pu être chargé, rien"
            " n'est transcrit jusqu'au prochain démarrage.",
        ),
    ],
)
def test_le_moteur_de_transcription_qui_tourne(page, lui, moi, texte):
    # The choice stays the stored one; beside it, what actually runs and why.
    o = ouvrir_reglages(page, transcription={"lui": lui, "moi": moi})
    expect(o.locator(".reglages-en-service")).to_have_text(texte)
    expect(o.locator("input[name=transcription][value=parakeet]")).to_be_checked()
    tiny = cote_transcription("Whisper (tiny)")
    page.recevoir("transcription", {"lui": tiny, "moi": tiny})
    expect(o.locator(".reglages-en-service")).to_have_text("En service : Whisper (tiny).")


def test_les_controles_montrent_les_reglages_enregistres(page):
    reglages = {
        "format": "mots_cles",
        "registre": "vous",
        "theme": "sombre",
        "taille": 40,
        "transcription": "small",
        "statistiques": False,
        "epingle": False,
        "interlocuteur_nom": "<b>Durand</b>",
        "micro_nom": "Ancien micro",
    }
    o = ouvrir_reglages(page, micros={**MICROS, "actuel": "Ancien micro"}, reglages=reglages)
    expect(o.locator("input[name=format][value=mots_cles]")).to_be_checked()
    expect(o.locator("input[name=registre][value=vous]")).to_be_checked()
    expect(o.locator("input[name=theme][value=sombre]")).to_be_checked()
    expect(o.locator("input[name=transcription][value=whisper]")).to_be_checked()
    expect(o.locator("input[name=taille]")).to_have_value("26")
    expect(o.locator("input[name=statistiques]")).not_to_be_checked()
    expect(o.locator("input[name=epingle]")).not_to_be_checked()
    expect(o.locator("input[name=auto]")).to_be_checked()
    expect(o.locator("input[name=interlocuteur_nom]")).to_have_value("<b>Durand</b>")
    micro = o.locator("select[name=micro_nom]")
    expect(micro).to_have_value("Ancien micro")
    expect(micro.locator("option")).to_have_text(
        [
            "Micro par défaut (Réseau de micros)",
            "Micro USB",
            "Réseau de micros",
            "Ancien micro (débranché ?)",
        ]
    )
    assert page.appels("micros") == [[]] and page.appels("reglage") == []


def test_un_reglage_refuse_reprend_la_valeur_enregistree(page):
    o = ouvrir_reglages(page)
    page.repondre("reglage", Echec("Disque plein"))
    o.locator("input[name=epingle]").click()
    expect(o.get_by_role("alert")).to_contain_text("Disque plein")
    expect(o.locator("input[name=epingle]")).to_be_checked()
    o.locator("input[name=theme][value=sombre]").click()
    expect(o.locator("input[name=theme][value=clair]")).to_be_checked()
    expect(o.locator("html")).to_have_attribute("data-theme", "clair")


def test_un_changement_que_l_application_n_a_pas_garde_est_dit_tel_quel(page):
    plein = "Le fichier « reglages.json » ne peut pas être écrit : le disque est plein."
    o = ouvrir_reglages(page, reglages={"appels_ignores": ["Teams"]})
    page.repondre("reglage", {"erreur": plein})
    o.locator("input[name=theme][value=sombre]").click()
    expect(o.get_by_role("alert")).to_contain_text(plein)
    expect(o.locator("input[name=theme][value=clair]")).to_be_checked()
    expect(o.locator("html")).to_have_attribute("data-theme", "clair")

    o.get_by_role("alert").get_by_role("button").click()
    page.repondre(
        "reactiver_appels", {**etat_page(reglages={"appels_ignores": ["Teams"]}), "erreur": plein}
    )
    o.get_by_role("button", name="Les proposer à nouveau").click()
    expect(o.get_by_role("alert")).to_contain_text(plein)
    expect(o.get_by_text("Applications ignorées : Teams.")).to_be_visible()
    expect(o.get_by_text("C'est fait")).to_have_count(0)

    o.get_by_role("alert").get_by_role("button").click()
    page.repondre("changer_mode", {**etat_page(), "erreur": plein})
    o.locator("#choix-mode").click()
    o.get_by_role("menuitemradio", name="Entretien", exact=True).click()
    expect(o.get_by_role("alert")).to_contain_text(plein)
    expect(o.locator("#choix-mode")).to_have_attribute("data-mode", "commercial")
    expect(o.get_by_text("un nouvel échange commence")).to_have_count(0)


def test_sans_micro_le_panneau_dit_quoi_faire(page):
    page.ouvrir(reponses={"micros": Echec("PortAudioError: no default input device")})
    page.onglet.get_by_role("button", name="Panneaux").click()
    page.onglet.get_by_role("tab", name="Réglages").click()
    o = page.onglet
    expect(o.get_by_text("Aucun micro n'a été trouvé")).to_be_visible()
    expect(o.locator("select[name=micro_nom]")).to_be_disabled()


def test_les_applications_d_appel_ignorees_reviennent(page):
    o = ouvrir_reglages(page, reglages={"appels_ignores": ["Teams", "Zoom"]})
    expect(o.get_by_text("Applications ignorées : Teams, Zoom.")).to_be_visible()
    page.repondre("reactiver_appels", etat_page(reglages={"appels_ignores": []}))
    o.get_by_role("button", name="Les proposer à nouveau").click()
    expect(o.get_by_text("Aucune application d'appel n'est ignorée.")).to_be_visible()
    expect(o.get_by_role("button", name="Les proposer à nouveau")).to_be_hidden()
    assert page.appels("reactiver_appels") == [[]]
