"""The history panel: the list of past exchanges, one read in full, deletion confirmed inside the
page, the journal folder, and questions on past exchanges."""

from playwright.sync_api import expect

from doubles.page import PETIT, Echec, page  # noqa: F401  (fixture)


def resume(identifiant, **cles):
    r = {
        "id": identifiant,
        "jour": "2024-05-02",
        "jour_libelle": "Jeudi 2 mai",
        "debut": "09:00",
        "fin": "09:12",
        "duree": 12,
        "mode": "Appel commercial",
        "reponses": 3,
        "phrases": 20,
        "apercu": "Vous livrez où ?",
        "compte_rendu": False,
        "debrief": False,
        "titre": None,
        "note": None,
        "humeur": None,
        "a_faire_restants": 0,
    }
    r.update(cles)
    return r


RECENT = resume("2024-05-02_090000", titre="Durand SA", debrief=True, a_faire_restants=2)
ANCIEN = resume(
    "2024-05-01_180000",
    jour_libelle="Mercredi 1 mai",
    debut="18:00",
    fin="18:00",
    duree=0,
    reponses=0,
    mode='<img src=x onerror="window.piege=1">',
    apercu="",
)
DETAIL = {
    **RECENT,
    "compte_rendu": "<h2>Bilan</h2><p>Signature <strong>lundi</strong>.</p>",
    "entrees": [
        {
            "heure": "09:00:05",
            "genre": "interlocuteur",
            "qui": "Client",
            "texte": "Vous livrez où ?",
        },
        {"heure": "09:00:09", "genre": "note", "qui": "Note", "texte": "Rappeler <b>lundi</b>"},
    ],
}


def ouvrir_historique(page, **reponses):  # noqa: F811
    page.ouvrir(reponses={"historique": [RECENT, ANCIEN], **reponses})
    page.onglet.get_by_role("button", name="Panneaux").click()
    page.onglet.get_by_role("tab", name="Historique").click()
    expect(page.onglet.locator(".histo-nom")).to_have_count(2)
    return page.onglet


def test_la_liste_et_un_echange(page):  # noqa: F811
    o = ouvrir_historique(page, echange=DETAIL)
    lignes = o.locator(".histo-nom")
    expect(lignes.nth(0)).to_contain_text("Durand SA")
    expect(lignes.nth(0)).to_contain_text("Débrief")
    expect(lignes.nth(0)).to_contain_text("2 à faire")
    expect(lignes.nth(0)).to_contain_text("Jeudi 2 mai · 09:00–09:12 (12 min) · 3 réponses")
    expect(lignes.nth(0)).to_contain_text("Vous livrez où ?")
    # No title: the exchange's label, as text.
    expect(lignes.nth(1)).to_contain_text('<img src=x onerror="window.piege=1">')
    expect(lignes.nth(1)).to_contain_text("Mercredi 1 mai · 18:00")
    assert o.evaluate("window.piege") is None
    page.capture("historique-liste", taille=PETIT)

    o.get_by_role("button", name="Ouvrir le dossier").click()
    lignes.nth(0).click()
    expect(o.locator(".histo-compte-rendu strong")).to_have_text("lundi")
    expect(o.locator(".histo-entree")).to_have_count(2)
    expect(o.locator(".histo-entree").nth(1)).to_contain_text("Rappeler <b>lundi</b>")
    expect(o.locator(".histo-lien-debrief")).to_have_attribute("data-echange", "2024-05-02_090000")
    assert page.appels("echange") == [["2024-05-02_090000"]]
    assert page.appels("ouvrir_historique") == [[]]
    page.capture("historique-echange")

    o.keyboard.press("Escape")
    expect(o.locator(".histo-lecteur")).to_be_hidden()
    expect(lignes.nth(0)).to_be_focused()


