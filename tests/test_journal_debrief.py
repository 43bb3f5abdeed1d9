"""The debrief written on the machine without AI, and the points of a prepared answer."""

from pathlib import Path

import pytest

import copilote

FICHIERS = Path(__file__).parent / "fichiers" / "journal"
FIN_GENERALE = (
    " Débrief simple, fait sur ton PC. Avec une IA connectée, il résume l'échange, commente tes "
    "réponses et rédige le mail de suivi."
)
FIN_REUNION = (
    " Compte rendu simple, fait sur ton PC. Avec une IA connectée : résumé, décisions, qui fait "
    "quoi et le mail de compte rendu."
)
ENTETE = "=== Appel commercial · 14/03/2026 10:00:00 · usage=commercial ==="


def copier(dossier, nom, fin="\n", entete=None):
    texte = (FICHIERS / f"{nom}.txt").read_text(encoding="utf-8")
    if entete:
        texte = entete + texte[texte.index("\n") :]
    journal = dossier / "2026-03-14_100000.txt"
    journal.write_bytes(texte.replace("\n", fin).encode("utf-8"))
    return journal


def debrief(dossier, lignes, entete=ENTETE, **arguments):
    journal = dossier / "2026-03-14_100000.txt"
    horodatees = [f"[10:{i // 60:02}:{i % 60:02}] {ligne}" for i, ligne in enumerate(lignes)]
    journal.write_text("\n".join([entete, *horodatees]) + "\n", encoding="utf-8")
    return copilote.debrief_local(journal, **arguments)


def verdicts(record):
    return [(q["question"], q["verdict"]) for q in record["questions"]]


@pytest.mark.parametrize("fin", ["\n", "\r\n"], ids=repr)
def test_appel_commercial(tmp_path, fin):
    # The reminder after the second question neither takes its passage nor the user's answer,
    # nor becomes a question of its own.
    record = copilote.debrief_local(copier(tmp_path, "commercial", fin), mode="commercial")
    assert record == {
        "titre": "3 questions · 1 à préparer",
        "resume": "3 questions repérées : 1 avec une fiche, 1 avec un passage de tes documents, "
        "1 sans réponse préparée." + FIN_GENERALE,
        "a_faire": [
            {
                "texte": "Préparer une réponse à « Quels sont vos délais de livraison pour le matériel ? »",
                "fait": False,
            }
        ],
        "questions": [
            {
                "question": "Vous pouvez me dire combien coûte l'abonnement pour douze postes ?",
                "ma_reponse": "Alors c'est 39 euros par poste et par mois, avec un engagement d'un an.",
                "verdict": "fiche",
            },
            {
                "question": "est-ce que c'est compatible avec notre logiciel de caisse ?",
                "ma_reponse": "Oui, on a une API ouverte, je vous envoie la liste.",
                "verdict": "document",
            },
            {
                "question": "Quels sont vos délais de livraison pour le matériel ?",
                "ma_reponse": "Comptez une semaine.",
                "verdict": "sans_fiche",
            },
        ],
        "sans_ia": True,
        "chiffres": [[3, "questions"], [1, "fiche"], [1, "document"], [1, "à préparer"]],
        "panne": None,
        "mode": "commercial",
    }
    assert list(record) == [
        "titre",
        "resume",
        "a_faire",
        "questions",
        "sans_ia",
        "chiffres",
        "panne",
        "mode",
    ]


@pytest.mark.parametrize(
    ("nom", "mode", "titre", "attendus"),
    [
        (
            "entretien",
            "entretien",
            "4 questions · 1 à préparer",
            [
                ("Bonjour, pouvez-vous vous présenter en quelques mots ?", "fiche"),
                ("Pourquoi voulez-vous quitter votre poste actuel ?", "ia"),
                ("Quelles sont vos prétentions salariales ?", "sans_fiche"),
                ("Avez-vous des questions pour nous ?", "fiche"),
            ],
        ),
        (
            "recrutement",
            "recrutement",
            "2 questions · 1 à préparer",
            [
                ("Comment est organisée l'équipe technique ?", "document"),
                ("le télétravail, c'est possible combien de jours par semaine ?", "sans_fiche"),
            ],
        ),
    ],
)
def test_entretiens(tmp_path, nom, mode, titre, attendus):
    record = copilote.debrief_local(copier(tmp_path, nom, "\r\n"), mode=mode)
    assert (record["titre"], verdicts(record)) == (titre, attendus)


