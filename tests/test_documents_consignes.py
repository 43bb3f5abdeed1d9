"""The context limit, the documents outline and the AI instructions of a mode."""

import string

import moteurs
import pytest

import copilote

MODES = list(copilote.MODES)


@pytest.fixture
def moteur(tmp_path):
    def choisir(cle):
        moteurs.configurer(cle, tmp_path)

    yield choisir
    moteurs.configurer("claude_code", tmp_path)


# --- The limit -------------------------------------------------------------------------------


@pytest.mark.parametrize(
    ("cle", "variable", "longueur", "trop"),
    [
        ("api", None, 300000, False),
        ("api", None, 300001, True),
        ("claude_code", None, 300001, True),
        ("compatible", None, 40000, False),
        ("compatible", None, 40001, True),
        ("aucun", None, 40001, True),
        ("api", "1000", 1001, True),
        ("compatible", "1000", 1000, False),
        ("api", "", 300000, False),
        ("aucun", "0", 0, False),
        ("aucun", "0", 1, True),
        ("aucun", " +1_000 \t", 1001, True),
        ("api", "-1", 0, True),
        # What is no whole number is ignored.
        ("api", "10k", 300000, False),
        ("compatible", "1e3", 40000, False),
        ("compatible", "1__0", 40001, True),
    ],
)
def test_contexte_trop_gros(moteur, monkeypatch, cle, variable, longueur, trop):
    moteur(cle)
    if variable is None:
        monkeypatch.delenv("TAVELUNE_LIMITE_CONTEXTE", raising=False)
    else:
        monkeypatch.setenv("TAVELUNE_LIMITE_CONTEXTE", variable)
    # Characters are counted, not bytes.
    assert copilote.contexte_trop_gros("é" * longueur) is trop


# --- The outline -----------------------------------------------------------------------------

PREFACE = copilote.sommaire_des_documents("")


@pytest.mark.parametrize(
    ("contexte", "lignes"),
    [
        (
            "===== Document : a.md =====\n# Offre\nTexte.\n## Tarifs  ",
            ["- a.md", "    Offre", "    Tarifs"],
        ),
        ("  # retrait\n#motdièse\n##\n| # | tableau |", ["    motdièse", "    "]),
        ("===== Document : compte=.txt =====", ["- compte=.txt"]),
        ("===== Document : Document : x.md =====", ["- - x.md"]),
        # Every line boundary of the interpreter splits.
        (
            "# un\u2028# deux\r# trois\x1c# quatre",
            ["    un", "    deux", "    trois", "    quatre"],
        ),
    ],
)
def test_sommaire(contexte, lignes):
    assert copilote.sommaire_des_documents(contexte) == PREFACE + "\n".join(lignes)


def test_sommaire_borne_les_titres():
    titres = "\n".join(f"## Titre {n}" for n in range(500))
    contexte = f"===== Document : a.md =====\n{titres}\n\n===== Document : b.md =====\n## Dernier"
    lignes = copilote.sommaire_des_documents(contexte)[len(PREFACE) :].split("\n")
    assert lignes == ["- a.md"] + [f"    Titre {n}" for n in range(399)] + ["- b.md"]


def test_preface_du_sommaire():
    assert PREFACE.strip() and PREFACE.endswith("\n")


# --- The instructions ------------------------------------------------------------------------


def champs(gabarit):
    return {nom for _, nom, _, _ in string.Formatter().parse(gabarit) if nom is not None}


def test_gabarits():
    """Each template fills with the interpreter's own formatting, with exactly its fields, and
    tells the engine the two answer conventions that the prompter recognises."""
    for mode in MODES:
        gabarit = copilote.MODES[mode]["consignes"]
        assert champs(gabarit) == {"contexte", "style"}, mode
        assert "RIEN" in gabarit and "« À DEMANDER : »" in gabarit, mode
    assert champs(copilote.RECHERCHE) == {"le"}
    assert copilote.STYLE_ORAL.count("{registre}") == 1