def test_supprimer_apres_confirmation_dans_la_page(page):  # noqa: F811
    o = ouvrir_historique(page)
    o.locator(".histo-element").nth(1).get_by_role("button", name="Supprimer").click()
    confirmation = o.locator(".histo-confirmation")
    expect(confirmation).to_contain_text("Cela ne peut pas être annulé")
    page.capture("historique-confirmation")
    confirmation.get_by_role("button", name="Annuler").click()
    expect(confirmation).to_have_count(0)
    assert page.appels("supprimer_echange") == []

    page.repondre("historique", [RECENT])
    o.locator(".histo-element").nth(1).get_by_role("button", name="Supprimer").click()
    o.locator(".histo-confirmation").get_by_role("button", name="Supprimer").click()
    expect(o.locator(".histo-nom")).to_have_count(1)
    expect(o.locator(".volet-statut")).to_contain_text("et son débrief sont supprimés")
    assert page.appels("supprimer_echange") == [["2024-05-01_180000"]]

    # One exchange read, then deleted from its own view.
    page.repondre("echange", DETAIL)
    page.repondre("historique", [])
    o.locator(".histo-nom").first.click()
    o.locator(".histo-lecteur").get_by_role("button", name="Supprimer").click()
    o.locator(".histo-confirmation").get_by_role("button", name="Supprimer").click()
    expect(o.locator(".histo-lecteur")).to_be_hidden()
    expect(o.locator(".volet-liste")).to_contain_text("Aucun échange pour l'instant")
    expect(o.get_by_role("button", name="Tout effacer…")).to_have_count(0)
    assert page.appels("supprimer_echange")[-1] == ["2024-05-02_090000"]


def test_tout_effacer_et_ses_echecs(page):  # noqa: F811
    o = ouvrir_historique(page, tout_effacer=Echec("Le fichier « x » ne peut pas être supprimé."))
    o.get_by_role("button", name="Tout effacer…").click()
    expect(o.locator(".histo-confirmation")).to_contain_text("Effacer les 2 échanges")
    o.locator(".histo-confirmation").get_by_role("button", name="Tout effacer").click()
    expect(o.locator(".volet-statut")).to_have_text("L'historique n'a pas été entièrement effacé.")
    expect(o.locator(".message-erreur")).to_contain_text("ne peut pas être supprimé")
    assert page.appels("tout_effacer") == [[]]

    page.repondre("echange", Echec("2024-05-02_090000"))
    o.locator(".histo-nom").first.click()
    expect(o.locator(".histo-lecteur")).to_contain_text("Cet échange n'a pas pu être lu")
    o.get_by_role("button", name="← Historique").click()

    page.repondre("historique", Echec("Le dossier ne peut pas être lu."))
    o.get_by_role("tab", name="Documents").click()
    o.get_by_role("tab", name="Historique").click()
    expect(o.locator(".volet-liste")).to_contain_text("L'historique n'a pas pu être lu.")
    page.repondre("historique", [ANCIEN])
    o.get_by_role("button", name="Réessayer").click()
    expect(o.locator(".histo-nom")).to_have_count(1)


def test_question_sur_les_echanges_passes(page):  # noqa: F811
    o = ouvrir_historique(page)
    champ = o.get_by_label("Ta question sur tes échanges passés")
    reponse = o.locator(".histo-reponse")

    o.get_by_role("button", name="Demander").click()
    expect(reponse).to_contain_text("Écris d'abord ta question")
    assert page.appels("demander_historique") == []

    page.retenir("demander_historique")
    champ.fill("Qu'ai-je promis à Durand ?")
    champ.press("Enter")
    expect(reponse).to_have_text("L'IA lit tes débriefs…")
    expect(o.get_by_role("button", name="Recherche…")).to_be_visible()
    page.liberer(
        "demander_historique", {"ok": True, "texte": "Le devis <b>lundi</b>.\n- Une remise"}
    )
    expect(reponse).to_have_text("Le devis <b>lundi</b>.\n- Une remise")
    assert page.appels("demander_historique") == [["Qu'ai-je promis à Durand ?"]]

    sans_ia = "Connecte une IA dans les Réglages pour interroger tes appels."
    page.repondre("demander_historique", {"ok": False, "texte": sans_ia})
    o.get_by_role("button", name="Demander").click()
    expect(reponse).to_have_text(sans_ia)

    page.repondre("demander_historique", Echec("boom"))
    o.get_by_role("button", name="Demander").click()
    expect(reponse).to_have_text("La question n'a pas pu être posée. Réessaie dans un instant.")
    page.capture("historique-question")