def test_reunion(tmp_path):
    record = copilote.debrief_local(copier(tmp_path, "reunion", "\r\n"), mode="reunion")
    reponse = "La recette finit jeudi, Claire valide."
    assert record == {
        "titre": "Réunion · 3 questions",
        "resume": "3 questions posées pendant la réunion, 2 notes prises." + FIN_REUNION,
        "a_faire": [],
        "questions": [
            {
                "question": "Est-ce que la recette est terminée ?",
                "ma_reponse": reponse,
                "verdict": "posee",
            },
            {
                "question": "Et qui valide la mise en production ?",
                "ma_reponse": reponse,
                "verdict": "posee",
            },
            {"question": "On garde la date du 12 ?", "ma_reponse": "", "verdict": "posee"},
        ],
        "sans_ia": True,
        "mode": "reunion",
        "panne": None,
        "chiffres": [[3, "questions"], [2, "notes"]],
    }
    assert list(record) == [
        "titre",
        "resume",
        "a_faire",
        "questions",
        "sans_ia",
        "mode",
        "panne",
        "chiffres",
    ]


def test_entrainement(tmp_path):
    record = copilote.debrief_local(copier(tmp_path, "simulation"), mode="entretien")
    assert record["titre"] == "Entraînement · 3 questions"
    assert record["questions"] == [
        {
            "question": "Pouvez-vous vous présenter en quelques mots ?",
            "ma_reponse": "Je suis développeuse depuis huit ans,\net je travaille sur des projets de paiement en ligne.",
            "verdict": "moyen",
            "conseil": "2/4 idées de ta fiche. Oublié : « J'encadre une équipe de quatre personnes. » ; "
            "« J'aime transmettre mes connaissances. »",
        },
        {
            "question": "Quel est votre plus grand défaut ?",
            "ma_reponse": "",
            "verdict": "non_capte",
        },
        {
            "question": "Pourquoi notre entreprise plutôt qu'une autre ?",
            "ma_reponse": "Votre produit de paiement m'intéresse beaucoup.",
            "verdict": "solide",
            "conseil": "1/1 idées de ta fiche",
        },
    ]
    # The card's keywords, when it has some, are its points.
    fiches = [
        {"question": "présentez-vous", "mots_cles": ["paiement en ligne", "huit ans"]},
        {"question": "Autre"},
    ]
    premiere = copilote.debrief_local(copier(tmp_path, "simulation"), fiches, mode="entretien")[
        "questions"
    ][0]
    assert (premiere["verdict"], premiere["conseil"]) == ("solide", "2/2 idées de ta fiche")
    for vides in (
        [{"question": "Présentez-vous", "mots_cles": []}],
        [{"question": "Présentez-vous", "mots_cles": None}],
    ):
        assert (
            copilote.debrief_local(copier(tmp_path, "simulation"), vides)["questions"][0]["verdict"]
            == "moyen"
        )


def test_une_vraie_simulation_n_est_pas_un_entrainement(tmp_path):
    entete = "=== Simulation de prêt · 10/03/2026 18:30:00 · usage=commercial ==="
    record = copilote.debrief_local(
        copier(tmp_path, "simulation", entete=entete), mode="commercial"
    )
    assert record["titre"] == "3 questions · 0 à préparer"
    assert {q["verdict"] for q in record["questions"]} == {"fiche"}


CARTE = "Fiche préparée « Vos prix ? » (ressemblance 0.9) : Quarante euros par mois."


