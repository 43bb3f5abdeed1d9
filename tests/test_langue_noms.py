"""The correction of expected names in transcripts, and the similarity behind it."""

import difflib

import pytest

import copilote

# Popular characters of a long second text are ignored while blocks are sought.
LONG = ("le devis de la société " * 11)[:250]
POPULAIRES = ("la société le devis", LONG)
PAIRES = [
    POPULAIRES,
    ("bervalo", "bervalot"),
    ("vermak", "vermac"),
    ("zel", "zelo"),
    ("abcd", "abcd"),
    ("", ""),
    ("", "abc"),
    ("aaaa", "aa"),
    ("abababab", "babab"),
    ("helixvermac", "hélixvermac"),
    (LONG[::-1], LONG),
    (LONG, LONG[:199]),
    ("😀x😀", "x😀😀"),
]


@pytest.mark.parametrize(("a", "b"), PAIRES)
def test_ressemblance_de_difflib(a, b):
    assert copilote._ressemblance(a, b) == difflib.SequenceMatcher(None, a, b).ratio()


def test_le_long_texte_passe_par_la_regle_des_populaires():
    a, b = POPULAIRES
    sans_regle = difflib.SequenceMatcher(None, a, b, autojunk=False).ratio()
    assert copilote._ressemblance(a, b) != sans_regle


@pytest.mark.parametrize(
    ("texte", "noms", "stricts", "attendu"),
    [
        (
            "Bonjour monsieur Bervalo, vous allez bien ?",
            ["Bervalot"],
            (),
            "Bonjour monsieur Bervalot, vous allez bien ?",
        ),
        ("c'est Verm", ["Vermac"], (), "c'est Vermac"),  # exactly 0.8
        ("Bonjour Zelos", ["Zelo"], (), "Bonjour Zelo"),
        ("Bonjour Zel", ["Zelo"], (), "Bonjour Zel"),  # 0.857 < 0.86
        ("Bonjour Zalo", ["Zelo"], (), "Bonjour Zalo"),
        ("c'est Berva", ["Bervalot"], (), "c'est Berva"),  # lengths too far apart
        ("helix vermac a appelé", ["Hélix Vermac"], (), "Hélix Vermac a appelé"),
        ("Hélix Vermac a appelé", ["Helix Vermac"], (), "Helix Vermac a appelé"),
        ("helix\u00a0vermac", ["Hélix Vermac"], (), "Hélix Vermac"),
        ("voir Vermac, Helix", ["Helix Vermac"], (), "voir Vermac, Helix"),
        ("Lefebure rappelle", ["Lefébure"], (), "Lefébure rappelle"),
        ("Bervalot est là", ["Bervalot"], (), "Bervalot est là"),
        # A second word alone that matches as well keeps its neighbour.
        ("on a 25 Bervalot", ["Bervalot"], (), "on a 25 Bervalot"),
        ("Bervalo - Sarnak", ["Sarnac"], (), "Bervalo - Sarnac"),
        ("Bervalo - Sarnac", ["Sarnac"], (), "Bervalo - Sarnac"),
        ("voir - crm", [], ["CRM"], "voir - CRM"),
        # Long names are sought whole first.
        ("Jean Pierre Bervalot", ["Jean Pierre Bervalot"], (), "Jean Pierre Bervalot"),
        ("jean pierre bervalot", ["Jean Pierre Bervalot"], (), "Jean Pierre Bervalot"),
        (
            "je vois maro liane vermac demain",
            ["Maro-Liane Vermac"],
            (),
            "je vois Maro-Liane Vermac demain",
        ),
        ("la poste arrive", ["La Poste"], (), "La Poste arrive"),
        # An elided article stays unless the name has one.
        ("le devis d'Orvane", ["Orvane"], (), "le devis d'Orvane"),
        ("le devis d’Orvanne", ["Orvane"], (), "le devis d’Orvane"),
        ("parlez avec d’Bervalo", ["Bervalot"], (), "parlez avec d’Bervalot"),
        ("l'oréal appelle", ["L'Oréal"], (), "L'Oréal appelle"),
        ("il faut qu'Orvanne signe", ["Orvane"], (), "il faut qu'Orvane signe"),
        ("lorsqu’Orvanne signe", ["Orvane"], (), "lorsqu’Orvane signe"),
        # ... and goes with the word when the whole word matches the name better.
        ("l'Avoine a rappelé", ["Lavoine"], (), "Lavoine a rappelé"),
        ("D'Arcy arrive", ["Darcy"], (), "Darcy arrive"),
        ("l'oreal appelle", [], ["Loreal"], "Loreal appelle"),
        # A function word is never merged into a name.
        ("et tienne", ["Étienne"], (), "et Étienne"),
        # Strict terms, compared exactly.
        ("on met à jour le crm demain", [], ["CRM"], "on met à jour le CRM demain"),
        ("une ia", [], ["IA"], "une ia"),
        ("avec leo", ["Léo"], (), "avec leo"),
        ("le crm", [], ["CRM", "crm"], "le crm"),
        ("loreal", [], ["L'Oréal", "Loreal"], "Loreal"),
        ("loreal", [], ["Loreal", "L'Oréal"], "L'Oréal"),
        ("vermak", ["Vermac"], ["Vermak"], "Vermak"),
        ("bervalot sarnac", ["Bervalot", "Bervalot Sarnac"], (), "Bervalot sarnac"),
        ("vermac quedric", ["Vermac"], ["Vermac Quedric"], "Vermac quedric"),
        ("", ["Bervalot"], ["CRM"], ""),
        ("Bervalo", [], (), "Bervalo"),
    ],
)
def test_corriger_noms(texte, noms, stricts, attendu):
    assert copilote.corriger_noms(texte, noms, stricts) == attendu


def test_arguments_par_defaut_et_tuples():
    assert copilote.corriger_noms("merci Bervalo", ("Bervalot",)) == "merci Bervalot"
