"""Questions, politeness and acknowledgements in French speech, and the other party's requests."""

import re

import pytest

import copilote

# Spoken questions as speech-to-text writes them: no question mark.
QUESTIONS_ORALES = [
    "est-ce que vous livrez le samedi",
    "euh est-ce que c'est compatible avec notre logiciel",
    "est ce que tu peux me renvoyer le document",
    "vous arrivez quand",
    "c'est combien pour trois licences",
    "ça coûte combien par mois",
    "pouvez-vous me rappeler demain matin",
    "Avez-vous déjà travaillé avec des PME",
    "qu'est-ce qui vous a attiré dans ce poste",
    "qu’est-ce que vous proposez comme formation",
    "pourquoi vous quittez votre entreprise actuelle",
    "Comment ça se passe pour l'installation",
    "quels sont vos délais de livraison",
    "quelle est votre marge de manœuvre sur le prix",
    "on se voit lundi c'est ça",
    "vous êtes d'accord avec ce planning hein",
    "le contrat est sans engagement n'est-ce pas",
    "vous avez reçu mon mail non",
    "vous habitez où exactement",
    "et vous faites ça depuis combien de temps",
    "tu fais quoi ce week-end",
    "y a-t-il des frais d'installation",
    "peut-on décaler la réunion à jeudi",
    "je voudrais savoir si l'offre est toujours valable",
    "vous pourriez me dire combien de personnes sont dans l'équipe",
    "et côté sécurité vous en êtes où",
    "lequel vous préférez",
    "à quelle heure vous finissez",
    "ça vous irait mardi prochain",
    "tu crois que ça va passer",
    "combien de temps dure la période d'essai",
    "qui s'occupe de la facturation chez vous",
    "euh euh vous vous pourriez me me préciser le montant",
    "et pour le paiement comment ça marche",
    "vous avez combien de salariés",
    "la livraison est comprise ou pas",
    "tu viens demain oui ou non",
    "ça vous dérange si je vous rappelle plus tard",
    "est-il possible de payer en trois fois",
    "savez-vous si le prix inclut la TVA",
    "où en êtes-vous dans votre recherche",
    "vous commencez quand",
    "alors du coup c'est quoi la prochaine étape",
    "et toi t'en penses quoi",
    "qu'en pensez-vous",
    "vous utilisez quel logiciel en ce moment",
    "vous êtes combien dans l'équipe",
    "d'où vient le problème selon vous",
    "ok et le délai c'est pour quand",
    "et vous",
    "vous venez d'où",
    "ça va jusqu’où",
    "allez-vous renouveler le contrat",
    "allez vous renouveler le contrat",
]
# Questions by intonation alone: no words tell them from statements.
PAR_L_INTONATION = [
    "vous vous occupez de la maintenance aussi",
    "sinon vous êtes disponible la semaine prochaine",
    "vous avez des références dans le secteur",
]
AFFIRMATIONS = [
    "quand je suis arrivé le matin tout était fermé",
    "comme vous voulez",
    "qui est venu hier a tout réparé",
    "je vous envoie le devis demain",
    "on a quatre magasins dans la région",
    "c'est ce que je disais tout à l'heure",
    "quand même c'est un peu cher",
    "où vous voulez ça me va",
    "je ne sais pas quoi vous dire",
    "il n'y a pas de quoi",
    "je pense que non",
    "mais non pas du tout",
    "voilà pourquoi on a changé de fournisseur",
    "quel dommage que vous ne soyez pas venu",
    "quelle que soit la solution on s'adaptera",
    "rassurez-vous, tout est prévu",
    "c'est quand même mieux comme ça",
    "je vous rappelle quand vous voulez",
    "n'importe qui peut le faire",
    "on garde le texte tel quel",
    "je suis d'accord",
    "oui c'est ça",
    "je sais pas comment",
    "dites-moi quand vous êtes prêt",
    "ce que vous voulez",
    "nous livrons partout en France",
    "il faut voir combien ça coûte",
    "on a rendez-vous lundi avec le directeur",
    "c'est pourquoi nous avons choisi cette solution",
    "je vous explique comment on fait",
    "vous avez raison",
    "merci pour votre appel",
    "peut-être la semaine prochaine",
    "je vais vous dire pourquoi",
    "pourquoi pas",
    "d'accord je note",
    "le logiciel avec lequel on travaille est ancien",
    "c'est exactement ce qu'il nous faut",
    "on commence quand vous êtes prêts",
    "c'était vraiment bien quoi",
    "j'ai de quoi faire",
    "euh euh je je reviens vers vous",
    "dit-il en riant",
    "A vous de voir",
    "ça va bien merci",
    "allez je vous laisse",
    "bon ben allez on y va",
    "si ça vous va on dit jeudi",
    "je vais vous dire combien ça coûte",
    "merci et vous aussi",
]


