"""The user's notes enriched from the AI's proposals, and the debrief written in Markdown."""

import difflib

import pytest

import copilote

LONGUE = (
    "Le client veut une démonstration du module de facturation avant la fin du mois, avec son "
    "directeur financier, et il demande un devis pour douze postes en incluant la formation des "
    "équipes comptables ainsi que la reprise des données de l'ancien logiciel."
)


@pytest.mark.parametrize(
    ("note", "proposee"),
    [
        ("rappeler Jeudi", "Rappeler jeudi !"),
        ("Rappeler Marc", "Rappeler Paul"),  # exactly 0.75
        ("Rappeler Marc", "Rappeler Paulo"),
        ("Envoyer le devis signé", "envoyer devis"),
        ("Envoyer le devis", "Envoyer la facture"),
        # The user's note is the second text: from 200 characters on, its popular characters
        # are set aside while blocks are sought, which can sink a close restatement.
        (LONGUE, "également " + LONGUE),
        ("également " + LONGUE, LONGUE),
    ],
)
def test_ressemblance_de_difflib(note, proposee):
    ratio = difflib.SequenceMatcher(None, copilote._plat(proposee), copilote._plat(note)).ratio()
    (enrichie,) = copilote.notes_enrichies([note], [{"note": proposee, "ajouts": ["ajout"]}])
    assert enrichie == {"note": note, "ajouts": ["ajout"] if ratio >= 0.75 else []}


def proposee(note, *ajouts):
    return {"note": note, "ajouts": list(ajouts)}


@pytest.mark.parametrize(
    ("notes", "proposees", "ajouts"),
    [
        (["Rappeler Paul"], None, [[]]),
        (["Rappeler Paul"], [], [[]]),
        (["Rappeler Paul"], ["Rappeler Paul", 3, None], [[]]),
        (None, [proposee("Rappeler Paul", "x")], []),
        # In the order of the notes: an earlier note keeps what it took.
        (
            ["Rappeler Paul lundi", "Rappeler Paul"],
            [proposee("Rappeler Paul", "A")],
            [["A"], []],
        ),
        # Below the threshold a proposal stays for the next note.
        (
            ["Rappeler Marc", "Rappeler Paulo"],
            [proposee("Rappeler Paulo", "A")],
            [[], ["A"]],
        ),
        # On a tie the first proposal wins; the second remains.
        (
            ["Devis signé", "Devis signé"],
            [proposee("devis signé", "A"), proposee("Devis signé !", "B")],
            [["A"], ["B"]],
        ),
        (
            ["Devis"],
            [proposee("Devis", "  ", "un", "", " deux ", "trois", "quatre")],
            [["un", "deux", "trois"]],
        ),
        (["Devis"], [proposee("Devis", 12, {"a": 1}, None)], [["12", '{"a": 1}']]),
        # An empty proposal is never taken, one without a note restates an empty note.
        (["!!!"], [{}], [[]]),
        (["!!!"], [{"ajouts": ["x"]}], [["x"]]),
        # Null counts as empty: a null note is no text "None".
        (["None"], [{"note": None, "ajouts": ["x"]}], [[]]),
        (["Devis"], [{"note": "Devis", "ajouts": None}], [[]]),
        (["Devis"], [{"note": "Devis", "ajouts": "pas une liste"}], [[]]),
    ],
)
def test_notes_enrichies(notes, proposees, ajouts):
    resultat = copilote.notes_enrichies(notes, proposees)
    assert resultat == [{"note": n, "ajouts": a} for n, a in zip(notes or [], ajouts)]
    assert [list(r) for r in resultat] == [["note", "ajouts"]] * len(resultat)


def test_la_note_garde_le_texte_de_l_utilisateur():
    (enrichie,) = copilote.notes_enrichies(
        ["  Rappeler Jeudi ! "], [proposee("rappeler jeudi", "10 h")]
    )
    assert enrichie == {"note": "  Rappeler Jeudi ! ", "ajouts": ["10 h"]}


RESUME = {"jour_libelle": "Samedi 14 mars", "debut": "10:02", "fin": "10:06", "duree": 4}


def test_debrief_sans_rien():
    assert copilote.debrief_en_markdown({}, RESUME).split("\n") == [
        "# Débrief",
        "Samedi 14 mars · 10:02 – 10:06",
        "",
        "## Résumé",
        "",
        "",
        "## À faire",
        "",
        "## Ce qui a été dit",
        "",
    ]


COMPLET = {
    "titre": "Appel Maison Verdier",
    "resume": "Le client veut équiper douze postes.",
    "note": 4,
    "humeur": "positive",
    "notes": ["envoyer la liste", "rappeler jeudi", "envoyer la liste", "autre chose"],
    "notes_enrichies": [
        {"note": "rappeler jeudi", "ajouts": ["à 10 h"]},
        {"note": "envoyer la liste", "ajouts": ["des caisses"]},
        {"note": "rappeler jeudi", "ajouts": ["à 10 h", "avec le devis"]},
    ],
    "prochaine_etape": "Envoyer le devis vendredi.",
    "decisions": ["Offre à 39 €"],
    "a_faire": [
        {"texte": "Envoyer le devis", "fait": True},
        {"texte": "Relancer", "fait": False},
        {"texte": "Appeler Claire"},
    ],
    "points_cles": ["12 postes", "Caisse compatible"],
    "idees": [],
    "questions_ouvertes": ["Date de démarrage"],
    "questions": [
        {
            "question": "Combien ?",
            "verdict": "fiche",
            "ma_reponse": "39 €",
            "conseil": "Cite l'engagement.",
        },
        {"question": "Délais ?", "verdict": "sans_fiche", "ma_reponse": ""},
        {"ma_reponse": "oui", "conseil": ""},
    ],
    "mode": "commercial",
    "ameliorations": [{"point": "Rythme", "comment": "Ralentis."}],
    "signaux": ["Budget validé"],
    "mail": {"objet": "Suite à notre appel", "corps": "Bonjour,\n\nVoici le devis."},
    "genere_le": "14/03/2026 10:30",
    "sans_ia": False,
}


