"""Past exchanges from the page: their list, one read in full, their deletion, the folder, and
questions on them and keywords, against a loopback Anthropic service."""

import json
import pathlib
import shutil
import threading
import time

import keyring
import keyring.errors
import pytest

import copilote
from doubles.lanceur import fermeture_pendant_une_attente
from doubles.orchestre import orchestre  # noqa: F401  (fixture)
from doubles.ouvreur import ouvreur  # noqa: F401  (fixture)
from doubles.pair_ia import RETENUE, erreur_anthropic, messages_sse
from doubles.pair_ia import service_anthropic  # noqa: F401  (fixture `anthropic`)
from doubles.usage import EvenementsUsage

CLE = "sk-ant-historique-0123456789"
SANS_IA = "Connecte une IA dans les Réglages pour interroger tes appels."
SANS_DEBRIEF = "Aucun débrief pour l'instant : termine un échange pour en avoir un."
CLES_DU_RESUME = [
    "id", "jour", "jour_libelle", "debut", "fin", "duree", "mode", "reponses", "phrases",
    "apercu", "compte_rendu", "debrief", "titre", "note", "humeur", "a_faire_restants",
]  # fmt: skip


def journal(identifiant, libelle="Appel commercial", lignes=("[09:00:05] Client : Bonjour.",)):
    chemin = copilote.APPELS / f"{identifiant}.txt"
    chemin.write_text(
        "\n".join([f"=== {libelle} · 02/05/2024 09:00:00 · usage=commercial ===", *lignes]) + "\n",
        encoding="utf-8",
    )
    return chemin


def compagnon(identifiant, fin, contenu):
    chemin = copilote.APPELS / f"{identifiant}{fin}"
    texte = contenu if isinstance(contenu, str) else json.dumps(contenu, ensure_ascii=False)
    chemin.write_text(texte, encoding="utf-8")
    return chemin


def noms():
    return sorted(p.name for p in copilote.APPELS.iterdir())


@pytest.fixture
def api(orchestre):  # noqa: F811
    def fabriquer(**options):
        d = orchestre(**options)
        copilote.APPELS.mkdir(parents=True, exist_ok=True)
        return copilote.Api(d)

    return fabriquer


@pytest.fixture
def pair(anthropic):  # noqa: F811
    """The Anthropic engine's service, with its stored key."""
    keyring.set_password("Tavelune", "anthropic", CLE)
    yield anthropic
    try:
        keyring.delete_password("Tavelune", "anthropic")
    except keyring.errors.PasswordDeleteError:
        pass


# --- list, reading, deletion -------------------------------------------------------------------


def test_liste_et_lecture(api):
    a = api()
    assert a.historique() == []
    journal("2024-05-01_180000", "Société Durand")
    journal("2024-05-02_0900", "Entretien Martin", ["[09:00:05] Client : Parlez-moi de vous ?"])
    (copilote.APPELS / "notes.txt").write_text("pas un échange", encoding="utf-8")
    compagnon(
        "2024-05-02_0900", "-compte-rendu.md", "## Bilan\n\nUn <script>x</script>*bon* appel."
    )
    compagnon("2024-05-02_0900", "-debrief.json", {"titre": "Martin", "note": 7, "humeur": 2})

    liste = a.historique()
    assert [(r["id"], r["mode"], r["titre"]) for r in liste] == [
        ("2024-05-02_0900", "Entretien Martin", "Martin"),
        ("2024-05-01_180000", "Société Durand", None),
    ]
    assert [list(r) for r in liste] == [CLES_DU_RESUME] * 2
    assert [r["compte_rendu"] for r in liste] == [True, False]

    detail = a.echange("2024-05-02_0900")
    assert list(detail) == [*CLES_DU_RESUME, "entrees"]
    assert {k: v for k, v in detail.items() if k not in ("compte_rendu", "entrees")} == {
        k: v for k, v in liste[0].items() if k != "compte_rendu"
    }
    assert "<em>bon</em>" in detail["compte_rendu"] and "<script" not in detail["compte_rendu"]
    assert detail["entrees"] == [
        {
            "heure": "09:00:05",
            "genre": "interlocuteur",
            "qui": "Client",
            "texte": "Parlez-moi de vous ?",
        }
    ]
    assert a.echange("2024-05-01_180000")["compte_rendu"] is None
    with pytest.raises(FileNotFoundError):
        a.echange("2024-05-03_090000")


