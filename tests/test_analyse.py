"""Requests and questions, landmarks and word tests of `analyse`."""

import re
import time

import pytest

import analyse

# The figure pattern, with an opening that keeps a figure from starting inside a number.
CHIFFRE = re.compile(
    r"(?<![\w−–-])(?<!\d[\s.,])\d[\d\s.,]*?\s?(?:%|€|euros?|To|Go|Mo|ans?|mois|jours?(?: ouvrés)?"
    r"|heures?|h|minutes?|secondes?|millisecondes?|mètres?|m²|degrés|°C|images? par seconde"
    r"|clubs|utilisateurs|personnes|bulletins|caméras)(?!\w)",
    re.IGNORECASE,
)


# --- Requests and questions -------------------------------------------------------------------


@pytest.mark.parametrize(
    "texte, paires, questions",
    [
        ("", [], []),
        ("   \n\t ", [], []),
        ("Bonjour", [], []),
        ("OK. Merci.", [], []),
        ("...", [], []),
        ("Bonjour. ...", [], []),
        (
            "Je voudrais savoir le tarif, et aussi le délai de livraison pour trois boutiques.",
            [
                ("Je voudrais savoir le tarif", False),
                ("le délai de livraison pour trois boutiques", True),
            ],
            ["le délai de livraison pour trois boutiques"],
        ),
        (
            "Vous proposez quoi, et aussi la pose ?",
            [("Vous proposez quoi et la pose ?", True)],
            ["Vous proposez quoi et la pose ?"],
        ),
        (
            "Dites-moi, vous avez des références dans le secteur, non pas pour la vente mais pour "
            "la maintenance ?",
            [("Dites-moi, vous avez des références dans le secteur et la maintenance ?", True)],
            ["Dites-moi, vous avez des références dans le secteur et la maintenance ?"],
        ),
        (
            "Très bien, et ensuite la formation des équipes sur place.",
            [("la formation des équipes sur place", False)],
            [],
        ),
        (
            "Alors, bon, d'accord, et combien ça coûte ?",
            [("combien ça coûte ?", True)],
            ["combien ça coûte ?"],
        ),
        # A colon after an opener ends the run of openers.
        (
            " - Bon, ok, alors: du coup, très bien, on y va",
            [("alors: du coup, très bien, on y va", False)],
            [],
        ),
        ("OK. Très bien. Merci.", [("Très bien", False)], []),
        ("Bonjour .", [("Bonjour", False)], []),
        ("Et alors ?", [], []),
        (
            "Vous avez une garantie? Et le prix?",
            [("Vous avez une garantie?", True), ("le prix?", True)],
            ["Vous avez une garantie?"],
        ),
        (
            "Quel prix ? Quel délai ?",
            [("Quel prix ?", True), ("Quel délai ?", True)],
            ["Quel prix ?", "Quel délai ?"],
        ),
        (
            "Alors dites-moi comment vous gérez les pannes, et puis aussi les mises à jour du "
            "logiciel.",
            [
                ("dites-moi comment vous gérez les pannes", True),
                ("aussi les mises à jour du logiciel", True),
            ],
            ["dites-moi comment vous gérez les pannes", "aussi les mises à jour du logiciel"],
        ),
        (
            "Je vous envoie le devis, et je pense qu'on peut démarrer en mars.",
            [("Je vous envoie le devis", False), ("je pense qu'on peut démarrer en mars", True)],
            ["je pense qu'on peut démarrer en mars"],
        ),
        (
            "On a quatre magasins, et on voudrait une installation rapide dans chacun.",
            [("On a quatre magasins, et on voudrait une installation rapide dans chacun", False)],
            [],
        ),
        # A question after spoken openers opens the sentence, so the next piece inherits it.
        (
            "MAIS DONC si on signe, et puis le délai de livraison pour trois sites.",
            [("si on signe", True), ("le délai de livraison pour trois sites", True)],
            ["si on signe", "le délai de livraison pour trois sites"],
        ),
    ],
)
def test_demandes_et_questions(texte, paires, questions):
    assert analyse.demandes(texte) == paires
    assert analyse.questions(texte) == questions


@pytest.mark.parametrize(
    "texte",
    [
        # A long run of openers before a statement: matched in one pattern, the question at the
        # head of the piece overflowed the matcher's stack and the openers its step limit.
        "et " * 5_000 + "voilà tout.",
        "ok, " * 2_000_000 + "voilà tout.",
    ],
    ids=["et", "ok"],
)
def test_une_longue_suite_d_amorces_ne_leve_rien(texte):
    assert analyse.demandes(texte) == [("voilà tout", False)]
    assert analyse.questions(texte) == []