@pytest.mark.parametrize(
    ("lignes", "attendus"),
    [
        # Before the first heard line, help belongs to the first one.
        ([CARTE, "Client : Quel est votre prix ?"], [("Quel est votre prix ?", "fiche")]),
        # Once the user has answered, it belongs to the next line heard...
        (
            [
                "Client : Quel est votre prix ?",
                "Moi : Quarante euros.",
                CARTE,
                "Client : Vous livrez à Lyon ?",
            ],
            [("Quel est votre prix ?", "sans_fiche"), ("Vous livrez à Lyon ?", "fiche")],
        ),
        # ... or to the last one when none follows.
        (
            ["Client : Quel est votre prix ?", "Moi : Quarante euros.", CARTE],
            [("Quel est votre prix ?", "fiche")],
        ),
        # A question put to the assistant is a reply too.
        (
            [
                "Client : Quel est votre prix ?",
                "Ma question : prix",
                "Suggestion : 40 €",
                "Client : Vous livrez à Lyon ?",
            ],
            [("Quel est votre prix ?", "sans_fiche"), ("Vous livrez à Lyon ?", "ia")],
        ),
        # Reminders and grid lines between a line and its help change nothing.
        (
            [
                "Client : Quel est votre prix ?",
                "Déjà affichée : Vos prix ?",
                "Grille « Budget ? » posée",
                CARTE,
            ],
            [("Quel est votre prix ?", "fiche")],
        ),
        # With help shown, a line without question stands for its last sentence.
        (
            ["Client : Bonjour. Je voudrais le tarif", "Dans tes documents « Tarifs.pdf » : 40 €"],
            [("Je voudrais le tarif", "document")],
        ),
        (["Client : Bonjour. Je voudrais le tarif"], []),
        # A card replaces a source found before it; nothing replaces a card.
        (
            [
                "Client : Quel est votre prix ?",
                "Suggestion : 40 €",
                "Dans tes documents « T.pdf » : 40 €",
                CARTE,
            ],
            [("Quel est votre prix ?", "fiche")],
        ),
        (
            [
                "Client : Quel est votre prix ?",
                "Dans tes documents « T.pdf » : 40 €",
                "Suggestion : 40 €",
            ],
            [("Quel est votre prix ?", "document")],
        ),
        # The same question twice is listed once, with its first help.
        (
            [
                "Client : Quel est votre prix ?",
                "Moi : 40 €",
                "Client : Quel est votre PRIX ?!",
                CARTE,
            ],
            [("Quel est votre prix ?", "sans_fiche")],
        ),
    ],
)
def test_aide_rattachee(tmp_path, lignes, attendus):
    assert verdicts(debrief(tmp_path, lignes)) == attendus


@pytest.mark.parametrize(
    ("lignes", "attendus"),
    [
        # The answer to the first question ends after the second was heard: its line, written
        # then, bears the time its request was sent.
        (
            [
                "[16:17:33] Client : Quel est votre délai ?",
                "[16:17:35] Client : Quel est le prix ?",
                "[16:17:34] Suggestion : Sous huit jours.",
                "[16:21:38] Moi : Sous huit jours.",
            ],
            [("Quel est votre délai ?", "ia"), ("Quel est le prix ?", "sans_fiche")],
        ),
        (
            [
                "[23:59:58] Client : Quel est votre délai ?",
                "[00:00:02] Client : Quel est le prix ?",
                "[23:59:59] Complément : Sous huit jours.",
            ],
            [("Quel est votre délai ?", "ia"), ("Quel est le prix ?", "sans_fiche")],
        ),
        # Asked in the second of the next question: the file's order holds.
        (
            [
                "[10:00:00] Client : Quel est votre délai ?",
                "[10:00:01] Client : Quel est le prix ?",
                "[10:00:01] Suggestion : Quarante euros.",
            ],
            [("Quel est votre délai ?", "sans_fiche"), ("Quel est le prix ?", "ia")],
        ),
    ],
)
def test_reponse_creditee_a_l_heure_de_sa_demande(tmp_path, lignes, attendus):
    journal = tmp_path / "2026-03-14_100000.txt"
    journal.write_text("\n".join([ENTETE, *lignes]) + "\n", encoding="utf-8")
    record = copilote.debrief_local(journal)
    assert verdicts(record) == attendus
    assert [a["texte"] for a in record["a_faire"]] == [
        f"Préparer une réponse à « {q} »" for q, verdict in attendus if verdict == "sans_fiche"
    ]


