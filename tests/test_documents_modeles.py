"""The starter documents that a new knowledge folder receives: they show how to write a card
and a grid question, and, as long as they are left untouched, they give none."""

import re

import pytest

import copilote

MODELES = copilote.RESSOURCES / "modeles"

# How the page tells that a mode has its key documents: a CV, a job posting, a company site.
DOCUMENTS_CLES = [
    re.compile(r"(^|[^a-z])cv([^a-z]|$)|curriculum|resume", re.IGNORECASE),
    re.compile(r"^annonce|fiche[-_ ]de[-_ ]poste|offre", re.IGNORECASE),
    re.compile(r"^site-", re.IGNORECASE),
]


def paragraphes(texte):
    """The blocks between blank lines, each as its trimmed lines joined by spaces."""
    blocs = re.split(r"\n\s*\n", texte.strip())
    return [
        " ".join(ligne.strip() for ligne in bloc.splitlines() if ligne.strip()) for bloc in blocs
    ]


@pytest.mark.parametrize("mode", list(copilote.MODES))
def test_modeles_du_mode(mode):
    fichiers = sorted(p for p in (MODELES / mode).iterdir())
    assert fichiers and all(p.suffix == ".md" for p in fichiers)
    exemples = ""
    for fichier in fichiers:
        assert not any(motif.search(fichier.name) for motif in DOCUMENTS_CLES), fichier.name
        # Nor the context document that the bridge writes into the folder.
        assert not fichier.name.startswith(("contexte", "mon-contexte")), fichier.name
        texte = fichier.read_text(encoding="utf-8")
        lignes = texte.splitlines()
        # No line opens a card, a heading or a grid question: the examples are indented code.
        assert not [ligne for ligne in lignes if ligne.startswith("#")], fichier.name
        exemples += "\n".join(ligne[4:] for ligne in lignes if ligne.startswith("    ")) + "\n"
        # Every block is unfinished, and short enough that a passage never holds only a part
        # of one: at most 150 characters carry over to the next block, and 150 + 300 stays
        # within the size at which a passage is cut.
        for bloc in paragraphes(texte):
            assert copilote.A_REMPLIR in bloc and len(bloc) <= 300, bloc
    # Un-indented, the examples are a card (and, when recruiting, a grid question).
    assert re.search(r"^### \S", exemples, re.MULTILINE)
    assert re.search(r"^mots[- ]cl[ée]s\s*:", exemples, re.MULTILINE | re.IGNORECASE)
    if mode == "recrutement":
        assert any(copilote.GRILLE.match(ligne) for ligne in exemples.splitlines())
        for champ in copilote.CHAMPS_GRILLE:
            assert re.search(rf"^{champ} :", exemples, re.MULTILINE | re.IGNORECASE), champ
