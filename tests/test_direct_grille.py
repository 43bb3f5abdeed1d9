"""The user's own sentences, and in recruiting mode the interview grid that they follow."""

import pytest

from doubles.direct import direct, lignes, orchestre, page, plongeur, rapprocheur  # noqa: F401
from doubles.plongeur import axe, melange

GRILLE = (
    "#### « Parlez-moi de votre dernier poste »\n"
    "Ce qu'on cherche : des résultats concrets\n"
    "Relance : et votre rôle exact ?\n\n"
    "#### « Comment gérez-vous un conflit »\n\n"
    "#### « Quand pouvez-vous commencer »\n"
    "Relance : un préavis ?\n"
)
QUESTIONS = [
    "Parlez-moi de votre dernier poste",
    "Comment gérez-vous un conflit",
    "Quand pouvez-vous commencer",
]
DITES = [  # what the user says to ask each question
    "Alors racontez-moi votre dernier poste",
    "Et face à un conflit vous faites comment",
    "Vous seriez disponible à partir de quand",
]


@pytest.fixture(autouse=True)
def vecteurs(plongeur):  # noqa: F811
    for i, (question, dite) in enumerate(zip(QUESTIONS, DITES)):
        plongeur.vecteurs[question] = axe(i)
        plongeur.vecteurs[dite] = melange(i, 0.875, reste=15)


def cartes_de_grille(d):
    return [v["cartes"][0] for _, v in page(d, "direct") if str(v["id"]).startswith("grille-")]


@pytest.mark.parametrize("mode, ecoute", [("commercial", True), ("recrutement", False)])
def test_phrase_de_l_utilisateur_sans_grille(direct, mode, ecoute):  # noqa: F811
    d = direct(mode, {"grille.md": GRILLE}, ecoute=ecoute)
    mots = d.mots_dits
    retour = d.phrase_moi("Oui, bien sûr.")
    d.phrase_moi("")
    d.phrase_moi(DITES[0])
    assert retour["texte"] == "Oui, bien sûr." and list(retour) == ["heure", "texte"]
    assert d.mots_dits == mots + 3 + 0 + 5
    assert d.mes_reponses == ["Oui, bien sûr.", "", DITES[0]]
    assert lignes(d) == ["Moi : Oui, bien sûr.", "Moi : ", f"Moi : {DITES[0]}"]
    assert page(d, "direct") == [] and d.grille_posees == set()


def test_cartes_de_la_grille(direct):  # noqa: F811
    d = direct("recrutement", {"grille.md": GRILLE})
    for i in (2, 0, 1, 1):
        d.phrase_moi(DITES[i])
    premiere, deuxieme, troisieme, quatrieme = cartes_de_grille(d)
    assert premiere == {
        "genre": "grille",
        "cle": "grille|2",
        "titre": QUESTIONS[2],
        "demande": QUESTIONS[2],
        "reponse": "Relance : un préavis ?",
        "mots_cles": ["un préavis ?"],
        "faits": ["1/3 questions posées", f"Ensuite : « {QUESTIONS[0]} »"],
        "source": "Grille",
    }
    assert (
        deuxieme["reponse"]
        == "Ce qu'on cherche : des résultats concrets\nRelance : et votre rôle exact ?"
    )
    assert deuxieme["mots_cles"] == ["des résultats concrets", "et votre rôle exact ?"]
    assert deuxieme["faits"] == ["2/3 questions posées", f"Ensuite : « {QUESTIONS[1]} »"]
    assert troisieme["reponse"] == "Écoute la réponse, puis passe à la suivante."
    assert troisieme["mots_cles"] == [] and troisieme["faits"] == ["3/3 questions posées"]
    assert quatrieme == troisieme
    assert [v["id"] for _, v in page(d, "direct")] == [
        "grille-2",
        "grille-0",
        "grille-1",
        "grille-1",
    ]
    assert lignes(d)[:2] == [f"Moi : {DITES[2]}", f"Grille « {QUESTIONS[2]} » posée"]
    assert lignes(d)[-1] == f"Grille « {QUESTIONS[1]} » posée" and d.grille_posees == {0, 1, 2}


def test_nouveau_candidat_ou_nouvelle_grille(direct, tmp_path):  # noqa: F811
    d = direct("recrutement", {"grille.md": GRILLE})
    d.phrase_moi(DITES[0])
    d.phrase_moi(DITES[1])
    d.nouvel_echange()
    d.phrase_moi(DITES[2])
    assert cartes_de_grille(d)[-1]["faits"] == [
        "1/3 questions posées",
        f"Ensuite : « {QUESTIONS[0]} »",
    ]

    # another grid: its positions owe nothing to the former one's
    (tmp_path / "autre").mkdir()
    (tmp_path / "autre" / "grille.md").write_text(GRILLE.replace("conflit", "désaccord"), "utf-8")
    d.rapprocheur = rapprocheur(tmp_path / "autre", "recrutement")
    d.phrase_moi(DITES[0])
    assert cartes_de_grille(d)[-1]["faits"][0] == "1/3 questions posées"
