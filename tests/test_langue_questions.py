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


# What the other party says on a call, as transcription writes it, and whether it asks something
# of the listener. Outside the sales mode only such a piece goes to the AI.
PAROLES = [
    # sales call: the customer speaks
    ("commercial", "vous pouvez m'envoyer le devis", True),
    ("commercial", "euh vous pouvez nous faire une petite démo la semaine prochaine", True),
    ("commercial", "et vous pouvez nous livrer avant la fin du mois", True),
    ("commercial", "alors vous pouvez me mettre en copie du mail", True),
    ("commercial", "vous pourriez revoir un peu le prix si on s'engage sur trois ans", True),
    ("commercial", "vous sauriez me donner un ordre de grandeur", True),
    ("commercial", "vous connaissez Salesforce", True),
    ("commercial", "vous connaissez un peu notre secteur d'activité", True),
    ("commercial", "tu as vu mon mail", True),
    ("commercial", "vous avez reçu le bon de commande signé", True),
    ("commercial", "vous avez eu le temps de regarder notre cahier des charges", True),
    ("commercial", "vous avez déjà travaillé avec des collectivités", True),
    ("commercial", "vous préférez le matin ou l'après-midi", True),
    ("commercial", "vous facturez au mois ou à l'année", True),
    ("commercial", "dites-moi ce que vous en pensez", True),
    ("commercial", "vous pourriez un peu baisser le prix", True),
    ("commercial", "vous pourriez quand même faire un geste", True),
    ("commercial", "vous pourriez du coup m'envoyer la facture", True),
    ("commercial", "vous pourriez me dire si vous préférez mardi ou jeudi", True),
    ("commercial", "euh vous facturez au mois ou à l'année", True),
    ("commercial", "bon ben vous prenez le mensuel ou l'annuel", True),
    ("commercial", "expliquez-moi comment fonctionne la garantie", True),
    ("commercial", "est-ce que vous avez une certification", True),
    ("commercial", "c'est quoi le délai de livraison", True),
    ("commercial", "vous pouvez compter sur nous", False),
    ("commercial", "vous pouvez aussi compter sur nous", False),
    ("commercial", "vous pouvez également compter sur notre réactivité", False),
    ("commercial", "vous pouvez aussi me faire confiance", False),
    ("commercial", "vous pouvez être rassuré on signe la semaine prochaine", False),
    ("commercial", "vous pouvez me faire confiance là-dessus", False),
    ("commercial", "vous pouvez toujours essayer mais le budget est bouclé", False),
    ("commercial", "vous pouvez venir quand vous voulez on est là toute la semaine", False),
    ("commercial", "vous avez raison", False),
    ("commercial", "vous avez tout à fait raison sur ce point", False),
    ("commercial", "vous avez bien fait de nous rappeler", False),
    ("commercial", "vous avez été très clair merci", False),
    ("commercial", "vous avez dû recevoir notre bon de commande hier", False),
    ("commercial", "vous avez fait du bon travail sur ce devis", False),
    ("commercial", "vous connaissez la chanson", False),
    ("commercial", "dites-vous bien que nous avons d'autres propositions", False),
    ("commercial", "dites-moi quand vous êtes prêt", False),
    ("commercial", "vous recevrez la facture par mail ou par courrier", False),
    ("commercial", "vous faites comme vous voulez", False),
    ("commercial", "on a reçu votre devis hier", False),
    ("commercial", "je préfère le matin ou en fin de journée", False),
    # job interview: the recruiter speaks
    ("entretien", "vous pouvez me parler un peu de votre dernier poste", True),
    ("entretien", "vous pourriez nous rejoindre dès le mois de mars", True),
    ("entretien", "vous sauriez nous dire ce qui vous motive", True),
    ("entretien", "vous avez déjà managé une équipe", True),
    ("entretien", "vous avez eu l'occasion de travailler en anglais", True),
    ("entretien", "vous avez pu lire la fiche de poste", True),
    ("entretien", "et sinon vous avez pensé à vos prétentions salariales", True),
    ("entretien", "tu as fini tes études en juin", True),
    ("entretien", "vous connaissez notre entreprise", True),
    ("entretien", "tu connais Kubernetes", True),
    ("entretien", "vous êtes plutôt front ou back", True),
    ("entretien", "vous préférez travailler seul ou en équipe", True),
    ("entretien", "vous cherchez un CDI ou une mission en freelance", True),
    ("entretien", "dites-moi pourquoi vous voulez quitter votre poste actuel", True),
    ("entretien", "expliquez-moi votre parcours en quelques mots", True),
    ("entretien", "dis-moi un peu comment tu t'organises", True),
    ("entretien", "vous pourriez s'il vous plaît me renvoyer le lien", True),
    ("entretien", "sinon vous venez en train ou en voiture", True),
    ("entretien", "vous pouvez vous asseoir", False),
    ("entretien", "vous pouvez prendre votre temps pour répondre", False),
    ("entretien", "vous pouvez me tutoyer", False),
    ("entretien", "vous pouvez poser vos questions à la fin", False),
    ("entretien", "vous pourriez être surpris par le rythme au début", False),
    ("entretien", "vous avez tout compris c'est exactement ça", False),
    ("entretien", "vous avez un profil intéressant", False),
    ("entretien", "vous avez eu raison de postuler", False),
    ("entretien", "vous avez vu juste c'est un poste très transverse", False),
    ("entretien", "tu as bien fait de venir en avance", False),
    ("entretien", "vous connaissez la suite on vous rappelle d'ici vendredi", False),
    ("entretien", "vous aurez une réponse d'ici lundi ou mardi", False),
    ("entretien", "dites-vous bien que le poste demande beaucoup de déplacements", False),
    ("entretien", "vous êtes libre de choisir vos jours de télétravail", False),
    ("entretien", "on commence à neuf heures tous les matins", False),
    # recruiting interview: the candidate speaks
    ("recrutement", "vous pouvez m'en dire un peu plus sur l'équipe", True),
    ("recrutement", "vous pouvez me redonner le nom de la personne que je vais rencontrer", True),
    ("recrutement", "vous pourriez me rappeler en fin de semaine", True),
    ("recrutement", "vous avez reçu mon CV", True),
    ("recrutement", "vous avez eu d'autres candidats sur le poste", True),
    ("recrutement", "vous avez vu mon portfolio", True),
    ("recrutement", "vous avez prévu un deuxième entretien", True),
    ("recrutement", "vous avez pu transmettre mon dossier au manager", True),
    ("recrutement", "vous connaissez déjà la date de démarrage", True),
    ("recrutement", "vous travaillez plutôt en présentiel ou à distance", True),
    (
        "recrutement",
        "vous préférez que je vous envoie mes références par mail ou par courrier",
        True,
    ),
    ("recrutement", "expliquez-moi comment se passe la période d'essai", True),
    ("recrutement", "dites-moi ce qui est attendu sur les six premiers mois", True),
    ("recrutement", "vous pourriez me préciser quand vous voulez que je commence", True),
    ("recrutement", "vous pourriez pas plutôt me rappeler demain", True),
    ("recrutement", "vous pouvez me joindre au zéro six douze trente-quatre", False),
    ("recrutement", "vous pouvez compter sur ma motivation", False),
    ("recrutement", "vous avez raison je manque encore d'expérience en management", False),
    ("recrutement", "vous avez été très clair sur les missions", False),
    ("recrutement", "vous avez un très beau projet", False),
    ("recrutement", "vous connaissez mieux le secteur que moi", False),
    ("recrutement", "j'ai déjà managé une équipe de cinq personnes", False),
    ("recrutement", "j'ai vu votre annonce sur LinkedIn", False),
    ("recrutement", "je connais bien Kubernetes et Terraform", False),
    ("recrutement", "je peux commencer dès le mois prochain", False),
    ("recrutement", "je préfère le télétravail mais je peux me déplacer", False),
    ("recrutement", "je vous ai envoyé mon CV la semaine dernière", False),
    ("recrutement", "je suis disponible le matin ou en fin de journée", False),
    # meeting: a colleague speaks
    ("reunion", "tu peux partager ton écran", True),
    ("reunion", "tu peux nous envoyer le compte rendu après la réunion", True),
    ("reunion", "vous pourriez mettre à jour le planning avant vendredi", True),
    ("reunion", "tu as vu le message de Julie", True),
    ("reunion", "t'as eu le retour du client", True),
    ("reunion", "tu as testé la nouvelle version", True),
    ("reunion", "vous avez validé le budget pour le deuxième trimestre", True),
    ("reunion", "vous connaissez le nouveau responsable du projet", True),
    ("reunion", "tu préfères qu'on se voie mardi ou jeudi", True),
    ("reunion", "vous voulez qu'on décale la réunion ou on la maintient", True),
    ("reunion", "dis-moi où tu en es sur le dossier", True),
    ("reunion", "expliquez-nous ce qui a bloqué la mise en production", True),
    ("reunion", "qui s'occupe de la recette côté client", True),
    ("reunion", "ça prend combien de temps la mise en place", True),
    ("reunion", "tu pourrais stp m'envoyer le fichier", True),
    ("reunion", "tu peux me dire quand tu veux qu'on se voie", True),
    ("reunion", "oui tu veux un café ou un thé", True),
    ("reunion", "tu peux pas savoir le temps que ça m'a pris", False),
    ("reunion", "tu peux pas t'imaginer le temps que ça m'a pris", False),
    ("reunion", "vous pouvez pas vous imaginer le bazar", False),
    ("reunion", "tu peux pas comprendre", False),
    ("reunion", "tu peux compter sur moi pour le compte rendu", False),
    ("reunion", "tu peux y aller je prends la suite", False),
    ("reunion", "vous pouvez dormir tranquille le serveur est sauvegardé", False),
    ("reunion", "tu as raison on en reparle jeudi", False),
    ("reunion", "t'as bien fait de le signaler", False),
    ("reunion", "vous avez vu juste sur le planning", False),
    ("reunion", "vous connaissez la musique on valide en comité", False),
    ("reunion", "dites-vous bien qu'on n'aura pas de rallonge", False),
    ("reunion", "on a validé le budget hier", False),
    ("reunion", "j'ai testé la nouvelle version ce matin", False),
    ("reunion", "je vous envoie le compte rendu ce soir", False),
]