DEUX = "Client : Quel est le prix de la licence ? Et quel est le délai de livraison ?"
PRIX, DELAI = "Quel est le prix de la licence ?", "quel est le délai de livraison ?"


@pytest.mark.parametrize(
    ("aide", "attendus"),
    [
        (
            "Fiche préparée « Délai de livraison » (ressemblance 0.8) : Sous huit jours.",
            ["sans_fiche", "fiche"],
        ),
        (
            "Fiche préparée « Garantie » (ressemblance 0.8) : Deux ans pièces et main d'œuvre.",
            ["sans_fiche"] * 2,
        ),
        ("Dans tes documents « Prix et délai » : Voir la grille.", ["document", "sans_fiche"]),
        ("Suggestion : Quarante euros, livrés sous huit jours.", ["ia", "ia"]),
    ],
)
def test_aide_d_une_ligne_a_deux_questions(tmp_path, aide, attendus):
    record = debrief(tmp_path, [DEUX, aide, "Moi : Quarante euros, huit jours."])
    assert verdicts(record) == list(zip([PRIX, DELAI], attendus))
    assert {q["ma_reponse"] for q in record["questions"]} == {"Quarante euros, huit jours."}


def test_carte_d_une_question_deja_vue(tmp_path):
    lignes = [
        "Client : Quel est le délai de livraison ?",
        "Moi : Huit jours.",
        "Client : Quel est le délai de livraison ? Et quel est le prix de la licence ?",
        "Fiche préparée « Délai de livraison » (ressemblance 0.8) : Sous huit jours.",
    ]
    assert verdicts(debrief(tmp_path, lignes)) == [
        ("Quel est le délai de livraison ?", "sans_fiche"),
        ("quel est le prix de la licence ?", "sans_fiche"),
    ]


def test_vingt_questions(tmp_path):
    lignes = []
    for i in range(20):
        lignes.append(f"Client : Pouvez-vous détailler le point {i} ?")
        if i in (2, 5, 9):
            lignes.append(f"Dans tes documents « Point {i}.pdf » : Détail.")
    record = debrief(tmp_path, lignes)
    assert len(record["questions"]) == 15
    assert record["titre"] == "20 questions · 17 à préparer"
    assert record["chiffres"] == [
        [20, "questions"],
        [0, "fiche"],
        [3, "documents"],
        [17, "à préparer"],
    ]
    assert record["resume"].startswith(
        "20 questions repérées : 0 avec une fiche, 3 avec un passage"
    )
    sans = [q["question"] for q in record["questions"] if q["verdict"] == "sans_fiche"]
    assert len(sans) == 12
    assert record["a_faire"] == [
        {"texte": f"Préparer une réponse à « {q} »", "fait": False} for q in sans[:8]
    ]


def test_reponse_longue_et_panne(tmp_path):
    longue = "mot " * 200
    record = debrief(
        tmp_path, ["Client : Quel est votre prix ?", f"Moi : {longue}"], panne="délai dépassé"
    )
    assert record["questions"][0]["ma_reponse"] == longue.strip()[:600]
    assert record["resume"] == (
        "1 question repérée : 0 avec une fiche, 0 avec un passage de tes documents, 1 sans réponse "
        "préparée. Débrief simple : l'IA n'a pas répondu (délai dépassé)."
    )
    assert record["panne"] == "délai dépassé"
    reunion = debrief(
        tmp_path,
        ["Interlocuteur : On garde la date ?", "Note : oui"],
        mode="reunion",
        panne="hors ligne",
    )
    assert reunion["resume"] == (
        "1 question posée pendant la réunion, 1 note prise. Débrief simple : l'IA n'a pas répondu (hors ligne)."
    )
    assert reunion["chiffres"] == [[1, "question"], [1, "note"]]


def test_echange_sans_question(tmp_path):
    assert debrief(tmp_path, ["Moi : Allô ?", "Client : Bonjour"]) == {
        "titre": "0 question · 0 à préparer",
        "resume": "Aucune question repérée dans cet échange." + FIN_GENERALE,
        "a_faire": [],
        "questions": [],
        "sans_ia": True,
        "chiffres": [[0, "question"], [0, "fiche"], [0, "document"], [0, "à préparer"]],
        "panne": None,
        "mode": None,
    }


