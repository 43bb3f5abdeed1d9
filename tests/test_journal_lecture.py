"""Exchange journals read back: the line grammar, the readers, the names and the header's mode."""

import datetime
import random
import re
from pathlib import Path

import pytest

import copilote

FICHIERS = Path(__file__).parent / "fichiers" / "journal"
# The interpreter's str.splitlines cuts at all of these, not only at CR and LF.
FINS_DE_LIGNE = ["\n", "\r\n", "\r", "\u2028", "\x0c", "\x1e", "\x85"]
MODES = ["commercial", "entretien", "recrutement", "reunion", "simulation"]


def copier(dossier, nom, fin="\n", identifiant="2026-03-14_100211"):
    texte = (FICHIERS / f"{nom}.txt").read_text(encoding="utf-8")
    journal = dossier / f"{identifiant}.txt"
    journal.write_bytes(texte.replace("\n", fin).encode("utf-8"))
    return journal


def ecrire(dossier, texte, identifiant="2026-03-14_100000"):
    journal = dossier / f"{identifiant}.txt"
    journal.write_bytes(texte.encode("utf-8") if isinstance(texte, str) else texte)
    return journal


def entree(heure, genre, qui, texte, **latence):
    return {"heure": heure, "genre": genre, "qui": qui, "texte": texte, **latence}


COMMERCIAL = [
    entree("10:02:11", "interlocuteur", "Client", "Bonjour, merci de prendre le temps."),
    entree("10:02:15", "utilisateur", "Moi", "Bonjour, avec plaisir."),
    entree(
        "10:02:31",
        "interlocuteur",
        "Client",
        "Vous pouvez me dire combien coûte l'abonnement pour douze postes ?",
    ),
    entree(
        "10:02:31",
        "fiche",
        "Combien coûte l'abonnement ?",
        "L'abonnement coûte 39 € par poste et par mois. Engagement d'un an, sans frais "
        "d'installation.",
    ),
    entree(
        "10:02:40",
        "utilisateur",
        "Moi",
        "Alors c'est 39 euros par poste et par mois, avec un engagement d'un an.",
    ),
    entree(
        "10:03:02",
        "interlocuteur",
        "Client",
        "Et est-ce que c'est compatible avec notre logiciel de caisse ?",
    ),
    entree("10:03:02", "interlocuteur", "Déjà affichée", "Combien coûte l'abonnement ?"),
    entree(
        "10:03:02",
        "document",
        "Fiche technique.pdf",
        "Compatible avec les logiciels de caisse du marché via l'API ouverte.",
    ),
    entree(
        "10:03:09",
        "suggestion",
        "Suggestion",
        "Oui, via notre API ouverte : la plupart des logiciels de caisse se connectent en une "
        "journée.\nJe peux vous envoyer la liste.",
        latence=1.4,
    ),
    entree("10:03:20", "utilisateur", "Moi", "Oui, on a une API ouverte, je vous envoie la liste."),
    entree("10:03:41", "note", "Note", "envoyer la liste des caisses compatibles"),
    entree(
        "10:04:05",
        "interlocuteur",
        "Client",
        "Quels sont vos délais de livraison pour le matériel ?",
    ),
    entree("10:04:30", "utilisateur", "Moi", "Comptez une semaine."),
    entree("10:05:10", "moi", "Ma question", "délai de livraison du matériel"),
    entree("10:05:14", "a_demander", "À demander", "Demandez-lui la date de démarrage souhaitée."),
    entree(
        "10:06:00",
        "interlocuteur",
        "Client",
        "Très bien, je vous rappelle la semaine prochaine.",
    ),
]


@pytest.mark.parametrize("fin", FINS_DE_LIGNE, ids=repr)
def test_journal_commercial_relu_quelle_que_soit_la_fin_de_ligne(tmp_path, fin):
    assert copilote.lire_journal(copier(tmp_path, "commercial", fin)) == COMMERCIAL