@pytest.fixture
def dossier(tmp_path):
    dossier = tmp_path / "connaissances"
    dossier.mkdir()
    (dossier / "offre.md").write_text("## Tarifs\n\n{style} et {contexte}, {{double}} et {0} }{\n")
    (dossier / "notes.txt").write_text("Livraison en deux jours.\n")
    return dossier


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize(
    ("registre", "cle"),
    [("vous", "vous"), ("tu", "tu"), ("auto", "auto"), ("TU", "auto"), (None, "auto")],
)
def test_consignes_du_mode(moteur, dossier, monkeypatch, mode, registre, cle):
    monkeypatch.delenv("TAVELUNE_LIMITE_CONTEXTE", raising=False)
    moteur("compatible")
    contexte = copilote.charger_connaissances(dossier)
    style = copilote.STYLE_ORAL.replace("{registre}", copilote.REGISTRES[cle])
    attendu = copilote.MODES[mode]["consignes"].format(contexte=contexte, style=style)
    assert copilote.consignes_du_mode(mode, dossier, registre) == attendu


@pytest.mark.parametrize(
    ("cle", "cherche"), [("claude_code", True), ("api", True), ("aucun", False)]
)
def test_recherche_sur_internet(moteur, dossier, cle, cherche):
    moteur("compatible")
    sans = copilote.consignes_du_mode("entretien", dossier)
    moteur(cle)
    ajout = copilote.RECHERCHE.format(le="le recruteur") if cherche else ""
    assert copilote.consignes_du_mode("entretien", dossier) == sans + ajout


def test_contexte_trop_long_donne_le_sommaire(moteur, dossier, monkeypatch, tmp_path):
    moteur("compatible")
    style = copilote.STYLE_ORAL.replace("{registre}", copilote.REGISTRES["auto"])
    gabarit = copilote.MODES["reunion"]["consignes"]
    contexte = copilote.charger_connaissances(dossier)
    monkeypatch.setenv("TAVELUNE_LIMITE_CONTEXTE", str(len(contexte) - 1))
    sommaire = copilote.sommaire_des_documents(contexte)
    assert "- offre.md\n    Tarifs" in sommaire
    attendu = gabarit.format(contexte=sommaire, style=style)
    assert copilote.consignes_du_mode("reunion", dossier, "auto") == attendu
    monkeypatch.setenv("TAVELUNE_LIMITE_CONTEXTE", str(len(contexte)))
    attendu = gabarit.format(contexte=contexte, style=style)
    assert copilote.consignes_du_mode("reunion", str(dossier)) == attendu
    vide = tmp_path / "vide"
    vide.mkdir()
    attendu = gabarit.format(contexte="", style=style)
    assert copilote.consignes_du_mode("reunion", vide) == attendu
    with pytest.raises(KeyError):
        copilote.consignes_du_mode("vente", dossier)


@pytest.mark.parametrize("mode", MODES)
def test_les_consignes_ne_dictent_aucun_terme_au_transcripteur(moteur, monkeypatch, tmp_path, mode):
    """The capitalised words of the instructions would become strict terms of the transcriber.
    With the mode's untouched starter documents or none at all, whole or outlined, every
    register and with or without web search, the instructions give none."""
    demarrage = copilote.dossier_du_mode(mode, {"dossiers": {mode: str(tmp_path / mode)}})
    (vide := tmp_path / "vide").mkdir()
    for dossier in (demarrage, vide):
        for cle in ("compatible", "api"):
            moteur(cle)
            for limite in ("", "0"):
                monkeypatch.setenv("TAVELUNE_LIMITE_CONTEXTE", limite)
                for registre in copilote.REGISTRES:
                    consignes = copilote.consignes_du_mode(mode, dossier, registre)
                    vocabulaire = copilote.vocabulaire_des_documents(consignes, 80)
                    assert vocabulaire == "", (dossier.name, cle, limite, registre)
