"""The speech vocabulary of the documents and the word features of a text."""

import pytest

import copilote

SERIE = " ".join(f"REF-{n}" for n in range(1, 12))


@pytest.mark.parametrize(
    ("texte", "attendu"),
    [
        ("", ""),
        ("Le pipeline et le Pipeline", ""),
        ("Le Pipeline, PIPELINE, pipeline-client", "Pipeline, PIPELINE"),
        ("Élodie et Rémi, Rémi", "Rémi"),
        ("UE, A4, B2B, AT&T, Jean-Pierre, ABCDEF1", "A4, B2B, AT&T, Jean-Pierre, ABCDEF1"),
        ("CRM et Crm", "CRM, Crm"),
        # Eleven codes of one prefix make one term, which comes first.
        ("Ventes Ventes Ventes " + SERIE, "REF-, Ventes"),
        (" ".join(f"REF-{n}" for n in range(1, 11)), ", ".join(f"REF-{n}" for n in range(1, 11))),
        ("AB12 AB-13 " + " ".join(f"AB{n}" for n in range(20, 29)) + " AB12 AB12", "AB-"),
        # Label names first, header names last, the most frequent first within a group.
        (
            "Voir Dupont, Dupont et Martin pour Orbix, Vega et Lyra.\n"
            "Orbix : Dupont\nVega : A ; Lyra : 12",
            "Orbix, Vega, Dupont, Martin, Lyra",
        ),
        ("Selon Orbix et Vega.\nOrbix : A ; Vega : B\nVega : C", "Orbix, Vega"),
        ("Vu Dupont. Une étiquette bien trop longue pour être lue Xyz : Dupont", "Dupont, Xyz"),
        ("Chez Dupont et Orbix.\nOrbix: Dupont", "Dupont, Orbix"),
        ("Zeta Alpha Zeta Alpha Beta", "Zeta, Alpha, Beta"),
    ],
)
def test_vocabulaire_des_documents(texte, attendu):
    assert copilote.vocabulaire_des_documents(texte) == attendu


# What the readers write: a knowledge block header, a heading, a table's rows (its first cell
# labels the row, the other cells are "header : value"), a table without a header row, a
# Markdown table, a label, sentence starts.
DOCUMENT = (
    "===== Document : offre.docx =====\n"
    "## Notre offre\n\n"
    "Notre offre tient en deux formules. Nous livrons vite ! Délais courts.\n\n"
    "ZX-1 : Produit : Quintar ; Prix : 120 € ; Délai : 3 semaines.\n"
    "ZX-2 : Produit Phare : Quintar ; Prix : 200 €.\n"
    "Remise ; Garantie ; Service.\n"
    "| Formule | Tarif |\n"
    "Contact : Sylvie, « Merci. » Bonne journée…\n"
)


@pytest.mark.parametrize(
    ("texte", "attendu"),
    [
        # A table's values and a label's value are names; a quoted sentence opens a sentence.
        (DOCUMENT, "ZX-1, ZX-2, Quintar, Sylvie"),
        # Written inside a sentence once, a name counts wherever it stands.
        (
            DOCUMENT + "Nos clients aiment Remise et Zorblax.",
            "ZX-1, ZX-2, Quintar, Remise, Sylvie, Zorblax",
        ),
        (
            DOCUMENT + "Le prix de Zorblax (d'Orbix) varie.",
            "ZX-1, ZX-2, Quintar, Sylvie, Zorblax, Orbix",
        ),
        # Acronyms and codes count anywhere, a line start included.
        ("CRM pour tous. ISO9001 oui ; TVA-FR.\nB2B", "CRM, ISO9001, TVA-FR, B2B"),
    ],
)
def test_les_mots_capitalises_par_usage_ne_sont_pas_des_noms(texte, attendu):
    assert copilote.vocabulaire_des_documents(texte, 80) == attendu


