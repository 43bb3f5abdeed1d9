"""Listening through the bridge, and the answer packs of the current mode."""

import pytest

import copilote
from doubles.orchestre import vider_la_file
from doubles.pont import orchestre, pont  # noqa: F401  (fixtures)
from doubles.scenario_claude import OutilClaude, reponse
from doubles.usage import EvenementsUsage

RECHARGES = "Documents rechargés : Claude les utilise dès la prochaine question"


def test_ecoute_sans_ia(pont):
    api = pont()
    d = api._c
    with EvenementsUsage() as usage:
        assert api.ecoute(True) == "ecoute"
        assert api.ecoute("oui") == "ecoute"  # any true value; already on, told again
        assert usage.noms().count("demarrage_sans_ia") == 2
        assert (d.ecoute.actif, d.ecoute_active) == (True, True)
        assert api.question_suivante() is None and api.arreter_simulation() is None

        assert api.ecoute(0) == "veille"
        d.journal.write_text("=== Appel commercial ===\n", encoding="utf-8")
        assert api.ecoute(None) == "pause"
        assert usage.noms() == []
    assert [v for g, v in vider_la_file(d) if g == "ecoute"] == [
        "ecoute",
        "ecoute",
        "veille",
        "pause",
    ]


def test_ecoute_avec_ia(pont, tmp_path):
    outil = OutilClaude(tmp_path / "claude")
    outil.scenario(tours=[reponse("Bonjour", ".", attente="echauffement")])
    try:
        api = pont(outil=outil)
        with EvenementsUsage() as usage:
            assert api.ecoute(True) == "ecoute"
            assert "demarrage_sans_ia" not in usage.noms()
    finally:
        outil.liberer("echauffement")


def packs_de(mode):
    return sorted((copilote.RESSOURCES / "packs").glob(f"{mode}-*.md"))


def test_packs(pont, tmp_path):
    api = pont(connaissances=tmp_path)
    fichiers = packs_de("vente")
    assert fichiers
    (tmp_path / fichiers[0].name).write_text("autre chose", encoding="utf-8")
    assert api.packs() == [
        {
            "fichier": f.name,
            "titre": copilote.titre_pack(f),
            "fiches": len(copilote.reponses_preparees(f)),
            "ajoute": f is fichiers[0],
        }
        for f in fichiers
    ]
    assert [p.name for p in api._packs()] == [f.name for f in fichiers]


@pytest.mark.parametrize("mode", ["recrutement", "reunion"])
def test_pas_de_packs(pont, tmp_path, mode):
    api = pont(mode=mode, connaissances=tmp_path)
    assert api.packs() == [] and api._packs() == []
    assert api.ajouter_pack(packs_de("vente")[0].name) == {"erreur": "Pack introuvable"}


def test_ajouter_pack(pont, tmp_path):
    api = pont(mode="entretien", connaissances=tmp_path)
    pack = packs_de("entretien")[0]
    with EvenementsUsage() as usage:
        etat = api.ajouter_pack(pack.name)
        assert usage.lus() == [("pack_ajoute", {"pack": pack.stem, "mode": "entretien"})]
    assert (tmp_path / pack.name).read_bytes() == pack.read_bytes()
    assert etat["ajoutes"] == [pack.name] and list(etat)[:-1] == list(api.etat())
    assert pack.name in [d["fichier"] for d in etat["documents"]]

    # Already there: kept as it is, and still reported and reloaded.
    (tmp_path / pack.name).write_text("# Mes réponses\n", encoding="utf-8")
    vider_la_file(api._c)
    with EvenementsUsage() as usage:
        assert api.ajouter_pack(pack.name)["ajoutes"] == [pack.name]
        assert usage.noms() == ["pack_ajoute"]
    assert (tmp_path / pack.name).read_text(encoding="utf-8") == "# Mes réponses\n"
    assert ("statut", RECHARGES) in vider_la_file(api._c)


@pytest.mark.parametrize(
    "nom",
    [
        lambda p: p.name.upper(),
        lambda p: f"packs/{p.name}",
        lambda p: str(p),
        lambda p: packs_de("entretien")[0].name,  # another mode's
        lambda p: "",
    ],
)
def test_pack_introuvable(pont, tmp_path, nom):
    api = pont(connaissances=tmp_path)
    vider_la_file(api._c)
    with EvenementsUsage() as usage:
        assert api.ajouter_pack(nom(packs_de("vente")[0])) == {"erreur": "Pack introuvable"}
        assert usage.lus() == []
    assert list(tmp_path.iterdir()) == [] and vider_la_file(api._c) == []
