"""Normal and flat forms, and the JSON object of an AI answer."""

import json
import re
import unicodedata

import pytest

import copilote

TEXTES = [
    "Bonjour, l'équipe !",
    "C'est-à-dire",
    "Prix : 1 200 €",
    "__nom__",
    " ,;:!? -- ... ",
    "",
    "e\u0301te\u0301",  # decomposed: the combining accents are separators
    "été",
    "L'Étang n°5, snake_case, Œuvre, Straße",
    "İSTANBUL İzmir",  # one capital becomes two characters in lower case
    "ΣΑΣ ΟΔΟΣ Σ",  # final sigma
    "x² ½ Ⅻ ٣٤ 日本語テキスト",
    "ǅemal\u00a0et\u202fmoi\ttab\nligne",
    "Crème brûlée vs creme brulee",
]


@pytest.mark.parametrize("texte", TEXTES)
def test_formes_comme_l_interpreteur(texte):
    assert copilote.normaliser(texte) == " ".join(re.sub(r"[^\w]+", " ", texte.lower()).split())
    decompose = unicodedata.normalize("NFD", texte.lower())
    assert copilote._plat(texte) == "".join(c for c in decompose if c.isalnum())


def test_exemples_des_formes():
    assert copilote.normaliser("Bonjour, l'équipe !") == "bonjour l équipe"
    assert copilote.normaliser("e\u0301te\u0301") == "e te"
    assert copilote._plat("L'Étang") == "letang"
    assert copilote._plat("Crème brûlée") == copilote._plat("creme brulee") == "cremebrulee"
    assert copilote._plat("Œuvre") == "œuvre"


LISIBLES = [
    'Voici le bilan : {"note": 4, "points": ["clair", "rapide"]} Bonne journée.',
    '```json\n{"resume": "ok", "a_faire": []}\n```',
    '[{"seul": true}]',
    '{"a": NaN, "b": Infinity, "c": -Infinity, "d": null}',
    '{"cle": 1, "autre": 2, "cle": {"x": [1, 2.5e3]}}',
    '{"texte": "ligne\\nsuivante \\u00e9\\ud83d\\ude00 \\"cité\\""}',
    '{"grand": 1e400, "petit": -1e400, "infime": 1e-400, "u64": 12345678901234567890}',
    "{}",
]


@pytest.mark.parametrize("reponse", LISIBLES)
def test_objet_lu_comme_json_loads(reponse):
    attendu = json.loads(reponse[reponse.index("{") : reponse.rindex("}") + 1])
    obtenu = copilote.objet_json(reponse)
    assert type(obtenu) is dict
    assert json.dumps(obtenu) == json.dumps(attendu)  # values, NaN, key order
    assert [type(v) for v in obtenu.values()] == [type(v) for v in attendu.values()]


@pytest.mark.parametrize(
    "reponse",
    [
        "Pas de JSON ici.",
        "} puis {",
        '{"a": 1} et {"b": 2}',
        '{"a": 1} (fin du bloc})',
        '{"a": "ligne\nbrute"}',
        '{"a": 1,}',
        "{'a': 1}",
        '{"a": 1 /* note */}',
        "{",
    ],
)
def test_reponse_illisible(reponse):
    with pytest.raises(RuntimeError, match="^réponse de l'IA illisible$"):
        copilote.objet_json(reponse)
