"""The debrief of a past exchange from the page: its state, redoing it as another type,
ticking its to-do items and opening its report."""

import json
import threading
import time

import pytest

import copilote
from doubles.lanceur import fermeture_pendant_une_attente
from doubles.orchestre import orchestre  # noqa: F401  (fixture)
from doubles.ouvreur import ouvreur  # noqa: F401  (fixture)
from doubles.pair_ia import RETENUE, chat_sse
from doubles.usage import EvenementsUsage
from test_echange_debrief import ENTETE, ID, LIGNES, PRINCIPALE, ecrire_journal, fichiers, fin
from test_echange_debrief import compatible  # noqa: F401  (fixture)


@pytest.fixture
def api(orchestre):  # noqa: F811
    """The bridge of an orchestrator without AI whose loop runs."""
    d = orchestre()
    d._distribuer()
    return copilote.Api(d)


def pret(a):
    fin_ = time.monotonic() + 10
    while (etat := a.debrief(ID))["etat"] != "pret":
        assert time.monotonic() < fin_, etat
        time.sleep(0.02)
    return etat["debrief"]


def avec_taches(a, nombre=3):
    journal = ecrire_journal()
    taches = [{"texte": f"Tâche {i}", "fait": False} for i in range(nombre)]
    a._c._enregistrer_debrief(journal, {"a_faire": taches}, time.time())
    return journal


@pytest.mark.parametrize(
    "identifiant", ["2026-03-14", "../x", f"{ID}.txt", "2026-03-14_10000", f"../{ID}"]
)
def test_identifiants_refuses(api, identifiant):
    for appel in [
        lambda: api.debrief(identifiant),
        lambda: api.refaire_debrief(identifiant, "reunion"),
        lambda: api.cocher(identifiant, 0, True),
        lambda: api.ouvrir_debrief(identifiant),
    ]:
        with pytest.raises(ValueError, match="^" + identifiant.replace(".", r"\.") + "$"):
            appel()
    with pytest.raises(TypeError):
        api.debrief(5)
    assert not (copilote.APPELS / "x-debrief.json").exists()


def test_etats_du_debrief(api):
    journal = ecrire_journal(lignes=LIGNES[:1])
    assert api.debrief(ID) == {"etat": "trop_court"}
    assert api._c.debriefs_en_cours == set() and not fichiers(journal)[0].exists()
    # Without seconds, an identifier still names its journal.
    with pytest.raises(FileNotFoundError):
        api.debrief("2026-03-14_1000")
    ecrire_journal()
    assert api.debrief(ID)["etat"] in ("en_cours", "pret")
    assert pret(api)["sans_ia"] is True
    # A damaged file that holds no record is written again, not given as ready.
    fichiers(journal)[0].write_text("[1, 2]", encoding="utf-8")
    assert api.debrief(ID) == {"etat": "en_cours"}
    assert pret(api)["sans_ia"] is True


def test_debrief_en_cours_demande_deux_fois(compatible):  # noqa: F811
    d, pair = compatible()
    a = copilote.Api(d)
    ecrire_journal()
    pair.repondre(chat_sse("{", RETENUE, "}"), chat_sse(json.dumps(PRINCIPALE)))
    assert [a.debrief(ID) for _ in range(3)] == [{"etat": "en_cours"}] * 3
    pair.attendre(1)
    pair.liberer()
    assert pret(a)["titre"] == "Acme : livraison"
    assert len(pair.requetes) == 2


@pytest.mark.parametrize("mode, change", [("reunion", True), (None, False), ("inconnu", False)])
def test_refaire_debrief(api, mode, change):
    journal = ecrire_journal()
    api.debrief(ID)
    pret(api)
    entete = journal.read_text(encoding="utf-8").splitlines()[0]
    with EvenementsUsage() as usage:
        assert api.refaire_debrief(ID, mode)["etat"] in ("en_cours", "pret")
        assert pret(api)["mode"] == (mode if change else "commercial")
        noms = [(n, p) for n, p in usage.lus() if n == "type_echange_change"]
    assert noms == ([("type_echange_change", {"mode": "reunion"})] if change else [])
    premiere = journal.read_text(encoding="utf-8").splitlines()[0]
    assert premiere == (entete.replace("usage=commercial", "usage=reunion") if change else entete)