@pytest.mark.parametrize(
    ("texte", "attendu"),
    [
        ("Vu avec M. Dupont hier. Mme. Martin et M. Dupont signent.", "Dupont, Martin"),
        ("Signé par J. Martin, cf. Orbix.", "Martin, Orbix"),
        ("Chez « Zorblax » on livre. Il dit « Bravo ! » puis part.", "Zorblax"),
        ("Chez “Zorblax” on livre.", "Zorblax"),
        ("Contact : Julie Martin", "Julie, Martin"),
        ("Nos clients : Renault, Airbus…", "Renault, Airbus"),
        ("Offre : Zorblax Pro ; Prix : 49 €", "Zorblax, Pro"),
        # A Markdown table: its first row is the header row, its other cells are values.
        (
            "| Produit | Prix |\n|---|---|\n| Zorblax | 49 € |\n| Quintar Pro | 60 € |",
            "Zorblax, Quintar, Pro",
        ),
    ],
)
def test_les_noms_apres_une_marque_qui_n_ouvre_pas_de_phrase(texte, attendu):
    assert copilote.vocabulaire_des_documents(texte) == attendu


def test_les_longues_suites_de_marques_restent_lineaires():
    # A table of contents with dot leaders, a quote that never closes: sizes at which a walk
    # back over the marks from every name would take minutes.
    texte = (
        "Sommaire\nIntroduction "
        + "." * 100_000
        + " 3\nVoir «"
        + " Zorblax" * 50_000
        + "\nVoir "
        + "«" * 50_000
        + "Zorblax"
        + " et Zorblax" * 50_000
    )
    assert copilote.vocabulaire_des_documents(texte) == "Zorblax"


def test_nombre_de_termes():
    texte = "Avec Alpha Beta Gamma Delta"
    assert copilote.vocabulaire_des_documents(texte, 0) == ""
    assert copilote.vocabulaire_des_documents(texte, nombre=2) == "Alpha, Beta"
    assert copilote.vocabulaire_des_documents(texte, 99) == "Alpha, Beta, Gamma, Delta"


@pytest.mark.parametrize(
    ("fonction", "texte", "attendu"),
    [
        ("mots_longs", "", set()),
        ("mots_longs", "Développement international", {"dévelo", "intern"}),
        (
            "codes",
            "Le CRM et la norme ISO9001 en Q3, pas les CRMs ni 2024; B2B, 3G, iPhone15, éCRM, SAP_HANA",
            {"crm", "iso9001", "q3", "b2b", "3g", "iphone15"},
        ),
        ("codes", "crm et Crm", set()),
        ("quantites", "trois semaines", {"3#semain"}),
        ("quantites", "Budget : 0500", {"500#budget"}),
        ("quantites", "0 euros et 12 salariés", {"0#euro", "12#salari"}),
        ("quantites", "une équipe de 25 développeurs", {"1#equipe", "25#develo"}),
        ("quantites", "3 bureaux, 5 ans, douze mois", {"3#bureau"}),
        ("quantites", "5 000 euros", {"0#euro"}),
        ("quantites", "deux fois, trois autres", set()),  # stop words once "s" is gone
        ("mots_entiers", "2024 ou 0042 ou 07", {"2024", "42"}),
        (
            "mots_entiers",
            "Le CRM pour 3 bureaux avec une équipe",
            {"crm", "3#bureau", "bureaux", "1#equipe", "équipe"},
        ),
        ("mots_distinctifs", "Qualité du service client", {"qualit", "servic", "client"}),
        ("mots_distinctifs", "Nous avons un CRM", {"crm"}),
    ],
)
def test_traits(fonction, texte, attendu):
    assert getattr(copilote, fonction)(texte) == attendu


def test_tables_des_traits():
    assert list(copilote._CHIFFRES.items()) == [
        ("un", "1"),
        ("une", "1"),
        ("deux", "2"),
        ("trois", "3"),
        ("quatre", "4"),
        ("cinq", "5"),
        ("six", "6"),
        ("sept", "7"),
        ("huit", "8"),
        ("neuf", "9"),
        ("dix", "10"),
    ]
    assert copilote._QUANTITE.pattern == (
        r"\b(\d+|un|une|deux|trois|quatre|cinq|six|sept|huit|neuf|dix)\s+([a-zà-ÿ]{4,})"
        r"|\b([a-zà-ÿ]{4,})\s*:\s*(\d+)\b"
    )
