"""The names under which documents and answer packs are shown."""

import pytest

import copilote


@pytest.mark.parametrize(
    ("fichier", "nom"),
    [
        ("Reponses-apprises.md", "Apprises"),
        ("mon-contexte.md", "Mon contexte"),
        ("contexte-societe.md", "Mes infos"),
        ("preparation-entretien.md", "Préparation"),
        ("fiche_poste_dev.pdf", "Fiche de poste"),
        ("offre-2024.docx", "Fiche de poste"),
        ("cv-dupont.pdf", "CV"),
        ("cvtheque.xlsx", "CV"),
        ("Curriculum_Vitae-Dupont.pdf", "CV"),
        # Only the start of a name makes a CV: elsewhere «cv» is what a note is about.
        ("Conseils pour mon CV.md", "Conseils pour mon cv"),
        ("Dupont-CV.pdf", "Dupont cv"),
        ("MonCV.pdf", "Moncv"),
        ("mon-curriculum.docx", "Mon curriculum"),
        ("RDV-ACME.md", "RDV Acme"),
        ("rdv-3m-france.md", "RDV 3M France"),
        ("rdv-cv-industries.md", "RDV Cv Industries"),
        ("rdv-l_oreal.md", "RDV L_Oreal"),
        ("vente-saas.txt", "Vente saas"),
        ("notes_reunion-Client.md", "Notes reunion client"),
        ("ÉTUDE-de-marché.pptx", "Étude de marché"),
        ("straße.md", "Straße"),
        ("ßigma.md", "Ssigma"),
        ("chemin/vers/bilan.final.pdf", "Bilan.final"),
    ],
)
def test_nom_document(fichier, nom):
    assert copilote.nom_document(fichier) == nom


@pytest.mark.parametrize(
    ("contenu", "titre"),
    [
        ("# Vente SaaS : réponses préparées\n### Prix ?\n", "Vente SaaS"),
        ("## Vente SaaS\n", "Vente SaaS"),
        ("\n# Vente SaaS\n", "Vente saas"),
        (": réponses préparées\n", "Vente saas"),
        ("", "Vente saas"),
        ("#  Sans fin de ligne  ", "Sans fin de ligne"),
        # Read leniently, the byte-order mark dropped, as every document is.
        ("\ufeff# Offre spéciale\r\n", "Offre spéciale"),
        (b"# Caf\xe9 et th\xe9\n", "Caf\ufffd et th\ufffd"),
    ],
)
def test_titre_de_pack(tmp_path, contenu, titre):
    fichier = tmp_path / "vente-saas.md"
    if isinstance(contenu, bytes):
        fichier.write_bytes(contenu)
    else:
        fichier.write_text(contenu, newline="")
    assert copilote.titre_pack(fichier) == titre
    assert copilote.nom_document(fichier) == titre
    # Only a Markdown file of a pack is read; the same name as text is no pack.
    assert copilote.nom_document(fichier.with_suffix(".txt")) == "Vente saas"


def test_pack_illisible(tmp_path):
    assert copilote.titre_pack(tmp_path / "entretien-dev.md") == "Entretien dev"
    assert copilote.nom_document(tmp_path / "entretien-dev_web.md") == "Entretien dev_web"
    (tmp_path / "vente-x.md").mkdir()
    assert copilote.titre_pack(tmp_path / "vente-x.md") == "Vente x"


@pytest.mark.parametrize(
    "tronc",
    ["ÉCOLE-normale", "ﬁnances_2024", "ǆungla", "ΣΟΦΙΑ-ΚΑΙ", "straße-Nord", "l'été-3D", "ŉ-x"],
)
def test_casse_comme_l_interpreteur(tronc):
    """The stem in words is capitalised, and a meeting's name title-cased, as `str` does."""
    assert (
        copilote.nom_document(f"{tronc}.pdf")
        == tronc.replace("-", " ").replace("_", " ").capitalize()
    )
    assert copilote.nom_document(f"rdv-{tronc}.md") == "RDV " + tronc.replace("-", " ").title()