@pytest.mark.parametrize("demande", QUESTIONS_ORALES)
def test_question_sans_point_d_interrogation(demande):
    assert copilote.vraie_question(demande)


@pytest.mark.parametrize("demande", AFFIRMATIONS)
def test_affirmation(demande):
    assert not copilote.vraie_question(demande)


def test_la_plupart_des_questions_orales_sont_reconnues():
    echantillon = QUESTIONS_ORALES + PAR_L_INTONATION
    reconnues = sum(copilote.vraie_question(q) for q in echantillon)
    assert reconnues / len(echantillon) > 0.9


@pytest.mark.parametrize("demande", ["  Et après ?  ", "Oui ?", "quand je suis arrivé ?"])
def test_le_point_d_interrogation_suffit(demande):
    assert copilote.vraie_question(demande)


@pytest.mark.parametrize(
    ("texte", "attendu"),
    [
        ("", []),
        ("Pas de question ici.", []),
        ("Bonjour. Vous êtes libre demain ? Oui ?", ["Vous êtes libre demain ?"]),
        ("Vous venez?Oui.", []),
        ("Super ! Et vous livrez quand ?\n\n", ["Et vous livrez quand ?"]),
        ("Ah bon… Vous êtes sûr ? Vous êtes sûr ?", ["Vous êtes sûr ?"] * 2),
        ("Vous livrez le samedi\u00a0? Parfait.", ["Vous livrez le samedi\u00a0?"]),
    ],
)
def test_questions_du_texte(texte, attendu):
    assert copilote.questions_du_texte(texte) == attendu


POLITESSES = [
    "Bonjour",
    "Bonjour madame",
    "BONJOUR À TOUS",
    "Merci beaucoup, bonne journée !",
    "- Merci.",
    " • - * – · D'accord, c'est noté.",
    "Très bien, merci",
    "Avec grand plaisir",
    "Je vous en prie, il n'y a pas de quoi.",
    "Au revoir et à bientôt",
    "Parfait !",
    "Ok 👍",
    "Hmm, d'accord.",
    "Ça marche, bonne soirée",
    "Très bonne question !",
    "Merci d'avoir pris le temps",
    "Merci pour votre appel",
    "Bonjour Madame Dupont",
    "Oui, tout à fait.",
    "oui oui",
    "« Bonjour ! »",
    "C’est noté, merci à vous",
]
# Courtesy openings that say more.
PLUS_QUE_POLITESSE = [
    "Oui, dès lundi.",
    "Merci, je transmets à Julie.",
    "Parfait, rendez-vous à 14 h.",
    "Bonjour, nous livrons sous 48 h.",
    "Oui, nous le faisons volontiers.",
    "D'accord, mais pas avant mars.",
    "Excusez-moi, vous pouvez répéter ?",
    "Non merci",
]
PAS_DE_POLITESSE = [
    "",
    "   ",
    "Nous livrons sous 48 h",
    "Bonjour, je voudrais un devis pour trois boutiques",
    "Bonjour madame, je vous appelle pour le devis",
    "Merci de m'envoyer le devis",
    "Oui nous livrons à Lyon",  # speech with no comma: an answer, not an acknowledgement
    "Supermarché fermé le lundi",
    "Ouistiti",
    "Merci " + " ".join(["beaucoup"] * 12),  # 13 words
]


@pytest.mark.parametrize("ligne", POLITESSES)
def test_reponse_de_politesse(ligne):
    assert copilote.simple_politesse(ligne)
    assert copilote.reponse_de_politesse(ligne)


@pytest.mark.parametrize("ligne", PLUS_QUE_POLITESSE)
def test_politesse_qui_dit_quelque_chose(ligne):
    assert copilote.simple_politesse(ligne)
    assert not copilote.reponse_de_politesse(ligne)


@pytest.mark.parametrize("ligne", PAS_DE_POLITESSE)
def test_pas_une_politesse(ligne):
    assert not copilote.simple_politesse(ligne)
    assert not copilote.reponse_de_politesse(ligne)


