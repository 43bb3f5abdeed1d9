"""The documents and packs panels: the list, the viewer, dropped files, setting aside and
putting back, and the packs of the mode."""

import base64

import pytest
from playwright.sync_api import expect

from doubles.page import Echec, etat_page, page  # noqa: F401  (fixture)

PNG = (
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQ"
    "DwAEhQGAhKmMIQAAAABJRU5ErkJggg=="
)


def entree(i, nom, extension, **cles):
    d = {
        "id": i,
        "nom": nom,
        "fichier": "%s.%s" % (nom, extension),
        "type": "pdf" if extension == "pdf" else "md",
        "extension": extension,
        "taille": 2048,
        "modifie": "02/03/2025",
        "fiches": 0,
    }
    d.update(cles)
    return d


DOCS = [
    entree(0, "Préparation", "md", fiches=3),
    entree(1, "Tarifs", "pdf", taille=1572864),
    entree(2, '<img src=x onerror="window.piege=1">', "docx"),
]


def ouvrir_panneau(page, onglet):
    page.onglet.get_by_role("button", name="Panneaux").click()
    page.onglet.get_by_role("tab", name=onglet).click()
    expect(page.onglet.locator("#panneau-corps > :not(.chargement)").first).to_be_visible()


def test_la_liste_montre_chaque_document_en_texte(page):
    page.ouvrir(etat=etat_page(documents=DOCS))
    ouvrir_panneau(page, "Documents")
    lignes = page.onglet.locator(".docs-nom")
    expect(lignes).to_have_count(3)
    expect(lignes.nth(0)).to_contain_text("MD · 2 Ko · 02/03/2025 · 3 fiches")
    expect(lignes.nth(1)).to_contain_text("PDF · 1,5 Mo")
    expect(lignes.nth(2)).to_contain_text('<img src=x onerror="window.piege=1">')
    assert page.onglet.evaluate("window.piege") is None

    page.repondre("recharger", etat_page(documents=[]))
    page.onglet.get_by_role("button", name="Relire").click()
    expect(page.onglet.locator(".volet-liste")).to_contain_text("Aucun document pour ce mode")


def test_la_visionneuse_montre_le_document_sans_rien_suivre(page):
    html = (
        "<h2 id='doc-prix'>Prix</h2><p>Voir <a href='https://exemple.fr/grille'>la grille</a>.</p>"
        "<p>" + "Ligne de texte. " * 400 + "</p><h3 id='doc-remises'>Remises</h3><p>10 %</p>"
    )
    titres = [
        {"id": "doc-prix", "niveau": 2, "texte": "Prix"},
        {"id": "doc-remises", "niveau": 3, "texte": "Remises"},
    ]
    page.ouvrir(
        etat=etat_page(documents=DOCS),
        reponses={"document": {"type": "md", "html": html, "titres": titres}},
    )
    o = page.onglet
    ouvrir_panneau(page, "Documents")
    o.locator(".docs-nom").first.focus()
    o.keyboard.press("Enter")
    expect(o.locator(".docs-contenu h2")).to_have_text("Prix")
    assert page.appels("document") == [[0]]

    o.get_by_text("la grille").click()
    expect(o.locator(".docs-contenu")).to_contain_text("https://exemple.fr/grille")
    assert o.url.endswith("/interface.html")

    o.locator(".docs-sommaire").get_by_role("button", name="Remises").click()
    expect(o.locator("#doc-remises")).to_be_in_viewport()

    o.keyboard.press("Escape")
    expect(o.locator(".docs-visionneuse")).to_be_hidden()
    expect(o.locator(".docs-nom").first).to_be_focused()
    expect(o.get_by_role("tab", name="Documents")).to_be_visible()


def test_un_pdf_montre_ses_pages_et_rien_d_autre(page):
    pages = [PNG, "https://exemple.fr/page.png", PNG, "javascript:alert(1)"]
    page.ouvrir(
        etat=etat_page(documents=DOCS), reponses={"document": {"type": "pdf", "pages": pages}}
    )
    o = page.onglet
    ouvrir_panneau(page, "Documents")
    o.locator(".docs-nom").nth(1).click()
    images = o.locator(".docs-page")
    expect(images).to_have_count(2)
    expect(images.nth(1)).to_have_attribute("alt", "Page 2 sur 2")
    assert page.appels("document") == [[1]]


def test_un_document_illisible_le_dit_et_le_bouton_ouvrir_reste(page):
    page.ouvrir(etat=etat_page(documents=DOCS), reponses={"document": Echec("PDF abîmé")})
    o = page.onglet
    ouvrir_panneau(page, "Documents")
    o.locator(".docs-nom").nth(1).click()
    expect(o.locator(".docs-corps")).to_contain_text("n'a pas pu être affiché")
    expect(o.get_by_role("alert")).to_contain_text("PDF abîmé")
    o.locator(".docs-visionneuse").get_by_role("button", name="Ouvrir").click()
    o.wait_for_function("window.__pontFactice.appels.some(([n]) => n === 'ouvrir')")
    assert page.appels("ouvrir") == [[1]]


def deposer(page, fichiers):
    page.onglet.evaluate(
        """(fichiers) => {
          const dt = new DataTransfer();
          for (const [nom, texte] of fichiers) dt.items.add(new File([texte], nom));
          document.querySelector('.docs-depot').dispatchEvent(
            new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
        }""",
        fichiers,
    )


