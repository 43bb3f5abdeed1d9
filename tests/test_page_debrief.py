"""The debrief screen: the wait after «Terminer», the sections of a debrief in the report's
order, ticking its to-dos, redoing it as another type, a local debrief's reason, the mail to
copy, and the history's link to it."""

import pytest
from playwright.sync_api import expect

from doubles.page import PETIT, Echec, page  # noqa: F401  (fixture)

ID = "2024-05-02_090000"

VENTE = {
    "titre": "Durand SA : renouvellement",
    "resume": "Le client renouvelle si la remise tient.",
    "notes": ["Rappeler lundi", "Budget"],
    "notes_enrichies": [{"note": "Rappeler lundi", "ajouts": ["Avant 10 h, il part ensuite"]}],
    "prochaine_etape": "Envoyer le devis",
    "decisions": ["Remise de 5 %"],
    "a_faire": [
        {"texte": "Envoyer le devis", "fait": False},
        {"texte": "Appeler la compta", "fait": True},
    ],
    "points_cles": ["Contrat de 3 ans"],
    "idees": ["Une offre groupée"],
    "questions_ouvertes": ["Qui signe ?"],
    "questions": [
        {
            "question": "Vous livrez où ?",
            "verdict": "moyen",
            "ma_reponse": "Partout",
            "conseil": "Cite les délais",
        },
        {"question": "Et le prix ?", "verdict": "a_retravailler", "ma_reponse": ""},
        {"question": "Un délai ?", "verdict": "non_capte", "ma_reponse": ""},
        "Vous avez un stock ?",
    ],
    "ameliorations": [
        {"point": "Relance", "comment": "Propose une date"},
        {"point": "Rythme", "comment": ""},
        "Parle moins vite",
    ],
    "signaux": ["Intérêt pour le volume"],
    "mail": {"objet": "Suite à notre appel", "corps": "Bonjour,\nVoici le devis."},
    "note": 7,
    "humeur": 4,
    "mode": "commercial",
    "pas_ce_type": False,
    "genere_le": "02/05/2024 09:15",
}

REUNION = {
    "titre": "Point d'équipe",
    "resume": "On a fait le point.",
    "a_faire": [],
    "points_cles": [],
    "questions": [
        {
            "question": "Qui s'en charge ?",
            "verdict": "posee",
            "ma_reponse": "Marie",
            "conseil": "x",
        },
        "Et le budget ?",
    ],
    "signaux": ["Accord"],
    "mail": {"objet": "Compte rendu", "corps": "Bonjour à tous."},
    "humeur": 3,
    "mode": "reunion",
}


def pret(d):
    return {"etat": "pret", "debrief": d}


def terminer(page, premier):  # noqa: F811
    page.ouvrir(reponses={"terminer": ID, "debrief": premier})
    page.onglet.get_by_role("button", name="Terminer").click()
    return page.onglet


def titres(o):
    return o.locator(".debrief .volet-section > .volet-titre").all_inner_texts()


@pytest.mark.parametrize("fin", ["debrief_fin", "debrief_erreur"])
def test_terminer_attend_le_debrief_jusqu_a_sa_fin(page, fin):  # noqa: F811
    o = terminer(page, {"etat": "en_cours"})
    attente = o.locator(".debrief-attente")
    expect(attente).to_contain_text("Le débrief se prépare")
    assert page.appels("debrief") == [[ID]]
    expect(o.locator("#direct")).to_have_js_property("inert", True)
    page.capture("debrief-attente", taille=PETIT)

    page.repondre("debrief", pret(VENTE))
    page.recevoir(fin, {"id": "2024-05-01_180000"})  # another exchange's
    expect(attente).to_be_visible()
    page.recevoir(fin, {"id": ID, "message": "Traceback: boom"})
    if fin == "debrief_erreur":
        erreur = o.locator(".debrief-erreur")
        expect(erreur).to_contain_text("Le débrief n'a pas pu être écrit. Réessaie")
        expect(erreur).not_to_contain_text("boom")
        erreur.get_by_role("button", name="Réessayer").click()
    expect(o.locator(".debrief-titre")).to_have_text("Durand SA : renouvellement")
    assert page.appels("debrief") == [[ID], [ID]]

    o.keyboard.press("Escape")
    expect(o.locator("#debrief")).to_be_hidden()
    expect(o.locator("#direct")).to_have_js_property("inert", False)


def test_une_fin_venue_pendant_l_appel_fait_redemander(page):  # noqa: F811
    page.ouvrir(reponses={"terminer": ID})
    page.retenir("debrief")
    page.onglet.get_by_role("button", name="Terminer").click()
    page.onglet.wait_for_function("window.__pontFactice.retenus.debrief?.length === 1")
    page.recevoir("debrief_fin", {"id": ID})
    page.repondre("debrief", pret(VENTE))
    page.liberer("debrief", {"etat": "en_cours"})  # read before the end: stale
    expect(page.onglet.locator(".debrief-titre")).to_have_text("Durand SA : renouvellement")
    assert page.appels("debrief") == [[ID], [ID]]