def test_fiche_sans_question(tmp_path):
    with pytest.raises(ValueError, match="question"):
        debrief(tmp_path, ["Client : Bonjour"], entrees_fiches=[{"reponse": "x"}])
    with pytest.raises(OSError):
        copilote.debrief_local(tmp_path / "absent.txt")


CLES = ["facturation", "migration", "cloud", "équipe"]


@pytest.mark.parametrize(
    ("dit", "verdict", "conseil"),
    [
        (
            "La facturation, la migration et le cloud.",
            "solide",
            "3/4 idées de ta fiche. Oublié : « équipe »",
        ),
        (
            "La facturation et le cloud.",
            "moyen",
            "2/4 idées de ta fiche. Oublié : « migration » ; « équipe »",
        ),
        (
            "Surtout la facturation.",
            "a_retravailler",
            "1/4 idées de ta fiche. Oublié : « migration » ; « cloud » ; « équipe »",
        ),
        (None, "non_capte", None),
    ],
)
def test_verdicts_d_entrainement(tmp_path, dit, verdict, conseil):
    lignes = [
        "Recruteur : Parlez-moi de votre dernier projet ?",
        "Fiche préparée « Dernier projet » (ressemblance 0.9) : Un projet.",
        *([f"Moi : {dit}"] if dit else []),
    ]
    entete = "=== Simulation · Entretien · 10/03/2026 18:30:00 · usage=entretien ==="
    (question,) = debrief(
        tmp_path, lignes, entete, entrees_fiches=[{"question": "Dernier projet", "mots_cles": CLES}]
    )["questions"]
    assert (question["verdict"], question.get("conseil")) == (verdict, conseil)


@pytest.mark.parametrize(
    ("reponse", "mots_cles", "points"),
    [
        (
            "Une phrase de trois mots.",
            ["a", "b", "c", "d", "e", "f", "g"],
            ["a", "b", "c", "d", "e"],
        ),
        ("Oui. Non merci. Trois mots ici.", [], ["Trois mots ici."]),
        ("Oui. Non merci. Trois mots ici.", None, ["Trois mots ici."]),
        ("Oui. Non merci. Trois mots ici.", "pas une liste", ["Trois mots ici."]),
        ("Un deux trois. " * 6, None, ["Un deux trois."] * 4),
        ("Attends… voilà trois mots…ici encore. Fin", None, ["voilà trois mots…ici encore."]),
        (
            "  Ligne   un\n deux trois.  Autre phrase ici ",
            None,
            ["Ligne un deux trois.", "Autre phrase ici"],
        ),
        ("Oui. Non merci.", None, []),
        ("", None, []),
    ],
)
def test_points_de_reponse(reponse, mots_cles, points):
    assert copilote.points_de_reponse(reponse, mots_cles) == points


@pytest.mark.parametrize(
    ("point", "dit", "repris"),
    [
        ("le de la du et", "le de la du et", False),
        ("pour avec dans", "pour avec dans", False),
        ("facturation migration nuage équipe", "la facturation et l'équipe", True),
        ("facturation migration nuage équipe", "la facturation seule", False),
        ("facturation migration nuage", "on parle de nuage", True),
        ("alpha bravo charlie delta echo foxtrot golf", "alpha bravo", False),
        ("alpha bravo charlie delta echo foxtrot golf", "alpha bravo golf", True),
        # Six-character beginnings, not whole words.
        ("facturation", "il faut facturer", True),
        ("facturation", "", False),
    ],
)
def test_point_repris(point, dit, repris):
    assert copilote.point_repris(point, dit) is repris


@pytest.mark.parametrize(
    ("texte", "n", "court"),
    [
        ("a" * 60, 60, "a" * 60),
        (
            "Le client souhaite une démonstration complète du module de facturation en ligne.",
            60,
            "Le client souhaite une démonstration complète du module de…",
        ),
        ("x" * 70, 60, "x" * 60 + "…"),
        ("Deux mots", 6, "Deux…"),
    ],
)
def test_court(texte, n, court):
    assert copilote.court(texte, n) == court
    if n == 60:
        assert copilote.court(texte) == court