def test_debrief_complet():
    assert copilote.debrief_en_markdown(COMPLET, RESUME) == "\n".join(
        [
            "# Appel Maison Verdier",
            "Samedi 14 mars · 10:02 – 10:06",
            "",
            "## Résumé",
            "Le client veut équiper douze postes.",
            "",
            "## Tes notes",
            "- envoyer la liste",
            "  - des caisses",
            "- rappeler jeudi",
            "  - à 10 h",
            "  - avec le devis",
            "- envoyer la liste",
            "  - des caisses",
            "- autre chose",
            "",
            "## Prochaine étape",
            "Envoyer le devis vendredi.",
            "",
            "## Décisions",
            "- Offre à 39 €",
            "",
            "## À faire",
            "- [x] Envoyer le devis",
            "- [ ] Relancer",
            "- [ ] Appeler Claire",
            "",
            "## Ce qui a été dit",
            "- 12 postes",
            "- Caisse compatible",
            "",
            "## Questions ouvertes",
            "- Date de démarrage",
            "",
            "## Questions et réponses",
            "### Combien ?",
            "*fiche* · 39 €",
            "> Cite l'engagement.",
            "### Délais ?",
            "*sans_fiche* · réponse non captée",
            "### ",
            "** · oui",
            "",
            "## À améliorer",
            "- **Rythme** : Ralentis.",
            "",
            "## Signaux",
            "- Budget validé",
            "",
            "## Mail de suivi",
            "**Objet : Suite à notre appel**",
            "",
            "Bonjour,",
            "",
            "Voici le devis.",
            "",
        ]
    )


def test_debrief_de_reunion():
    d = {
        "titre": "Point Hélios",
        "mode": "reunion",
        "questions": [
            {
                "question": "La recette est finie ?",
                "verdict": "posee",
                "ma_reponse": "Oui",
                "conseil": "x",
            }
        ],
        "mail": {"corps": "Bonjour à tous,"},
        "notes": [],
        "notes_enrichies": [{"note": "a", "ajouts": ["b"]}],
    }
    lignes = copilote.debrief_en_markdown(d, RESUME).split("\n")
    assert lignes[lignes.index("## Questions posées") :] == [
        "## Questions posées",
        "- La recette est finie ?",
        "",
        "## Mail de compte rendu",
        "**Objet : **",
        "",
        "Bonjour à tous,",
        "",
    ]
    assert "## Tes notes" not in lignes


@pytest.mark.parametrize(
    ("d", "present", "absent"),
    [
        (
            {"a_faire": None, "points_cles": "pas une liste"},
            ["## À faire", "## Ce qui a été dit"],
            ["- "],
        ),
        ({"decisions": ["ok", 3, {"a": 1}, None]}, ["- ok", "- 3", '- {"a": 1}', "- "], []),
        (
            {"a_faire": ["Appeler Paul", {"texte": "Relancer", "fait": "oui"}, {"fait": 0}, 7]},
            ["- [ ] Appeler Paul", "- [x] Relancer", "- [ ] ", "- [ ] 7"],
            [],
        ),
        (
            {
                "questions": [
                    {"question": None, "verdict": None, "ma_reponse": None},
                    "Et le prix ?",
                ]
            },
            ["### ", "** · réponse non captée", "### Et le prix ?"],
            [],
        ),
        ({"ameliorations": [None, "Parle moins vite"]}, ["- ", "- Parle moins vite"], []),
        ({"ameliorations": [{"point": "Rythme", "comment": ""}]}, ["- **Rythme**"], []),
        ({"mail": "Bonjour Paul"}, ["## Mail de suivi", "**Objet : **", "Bonjour Paul"], []),
        ({"mail": {}, "signaux": None, "questions": None}, [], ["## Mail de suivi", "## Signaux"]),
        (
            {"notes": ["a"], "notes_enrichies": [{"note": "a", "ajouts": "b"}, "a", None]},
            ["## Tes notes", "- a"],
            ["  - b"],
        ),
        (
            {"titre": "", "resume": None, "prochaine_etape": 0},
            ["# Débrief"],
            ["## Prochaine étape", "None"],
        ),
        ({"titre": 12, "resume": ["a"]}, ["# 12", '["a"]'], []),
    ],
)
def test_debrief_d_une_forme_inattendue(d, present, absent):
    lignes = copilote.debrief_en_markdown(d, RESUME).split("\n")
    assert all(p in lignes for p in present)
    assert not any(a in lignes for a in absent)


@pytest.mark.parametrize(("d", "resume"), [(None, RESUME), ([1, 2], {}), ("texte", None)])
def test_debrief_qui_n_est_pas_un_dictionnaire(d, resume):
    assert copilote.debrief_en_markdown(d, resume).split("\n")[:2] == [
        "# Débrief",
        "Samedi 14 mars · 10:02 – 10:06" if resume else " ·  – ",
    ]


def test_une_valeur_qui_se_contient_est_refusee_proprement():
    boucle = {"decisions": []}
    boucle["decisions"].append(boucle)
    profonde = []
    for _ in range(100_000):
        profonde = [profonde]
    for d in (boucle, {"decisions": profonde}):
        with pytest.raises(ValueError, match="imbriquée"):
            copilote.debrief_en_markdown(d, RESUME)