@pytest.mark.parametrize(
    ("texte", "attendu"),
    [
        ("", ""),
        ("  Nous livrons sous 48 h.  \n\n", "  Nous livrons sous 48 h.  \n\n"),
        ("\n  Bonjour !  \n", ""),
        (
            "Bonjour !\r\nNous livrons à Lyon.\r\n\r\n  Sous 48 h.\u2028Merci, bonne journée.",
            "Nous livrons à Lyon.\n  Sous 48 h.",
        ),
        ("Merci !\nAvec plaisir.", ""),
        ("- Oui, dès lundi.\n- Merci.", "- Oui, dès lundi."),
    ],
)
def test_sans_politesses(texte, attendu):
    assert copilote.sans_politesses(texte) == attendu


MARQUES = re.compile(r"^[\s•·\-–*]+")


@pytest.mark.parametrize(
    "texte", QUESTIONS_ORALES + AFFIRMATIONS + POLITESSES + PLUS_QUE_POLITESSE + PAS_DE_POLITESSE
)
def test_les_motifs_exposes_jugent_comme_le_module(texte):
    propre = texte.strip()
    question = (
        propre.endswith("?")
        or copilote.QUESTION.match(propre) is not None
        or copilote.QUESTION_DEDANS.search(propre) is not None
    )
    assert copilote.vraie_question(texte) == question
    ligne = MARQUES.sub("", texte).strip()
    politesse = len(ligne.split()) <= 12 and copilote.POLITESSE.match(ligne) is not None
    assert copilote.simple_politesse(texte) == politesse
    reponse = politesse and copilote.FAIT.search(MARQUES.sub("", texte)) is None
    assert copilote.reponse_de_politesse(texte) == reponse


def test_motifs_et_listes_du_module():
    assert copilote.QUESTION_INDIRECTE.pattern == (
        "^(ce que|ce qu.|ce qui|ce dont|si |s.il|o[uù] |quand |qui |à quel|de quel|lequel"
        "|laquelle|lesquel)"
    )
    for motif in (
        copilote.QUESTION_INDIRECTE,
        copilote.QUESTION,
        copilote.QUESTION_DEDANS,
        copilote.POLITESSE,
    ):
        assert motif.flags & re.IGNORECASE
    for motif in (copilote.FAIT, copilote._CODE, copilote._QUANTITE):
        assert not motif.flags & re.IGNORECASE
    assert copilote.POLITESSE.match("") is None
    assert all(m == m.lower() for m in copilote.MOTS_OUTILS)
    assert {"le", "l'", "l’", "de", "d'", "d’", "et", "avec", "vous", "est"} <= copilote.MOTS_OUTILS
    # Stop words are compared with normal forms.
    assert all(copilote.normaliser(m) == m for m in copilote.MOTS_VIDES)
    assert {"les", "pour", "avec", "dans", "être", "très", "aujourd", "fois"} <= copilote.MOTS_VIDES


@pytest.mark.parametrize(
    ("texte", "attendu"),
    [
        ("", []),
        ("  \n ", []),
        ("OK. Merci. ...", []),
        # A later piece that opens as an indirect question follows its sentence's lead.
        (
            "Est-ce que vous livrez à Lyon et si vous pouvez venir samedi.",
            [
                ("Est-ce que vous livrez à Lyon", True, True),
                ("si vous pouvez venir samedi", True, True),
            ],
        ),
        (
            "Parlez-moi de la livraison et si vous pouvez venir samedi.",
            [
                ("Parlez-moi de la livraison", True, False),
                ("si vous pouvez venir samedi", True, False),
            ],
        ),
        (
            "Est-ce que vous livrez à Lyon ? Et si vous pouvez venir samedi.",
            [
                ("Est-ce que vous livrez à Lyon ?", True, True),
                ("si vous pouvez venir samedi", True, False),
            ],
        ),
        (
            "On a quatre magasins, et on voudrait une installation rapide dans chacun.",
            [
                (
                    "On a quatre magasins, et on voudrait une installation rapide dans chacun",
                    False,
                    False,
                )
            ],
        ),
        ("Quel est le prix ? ... Quel est le prix ?", [("Quel est le prix ?", True, True)] * 2),
    ],
)
def test_demandes_questions(texte, attendu):
    assert copilote.demandes_questions(texte) == attendu


@pytest.mark.parametrize(
    ("demande", "question"),
    [
        ("euh " * 200_000, False),
        # Hesitations after a closing question word once overflowed the matcher's stack.
        ("vous venez quand" + " euh" * 5_000, True),
        ("vous parlez de quoi" + " euh" * 5_000, True),
        ("a quand" + " exactement" * 50_000 + " x", False),
    ],
    ids=["euh", "quand-euh", "quoi-euh", "exactement"],
)
def test_une_longue_hesitation_se_juge_sans_erreur(demande, question):
    assert copilote.vraie_question(demande) is question