def test_fin_de_phrase_est_un_motif_du_langage():
    motif = analyse.FIN_DE_PHRASE
    assert isinstance(motif, re.Pattern)
    assert motif.split("Oui.  Et vous ?\nBien !… Fin") == ["Oui.", "Et vous ?", "Bien !…", "Fin"]


# --- Landmarks --------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "phrase, mots, attendu",
    [
        (
            "Tarif : 30 euros par mois ; Engagement : 12 mois ; Installation : offerte.",
            9,
            "Tarif : 30 euros par mois, 12 mois, offerte",
        ),
        ("Prix : abonnement : 30 euros.", 9, "Prix : 30 euros"),
        ("A : b ; c", 9, "A : b, c"),
        (
            "Capacité : 2 To ; Débit : 100 Mo par seconde ; Rétention : 30 jours ; Chiffrement : "
            "AES 256 bits ; Accès : 24 heures sur 24 et 7 jours sur 7 ; Support : inclus",
            9,
            "Capacité : 2 To, 100 Mo par seconde, 30 jours, AES 256 bits, 24 heures sur…",
        ),
        ("Délais : 2 semaines", 9, "Délais : 2 semaines"),
        (
            "Garantie: 5 ans pièces et main-d'oeuvre, extension possible.",
            9,
            "Garantie : 5 ans pièces et main-d'oeuvre, extension possible",
        ),
        (
            "Support : du lundi au vendredi, et le samedi matin pour les urgences.",
            9,
            "Support : du lundi au vendredi",
        ),
        (
            "Le délai de livraison est de 3 jours ouvrés après la signature du bon de commande, "
            "hors jours fériés.",
            9,
            "Le délai de livraison est de 3 jours ouvrés…",
        ),
        (
            "Les caméras filment la nuit grâce à la vision infrarouge jusqu'à 30 mètres de "
            "distance.",
            9,
            "Les caméras filment la nuit grâce à la vision (30 mètres)",
        ),
        (
            "Le projet a duré 18 mois, pour 250 utilisateurs, avec un budget de 40 000 € et 3 "
            "personnes.",
            9,
            "Le projet a duré 18 mois (250 utilisateurs, 40 000 €)",
        ),
        (
            "Nous proposons un accompagnement complet pendant six mois (formation des équipes, "
            "suivi mensuel et assistance).",
            9,
            "Nous proposons un accompagnement complet pendant six mois",
        ),
        (
            "En résumé : installation rapide, suivi mensuel, et garantie de 2 ans.",
            5,
            "En résumé : installation rapide, (2 ans)",
        ),
        ("  Le   devis\n part   demain .. ", 9, "Le devis part demain"),
        ("", 9, ""),
        # A figure never starts inside a number: no figure beats a wrong one.
        ("La sonde tient jusqu'à -20,5 degrés sans givre.", 4, "La sonde tient jusqu'à…"),
        ("La sonde tient jusqu'à −20 degrés sans givre.", 4, "La sonde tient jusqu'à…"),
        ("Le budget se situe entre 10 000-15 000 € par an.", 4, "Le budget se situe…"),
        ("Le budget se situe entre 10 000–15 000 € par an.", 4, "Le budget se situe…"),
    ],
)
def test_repere(phrase, mots, attendu):
    assert analyse.repere(phrase, mots) == attendu


@pytest.mark.parametrize("debut", ["x", "x" * 600])
def test_repere_rend_les_chiffres_absents_du_repere(debut):
    # «2 mois» is inside «12 mois»; a landmark this long is indexed rather than searched.
    phrase = f"{debut} garantie 12 mois puis 3 ans, pour 2 mois de plus, 12 mois et 4 ans ou 5 %."
    assert analyse.repere(phrase) == f"{debut} garantie 12 mois puis 3 ans (4 ans, 5 %)"


@pytest.mark.parametrize(
    "texte, nombre, attendu",
    [
        (
            "Oui. Le délai est de 3 jours. Tarif : 30 euros ; Engagement : 12 mois. Nous livrons "
            "partout. Merci beaucoup pour votre confiance.",
            3,
            ["Le délai est de 3 jours", "Tarif : 30 euros, 12 mois", "Nous livrons partout"],
        ),
        ("Oui. Le délai est de 3 jours. Nous livrons partout.", 1, ["Le délai est de 3 jours"]),
        ("Le délai est de 3 jours.", 0, []),
        ("", 3, []),
        (" \n ", 3, []),
    ],
)
def test_reperes(texte, nombre, attendu):
    assert analyse.reperes(texte, nombre) == attendu