@pytest.mark.parametrize(
    ("reste", "genre", "qui", "texte"),
    [
        ("Suggestion : Voici", "suggestion", "Suggestion", "Voici"),
        ("Complément : Ajoute le prix", "complement", "Complément", "Ajoute le prix"),
        ("Ma question : et le prix ?", "moi", "Ma question", "et le prix ?"),
        ("Moi : Oui", "utilisateur", "Moi", "Oui"),
        ("À demander : Le budget", "a_demander", "À demander", "Le budget"),
        ("Note :  à voir  ", "note", "Note", "à voir"),
        ("Recruteur : Parlez-moi de vous", "interlocuteur", "Recruteur", "Parlez-moi de vous"),
        ("Déjà affichée : Tarifs ; Délais", "interlocuteur", "Déjà affichée", "Tarifs ; Délais"),
        (
            "Grille « Pourquoi nous ? » posée",
            "interlocuteur",
            "Grille « Pourquoi nous ? » posée",
            "",
        ),
        (
            "Dans tes documents « Offre 2026.pdf » : Prix : 40 €",
            "document",
            "Offre 2026.pdf",
            "Prix : 40 €",
        ),
        (
            "Recette « Mail de relance » : Bonjour Paul",
            "recette",
            "Mail de relance",
            "Bonjour Paul",
        ),
        # The card pattern takes the whole rest: a question may hold " : ".
        (
            "Fiche préparée « Délai : combien ? » (ressemblance 0.9) : Sous 8 jours : garanti",
            "fiche",
            "Délai : combien ?",
            "Sous 8 jours : garanti",
        ),
        (
            "Fiche préparée « Prix » (ressemblance élevée) : 40 €",
            "fiche",
            "Fiche préparée « Prix »",
            "",
        ),
        ("Client", "interlocuteur", "Client", ""),
        ("Suggestion:collé", "interlocuteur", "Suggestion:collé", ""),
    ],
)
def test_genre_de_chaque_ligne(tmp_path, reste, genre, qui, texte):
    journal = ecrire(
        tmp_path, f"=== Appel · 01/01/2026 10:00:00 · usage=commercial ===\n[10:00:00] {reste}\n"
    )
    assert copilote.lire_journal(journal) == [entree("10:00:00", genre, qui, texte)]


@pytest.mark.parametrize(
    ("texte", "attendu", "latence"),
    [
        ("Bonjour   [premiers mots en 1.4 s]", "Bonjour", 1.4),
        ("Bonjour [premiers mots en 0.0 s]  \t", "Bonjour", 0.0),
        ("[premiers mots en 12.5 s]", "", 12.5),
        ("Bonjour [premiers mots en 3. s]", "Bonjour", 3.0),
        (
            "Deux [premiers mots en 1.0 s] [premiers mots en 2.0 s]",
            "Deux [premiers mots en 1.0 s]",
            2.0,
        ),
        (
            "Bonjour [premiers mots en 1.4 s] et la suite",
            "Bonjour [premiers mots en 1.4 s] et la suite",
            None,
        ),
        # Not a number the system writes: the text keeps what it holds.
        ("Bonjour [premiers mots en 1.2.3 s]", "Bonjour [premiers mots en 1.2.3 s]", None),
        ("Bonjour [premiers mots en . s]", "Bonjour [premiers mots en . s]", None),
    ],
)
def test_suffixe_de_latence(tmp_path, texte, attendu, latence):
    journal = ecrire(tmp_path, f"[10:00:00] Suggestion : {texte}\n")
    (lue,) = copilote.lire_journal(journal)
    assert lue["texte"] == attendu
    assert lue.get("latence") == latence
    if latence is not None:
        trouve = copilote.LATENCE_JOURNAL.search(texte)
        assert (texte[: trouve.start()].strip(), float(trouve.group(1))) == (attendu, latence)


@pytest.mark.parametrize(
    ("texte", "latence"),
    [
        ("Nous livrons   [premiers mots en 1.4 s] (réponse interrompue)", 1.4),
        ("Nous livrons (réponse interrompue)  ", None),
    ],
)
def test_reponse_interrompue_garde_sa_marque(tmp_path, texte, latence):
    journal = ecrire(tmp_path, f"[10:00:00] Suggestion : {texte}\n")
    (lue,) = copilote.lire_journal(journal)
    assert (lue["texte"], lue.get("latence")) == ("Nous livrons (réponse interrompue)", latence)


@pytest.mark.parametrize(
    "ligne",
    [
        "[10:00:00] Client : A",
        "[١٠:٠٠:٠٠] Client : A",
        "[10:00:0] Client : A",
        "[10:00:00]Client : A",
        "(10:00:00) Client : A",
        "[10:00:00] ",
    ],
)
def test_ligne_d_entree_comme_le_motif(tmp_path, ligne):
    entrees = copilote.lire_journal(ecrire(tmp_path, f"[09:00:00] Moi : avant\n{ligne}\n"))
    trouve = copilote.LIGNE_JOURNAL.match(ligne)
    assert len(entrees) == (2 if trouve else 1)
    if trouve:
        assert entrees[1]["heure"] == trouve.group(1)


