"""The learned answers on the page: how many wait, the list, one answer validated as it stands
or edited, dropped after a confirmation in the page, and the failures said in French."""

from playwright.sync_api import expect

from doubles.page import PETIT, Echec, etat_page, page  # noqa: F401  (fixture)


def entree(i, question, reponse="Trente euros par mois."):
    return {"id": f"{i}.000", "question": question, "reponse": reponse, "date": "30/12 09:1%d" % i}


PRIX = entree(1, "Quel est votre prix ?", "Trente euros par mois.\n# Sans engagement")
DELAIS = entree(2, "Et vos délais de livraison ?", "Deux semaines.")
PIEGE = entree(3, '<img src=x onerror="window.piege=1">', "<b>gras</b>")


def ouvrir(page, liste, **reponses):
    page.ouvrir(etat=etat_page(a_valider=len(liste)), reponses={"a_valider": liste, **reponses})
    compteur = page.onglet.locator("#apprises-compteur")
    expect(compteur).to_be_visible()
    compteur.click()
    expect(page.onglet.get_by_role("tab", name="À valider")).to_have_attribute(
        "aria-selected", "true"
    )
    return page.onglet


def lignes(o):
    return o.locator(".apprise")


def test_le_compte_suit_l_etat_et_les_evenements(page):
    page.ouvrir(etat=etat_page(a_valider=2))
    o = page.onglet
    compteur = o.locator("#apprises-compteur")
    expect(compteur).to_have_accessible_name("2 réponses apprises à valider")
    page.recevoir("a_valider", 1)
    expect(compteur).to_have_accessible_name("1 réponse apprise à valider")
    page.capture("apprises-compteur")
    page.recevoir("a_valider", 0)
    expect(compteur).to_be_hidden()

    # While the panel is open, an answer learned meanwhile joins the list.
    page.recevoir("a_valider", 1)
    page.repondre("a_valider", [PRIX])
    compteur.click()
    expect(lignes(o)).to_have_count(1)
    page.repondre("a_valider", [PRIX, DELAIS])
    page.recevoir("a_valider", 2)
    expect(lignes(o)).to_have_count(2)
    expect(compteur).to_contain_text("2")
    assert page.appels("a_valider") == [[], []]


def test_la_liste_montre_les_textes_en_texte(page):
    o = ouvrir(page, [PRIX, PIEGE])
    expect(lignes(o).nth(0)).to_contain_text("Quel est votre prix ?")
    expect(lignes(o).nth(0)).to_contain_text("Reçue le 30/12 09:11")
    expect(lignes(o).nth(0).locator(".apprise-reponse")).to_have_text(PRIX["reponse"])
    expect(lignes(o).nth(1)).to_contain_text(PIEGE["question"])
    expect(lignes(o).nth(1)).to_contain_text("<b>gras</b>")
    assert o.evaluate("window.piege") is None
    page.capture("apprises-liste")
    page.capture("apprises-liste", taille=PETIT)


def test_valider_telle_quelle_puis_modifiee(page):
    o = ouvrir(page, [PRIX, DELAIS], valider=etat_page(a_valider=[DELAIS]))
    lignes(o).nth(0).get_by_role("button", name="Valider").click()
    expect(lignes(o)).to_have_count(1)
    assert page.appels("valider") == [["1.000", PRIX["question"], PRIX["reponse"]]]
    expect(o.locator(".volet-statut")).to_contain_text(
        "Validée : « Quel est votre prix ? » est maintenant une fiche de ce mode."
    )
    expect(o.locator("#apprises-compteur")).to_have_accessible_name("1 réponse apprise à valider")
    expect(lignes(o).nth(0).get_by_role("button", name="Valider")).to_be_focused()

    # Edited: empty texts are refused before any call, then the edited texts go.
    ligne = lignes(o).nth(0)
    ligne.get_by_role("button", name="Modifier").click()
    expect(ligne.get_by_label("Réponse")).to_be_focused()
    ligne.get_by_label("Réponse").fill("  \n ")
    ligne.get_by_role("button", name="Valider").click()
    expect(o.locator(".volet-statut")).to_contain_text("doivent être remplies")
    assert len(page.appels("valider")) == 1
    page.capture("apprises-modifiee")

    page.repondre("valider", etat_page(a_valider=[]))
    ligne.get_by_label("Question").fill("Quels sont vos délais ?")
    ligne.get_by_label("Réponse").fill("Deux semaines.\nMots-clés : délai")
    ligne.get_by_role("button", name="Valider").click()
    expect(o.locator(".apprises-liste")).to_contain_text("Aucune réponse à valider")
    assert page.appels("valider")[1] == [
        "2.000",
        "Quels sont vos délais ?",
        "Deux semaines.\nMots-clés : délai",
    ]
    expect(o.locator("#apprises-compteur")).to_be_hidden()