def demande_a_l_ia(texte, mode="reunion"):
    """Whether the sentence holds a piece that the live road of `mode` sends to the AI: in the
    sales mode every request of three words or more, elsewhere only a question."""
    return any(
        est and (question or mode == "commercial") and len(piece.split()) >= 3
        for piece, est, question in copilote.demandes_questions(texte)
    )


@pytest.mark.parametrize(
    ("mode", "texte", "question"), PAROLES, ids=[f"{m}-{t}" for m, t, _ in PAROLES]
)
def test_ce_qui_demande_quelque_chose_a_l_ecoute(mode, texte, question):
    # The sales mode sends every request, a statement shaped as one too: there a statement only
    # must not count as a question.
    if mode == "commercial" and question:
        assert demande_a_l_ia(texte, mode)
    assert demande_a_l_ia(texte) is question


@pytest.mark.parametrize(
    "texte",
    [
        "vous pourriez être surpris par le rythme au début",
        "tu pourrais être déçu par le salaire",
        "t'as bien fait de le signaler",
        "t'as eu raison de le dire",
    ],
)
def test_un_avertissement_ou_un_compliment_ne_part_pas_meme_en_vente(texte):
    assert not demande_a_l_ia(texte, "commercial")


def _sans_options(alternative):
    """One spoken form of a pattern alternative: optional groups and repeats left out."""
    return re.sub(r"\(\?:[^()]*\)\?|\+", "", alternative).replace("['’]", "'").replace("\\s+", " ")