def test_les_fichiers_deposes_sont_ajoutes_un_par_un(page):
    page.ouvrir(etat=etat_page(documents=DOCS[:1]))
    o = page.onglet
    ouvrir_panneau(page, "Documents")
    page.retenir("ajouter_document")
    deposer(page, [["Devis été.md", "# Devis\n\nPrix : 12 €"], ["photo.png", "x"]])
    expect(o.locator(".volet-statut")).to_contain_text("Ajout de Devis été.md (1 sur 2)")
    page.repondre(
        "ajouter_document",
        {
            "erreur": "photo.png : formats acceptés : PDF, Word (.docx), Excel (.xlsx), PowerPoint (.pptx), .md, .txt"
        },
    )
    page.liberer(
        "ajouter_document",
        {
            **etat_page(documents=[*DOCS[:1], entree(1, "Devis été", "md")]),
            "ajoutes": ["Devis été.md"],
        },
    )

    statut = o.locator(".volet-statut")
    expect(statut).to_contain_text("Ajouté : Devis été.md.")
    expect(statut).to_contain_text("photo.png : formats acceptés")
    expect(o.locator(".docs-nom")).to_have_count(2)
    appels = page.appels("ajouter_document")
    assert [nom for nom, _ in appels] == ["Devis été.md", "photo.png"]
    assert base64.b64decode(appels[0][1]).decode() == "# Devis\n\nPrix : 12 €"


@pytest.mark.parametrize(
    "resultat, attendu",
    [
        (
            {"erreur": "Aucun document retiré pour l'instant."},
            "Aucun document retiré pour l'instant.",
        ),
        (None, "Aucun document remis"),
        ({**etat_page(documents=DOCS[:2]), "ajoutes": ["Tarifs.pdf"]}, "Remis : Tarifs.pdf."),
    ],
)
def test_retirer_puis_remettre(page, resultat, attendu):
    page.ouvrir(
        etat=etat_page(documents=DOCS[:2]),
        reponses={"retirer_document": etat_page(documents=DOCS[:1])},
    )
    o = page.onglet
    ouvrir_panneau(page, "Documents")
    o.locator(".volet-element").nth(1).get_by_role("button", name="Retirer").click()
    expect(o.locator(".docs-nom")).to_have_count(1)
    expect(o.locator(".volet-statut")).to_contain_text("« Tarifs » est mis de côté")
    assert page.appels("retirer_document") == [[1]]

    remettre = o.locator(".docs-outils .bouton").first
    page.retenir("remettre_documents")
    remettre.click()
    expect(remettre).to_have_text("Choix en cours…")
    page.liberer("remettre_documents", resultat)
    expect(o.locator(".volet-statut")).to_contain_text(attendu)
    expect(remettre).to_have_text("Remettre un document…")
    expect(o.locator(".docs-nom")).to_have_count(2 if resultat and "ajoutes" in resultat else 1)


def test_un_dialogue_de_fichiers_qui_echoue_rend_le_bouton(page):
    page.ouvrir(reponses={"choisir_documents": Echec("GTK indisponible")})
    o = page.onglet
    ouvrir_panneau(page, "Documents")
    choisir = o.locator(".docs-depot .bouton")
    choisir.click()
    expect(o.get_by_role("alert")).to_contain_text("GTK indisponible")
    expect(choisir).to_have_attribute("aria-busy", "false")
    expect(choisir).to_have_text("Choisir des fichiers…")


PACKS = [
    {"fichier": "vente-b2b.md", "titre": "Vente B2B", "fiches": 12, "ajoute": False},
    {"fichier": "vente-objections.md", "titre": "Objections", "fiches": 1, "ajoute": True},
]


def test_un_pack_s_ajoute_et_la_liste_le_dit(page):
    page.ouvrir(reponses={"packs": PACKS})
    o = page.onglet
    ouvrir_panneau(page, "Packs")
    lignes = o.locator(".volet-element")
    expect(lignes).to_have_count(2)
    expect(lignes.nth(0)).to_contain_text("12 réponses préparées")
    expect(lignes.nth(1)).to_contain_text("Ajouté")
    expect(lignes.nth(1).get_by_role("button")).to_have_count(0)

    page.repondre("ajouter_pack", {**etat_page(documents=DOCS[:1]), "ajoutes": ["vente-b2b.md"]})
    page.repondre("packs", [{**PACKS[0], "ajoute": True}, PACKS[1]])
    lignes.nth(0).get_by_role("button", name="Ajouter").click()
    expect(o.locator(".volet-statut")).to_contain_text("« Vente B2B » ajouté aux documents")
    expect(o.locator(".volet-element .pastille")).to_have_count(2)
    assert page.appels("ajouter_pack") == [["vente-b2b.md"]]

    page.repondre("packs", [])
    page.repondre("etat", etat_page(mode="reunion", titre="Réunion"))
    o.evaluate("() => import('./page/etat.js').then((m) => m.rafraichir())")
    expect(o.locator(".volet-liste")).to_contain_text("Ce mode n'a pas de pack de réponses")
    assert len(page.appels("packs")) == 3


def test_des_packs_illisibles_proposent_de_reessayer(page):
    page.ouvrir(reponses={"packs": Echec("fichier de pack abîmé")})
    o = page.onglet
    ouvrir_panneau(page, "Packs")
    expect(o.locator(".volet-liste")).to_contain_text("Les packs n'ont pas pu être lus")
    page.repondre("packs", PACKS)
    o.get_by_role("button", name="Réessayer").click()
    expect(o.locator(".volet-element")).to_have_count(2)