def test_un_debrief_fini_ecran_ferme_le_dit(page):  # noqa: F811
    o = terminer(page, {"etat": "en_cours"})
    o.get_by_role("button", name="← Direct").click()
    page.recevoir("debrief_fin", {"id": ID})
    expect(o.locator(".message").last).to_contain_text(
        "Un débrief est prêt : retrouve-le dans l'Historique."
    )
    assert page.appels("debrief") == [[ID]]


def test_un_echange_trop_court_ou_illisible(page):  # noqa: F811
    o = terminer(page, {"etat": "trop_court"})
    expect(o.locator("#debrief")).to_contain_text("trop court pour un débrief")
    o.get_by_role("button", name="← Direct").click()

    page.repondre("debrief", Echec("Le journal « x » est introuvable."))
    o.get_by_role("button", name="Terminer").click()
    expect(o.locator(".debrief-erreur")).to_contain_text("Le débrief n'a pas pu être lu")
    page.repondre("debrief", pret(REUNION))
    o.get_by_role("button", name="Réessayer").click()
    expect(o.locator(".debrief-titre")).to_have_text("Point d'équipe")


@pytest.mark.parametrize(
    "d, attendus",
    [
        (
            VENTE,
            [
                "Résumé",
                "Tes notes",
                "Prochaine étape",
                "Décisions",
                "À faire",
                "Ce qui a été dit",
                "Idées évoquées",
                "Questions ouvertes",
                "Questions et réponses",
                "À améliorer",
                "Signaux",
                "Mail de suivi",
            ],
        ),
        (
            REUNION,
            [
                "Résumé",
                "À faire",
                "Ce qui a été dit",
                "Questions posées",
                "Signaux",
                "Mail de compte rendu",
            ],
        ),
        ({}, ["Résumé", "À faire", "Ce qui a été dit"]),
    ],
)
def test_les_sections_dans_l_ordre_du_rapport(page, d, attendus):  # noqa: F811
    o = terminer(page, pret(d))
    expect(o.locator(".debrief-titre")).to_have_text(d.get("titre", "Débrief"))
    assert titres(o) == attendus


def test_le_detail_d_un_debrief_de_vente(page):  # noqa: F811
    o = terminer(page, pret(VENTE))
    expect(o.locator(".debrief-echelles")).to_have_text("Note 7/10Humeur 4/5 · intéressé")
    notes = o.locator(".volet-section", has=o.get_by_role("heading", name="Tes notes"))
    expect(notes.locator(".debrief-liste > li")).to_have_count(2)
    expect(notes.locator(".debrief-liste > li").first).to_contain_text(
        "Avant 10 h, il part ensuite"
    )
    expect(notes.locator(".debrief-ajouts")).to_have_count(1)
    q = o.locator(".debrief-question")
    expect(q.nth(0)).to_contain_text("Vous livrez où ?Moyen Partout")
    expect(q.nth(0).locator(".debrief-conseil")).to_have_text("Cite les délais")
    expect(q.nth(1)).to_contain_text("Et le prix ?À retravailler réponse non captée")
    expect(q.nth(1).locator(".debrief-conseil")).to_have_count(0)
    expect(q.nth(2).locator(".debrief-reponse")).to_have_text("Non captée ")
    expect(q.nth(3)).to_have_text("Vous avez un stock ?")
    ameliorations = o.locator(".volet-section", has_text="À améliorer").locator("li")
    expect(ameliorations).to_have_text(["Relance : Propose une date", "Rythme", "Parle moins vite"])
    expect(o.locator(".debrief-autre-type, .debrief-local")).to_have_count(0)
    page.capture("debrief-vente")
    page.capture("debrief-vente", taille=PETIT)
    o.locator(".debrief-questions").scroll_into_view_if_needed()
    page.capture("debrief-vente-questions")

    o.get_by_role("button", name="Ouvrir le fichier").click()
    assert page.appels("ouvrir_debrief") == [[ID]]


def test_un_debrief_de_reunion_ne_montre_que_les_questions(page):  # noqa: F811
    o = terminer(page, pret(REUNION))
    posees = o.locator(".volet-section", has=o.get_by_role("heading", name="Questions posées"))
    expect(posees.locator("li")).to_have_text(["Qui s'en charge ?", "Et le budget ?"])
    expect(posees).not_to_contain_text("Marie")
    expect(o.locator(".debrief-echelles")).to_have_text("Climat 3/5 · neutre")
    expect(o.locator("#debrief")).to_contain_text("Rien à faire après cet échange.")