def test_annuler_une_modification_rend_les_textes_recus(page):
    o = ouvrir(page, [PRIX])
    ligne = lignes(o).nth(0)
    ligne.get_by_role("button", name="Modifier").click()
    ligne.get_by_label("Réponse").fill("Autre chose.")
    # A learned answer arriving meanwhile leaves the row being edited as it is.
    page.repondre("a_valider", [PRIX, DELAIS])
    page.recevoir("a_valider", 2)
    expect(lignes(o)).to_have_count(2)
    expect(ligne.get_by_label("Réponse")).to_have_value("Autre chose.")
    ligne.get_by_role("button", name="Annuler").click()
    expect(ligne.locator(".apprise-reponse")).to_have_text(PRIX["reponse"])
    assert page.appels("valider") == []


def test_ignorer_se_confirme_dans_la_page(page):
    o = ouvrir(page, [PRIX, DELAIS], ignorer=[DELAIS])
    ligne = lignes(o).nth(0)
    ligne.get_by_role("button", name="Ignorer").click()
    expect(ligne).to_contain_text("Ignorer « Quel est votre prix ? » ?")
    ligne.get_by_role("button", name="Garder").click()
    assert page.appels("ignorer") == []
    expect(ligne.get_by_role("button", name="Valider")).to_be_visible()

    ligne.get_by_role("button", name="Ignorer").click()
    ligne.get_by_role("button", name="Ignorer").click()
    expect(lignes(o)).to_have_count(1)
    assert page.appels("ignorer") == [["1.000"]]
    expect(o.locator(".volet-statut")).to_contain_text("Réponse ignorée")
    expect(o.locator("#apprises-compteur")).to_have_accessible_name("1 réponse apprise à valider")


def test_les_echecs_se_disent_et_la_reponse_reste(page):
    disque = (
        "Le fichier des réponses apprises « reponses-apprises.md » ne peut pas être écrit : "
        "le disque est plein."
    )
    o = ouvrir(page, [PRIX], valider=Echec(disque, "OSError"), ignorer=Echec("fichier verrouillé"))
    lignes(o).nth(0).get_by_role("button", name="Valider").click()
    expect(o.get_by_role("alert")).to_contain_text(
        "La validation de la réponse n'a pas abouti : " + disque.rstrip(".")
    )
    expect(o.locator(".volet-statut")).to_have_text(
        "La réponse n'a pas été validée : elle reste dans la liste."
    )
    expect(lignes(o)).to_have_count(1)

    lignes(o).nth(0).get_by_role("button", name="Ignorer").click()
    lignes(o).nth(0).get_by_role("button", name="Ignorer").click()
    expect(o.locator(".volet-statut")).to_have_text(
        "La réponse n'a pas été retirée : elle reste dans la liste."
    )
    expect(lignes(o)).to_have_count(1)


def test_une_liste_illisible_se_relit(page):
    page.ouvrir(
        etat=etat_page(a_valider=1),
        reponses={"a_valider": Echec("a-valider.json illisible", "OSError")},
    )
    o = page.onglet
    o.locator("#apprises-compteur").click()
    expect(o.locator(".apprises-liste")).to_contain_text("n'ont pas pu être lues")
    expect(o.get_by_role("alert")).to_contain_text("La lecture des réponses à valider")
    page.repondre("a_valider", [DELAIS])
    o.get_by_role("button", name="Réessayer").click()
    expect(lignes(o)).to_have_count(1)


