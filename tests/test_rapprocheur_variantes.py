"""The AI-written variants of prepared answers and their cache, with a scripted AI peer."""

import hashlib
import json
import shutil
import tempfile

import pytest

import copilote
import moteurs
from doubles.pair_ia import PairIA, chat_sse, erreur

CACHE = copilote.CACHE
FICHES = CACHE / "fiches.json"


def cle(question, reponse):
    return hashlib.sha1(f"{question}\n{reponse}".encode()).hexdigest()[:16]


def ecrire_json(valeur):
    return json.dumps(valeur, ensure_ascii=False, indent=1)


@pytest.fixture(autouse=True)
def cache_vide():
    def vider():
        if CACHE.exists():
            for f in CACHE.iterdir():
                if f.name == "fiches.json" or f.name.startswith(("preparees-", "types-")):
                    shutil.rmtree(f) if f.is_dir() else f.unlink()

    vider()
    yield
    vider()
    moteurs.configurer("claude_code", tempfile.gettempdir())


@pytest.fixture
def ia(tmp_path):
    """The compatible engine on a loopback peer; `ia.repondre(texte)` scripts its next answer."""

    class IA:
        def repondre(self, *textes):
            self.pair = PairIA(*(chat_sse(t) for t in textes))
            moteurs.configurer(
                "compatible", tmp_path / "moteurs", {"url": self.pair.url + "/v1", "modele": "qwen"}
            )
            return self.pair

        def demandes(self):
            return [json.loads(r.corps) for r in self.pair.requetes]

    ia = IA()
    yield ia
    if hasattr(ia, "pair"):
        ia.pair.fermer()


ENTREES = [
    {"question": "Quel est votre prix ?", "reponse": "40 € par mois.", "mots_cles": ["tarif"]},
    {"question": "Combien de temps ?", "reponse": "Deux semaines.", "mots_cles": []},
    {"question": "Et le support ?", "reponse": "R" * 1000},
]


def test_cle_fiche_couvre_question_et_reponse_seulement():
    entree = {"question": "Prix ?", "reponse": "40 €", "mots_cles": ["a"]}
    assert copilote.cle_fiche(entree) == cle("Prix ?", "40 €")
    assert copilote.cle_fiche({**entree, "mots_cles": ["b"]}) == cle("Prix ?", "40 €")
    assert copilote.cle_fiche({**entree, "reponse": "41 €"}) != copilote.cle_fiche(entree)


def test_une_requete_pour_les_fiches_manquantes_puis_plus_rien(ia):
    reponse = (
        "Voici :\n```json\n"
        + json.dumps(
            [
                {
                    "id": 0,
                    "variantes": ["Ça coûte combien ?", 3, None],
                    "mots_cles": ["abonnement"],
                },
                {"id": 2, "variantes": ["Qui m'aide ?"], "mots_cles": ["équipe", {"x": 1}]},
                {"id": 3, "variantes": ["hors liste"]},
                {"id": "1", "variantes": ["id en texte"]},
                {"id": True, "variantes": ["id booléen"]},
                "un texte",
            ]
        )
        + "\n```\nBonne journée."
    )
    pair = ia.repondre(reponse, "[]")
    statuts = []
    enrichies = copilote.enrichir_preparees(ENTREES, statuts.append)

    assert statuts == ["L'IA prépare 3 nouvelles fiches…"]
    (demande,) = ia.demandes()
    systeme, utilisateur = demande["messages"]
    assert systeme["role"] == "system" and "JSON" in systeme["content"]
    assert utilisateur["content"] == (
        "0. Question : Quel est votre prix ?\n   Réponse : 40 € par mois.\n"
        "1. Question : Combien de temps ?\n   Réponse : Deux semaines.\n"
        "2. Question : Et le support ?\n   Réponse : " + "R" * 400
    )
    # The card's own keywords win; an empty list of its own takes the AI's; texts only.
    assert enrichies == [
        {**ENTREES[0], "variantes": ["Ça coûte combien ?"]},
        {**ENTREES[1], "variantes": []},
        {**ENTREES[2], "variantes": ["Qui m'aide ?"], "mots_cles": ["équipe"]},
    ]
    assert ENTREES[2] == {"question": "Et le support ?", "reponse": "R" * 1000}
    attendu = {
        cle("Quel est votre prix ?", "40 € par mois."): {
            "variantes": ["Ça coûte combien ?"],
            "mots_cles": ["abonnement"],
        },
        cle("Combien de temps ?", "Deux semaines."): {"variantes": [], "mots_cles": []},
        cle("Et le support ?", "R" * 1000): {
            "variantes": ["Qui m'aide ?"],
            "mots_cles": ["équipe"],
        },
    }
    assert FICHES.read_bytes().decode() == ecrire_json(attendu)

    # Every card now has a record, even the one the answer left out: nothing is asked again.
    statuts.clear()
    assert copilote.enrichir_preparees(ENTREES, statuts.append) == enrichies
    assert statuts == [] and len(pair.requetes) == 1
    nouvelle = {"question": "Livrez-vous ?", "reponse": "Partout en France.", "mots_cles": []}
    copilote.enrichir_preparees([*ENTREES, nouvelle], statuts.append)
    assert statuts == ["L'IA prépare une nouvelle fiche…"]