def test_un_journal_illisible_est_signale_et_laisse_de_cote(api, pair, capfd):
    a = api(moteur="api")
    journal("2024-05-01_180000")
    compagnon("2024-05-01_180000", "-debrief.json", {"titre": "Durand", "resume": "Signé."})
    # A debrief that is a folder, and a journal that is one: neither can be read.
    journal("2024-05-02_090000")
    (copilote.APPELS / "2024-05-02_090000-debrief.json").mkdir()
    (copilote.APPELS / "2024-05-03_090000.txt").mkdir()

    assert [r["id"] for r in a.historique()] == ["2024-05-01_180000"]
    pair.repondre(messages_sse("Durand a signé."))
    assert a.demander_historique("Qui a signé ?") == {"ok": True, "texte": "Durand a signé."}
    envoye = pair.attendre(1)[0].json()["messages"][0]["content"][0]["text"]
    assert envoye.count("## ") == 1 and "Durand" in envoye
    dit = capfd.readouterr().err
    assert "2024-05-03_090000.txt" in dit and "laissé hors de l'historique" in dit
    assert "2024-05-03_090000.txt" in (copilote.DONNEES / "erreurs.log").read_text(encoding="utf-8")


@pytest.mark.parametrize(
    "identifiant",
    ["../x", "../2024-05-02_090000", "2024-05-02_090000/..", "sous/2024-05-02_090000"],
)
def test_un_identifiant_d_une_autre_forme_n_atteint_aucun_fichier(api, identifiant):
    a = api()
    dehors = copilote.APPELS.parent / "x.txt"
    dehors.write_text("ailleurs", encoding="utf-8")
    journal("2024-05-02_090000")
    try:
        for methode in (a.echange, a.supprimer_echange):
            with pytest.raises(ValueError) as refus:
                methode(identifiant)
            assert str(refus.value) == identifiant
        assert dehors.exists() and noms() == ["2024-05-02_090000.txt"]
    finally:
        dehors.unlink()


def test_supprimer_un_echange_ou_tous(api):
    a = api()
    for identifiant in ("2024-05-01_180000", "2024-05-02_090000"):
        journal(identifiant)
        compagnon(identifiant, "-compte-rendu.md", "# Bilan")
        compagnon(identifiant, "-debrief.json", {"titre": "Durand"})
        compagnon(identifiant, "-debrief.md", "# Débrief")
    (copilote.APPELS / "notes.txt").write_text("à moi", encoding="utf-8")
    (copilote.APPELS / "reglages.json").write_text("{}", encoding="utf-8")
    (copilote.APPELS / "archives").mkdir()

    assert a.supprimer_echange("2024-05-02_090000") is None
    assert noms() == [
        "2024-05-01_180000-compte-rendu.md",
        "2024-05-01_180000-debrief.json",
        "2024-05-01_180000-debrief.md",
        "2024-05-01_180000.txt",
        "archives",
        "notes.txt",
        "reglages.json",
    ]
    assert a.supprimer_echange("2024-05-02_090000") is None  # nothing left of it: no failure

    assert a.tout_effacer() is None
    assert noms() == ["archives", "reglages.json"]


def test_tout_effacer_dit_quand_le_dossier_ne_se_lit_pas(api):
    a = api()
    shutil.rmtree(copilote.APPELS)
    copilote.APPELS.write_text("pas un dossier", encoding="utf-8")
    try:
        with pytest.raises(OSError, match="^Le dossier des journaux « .* » ne peut pas être lu : "):
            a.tout_effacer()
        assert copilote.APPELS.read_text(encoding="utf-8") == "pas un dossier"
    finally:
        copilote.APPELS.unlink()
        copilote.APPELS.mkdir()