def test_condense_aux_mots_cles_puis_retour_a_la_reponse_complete(page):
    o = ouvrir(page, [PRIX], valider=etat_page(a_valider=[]))
    ligne = lignes(o).nth(0)
    ligne.get_by_role("button", name="Modifier").click()
    champ = ligne.get_by_label("Réponse")
    champ.fill("Trente euros par mois. Sans engagement, résiliable à tout moment.")

    page.retenir("mots_cles")
    ligne.get_by_role("button", name="Condensé").click()
    # While it works the row says so, and the answer cannot change under it.
    expect(ligne.get_by_role("button", name="Condensé…")).to_have_attribute("aria-busy", "true")
    expect(ligne.locator(".apprise-statut")).to_have_text(
        "Condensé en cours : la réponse est réduite à ses mots-clés…"
    )
    expect(champ).not_to_be_editable()
    page.capture("apprises-condense-en-cours", taille=PETIT)
    page.liberer("mots_cles", ["Trente euros par mois", "Sans engagement"])

    expect(champ).to_have_value("Trente euros par mois\nSans engagement")
    expect(champ).to_be_editable()
    expect(ligne.locator(".apprise-statut")).to_contain_text("Réponse condensée en 2 lignes")
    assert page.appels("mots_cles") == [
        ["Trente euros par mois. Sans engagement, résiliable à tout moment."]
    ]
    page.capture("apprises-condensee")
    page.capture("apprises-condensee", taille=PETIT)

    # The full answer comes back as it was before the cut, whatever was typed since.
    champ.fill("Trente euros")
    ligne.get_by_role("button", name="Réponse complète").click()
    expect(champ).to_have_value("Trente euros par mois. Sans engagement, résiliable à tout moment.")
    expect(ligne.locator(".apprise-statut")).to_have_text("Réponse complète remise.")

    # Condensed again, its lines edited, and those lines are what is validated.
    page.repondre("mots_cles", ["Trente euros par mois", "Sans engagement"])
    ligne.get_by_role("button", name="Condensé").click()
    expect(ligne.get_by_role("button", name="Réponse complète")).to_be_visible()
    champ.fill("Trente euros par mois\nSans engagement\nRésiliable")
    ligne.get_by_role("button", name="Valider").click()
    expect(o.locator(".apprises-liste")).to_contain_text("Aucune réponse à valider")
    assert page.appels("valider") == [
        ["1.000", PRIX["question"], "Trente euros par mois\nSans engagement\nRésiliable"]
    ]


def test_un_condense_qui_echoue_laisse_la_reponse_entiere(page):
    o = ouvrir(page, [PRIX])
    ligne = lignes(o).nth(0)
    ligne.get_by_role("button", name="Modifier").click()
    champ = ligne.get_by_label("Réponse")
    statut = ligne.locator(".apprise-statut")
    rate = "Le condensé n'a pas abouti : la réponse reste entière."
    for reponse in (Echec("moteur injoignable"), [], ["  ", ""], None):
        page.repondre("mots_cles", reponse)
        ligne.get_by_role("button", name="Condensé").click()
        expect(statut).to_have_text(rate)
        expect(statut).to_have_attribute("data-genre", "erreur")
        expect(champ).to_have_value(PRIX["reponse"])
        expect(champ).to_be_editable()
        expect(ligne.get_by_role("button", name="Condensé")).to_have_attribute("aria-busy", "false")
    expect(o.get_by_role("alert")).to_contain_text(
        "Le condensé en mots-clés n'a pas abouti : moteur injoignable"
    )
    assert len(page.appels("mots_cles")) == 4

    # A blank answer is not sent.
    champ.fill("   ")
    ligne.get_by_role("button", name="Condensé").click()
    expect(statut).to_have_text("La réponse est vide : il n'y a rien à condenser.")
    assert len(page.appels("mots_cles")) == 4
