"""The French text heuristics of copilote: the name correction, run on every utterance."""

import difflib
import re
import unicodedata

from commun import Mesure, chronometrer

NOMS = [
    "Bervalot",
    "Sarnac",
    "Vermac",
    "Hélix Vermac",
    "Maro-Liane Vermac",
    "Orvane",
    "Quedric",
    "Jean Pierre Bervalot",
    "Zelo",
    "Dumarais",
    "Lefébure",
    "Castagnol",
    "Brévannes",
    "Kerlidou",
    "Montorgueil",
    "Vasseur",
    "Delaunay",
    "Fontanille",
    "Garrigues",
    "Haudricourt",
    "Isambert",
    "Jaouen",
    "Kervella",
    "Labarthe",
    "Marchetti",
    "Nivelle",
    "Ostrowski",
    "Pellegrin",
    "Quintard",
    "Rabaté",
    "Saint-Clair",
    "Tessier",
    "Urvoy",
    "Valdoie",
    "Wattrelos",
    "Yzeure",
    "Zanetti",
    "Aubrac Conseil",
    "Belmonte",
    "Cordelier",
    "Dantec",
    "Estournel",
    "Faraldo",
    "Guémené",
    "Hossegor",
    "Ibarrola",
    "Jourdanne",
    "Kermarec",
    "Lothaire",
    "Mazargues",
]
STRICTS = ["CRM", "ERP", "SaaS", "B2B", "REF-"]
TRANSCRIPTION = (
    "bonjour monsieur Bervalo je vous appelle de la part de helix vermac au sujet du devis "
    "d'Orvane on a 25 postes à équiper et madame Dumaret voudrait savoir si le crm est "
    "compatible avec votre erp avant jeudi prochain merci"
)
assert len(TRANSCRIPTION.split()) == 40


def _plat(texte):
    return "".join(c for c in unicodedata.normalize("NFD", texte.lower()) if c.isalnum())


_JETON = re.compile(r"[\w'’-]+")
_ELISION = re.compile(r"[dl]['’](?=.)", re.IGNORECASE)


def corriger_noms_en_python(texte, noms, stricts, outils):
    """The same correction, written in plain Python, as a reference for the timing."""

    def elide(nom):
        return bool(_ELISION.match(nom.lstrip()))

    def tailles(nom):
        jetons = _JETON.findall(nom)
        morceaux = sum(len([m for m in j.split("-") if m]) for j in jetons)
        return {t for t in (len(jetons), morceaux) if t >= 3}

    entiers, exacts, cibles = {}, {}, []
    for terme in stricts:
        f = _plat(terme)
        if len(f) >= 3:
            for t in tailles(terme):
                entiers.setdefault((t, elide(terme)), {})[f] = terme
            exacts[(f, elide(terme))] = terme
    for nom in noms:
        p = _plat(nom)
        if len(p) >= 4:
            for t in tailles(nom):
                entiers.setdefault((t, elide(nom)), {}).setdefault(p, nom)
            cibles.append((nom, p, elide(nom), max(2, len(p) // 3), 0.86 if len(p) <= 5 else 0.8))
    if not texte or not (cibles or exacts):
        return texte
    mots = []
    for m in _JETON.finditer(texte):
        e = _ELISION.match(m.group())
        court = m.start() + (e.end() if e else 0)
        mots.append(
            (
                m.start(),
                m.end(),
                court,
                _plat(m.group()),
                _plat(texte[court : m.end()]),
                m.group().lower() in outils,
            )
        )
    blanc = [not texte[a[1] : b[0]].strip() for a, b in zip(mots, mots[1:])] + [False]

    def forme(i, taille, pleine):
        return (mots[i][3] if pleine else mots[i][4]) + "".join(
            m[3] for m in mots[i + 1 : i + taille]
        )

    remplacements, i = [], 0
    ordre = sorted(entiers, key=lambda k: -k[0])
    while i < len(mots):
        meilleur = None
        for taille, pleine in ordre:
            if i + taille <= len(mots) and all(blanc[i : i + taille - 1]):
                trouve = entiers[(taille, pleine)].get(forme(i, taille, pleine))
                if trouve:
                    meilleur = (
                        1.0,
                        taille,
                        mots[i][0 if pleine else 2],
                        mots[i + taille - 1][1],
                        trouve,
                    )
                    break
        for taille in (1, 2) if meilleur is None else ():
            if i + taille > len(mots):
                break
            if taille == 2 and (not blanc[i] or mots[i][5] or mots[i + 1][5]):
                break
            fin = mots[i + taille - 1][1]
            for pleine in (True, False):
                terme = exacts.get((forme(i, taille, pleine), pleine))
                seconde = mots[i + 1][3 if pleine else 4] if taille == 2 else None
                if (
                    terme
                    and (not meilleur or meilleur[0] < 1)
                    and seconde != forme(i, taille, pleine)
                ):
                    meilleur = (1.0, taille, mots[i][0 if pleine else 2], fin, terme)
                    break
            for nom, p, pleine, tolerance, seuil in cibles:
                f = forme(i, taille, pleine)
                if abs(len(f) - len(p)) > tolerance:
                    continue
                score = difflib.SequenceMatcher(None, f, p).ratio()
                if score < seuil or (meilleur and score <= meilleur[0]):
                    continue
                if taille == 2:
                    seconde = mots[i + 1][3 if pleine else 4]
                    if difflib.SequenceMatcher(None, seconde, p).ratio() >= score:
                        continue
                meilleur = (score, taille, mots[i][0 if pleine else 2], fin, nom)
        if meilleur:
            if texte[meilleur[2] : meilleur[3]] != meilleur[4]:
                remplacements.append(meilleur[2:])
            i += meilleur[1]
        else:
            i += 1
    for debut, fin, nom in reversed(remplacements):
        texte = texte[:debut] + nom + texte[fin:]
    return texte


def _natif():
    import copilote

    return chronometrer(lambda: copilote.corriger_noms(TRANSCRIPTION, NOMS, STRICTS), "ms")


def _python():
    import copilote

    outils = copilote.MOTS_OUTILS
    return chronometrer(lambda: corriger_noms_en_python(TRANSCRIPTION, NOMS, STRICTS, outils), "ms")


MESURES = [
    Mesure("corriger_noms", "ms", _natif, 0.3),
    Mesure("corriger_noms_python", "ms", _python, None),
]