def test_tout_effacer_pendant_un_echange(api):
    a = api()
    d = a._c
    journal("2024-05-01_180000")
    d.noter("[10:00:00] Client : Bonjour.")
    a.tout_effacer()
    assert a.historique() == []
    d.noter("[10:00:05] Client : Vous m'entendez ?")
    lignes = pathlib.Path(d.journal).read_text(encoding="utf-8").splitlines()
    assert lignes[0].startswith("=== ") and lignes[1:] == ["[10:00:05] Client : Vous m'entendez ?"]
    assert [r["id"] for r in a.historique()] == [pathlib.Path(d.journal).stem]


def test_ouvrir_le_dossier(api, ouvreur):  # noqa: F811
    a = api()
    assert a.ouvrir_historique() is None
    assert ouvreur(1) == [str(copilote.APPELS)]


# --- questions on past exchanges ------------------------------------------------------------


def debriefs():
    """Three exchanges, oldest first; the middle one has no debrief."""
    journal("2024-05-01_180000", "Société Durand")
    compagnon(
        "2024-05-01_180000",
        "-debrief.json",
        {"titre": "", "resume": "Budget validé.", "prochaine_etape": "", "points_cles": []},
    )
    journal("2024-05-02_090000")
    journal("2024-05-03_100000", "Réunion")
    compagnon(
        "2024-05-03_100000",
        "-debrief.json",
        {
            "titre": "Point Martin",
            "resume": "Démo faite.",
            "prochaine_etape": "Envoyer le devis",
            "points_cles": ["Prix trop haut", "Délai de 3 semaines"],
            "notes": ["Rappeler jeudi"],
            "a_faire": [{"texte": "Devis", "fait": True}, {"texte": "Appel"}, {"fait": False}],
        },
    )


def test_question_sur_les_echanges_passes(api, pair):
    a = api(moteur="api", mode="entretien")
    debriefs()
    quand = {r["id"]: f"{r['jour_libelle']} {r['debut']}" for r in a.historique()}
    pair.repondre(messages_sse("\n  Le devis est parti.  \n"))
    with EvenementsUsage() as usage:
        assert a.demander_historique("  Où en est Martin ? ") == {
            "ok": True,
            "texte": "Le devis est parti.",
        }
        assert ("historique_question", {"mode": "entretien"}) in usage.lus()

    corps = pair.attendre(1)[0].json()
    assert corps["model"].startswith("claude-sonnet")
    assert "débriefs" in corps["system"][0]["text"]
    assert corps["messages"][0]["content"][0]["text"] == (
        f"## {quand['2024-05-03_100000']} · Point Martin\n"
        "Résumé : Démo faite.\n"
        "Prochaine étape : Envoyer le devis\n"
        "Ce qui a été dit :\n- Prix trop haut\n- Délai de 3 semaines\n"
        "Mes notes :\n- Rappeler jeudi\n"
        "À faire :\n- [x] Devis\n- [ ] Appel\n- [ ] \n"
        "\n"
        f"## {quand['2024-05-01_180000']} · Société Durand\n"
        "Résumé : Budget validé.\n"
        "Ce qui a été dit :\n"
        "\n\nQuestion : Où en est Martin ?"
    )


def test_les_debriefs_trop_longs_perdent_les_plus_anciens(api, pair):
    a = api(moteur="api")
    for jour in range(1, 5):
        journal(f"2024-05-0{jour}_090000")
        compagnon(f"2024-05-0{jour}_090000", "-debrief.json", {"resume": f"{jour}" * 25000})
    pair.repondre(messages_sse("Rien."))
    a.demander_historique("Et alors ?")
    texte = pair.attendre(1)[0].json()["messages"][0]["content"][0]["text"]
    avant, question = texte.split("\n\nQuestion : ")
    assert (len(avant), question) == (60000, "Et alors ?")
    assert "4" * 25000 in avant and "3" * 25000 in avant and "2" * 9000 in avant
    assert "1" * 10 not in avant


