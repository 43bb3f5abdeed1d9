"""Closing an exchange: what it reports, what it resets, and where a late answer goes."""

import pytest

import copilote
from doubles.orchestre import orchestre  # noqa: F401
from doubles.usage import EvenementsUsage

ZERO = {"debut": None, "fiches": 0, "ia": 0, "demandes": 0, "documents": 0}
FIN = ("statut", "fin du test")


@pytest.fixture
def horloge():
    copilote._horloge_simulee()
    yield copilote._avancer
    copilote._horloge_reelle()


@pytest.fixture
def d(orchestre, horloge):  # noqa: F811
    objet = orchestre(mode="entretien")
    objet._distribuer()
    return objet


def passer(d, *paires, pour=None):
    """Puts the pairs (on behalf of exchange `pour`) and waits until the loop handled them."""
    for paire in paires:
        d.evenements.put(paire) if pour is None else d.evenements._put_pour(pour, paire)
    d.evenements.put(FIN)
    d.fenetre.attendre(lambda recus: recus and recus[-1] == FIN)
    d.fenetre.evenements.clear()


def releve(**compteurs):
    return {"fonction": "direct", "moteur": "claude_code", "modele": "haiku", **compteurs}


def test_fermeture_rapporte_l_echange(d, horloge):
    with EvenementsUsage() as usage:
        d.activer_ecoute(True)
        debut = d.compteurs["debut"]
        assert debut == pytest.approx(copilote._maintenant())
        horloge(750)
        passer(
            d,
            ("direct", {"id": 1, "final": True, "cartes": [{"genre": "fiche"}]}),
            ("passage", {"question": "Délai ?", "document": "a.pdf", "titre": "", "texte": "Oui"}),
            ("latence", 1.0),
        )
        d._usage(releve(entree=100, sortie=20, cout_usd=None))
        d._usage(releve(entree=50, sortie=5, recherches=1, cout_usd=0.002))
        ancien = d.journal
        d.nouvel_echange()
        fermes = [e for e in usage.lus() if e[0] in ("echange_termine", "ia_consommation")]
        d.nouvel_echange()  # nothing more: listening did not start again in this exchange
        assert [e for e, _ in usage.lus()] == []

    assert fermes == [
        (
            "echange_termine",
            {
                "mode": "entretien",
                "duree_min": 12.5,
                "fiches": 1,
                "reponses_ia": 1,
                "a_demander": 0,
                "documents": 1,
                "ia": False,
            },
        ),
        (
            "ia_consommation",
            {
                "fonction": "direct",
                "mode": "entretien",
                "duree_min": 12.5,
                "demandes": 2,
                "entree": 150,
                "sortie": 25,
                "cache_ecrit": 0,
                "cache_lu": 0,
                "recherches": 1,
                "moteur": "claude_code",
                "modele": "haiku",
                "cout_usd": 0.002,
            },
        ),
    ]
    assert d.journal != ancien and d.journal.parent == copilote.APPELS
    assert (d.compteurs, d.conso) == (ZERO, {})
    # Listening stayed on: the prompter was asked for a new session, nothing left for later.
    assert d.session_a_renouveler is False


def test_echange_sans_ecoute(d, horloge):
    with EvenementsUsage() as usage:
        d.phrase_client("Bonjour, je vous appelle pour le poste.")
        passer(d, ("question", "Délai ?"), ("texte", "Deux jours"))
        d._usage(releve(entree=10, sortie=5))
        assert d.non_traites and d.conso
        ancien = d.journal
        horloge(1)
        d.nouvel_echange()
        assert usage.lus() == []
    assert (d.compteurs, d.conso, d.non_traites) == (ZERO, {}, [])
    assert d.session_a_renouveler is True
    # The answer that the closing cut in two ends in the journal of its own exchange.
    passer(d, ("fin", None))
    assert ancien.read_text(encoding="utf-8").splitlines()[-1].endswith("Suggestion : Deux jours")
    assert not d.journal.exists()


@pytest.mark.parametrize("ancien_ecrit", [True, False])
def test_reponse_tardive_reste_a_son_echange(d, horloge, ancien_ecrit):
    premier, ancien = d._echange, d.journal
    if ancien_ecrit:
        d.noter("[10:00:00] Recruteur : Quelles sont vos disponibilités ?")
    horloge(1)
    d.nouvel_echange()
    passer(
        d,
        ("question", "Disponibilités ?"),
        ("latence", 2.0),
        ("texte", "Dès lundi."),
        ("fin", None),
        ("passage", {"question": "Dispo ?", "document": "cv.pdf", "titre": "", "texte": "Lundi"}),
        pour=premier,
    )
    assert not d.journal.exists()
    assert d.compteurs == ZERO
    if ancien_ecrit:
        lignes = ancien.read_text(encoding="utf-8").splitlines()
        assert [ligne[11:] for ligne in lignes[1:]] == [
            "Recruteur : Quelles sont vos disponibilités ?",
            "Suggestion : Dès lundi.   [premiers mots en 2.0 s]",
        ]
    else:
        assert not ancien.exists()
    # The open exchange's own answers still journal as ever.
    passer(d, ("question", "Salaire ?"), ("texte", "Selon profil."), ("fin", None))
    assert d.journal.read_text(encoding="utf-8").splitlines()[-1].endswith("Selon profil.")