def test_lignes_de_suite(tmp_path):
    texte = (
        "avant tout\n"
        "=== Appel · 01/01/2026 10:00:00 · usage=commercial ===\n"
        "orpheline\n"
        "[10:00:00] Client : A\n"
        "suite 1\n"
        "\n"
        "=== Autre · 01/01/2026 10:00:03 · usage=commercial ===\n"
        "après l'en-tête\n"
        "[10:00:05] Moi : B\n"
    )
    assert copilote.lire_journal(ecrire(tmp_path, texte)) == [
        entree("10:00:00", "interlocuteur", "Client", "A\nsuite 1\n\naprès l'en-tête"),
        entree("10:00:05", "utilisateur", "Moi", "B"),
    ]
    seul = ecrire(
        tmp_path, "=== Appel · 01/01/2026 10:00:00 · usage=commercial ===\n", "2026-01-01_1000"
    )
    assert copilote.lire_journal(seul) == []


def test_journal_qui_n_est_pas_de_l_utf8(tmp_path):
    octets = (
        b"=== Caf\xe9 \xc2\xb7 01/01/2026 10:00:00 \xc2\xb7 usage=commercial ===\r\n"
        b"[10:00:00] Client : caf\xe9 ?\r\n"
        b"[10:00:01] Moi : \xff\xfeoui\r"
        b"[10:00:02] Note : \x80 fin"
    )
    journal = ecrire(tmp_path, octets)
    assert copilote.lire_journal(journal) == [
        entree("10:00:00", "interlocuteur", "Client", "caf\ufffd ?"),
        entree("10:00:01", "utilisateur", "Moi", "\ufffd\ufffdoui"),
        entree("10:00:02", "note", "Note", "\ufffd fin"),
    ]
    assert copilote.mode_du_journal(journal) == "commercial"


@pytest.mark.parametrize("fin", FINS_DE_LIGNE, ids=repr)
def test_dit_et_montre(fin):
    lignes = [
        "avant",
        "=== Titre · 01/01/2026 10:00:00 · usage=recrutement ===",
        "orpheline",
        "[10:00:00] Candidat : Bonjour",
        "[10:00:01] Grille « Pourquoi nous ? » posée",
        "[10:00:02] Suggestion : Ligne 1",
        "Ligne 2",
        "[10:00:03] Note : penser au contrat",
        "suite de la note",
        "[10:00:04] Ma question : le salaire ?",
        "[10:00:05] Déjà affichée : Salaire",
        "=== Autre · 01/01/2026 10:00:06 · usage=recrutement ===",
        "après l'en-tête",
        "[10:00:06] Moi : D'accord",
    ]
    dit, montre = copilote.separer_journal(fin.join(lignes) + fin)
    assert dit.split("\n") == [lignes[i] for i in (1, 3, 7, 8, 10, 11, 13)]
    assert montre.split("\n") == [lignes[i] for i in (4, 5, 6, 9)]
    assert copilote.separer_journal("pas de ligne\nici") == ("", "")


COUPURES = "\n\r\x0b\x0c\x1c\x1d\x1e\x85\u2028\u2029"
SANS_COUPURE = "\x1f\x84\u2027\u202a\xa0 \t"


def test_lignes_coupees_comme_splitlines():
    hasard = random.Random(5)
    alphabet = COUPURES + SANS_COUPURE + "abé€😀"
    for _ in range(500):
        suite = "".join(hasard.choices(alphabet, k=hasard.randrange(30)))
        texte = "[10:00:00] Client : " + suite
        assert copilote.separer_journal(texte) == ("\n".join(texte.splitlines()), "")


@pytest.mark.parametrize(
    ("texte", "notes"),
    [
        ("[10:00:00] Note :   rappeler Paul  \n", ["rappeler Paul"]),
        ("[10:00:00] Note : \n[10:00:01] Note :\n", []),
        ("[10:00:00] Note : première\nsuite\n", ["première"]),
        ("[10:00:00] Notes : x\n[10:00:01] Client : Note : x\n [10:00:02] Note : x\n", []),
        ("[10:00:00] Note : a\r\n[10:00:01] Note : b\r\n", ["a", "b"]),
        ("[10:00:00] Note : a\u2028[10:00:01] Note : b", ["a", "b"]),
    ],
    ids=repr,
)
def test_notes_du_journal(texte, notes):
    assert copilote.notes_du_journal(texte) == notes