PHRASES_CHIFFREES = [
    "Le projet a duré 18 mois, pour 250 utilisateurs, avec un budget de 40 000 € et 3 personnes.",
    "Il fait -5 degrés, x3 mois, soit 3, 5 jours ouvrés de retard.",
    "Entre -20,5 degrés et 10 000-15 000 € par an, pour 2 To ou 500 GO par mois.",
    "La remise est de 15 % à partir de 3 caméras, 12 clubs ou 1.500 bulletins.",
    "Réponse en 200 millisecondes, 30 images par seconde, 4 H par jour, 2 h 30 minutes.",
    "Surface : 120 m², température 21 °C, 7 jours sur 7 et 24 heures sur 24.",
    "Le 3ème étage, 2 ans2 garantie, 10jours, 5 %, 6€ et 7 euros HT.",
    "De 1, 2, 3, 4 ou 5 ans ; puis 6. 7. 8 mois, 9,5 heures.",
    "Un abonnement à 29,90 euros pour 1 000 utilisateurs et 30 jours d'essai.",
    "Il reste 3 jours ouvrésX et 4 jours ouvrés.",
]


@pytest.mark.parametrize("phrase", PHRASES_CHIFFREES)
def test_les_chiffres_sont_ceux_du_motif(phrase):
    assert analyse._chiffres(phrase) == [m.group() for m in CHIFFRE.finditer(phrase)]


@pytest.mark.parametrize(
    "phrase",
    [
        ", ".join(str(i) for i in range(40_000)),
        ". ".join(str(i) for i in range(40_000)),
        ", ".join(f"{i} h" for i in range(40_000)),
        ",".join(f"{i}%" for i in range(20_000)) + " " + " ".join(f"{i}%" for i in range(20_000)),
        "a " * 100_000 + ": " * 100_000 + "(" * 100_000,
    ],
    ids=["virgules", "points", "heures", "un-long-mot-de-chiffres", "ponctuation"],
)
def test_repere_reste_lineaire(phrase):
    # Written as a backtracking pattern, the first row alone took minutes.
    debut = time.perf_counter()
    assert isinstance(analyse.repere(phrase), str)
    assert isinstance(analyse.reperes(phrase), list)
    assert time.perf_counter() - debut < 2


def test_une_rangee_de_4000_nombres_en_moins_de_10_ms():
    rangee = ", ".join(str(i) for i in range(4_000))
    assert analyse.repere(rangee) == "0, 1, 2, 3, 4, 5, 6, 7, 8,…"
    meilleur = min(_duree(analyse.repere, rangee) for _ in range(5))
    assert meilleur < 0.010


def _duree(fonction, argument):
    debut = time.perf_counter()
    fonction(argument)
    return time.perf_counter() - debut


# --- Word tests -------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "texte, attendu",
    [
        (
            "Combien ça coûte, le prix ?",
            "Combien ça coûte, le prix ? prix euros prix tarif euros tarif euros coûte",
        ),
        ("SALAIRE ?", "SALAIRE ? prétentions salariales rémunération brut annuel"),
        ("Engagement sur 2 ans", "Engagement sur 2 ans mois engagement"),
        (
            "Vous êtes disponibles pour un rendez-vous ?",
            "Vous êtes disponibles pour un rendez-vous ? ",
        ),
        ("Main-d'œuvre", "Main-d'œuvre "),
        ("", " "),
        ("DÉLAI de l'installation", "DÉLAI de l'installation jours semaines installer technicien"),
    ],
)
def test_elargir(texte, attendu):
    assert analyse.elargir(texte) == attendu


@pytest.mark.parametrize(
    "demande, attendu",
    [
        ("Comment faites-vous ?", False),
        ("Qui êtes-vous ?", False),
        ("Je vous écoute, allez-y.", False),
        ("Est-ce que vous pouvez commencer ?", False),
        ("Bien.", False),
        ("", False),
        ("C'est quoi le délai ?", True),
        ("Vous pouvez me rappeler demain ?", True),
        ("Bonjour, merci pour votre appel.", True),
        ("MERCI, BONJOUR", False),
    ],
)
def test_merite_absence(demande, attendu):
    assert analyse.merite_absence(demande) is attendu


@pytest.mark.parametrize(
    "texte, attendu",
    [
        ("Parlez-moi de vous", True),
        ("Parlez moi de vous", True),
        ("Présenter vous", True),
        ("PRÉSENTEZ-VOUS", True),
        ("Qui êtes-vous ?", True),
        ("Quel est votre parcours ?", True),
        ("Votre dernier poste ?", True),
        ("Représentez-vous la scène", True),
        ("Parlez-nous de vous", False),
        ("présentes-vous", False),
        ("Et votre poste actuel ?", False),
        ("", False),
    ],
)
def test_sur_le_parcours(texte, attendu):
    assert analyse.sur_le_parcours(texte) is attendu