def test_anciens_caches_fusionnes_puis_supprimes(ia):
    CACHE.mkdir(exist_ok=True)
    deja = {cle("A ?", "a"): {"variantes": ["du cache"], "mots_cles": []}}
    FICHES.write_text(ecrire_json(deja), encoding="utf-8")
    (CACHE / "preparees-vieux.json").write_text(
        json.dumps(
            [
                {"question": "A ?", "reponse": "a", "variantes": ["ancien, ignoré"]},
                {"question": "B ?", "reponse": "b", "variantes": ["ancien B"]},
                {"question": "C ?", "reponse": "c", "mots_cles": ["sans variantes"]},
            ]
        ),
        encoding="utf-8",
    )
    pair = ia.repondre('[{"id": 0, "variantes": ["nouveau C"], "mots_cles": ["c"]}]')
    entrees = [{"question": q, "reponse": q[0].lower()} for q in ("A ?", "B ?", "C ?")]
    enrichies = copilote.enrichir_preparees(entrees)

    assert [e["variantes"] for e in enrichies] == [["du cache"], ["ancien B"], ["nouveau C"]]
    assert ia.demandes()[0]["messages"][1]["content"] == "0. Question : C ?\n   Réponse : c"
    assert not (CACHE / "preparees-vieux.json").exists()
    assert json.loads(FICHES.read_text(encoding="utf-8")) == {
        **deja,
        cle("B ?", "b"): {"variantes": ["ancien B"], "mots_cles": []},
        cle("C ?", "c"): {"variantes": ["nouveau C"], "mots_cles": ["c"]},
    }
    assert len(pair.requetes) == 1


@pytest.mark.parametrize(
    "reponse",
    [chat_sse("Désolé, je ne peux pas."), chat_sse("[pas du json]"), erreur(500, "en panne")],
)
def test_echec_de_l_ia_rien_retenu_et_redemande(ia, capfd, reponse):
    ia.pair = PairIA(reponse, chat_sse('[{"id": 0, "variantes": ["v"]}]'))
    moteurs.configurer(
        "compatible", CACHE.parent / "moteurs", {"url": ia.pair.url + "/v1", "modele": "qwen"}
    )
    CACHE.mkdir(exist_ok=True)
    (CACHE / "preparees-x.json").write_text("[]", encoding="utf-8")
    entrees = [{"question": "Q ?", "reponse": "R"}]

    assert copilote.enrichir_preparees(entrees) == entrees
    assert capfd.readouterr().err.strip()
    assert json.loads(FICHES.read_text(encoding="utf-8")) == {}
    assert not (CACHE / "preparees-x.json").exists()
    assert copilote.enrichir_preparees(entrees)[0]["variantes"] == ["v"]
    assert len(ia.pair.requetes) == 2


def test_sans_moteur_rien_n_est_demande_ni_ecrit():
    moteurs.configurer("aucun", tempfile.gettempdir())
    statuts = []
    assert copilote.enrichir_preparees(ENTREES, statuts.append) == ENTREES
    assert statuts == [] and not FICHES.exists()


@pytest.mark.parametrize(
    "contenu",
    ["{pas du json", "[1, 2]", json.dumps({cle("Q ?", "R"): "un texte"})],
    ids=["illisible", "pas un objet", "fiche abimee"],
)
def test_cache_abime_compte_comme_absent(ia, contenu):
    CACHE.mkdir(exist_ok=True)
    FICHES.write_text(contenu, encoding="utf-8")
    ia.repondre('[{"id": 0, "variantes": ["v"], "mots_cles": ["m"]}]')
    (entree,) = copilote.enrichir_preparees([{"question": "Q ?", "reponse": "R"}])
    assert entree == {"question": "Q ?", "reponse": "R", "variantes": ["v"], "mots_cles": ["m"]}
    assert json.loads(FICHES.read_text(encoding="utf-8"))[cle("Q ?", "R")]["variantes"] == ["v"]


def test_fiche_du_cache_ne_garde_que_des_textes(ia):
    CACHE.mkdir(exist_ok=True)
    abimee = {"variantes": "pas une liste", "mots_cles": [1, "k"]}
    FICHES.write_text(json.dumps({cle("Q ?", "R"): abimee}), encoding="utf-8")
    ia.repondre("[]")
    (entree,) = copilote.enrichir_preparees([{"question": "Q ?", "reponse": "R"}])
    assert entree == {"question": "Q ?", "reponse": "R", "variantes": [], "mots_cles": ["k"]}
    assert ia.pair.requetes == []


@pytest.mark.parametrize(
    ("nom", "phrase"),
    [
        (
            "fiches.json",
            "Le fichier « {} » ne peut pas être écrit : c'est un dossier, pas un fichier.",
        ),
        (
            "preparees-vieux.json",
            "L'ancien cache « {} » ne peut pas être supprimé : le dossier n'est pas vide.",
        ),
    ],
    ids=["fiches", "ancien"],
)
def test_cache_bloque_signale_en_francais_et_l_enrichissement_continue(ia, capfd, nom, phrase):
    """A locked cache file (here a folder that holds a file, so that it can be neither replaced
    nor removed) is printed, and the cards are enriched all the same."""
    verrou = CACHE / nom
    verrou.mkdir(parents=True)
    (verrou / "ouvert-ailleurs").write_bytes(b"")
    ia.repondre('[{"id": 0, "variantes": ["v"]}]')
    (entree,) = copilote.enrichir_preparees([{"question": "Q ?", "reponse": "R"}])
    assert entree["variantes"] == ["v"]
    assert phrase.format(verrou) in capfd.readouterr().err.splitlines()