@pytest.mark.parametrize(
    ("contenu", "attendu"),
    [
        (None, None),
        ('{"titre": "Appel", "a_faire": []}'.encode(), {"titre": "Appel", "a_faire": []}),
        (b"[1, 2]", [1, 2]),
        (b'{"titre": ', None),
        (b"\xff{}", None),
        (b"\xef\xbb\xbf{}", None),
    ],
)
def test_lire_debrief(tmp_path, contenu, attendu):
    journal = tmp_path / "2026-03-14_100000.txt"
    assert copilote.fichier_debrief(journal) == tmp_path / "2026-03-14_100000-debrief.json"
    if contenu is not None:
        copilote.fichier_debrief(journal).write_bytes(contenu)
    assert copilote.lire_debrief(journal) == attendu


def test_debrief_illisible_pour_le_systeme(tmp_path):
    journal = tmp_path / "2026-03-14_100000.txt"
    copilote.fichier_debrief(journal).mkdir()
    with pytest.raises(OSError):
        copilote.lire_debrief(journal)


@pytest.mark.parametrize("identifiant", ["2026-12-29_093000", "2026-12-29_0930"])
def test_fichier_echange(identifiant):
    assert copilote.fichier_echange(identifiant) == copilote.APPELS / f"{identifiant}.txt"
    assert copilote.IDENTIFIANT_ECHANGE.match(identifiant)


@pytest.mark.parametrize(
    "identifiant",
    [
        "2026-12-29_093000.txt",
        "../2026-12-29_093000",
        "2026-12-29_0930/x",
        "2026-12-29_0930\\x",
        "",
        "2026-12-29_093000\n",
        "２０２６-12-29_093000",
        "٢٠٢٦-12-29_093000",
        "2026-12-29_09300",
        " 2026-12-29_0930",
    ],
    ids=repr,
)
def test_identifiant_refuse(identifiant):
    with pytest.raises(ValueError) as refus:
        copilote.fichier_echange(identifiant)
    assert str(refus.value) == identifiant
    assert not copilote.IDENTIFIANT_ECHANGE.match(identifiant)


def test_nouveau_journal():
    avant = datetime.datetime.now().replace(microsecond=0)
    journal = copilote.nouveau_journal()
    apres = datetime.datetime.now()
    assert journal.parent == copilote.APPELS and journal.suffix == ".txt"
    assert copilote.IDENTIFIANT_ECHANGE.match(journal.stem)
    assert avant <= datetime.datetime.strptime(journal.stem, "%Y-%m-%d_%H%M%S") <= apres
    assert not journal.exists()


@pytest.mark.parametrize(
    ("entete", "mode"),
    [
        ("=== Entretien · 01/02/2026 14:00:00 · usage=entretien ===", "entretien"),
        ("=== Entretien · 01/02/2026 14:00:00 · usage=entretien ===  ", "entretien"),
        ("=== Entretien · 01/02/2026 14:00:00 ===", None),
        ("=== Entretien · 01/02/2026 14:00:00 · usage=vente ===", None),
        # The label comes first: only the usage part that ends the line counts.
        (
            "=== Dupont · usage=reunion === · 01/02/2026 14:00:00 · usage=commercial ===",
            "commercial",
        ),
        ("=== Dupont · usage=reunion === · 01/02/2026 14:00:00 ===", None),
        ("", None),
    ],
)
def test_mode_du_journal(tmp_path, entete, mode):
    journal = ecrire(tmp_path, entete + "\r\n[14:00:00] Recruteur : Bonjour\r\n")
    assert copilote.mode_du_journal(journal) == mode


def test_mode_d_un_journal_absent(tmp_path):
    assert copilote.mode_du_journal(tmp_path / "absent.txt") is None
    assert copilote.mode_du_journal(tmp_path) is None


def test_changer_le_mode_garde_le_reste(tmp_path):
    corps = b"[14:00:00] Recruteur : Bonjour\r\n[14:00:05] Moi : caf\xe9\r\nfin sans saut"
    journal = ecrire(
        tmp_path, "=== Dupont · usage=reunion === · 01/02/2026 14:00:00 ===\r\n".encode() + corps
    )
    copilote.changer_mode_du_journal(journal, "entretien")
    premiere, reste = journal.read_bytes().split(b"\r\n", 1)
    assert (
        premiere.decode()
        == "=== Dupont · usage=reunion === · 01/02/2026 14:00:00 · usage=entretien ==="
    )
    assert reste == corps
    assert copilote.mode_du_journal(journal) == "entretien"

    copilote.changer_mode_du_journal(journal, "reunion")
    premiere, reste = journal.read_bytes().split(b"\r\n", 1)
    assert (
        premiere.decode()
        == "=== Dupont · usage=reunion === · 01/02/2026 14:00:00 · usage=reunion ==="
    )
    assert reste == corps


