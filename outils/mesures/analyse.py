"""Requests of a heard sentence and landmarks, each beside the same work in plain Python."""

import re

import analyse
from commun import Mesure, chronometrer

# 25 words, as the other party says them during a call.
PHRASE = (
    "Alors dites-moi, combien coûte l'installation complète pour nos trois boutiques, et est-ce "
    "que vous proposez aussi un contrat de maintenance sur deux ans minimum ?"
)
RANGEE = ", ".join(str(i) for i in range(4_000))
# The figure pattern takes quadratic time on such a row: 4,000 numbers take 20 s in Python.
RANGEE_COURTE = ", ".join(str(i) for i in range(500))

# --- The same algorithms in plain Python, for reference ---------------------------------------

_I = re.IGNORECASE
FIN_DE_PHRASE = re.compile(r"(?<=[.?!…])\s+")
SEPARATEURS = re.compile(
    r",?\s*\bnon pas pour\b[^,.?!]*?,?\s+mais pour\s+"
    r"|,?\s+\b(?:mais (?:aussi|également|surtout|encore)|et (?:aussi|puis|également|surtout"
    r"|enfin|ensuite)|ainsi que|sans oublier|et en plus)\b,?\s+"
    r"|,?\s+et\s+(?=(?:quand|comment|combien|pourquoi|si|qui|où|quel|quelle|quels|quelles"
    r"|est-ce|ce que|ce qu)\b)"
    r"|,\s+puis\s+"
    r"|,?\s+et\s+(?=(?:je (?:vais|dois|veux|préfère|pense|verrai)|on (?:va|doit|verra)"
    r"|de toute façon)\b)"
    r"|,?\s+et\s+(?!que\b|qu')(?=(?:\S+\s+){1,3}(?:je|j'|tu|il|elle|on|nous|vous|ils|elles|ça"
    r"|c'est)\s)",
    _I,
)
DEMANDE = re.compile(
    r"\?|\b(?:est-ce|comment|combien|pourquoi|quand|quel|quelle|quels|quelles|qu'est-ce|où|qui)\b"
    r"|^(?:et |mais |alors |donc |bon |ok |du coup )*(?:si |ce que |ce qu'|ce qui )"
    r"|\b(?:savoir|comprendre|connaître|entendre|voir) (?:si|ce|comment|combien|pourquoi|quand"
    r"|qui|où|quel|quelle|vos|votre|vous)\b"
    r"|\b(?:parlez|racontez|dites|expliquez|présentez|décrivez|montrez|envoyez|donnez|citez)[- ]"
    r"(?:moi|nous|vous)\b"
    r"|\b(?:parliez|racontiez|expliquiez|présentiez|décriviez|donniez)\b"
    r"|\b(?:vous|tu) (?:avez|as|faites|fais|pouvez|peux|êtes|es|connaissez|connais|gérez|gères"
    r"|utilisez|utilises|proposez|proposes|seriez|serais|feriez|ferais|pensez|penses|voyez|vois"
    r"|comptez|comptes|aimeriez|aimerais)\b"
    r"|\b(?:je dois|il faut|on peut|je peux|ça coûte|c'est possible|c'est compatible|ça marche)\b",
    _I,
)
DEBUT_DEMANDE = re.compile(
    r"^(?:je voudrais|j'aimerais|je souhaiterais|dites-moi|expliquez-moi|racontez-moi)\b", _I
)
AMORCES = re.compile(
    r"^(?:(?:et|mais|puis|alors|donc|bon|ok|d'accord|du coup|très bien|bien|parfait"
    r"|dernière chose)[,\s]+)+",
    _I,
)
CHIFFRE = re.compile(
    r"(?<![\w−–-])(?<!\d[\s.,])\d[\d\s.,]*?\s?(?:%|€|euros?|To|Go|Mo|ans?|mois|jours?(?: ouvrés)?"
    r"|heures?|h|minutes?|secondes?|millisecondes?|mètres?|m²|degrés|°C|images? par seconde"
    r"|clubs|utilisateurs|personnes|bulletins|caméras)(?!\w)",
    _I,
)
PROPOSITION = re.compile(r"\s*[:;]\s+|,\s+(?=(?:et|mais|pour|avec|sans|dont|qui|ce qui)\b)")


def _nettoyer(morceau):
    morceau = morceau.strip(" ,;:-")
    if ouverture := AMORCES.match(morceau):
        morceau = morceau[ouverture.end() :]
    return morceau.strip()


def demandes_python(texte):
    resultat = []
    for phrase in FIN_DE_PHRASE.split(texte.strip()):
        if not phrase.strip():
            continue
        liste = []
        for morceau in SEPARATEURS.split(phrase):
            if not morceau.strip(" ,."):
                continue
            if liste and (len(morceau.split()) < 4 or len(liste[-1].split()) < 4):
                liste[-1] = liste[-1] + " et " + morceau
            else:
                liste.append(morceau)
        if not liste:
            continue
        herite = bool(DEBUT_DEMANDE.search(_nettoyer(liste[0])) or DEMANDE.search(liste[0]))
        for i, morceau in enumerate(liste):
            propre = _nettoyer(morceau)
            nombre = len(propre.split())
            if nombre < 2:
                continue
            est = bool(DEMANDE.search(propre)) or (i > 0 and herite and nombre >= 3)
            resultat.append((propre.rstrip(" ."), est))
    return resultat


def repere_python(phrase, mots=9):
    normale = " ".join(phrase.split()).rstrip(" .")
    cellules = normale.split(" ; ")
    tete = cellules[0].split(" : ")
    if len(tete) >= 3 or (len(cellules) >= 2 and len(tete) == 2):
        valeurs = [tete[-1]] + [c.split(" : ", 1)[1] if " : " in c else c for c in cellules[1:]]
        reperage = tete[0] + " : " + ", ".join(valeurs)
        decoupe = reperage.split()
        return reperage if len(decoupe) <= 16 else " ".join(decoupe[:16]) + "…"
    propositions = PROPOSITION.split(normale)
    debut = propositions[0].split()
    if len(debut) <= 3 and len(propositions) >= 2:
        debut = debut + [":"] + propositions[1].split()
    reperage = " ".join(debut[:mots]) + ("…" if len(debut) > mots else "")
    if reperage.count("(") > reperage.count(")"):
        reperage = reperage[: reperage.rfind("(")].rstrip()
    manquants = [m.group().strip() for m in CHIFFRE.finditer(normale)]
    manquants = [c for c in manquants if c not in reperage]
    if manquants:
        reperage = reperage.rstrip("…") + " (" + ", ".join(manquants[:2]) + ")"
    return reperage.rstrip(" .,")


assert demandes_python(PHRASE) == analyse.demandes(PHRASE)
assert repere_python(RANGEE_COURTE) == analyse.repere(RANGEE_COURTE)

MESURES = [
    Mesure("demandes", "µs", lambda: chronometrer(lambda: analyse.demandes(PHRASE), "µs"), 15),
    Mesure("demandes_python", "µs", lambda: chronometrer(lambda: demandes_python(PHRASE), "µs")),
    Mesure("repere", "ms", lambda: chronometrer(lambda: analyse.repere(RANGEE), "ms"), 10),
    Mesure(
        "repere_python_500",
        "ms",
        lambda: chronometrer(lambda: repere_python(RANGEE_COURTE), "ms", essais=3),
    ),
]
