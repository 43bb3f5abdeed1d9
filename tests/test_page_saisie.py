"""The input line: questions, "+" notes and "/" recipes, and what the page says of each."""

import pytest
from playwright.sync_api import expect

from doubles.page import Echec, etat_page, page  # noqa: F401  (fixture)


@pytest.mark.parametrize(
    "ligne, mot, dit, efface",
    [
        ("+ Rappeler lundi", "note", "Note ajoutée au journal de l'échange.", True),
        ("+   ", "note", "Note vide : écris ton texte après le +.", False),
        (
            "/",
            "recettes",
            "Recette inconnue. Essaie /resume, /actions, /mail, /questions, /coach ou /rate.",
            False,
        ),
        (
            "/Résumé merci",
            "recette",
            "Recette lancée : sa réponse s'affichera en haut dans un instant.",
            True,
        ),
        ("/mail", "sans_ia", "Les recettes ont besoin d'une IA : connecte-en une.", False),
        (
            "/coach",
            "vide",
            "Rien à reprendre : l'échange n'a pas encore commencé. Lance l'écoute, ou écris une note avec +.",
            False,
        ),
        (
            "  Quel délai ?  ",
            "fiche",
            "Réponse trouvée dans tes fiches : elle s'affiche en haut.",
            True,
        ),
        (
            "Et la garantie ?",
            "document",
            "Passage trouvé dans tes documents : il s'affiche en haut.",
            True,
        ),
        (
            "Et la garantie ?",
            "rien",
            "Rien trouvé dans tes fiches ni tes documents. Avec une IA connectée, elle répondrait.",
            True,
        ),
        (
            "Comment justifier le prix ?",
            None,
            "Question envoyée à l'IA : sa réponse s'affichera en haut.",
            True,
        ),
    ],
)
def test_chaque_ligne_dit_ce_qu_elle_est_devenue(page, ligne, mot, dit, efface):  # noqa: F811
    page.ouvrir(reponses={"demander": mot})
    o = page.onglet
    champ = o.locator("#ligne")
    champ.fill(ligne)
    champ.press("Enter")
    expect(o.locator("#retour-saisie p")).to_have_text(dit)
    expect(champ).to_have_value("" if efface else ligne)
    assert page.appels("demander") == [[ligne]]


def test_sans_ia_un_bouton_mene_a_la_connexion(page):  # noqa: F811
    page.ouvrir(etat=etat_page(ia=False), reponses={"demander": "sans_ia"})
    page.retenir("connexion")
    o = page.onglet
    o.locator("#ligne").fill("/resume")
    o.get_by_role("button", name="Envoyer").click()
    o.locator("#retour-saisie").get_by_role("button", name="Connecter une IA").click()
    expect(o.get_by_role("tab", name="IA")).to_have_attribute("aria-selected", "true")


def test_une_ligne_vide_n_appelle_rien_et_l_aide_suit_la_frappe(page):  # noqa: F811
    page.ouvrir(etat=etat_page(ia=False))
    o = page.onglet
    champ = o.locator("#ligne")
    aide = o.locator("#retour-saisie")
    for ligne, attendu in [
        ("+", "Entrée : la note est écrite dans le journal de l'échange."),
        ("  /r", "Recettes : /resume, /actions, /mail, /questions, /coach ou /rate."),
        ("Quel prix", "Entrée : cherche la réponse dans tes fiches et tes documents."),
    ]:
        champ.fill(ligne)
        expect(aide).to_have_text(attendu)
    champ.fill("   ")
    expect(aide).to_be_hidden()
    champ.press("Enter")
    champ.fill("Quel prix")
    champ.press("Escape")
    expect(champ).to_have_value("")
    assert page.appels("demander") == []


def test_une_saisie_qui_echoue_reste_dans_la_ligne(page):  # noqa: F811
    page.ouvrir(reponses={"demander": Echec("Le journal n'a pas pu être écrit")})
    o = page.onglet
    champ = o.locator("#ligne")
    champ.fill("+ Rappeler lundi")
    champ.press("Enter")
    expect(o.get_by_role("alert")).to_contain_text("Le journal n'a pas pu être écrit")
    expect(champ).to_have_value("+ Rappeler lundi")
    expect(o.get_by_role("button", name="Envoyer")).to_have_attribute("aria-busy", "false")