def _formes_du_choix():
    """The openers and the choice verbs of the question test, as it spells them."""
    source = copilote.QUESTION.pattern
    ouvreurs = re.search(r"\(\?:\(\?:(.*?)\)\[\\s,.:;!…-\]\+\)\*\+", source).group(1)
    choix = re.search(r"\|\(\?:vous\\s\+\(\?:(.*?)\|êtes.*?\|tu\\s\+\(\?:(.*?)\|es\\s", source)
    return (
        [_sans_options(o) for o in re.split(r"\|(?![^(]*\))", ouvreurs)],
        [f"vous {v}" for v in choix.group(1).split("|")]
        + [f"tu {v}" for v in choix.group(2).split("|")]
        + ["vous êtes plutôt", "tu es plutôt", "t'es plutôt"],
    )


def test_un_choix_est_une_demande_apres_tout_ouvreur():
    # The request test of analyse keeps its own spelling of these forms: it must take every
    # opener and every choice verb that the question test takes.
    ouvreurs, debuts = _formes_du_choix()
    assert {"euh", "sinon", "ben", "oui", "j'ai une question"} <= set(ouvreurs)
    assert len(debuts) > 40
    phrases = [f"{o} vous facturez au mois ou à l'année" for o in ouvreurs]
    phrases += [f"{d} le premier ou le second" for d in debuts]
    assert [p for p in phrases if not demande_a_l_ia(p)] == []


MARQUES = re.compile(r"^[\s•·\-–*]+")


@pytest.mark.parametrize(
    "texte",
    QUESTIONS_ORALES
    + AFFIRMATIONS
    + POLITESSES
    + PLUS_QUE_POLITESSE
    + PAS_DE_POLITESSE
    + [texte for _, texte, _ in PAROLES],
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
        # a transcriber caught in a loop
        ("si jamais vous pouvez" + " me" * 5_000 + " dire", True),
        # each «vous pouvez me» once looked ahead to the end of the text: minutes for this one
        ("vous pouvez me " * 20_000 + "dire", True),
    ],
    ids=["euh", "quand-euh", "quoi-euh", "exactement", "me", "vous-pouvez-me"],
)
def test_une_longue_hesitation_se_juge_sans_erreur(demande, question):
    assert copilote.vraie_question(demande) is question