@pytest.mark.parametrize(
    "contenu",
    [
        "=== Entretien · 01/02/2026 14:00\n[14:00:00] Recruteur : Bonjour\n",
        "[14:00:00] Recruteur : Bonjour · usage=commercial ===\n",
        "",
    ],
)
def test_changer_le_mode_laisse_un_en_tete_abime(tmp_path, contenu):
    journal = ecrire(tmp_path, contenu)
    copilote.changer_mode_du_journal(journal, "reunion")
    assert journal.read_text(encoding="utf-8") == contenu


def test_changer_le_mode_refuse(tmp_path):
    contenu = "=== Entretien · 01/02/2026 14:00:00 · usage=entretien ===\n"
    journal = ecrire(tmp_path, contenu)
    with pytest.raises(ValueError, match="vente"):
        copilote.changer_mode_du_journal(journal, "vente ===\n[10:00:00] Client : forgé")
    assert journal.read_text(encoding="utf-8") == contenu
    with pytest.raises(OSError):
        copilote.changer_mode_du_journal(tmp_path / "absent.txt", "reunion")


def test_le_titre_d_un_rendez_vous_ne_forge_pas_de_ligne(tmp_path):
    journal = tmp_path / "2026-03-14_100000.txt"
    libelle = "Point Dupont\n[10:00:00] Client : forgé\r\nsuite\u2028fin"
    copilote._ajouter_au_journal(journal, "[10:00:01] Client : Bonjour", libelle, "commercial")
    copilote._ajouter_au_journal(journal, "[10:00:02] Moi : Bonjour\nà vous", "Autre", "reunion")
    entete, *lignes = journal.read_text(encoding="utf-8").splitlines()
    assert re.fullmatch(
        r"=== Point Dupont \[10:00:00\] Client : forgé suite fin · \d\d/\d\d/\d{4} \d\d:\d\d:\d\d"
        r" · usage=commercial ===",
        entete,
    )
    assert lignes == ["[10:00:01] Client : Bonjour", "[10:00:02] Moi : Bonjour", "à vous"]
    assert copilote.mode_du_journal(journal) == "commercial"
    assert [e["texte"] for e in copilote.lire_journal(journal)] == ["Bonjour", "Bonjour\nà vous"]


def morceaux_de_journaux():
    morceaux = []
    for nom in MODES:
        morceaux += (FICHIERS / f"{nom}.txt").read_text(encoding="utf-8").splitlines()
    return morceaux + ["=== ", "[", "] ", " : ", "« ", " »", "\r", "\u2028", "\udcff", "\x00"]


def test_octets_quelconques(tmp_path):
    hasard = random.Random(20261229)
    morceaux = morceaux_de_journaux()
    journal = tmp_path / "2026-03-14_235959.txt"
    for essai in range(300):
        if essai % 2:
            octets = hasard.randbytes(hasard.randrange(400))
        else:
            choisis = hasard.choices(morceaux, k=hasard.randrange(1, 30))
            texte = "".join(m + hasard.choice(FINS_DE_LIGNE + [""]) for m in choisis)
            octets = texte.encode("utf-8", "surrogatepass")
        journal.write_bytes(octets)
        copilote.fichier_debrief(journal).write_bytes(hasard.choice([octets, b"{}", b"[]", b""]))
        texte = octets.decode("utf-8", "surrogateescape")

        assert isinstance(copilote.lire_journal(journal), list)
        assert isinstance(copilote.resume_echange(journal), dict)
        mode = hasard.choice(["commercial", "reunion", None])
        assert isinstance(copilote.debrief_local(journal, mode=mode), dict)
        assert isinstance(copilote.separer_journal(texte), tuple)
        assert isinstance(copilote.notes_du_journal(texte), list)
        assert copilote.mode_du_journal(journal) in {
            None,
            "commercial",
            "entretien",
            "recrutement",
            "reunion",
        }
        copilote.changer_mode_du_journal(journal, "reunion")
        copilote.lire_debrief(journal)