def test_cocher_une_tache(page):  # noqa: F811
    o = terminer(page, pret(VENTE))
    cases = o.locator(".debrief-tache input")
    expect(cases.nth(1)).to_be_checked()
    cases.nth(0).check()
    cases.nth(1).uncheck()
    o.wait_for_function("window.__pontFactice.appels.filter(([n]) => n === 'cocher').length === 2")
    assert page.appels("cocher") == [[ID, 0, True], [ID, 1, False]]

    # A tick that is not saved goes back as it was.
    page.repondre("cocher", Echec("Le disque est plein."))
    cases.nth(0).click()
    expect(cases.nth(0)).to_be_checked()
    expect(o.locator(".message-erreur")).to_contain_text(
        "L'enregistrement de la tâche n'a pas abouti"
    )


def test_pas_ce_type_propose_de_refaire_le_debrief(page):  # noqa: F811
    o = terminer(page, pret({**VENTE, "pas_ce_type": True}))
    offre = o.locator(".debrief-autre-type")
    expect(offre).to_contain_text("ne ressemble pas à un échange « Appel commercial »")
    expect(offre.get_by_role("button")).to_have_text(
        ["Entretien", "Entretien de recrutement", "Réunion"]
    )
    page.capture("debrief-autre-type", taille=PETIT)

    page.repondre("refaire_debrief", {"etat": "en_cours"})
    offre.get_by_role("button", name="Réunion").click()
    expect(o.locator(".debrief-attente")).to_be_visible()
    assert page.appels("refaire_debrief") == [[ID, "reunion"]]
    page.repondre("debrief", pret(REUNION))
    page.recevoir("debrief_fin", {"id": ID})
    expect(o.locator(".debrief-titre")).to_have_text("Point d'équipe")


LOCAL = {
    "titre": "Appel commercial du 2 mai",
    "resume": "3 questions entendues.",
    "a_faire": [{"texte": "Préparer une réponse à « Et le prix ? »", "fait": False}],
    "questions": [{"question": "Et le prix ?", "ma_reponse": "", "verdict": "sans_fiche"}],
    "sans_ia": True,
    "chiffres": [[3, "questions"], [1, "fiche"], [0, "document"], [2, "à préparer"]],
    "mode": "commercial",
}


@pytest.mark.parametrize(
    "panne, raison",
    [
        (None, "Aucune IA n'est connectée"),
        ("Le service a refusé la clé", "L'IA n'a pas répondu (Le service a refusé la clé)"),
    ],
)
def test_un_debrief_local_dit_pourquoi(page, panne, raison):  # noqa: F811
    o = terminer(page, pret({**LOCAL, "panne": panne}))
    local = o.locator(".debrief-local")
    expect(local).to_contain_text(raison)
    expect(local.locator(".debrief-chiffre")).to_have_text(
        ["3 questions", "1 fiche", "0 document", "2 à préparer"]
    )
    expect(o.locator(".debrief-question")).to_contain_text("Sans fiche")
    if panne:
        page.capture("debrief-local", taille=PETIT)


def test_copier_le_mail(page):  # noqa: F811
    page.onglet.context.grant_permissions(["clipboard-read", "clipboard-write"])
    o = terminer(page, pret(VENTE))
    mail = o.locator(".volet-section", has=o.get_by_role("heading", name="Mail de suivi"))
    expect(mail.locator(".debrief-objet")).to_have_text("Objet : Suite à notre appel")
    mail.get_by_role("button", name="Copier le mail").click()
    expect(mail.locator(".debrief-copie")).to_have_text("Mail copié : colle-le dans ta messagerie.")
    copie = o.evaluate("navigator.clipboard.readText()")
    assert copie == "Objet : Suite à notre appel\n\nBonjour,\nVoici le devis."


def test_l_historique_mene_au_debrief(page):  # noqa: F811
    echange = {
        "id": ID,
        "jour_libelle": "Jeudi 2 mai",
        "debut": "09:00",
        "fin": "09:12",
        "mode": "Appel commercial",
        "titre": "Durand SA",
        "debrief": True,
        "entrees": [],
    }
    page.ouvrir(reponses={"historique": [echange], "echange": echange, "debrief": pret(VENTE)})
    o = page.onglet
    o.get_by_role("button", name="Panneaux").click()
    o.get_by_role("tab", name="Historique").click()
    o.locator(".histo-nom").click()
    o.locator(".histo-lien-debrief").get_by_role("button", name="Voir le débrief").click()
    expect(o.locator("#panneau")).to_be_hidden()
    expect(o.locator(".debrief-titre")).to_have_text("Durand SA : renouvellement")
    page.capture("debrief-depuis-historique", taille=PETIT)
    assert page.appels("debrief") == [[ID]]

    # Back to where it was opened from.
    o.get_by_role("button", name="← Historique").click()
    expect(o.locator("#debrief")).to_be_hidden()
    expect(o.get_by_role("tab", name="Historique")).to_have_attribute("aria-selected", "true")