@pytest.mark.parametrize(
    "moteur, exchanges, question, texte",
    [
        ("aucun", False, " \n ", ""),
        ("api", True, None, ""),
        ("aucun", True, "Et Durand ?", SANS_IA),
        ("api", False, "Et Durand ?", SANS_DEBRIEF),
    ],
)
def test_pas_de_question_a_l_ia(api, pair, moteur, exchanges, question, texte):
    a = api(moteur=moteur)
    if exchanges:
        debriefs()
    else:
        journal("2024-05-02_090000")  # recorded, not debriefed
    assert a.demander_historique(question) == {"ok": False, "texte": texte}
    assert pair.silence(0.2) == []


def test_l_ia_qui_echoue(api, pair):
    a = api(moteur="api")
    debriefs()
    pair.repondre(erreur_anthropic(401, "invalid x-api-key", "authentication_error"))
    with EvenementsUsage() as usage:
        r = a.demander_historique("Et Durand ?")
        assert "historique_question" not in usage.noms()
    assert r["ok"] is False and r["texte"].startswith("L'IA n'a pas répondu : ")
    assert "invalid" not in r["texte"] and CLE not in r["texte"]


@pytest.mark.parametrize("methode", ["demander_historique", "mots_cles"])
def test_la_fermeture_n_attend_pas_l_ia(api, pair, methode):
    a = api(moteur="api")
    debriefs()
    pair.repondre(messages_sse("Bientôt", RETENUE, "."))
    fin = {}
    appel = threading.Thread(target=lambda: fin.update(r=getattr(a, methode)("Et Durand ?")))
    appel.start()
    pair.attendre(1)
    debut = time.monotonic()
    a._c.arreter()
    appel.join(5)
    assert not appel.is_alive() and time.monotonic() - debut < 3
    pair.attendre_fermeture()
    assert fin["r"] in ({"ok": False, "texte": ""}, [])


@pytest.mark.parametrize("appel", ["demander_historique('Et Durand ?')", "mots_cles('Un texte.')"])
def test_fermer_la_fenetre_pendant_que_l_ia_reflechit(tmp_path, appel):
    journaux = {
        "2024-05-02_090000.txt": "=== Appel · x ===\n",
        "2024-05-02_090000-debrief.json": '{"resume": "Signé."}',
    }
    statut, duree = fermeture_pendant_une_attente(tmp_path, journaux, appel)
    assert statut == 0 and duree < 3


# --- keywords ----------------------------------------------------------------------------------

CINQ_PHRASES = (
    "Le client veut une remise de dix pour cent sur le volume. "
    "Il signe lundi matin à la maison, sans faute !\n"
    "Budget : quarante mille euros ! "
    "Livraison à Lyon en trois semaines environ; Lille suivra… "
    "Dernière phrase."
)


def test_mots_cles_par_l_ia(api, pair):
    a = api(moteur="api")
    lignes = ["- Remise", "• Volume", "* **Lundi**", "  -- Budget 40 k€ -- ", "1. Lyon", "Paris",
              "Lille", "Délai"]  # fmt: skip
    pair.repondre(messages_sse("\n".join(lignes)))
    assert a.mots_cles("x" * 5000) == [
        "Remise",
        "Volume",
        "Lundi",
        "Budget 40 k€",
        "1. Lyon",
        "Paris",
    ]
    corps = pair.attendre(1)[0].json()
    assert corps["model"].startswith("claude-haiku")
    assert corps["output_config"] == {"effort": "low"}
    assert corps["messages"][0]["content"][0]["text"] == "x" * 3000


REGLE = [
    "Le client veut une remise de dix",
    "Il signe lundi matin à la maison",
    "Budget : quarante mille euros !",
    "Livraison à Lyon en trois semaines environ",
]


@pytest.mark.parametrize(
    "moteur, reponse",
    [
        ("aucun", None),
        ("api", messages_sse("\n - \n•\n**\n")),
        ("api", erreur_anthropic(401, "invalid x-api-key", "authentication_error")),
    ],
    ids=["sans_ia", "marques_seules", "echec"],
)
def test_mots_cles_par_regle(api, pair, moteur, reponse):
    a = api(moteur=moteur)
    if reponse is not None:
        pair.repondre(reponse)
    assert a.mots_cles(CINQ_PHRASES) == REGLE
    assert a.mots_cles("  ") == [] and a.mots_cles(None) == [] and a.mots_cles() == []