def test_autre_type_demande_pendant_le_debrief(compatible):  # noqa: F811
    d, pair = compatible()
    a = copilote.Api(d)
    ecrire_journal()
    pair.repondre(
        chat_sse("{", RETENUE, "}"),
        chat_sse(json.dumps(PRINCIPALE)),
        chat_sse(json.dumps({"titre": "Réunion Acme"})),
    )
    assert a.debrief(ID) == {"etat": "en_cours"}
    pair.attendre(1)
    assert a.refaire_debrief(ID, "reunion") == {"etat": "en_cours"}
    pair.liberer()
    fin(d)
    assert pret(a)["mode"] == "reunion"
    consignes = [r.json()["messages"][0]["content"] for r in pair.attendre(3)]
    assert consignes[2].startswith("Tu fais le compte rendu de une réunion")
    assert d.fenetre.genres().count("debrief_fin") == 1
    assert d.debriefs_en_cours == set()


@pytest.mark.parametrize(
    "index, fait, attendus",
    [
        (0, True, [True, False, False]),
        (2, 1, [False, False, True]),
        (1, "oui", [False, True, False]),
        (0, 0, [False, False, False]),
        (0, "", [False, False, False]),
        (3, True, None),
        (-1, True, None),
    ],
)
def test_cocher(api, index, fait, attendus):
    journal = avec_taches(api)
    json_, md = fichiers(journal)
    avant = json_.read_bytes(), md.read_bytes()
    assert api.cocher(ID, index, fait) is None
    if attendus is None:
        assert (json_.read_bytes(), md.read_bytes()) == avant
        return
    d = json.loads(json_.read_text(encoding="utf-8"))
    assert [t["fait"] for t in d["a_faire"]] == attendus
    for i, coche in enumerate(attendus):
        assert f"- [{'x' if coche else ' '}] Tâche {i}\n" in md.read_text(encoding="utf-8")


def test_coches_envoyees_ensemble(api):
    journal = avec_taches(api, 40)
    fils = [threading.Thread(target=api.cocher, args=(ID, i, True)) for i in range(40)]
    for fil in fils:
        fil.start()
    for fil in fils:
        fil.join()
    d = json.loads(fichiers(journal)[0].read_text(encoding="utf-8"))
    assert all(t["fait"] for t in d["a_faire"])


def test_ouvrir_debrief(api, ouvreur):  # noqa: F811
    journal = ecrire_journal()
    api.ouvrir_debrief(ID)
    assert ouvreur(1) == []
    api.debrief(ID)
    pret(api)
    api.ouvrir_debrief(ID)
    assert ouvreur(1) == [str(fichiers(journal)[1])]


def test_enregistrer_complete_le_record(api):
    journal = ecrire_journal()
    record = {"titre": "T", "a_faire": []}
    api._c._enregistrer_debrief(journal, record, time.time())
    assert record["notes"] == ["Rappeler lundi"] and len(record["genere_le"]) == 16
    assert json.loads(fichiers(journal)[0].read_text(encoding="utf-8")) == record


def test_refaire_un_debrief_qui_ne_part_pas(api):
    journal = ecrire_journal()
    bloque = fichiers(journal)[0]
    bloque.mkdir()
    (bloque / "dedans").touch()
    with pytest.raises(OSError, match="^Le débrief « .* » ne peut pas être supprimé"):
        api.refaire_debrief(ID)
    assert api._c.debriefs_en_cours == set()


def test_fermer_la_fenetre_pendant_un_debrief(tmp_path):
    """The window closed while a debrief's analysis waits on the engine: the process ends at
    once."""
    journal = "\n".join([ENTETE, *LIGNES]) + "\n"
    statut, duree = fermeture_pendant_une_attente(
        tmp_path, {f"{ID}.txt": journal}, f"debrief('{ID}')"
    )
    assert statut == 0 and duree < 3
