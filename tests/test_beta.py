"""Usage events and feedback of `beta`, against a loopback analytics service."""

import datetime
import os
import platform
import re
import subprocess
import sys
import textwrap
import time
import traceback
import uuid

import pytest

import beta
from doubles.pair_http import PairHttp, Reponse, adresse_refusee

CLE = "cle-de-test"
ID = "0123456789abcdef0123456789abcdef"
COMMUNES = ["version", "windows", "$lib", "$process_person_profile"]


def attendre(condition, delai=5.0):
    fin = time.monotonic() + delai
    while not condition():
        assert time.monotonic() < fin, "la condition n'est pas venue"
        time.sleep(0.005)


def evenements(requetes):
    return [e for r in requetes for e in r.json()["batch"]]


@pytest.fixture
def pair():
    """Events on, posted to a fresh loopback peer; nothing left behind for the next test."""
    with PairHttp() as service:
        beta._editeur(hote=service.url, cle_projet=CLE)
        beta.demarrer(ID, True, "1.2.3")
        yield service
        beta.activer(False)
        service.liberer()
        beta.vider(1.0)
        attendre(lambda: beta._etat()["envois"] == 0)
    beta._editeur(hote="", cle_projet="")


@pytest.fixture
def horloge(pair):
    """A clock that moves only when the test advances it (restored before the peer goes)."""
    beta._horloge_simulee()
    yield beta._avancer
    beta._horloge_reelle()


def test_identifiant_est_un_uuid4_en_hexadecimal():
    identifiants = {beta.nouvel_identifiant() for _ in range(200)}
    assert len(identifiants) == 200
    for identifiant in identifiants:
        assert re.fullmatch(r"[0-9a-f]{32}", identifiant)
        lu = uuid.UUID(hex=identifiant)
        assert (lu.version, lu.variant) == (4, uuid.RFC_4122)


def test_valeurs_editeur_suivent_les_remplacements():
    try:
        beta._editeur(hote="https://a.example", cle_projet="k1")
        assert (beta.HOTE, beta.CLE_PROJET) == ("https://a.example", "k1")
        beta._editeur(cle_projet="k2")
        assert (beta.HOTE, beta.CLE_PROJET) == ("https://a.example", "k2")
        with pytest.raises(TypeError, match="inconnue"):
            beta._editeur(hote="x", clef="y")
        assert beta.HOTE == "https://a.example"  # nothing replaced by a refused call
        with pytest.raises(AttributeError):
            beta.ABSENT
    finally:
        beta._editeur(hote="", cle_projet="")


@pytest.mark.parametrize("vide", ["cle_projet", "hote"])
def test_valeur_vide_rien_ne_part(vide):
    with PairHttp() as service:
        beta._editeur(hote=service.url, cle_projet=CLE)
        beta.demarrer(ID, True, "1.2.3")
        beta._editeur(**{vide: ""})
        try:
            beta.activer(True)
            if vide == "cle_projet":
                assert beta._etat()["actif"] is False
                beta.noter("ignore", a=1)
                assert beta._etat()["en_file"] == beta._etat()["en_lot"] == 0
            debut = time.monotonic()
            beta.vider(5.0)
            assert time.monotonic() - debut < 0.2
            assert beta.envoyer_avis(5, "bien", "") is False
            assert beta._etat()["envois"] == 0
            assert service.silence(0.1) == [] and service.requetes == []
        finally:
            beta.activer(False)
            beta.vider(0.5)
            beta._editeur(hote="", cle_projet="")


def test_enregistrement_et_lot(pair):
    beta.noter(
        "ouverture",
        version="9.9",
        distinct_id="intrus",
        mode="entretien",
        liste=[1, {"a": None}],
        accent="é",
        grand=2**64 - 1,
    )
    beta.noter("suivant", n=1.5)
    debut = datetime.datetime.now(datetime.timezone.utc)
    beta.vider(2.0)
    (requete,) = pair.attendre(1)

    assert (requete.methode, requete.chemin) == ("POST", "/batch/")
    assert requete.entetes["content-type"] == "application/json"
    corps = requete.json()
    assert list(corps) == ["api_key", "batch"] and corps["api_key"] == CLE
    premier, second = corps["batch"]
    assert list(premier) == ["event", "timestamp", "properties"]
    assert (premier["event"], second["event"]) == ("ouverture", "suivant")

    communes = beta._etat()["communes"]
    assert list(communes) == COMMUNES
    noyau = re.match(r"\d+(\.\d+)*", platform.release()).group(0)
    assert communes == {
        "version": "1.2.3",
        "windows": noyau,
        "$lib": "tavelune",
        "$process_person_profile": False,
    }
    appelant = {
        "version": "9.9",
        "distinct_id": "intrus",
        "mode": "entretien",
        "liste": [1, {"a": None}],
        "accent": "é",
        "grand": 2**64 - 1,
    }
    attendu = {**communes, **appelant, "distinct_id": ID}
    assert list(premier["properties"].items()) == list(attendu.items())
    assert second["properties"] == {**communes, "n": 1.5, "distinct_id": ID}

    for evenement in (premier, second):
        horodatage = evenement["timestamp"]
        assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?\+00:00", horodatage)
        lu = datetime.datetime.fromisoformat(horodatage)
        assert lu.isoformat() == horodatage
        assert abs((lu - debut).total_seconds()) < 5


def test_horodatage_sans_microsecondes(horloge, pair):
    beta.noter("a")
    beta.vider(2.0)
    avant = datetime.datetime.fromisoformat(evenements(pair.attendre(1))[0]["timestamp"])
    horloge((1_000_000 - avant.microsecond) / 1e6)
    beta.noter("b")
    beta.vider(2.0)
    apres = evenements(pair.attendre(2))[1]["timestamp"]
    seconde = avant.replace(microsecond=0) + datetime.timedelta(seconds=1)
    assert apres == seconde.isoformat() and "." not in apres


def test_sans_identifiant_distinct_id_est_nul(pair):
    beta.demarrer(None, True, "1.2.3")
    beta.noter("anonyme")
    beta.vider(2.0)
    assert evenements(pair.attendre(1))[0]["properties"]["distinct_id"] is None


@pytest.mark.parametrize("nombre, lots", [(1, [1]), (250, [100, 100, 50])])
def test_lots_et_rassemblement_de_5_s(horloge, pair, nombre, lots):
    for i in range(nombre):
        beta.noter("rafale", i=i)
    # Full batches leave at once; the last one waits for its 5 seconds.
    pair.attendre(len(lots) - 1)
    attendre(lambda: beta._etat()["en_lot"] == lots[-1])
    assert pair.silence(0.2) == []
    horloge(4.9)
    assert pair.silence(0.2) == []
    horloge(0.2)
    requetes = pair.attendre(len(lots))
    assert [len(r.json()["batch"]) for r in requetes] == lots
    assert [e["properties"]["i"] for e in evenements(requetes)] == list(range(nombre))


def test_desactiver_garde_les_evenements_en_file(horloge, pair):
    for nom in "abc":
        beta.noter(nom)
    beta.activer(False)
    assert beta._etat()["actif"] is False
    attendre(lambda: beta._etat()["en_lot"] == 3)  # the 5 seconds run from the first
    beta.noter("d")
    horloge(5.1)
    assert [e["event"] for e in evenements(pair.attendre(1))] == list("abc")
    assert pair.silence(0.1) == [] and beta._etat()["en_file"] == 0


def _circulaire():
    liste = [1]
    liste.append(liste)
    return liste


def _profonde():
    valeur = []
    for _ in range(5000):
        valeur = [valeur]
    return valeur


@pytest.mark.parametrize(
    "valeur",
    [
        {1, 2},
        object(),
        b"octets",
        float("nan"),
        float("inf"),
        _circulaire(),
        _profonde(),
        {"cle": {1}},
        {(1, 2): "cle en tuple"},
        10**400,
    ],
    ids=[
        "set",
        "object",
        "bytes",
        "nan",
        "inf",
        "circulaire",
        "profonde",
        "imbriquee",
        "cle",
        "entier-hors-double",
    ],
)
def test_valeur_illisible_perd_son_lot(horloge, pair, valeur):
    beta.noter("avant")
    beta.noter("illisible", valeur=valeur)  # never raises
    beta.noter("apres")
    attendre(lambda: beta._etat()["en_lot"] == 3)
    horloge(5.1)
    attendre(lambda: beta._etat()["en_lot"] == 0 and beta._etat()["envois"] == 0)
    assert pair.silence(0.1) == []
    # The sender goes on with the next batch.
    beta.noter("suivant")
    attendre(lambda: beta._etat()["en_lot"] == 1)
    horloge(5.1)
    assert [e["event"] for e in evenements(pair.attendre(1))] == ["suivant"]


class ErreurMaison(Exception):
    pass


def _lever():
    def interieure():
        raise ErreurMaison("profond")

    interieure()


def _attrapee():
    try:
        _lever()
    except ErreurMaison as e:
        return e


@pytest.mark.parametrize(
    "erreur, type_",
    [
        (ValueError("sans trace"), "ValueError"),
        (_attrapee(), "ErreurMaison"),
        ("pas une exception", "str"),
    ],
    ids=["sans-trace", "trace", "autre-objet"],
)
def test_noter_erreur(pair, erreur, type_):
    beta.noter_erreur("capture", erreur)
    beta.vider(2.0)
    (evenement,) = evenements(pair.attendre(1))
    trace = getattr(erreur, "__traceback__", None)
    fonction = ""
    if trace is not None:
        interieure = traceback.extract_tb(trace)[-1]
        fonction = f"{interieure.name}:{interieure.lineno}"
        assert interieure.name == "interieure"
    assert evenement["event"] == "erreur"
    proprietes = evenement["properties"]
    assert list(proprietes)[len(COMMUNES) :] == ["lieu", "type", "fonction", "distinct_id"]
    assert (proprietes["lieu"], proprietes["type"], proprietes["fonction"]) == (
        "capture",
        type_,
        fonction,
    )


def test_avis_coupe_ses_textes_et_part_meme_evenements_coupes(pair):
    beta.activer(False)
    texte = "é" * 3000 + "😀" * 2000
    contact = "☎" * 300
    assert beta.envoyer_avis({"etoiles": 4}, texte, contact) is True
    (requete,) = pair.attendre(1)
    (avis,) = requete.json()["batch"]
    assert avis["event"] == "avis"
    proprietes = avis["properties"]
    assert list(proprietes)[len(COMMUNES) :] == ["note", "texte", "contact", "distinct_id"]
    assert proprietes["note"] == {"etoiles": 4}
    assert proprietes["texte"] == texte[:4000] and proprietes["contact"] == contact[:200]
    assert proprietes["distinct_id"] == ID


@pytest.mark.parametrize(
    "reponse, resultat",
    [
        (Reponse(200), True),
        (Reponse(204), True),
        (Reponse(302, {"Location": "/ailleurs"}), False),
        (Reponse(404), False),
        (Reponse(500), False),
        (Reponse(brut=b"pas du HTTP\r\n\r\n"), False),
        (None, False),
    ],
    ids=["200", "204", "302", "404", "500", "rubbish", "refus"],
)
def test_avis_vrai_seulement_pour_2xx(pair, reponse, resultat):
    if reponse is None:
        beta._editeur(hote=adresse_refusee())
    else:
        pair.repondre(reponse)
    assert beta.envoyer_avis(3, "texte", "moi@example.org") is resultat
    if reponse is not None:
        assert len(pair.attendre(1)) == 1
        assert pair.silence(0.1) == []  # a redirect is not followed


def test_avis_illisible_ne_part_pas(pair):
    assert beta.envoyer_avis({1, 2}, "texte", "") is False
    assert pair.silence(0.1) == []


def test_vider_150_un_seul_lot_dans_son_delai(pair):
    # The sender's post of a full batch is held, so the next events stay queued.
    pair.repondre(Reponse(retenue=True), Reponse(attente=1.0))
    for i in range(100):
        beta.noter("premier", i=i)
    pair.attendre(1)
    for i in range(150):
        beta.noter("vide", i=i)
    assert beta._etat()["en_file"] == 150
    debut = time.monotonic()
    beta.vider(0.3)
    duree = time.monotonic() - debut
    assert 0.28 <= duree < 0.8
    lot = pair.attendre(2)[1].json()["batch"]
    assert [e["properties"]["i"] for e in lot] == list(range(150))
    assert beta._etat()["en_file"] == 0


def test_vider_sans_limite_attend_la_fin_du_poste(pair):
    pair.repondre(Reponse(attente=0.4))
    beta.noter("dernier")
    debut = time.monotonic()
    beta.vider(float("inf"))
    assert time.monotonic() - debut >= 0.4
    assert beta._etat()["envois"] == 0 and len(pair.requetes) == 1


def test_vider_prend_le_lot_en_rassemblement(horloge, pair):
    for i in range(30):
        beta.noter("rassemble", i=i)
    attendre(lambda: beta._etat()["en_lot"] == 30)
    beta.vider(2.0)
    (requete,) = pair.attendre(1)
    assert len(requete.json()["batch"]) == 30
    horloge(10)
    assert pair.silence(0.2) == []  # nothing posted twice


def test_second_demarrer_ne_lance_pas_second_envoyeur(pair):
    fils = len(os.listdir("/proc/self/task"))
    beta.demarrer("f" * 32, True, "2.0")
    assert len(os.listdir("/proc/self/task")) <= fils and beta._etat()["fil"]
    beta.noter("apres")
    beta.vider(2.0)
    (evenement,) = evenements(pair.attendre(1))
    assert evenement["properties"]["version"] == "2.0"
    assert evenement["properties"]["distinct_id"] == "f" * 32


ENFANT = textwrap.dedent("""
    import atexit, fcntl, sys, time
    fin = []
    # Registered first, so it runs last: how long the modules' exit hooks took.
    atexit.register(lambda: print(f"{time.monotonic() - fin[0]:.2f}"))
    # `plateforme` connects to the sound server, which refuses connections beyond the few
    # that wait for it to accept them: the children connect one at a time.
    with open(sys.argv[3], "w") as verrou:
        fcntl.flock(verrou, fcntl.LOCK_EX)
        import plateforme
    import analyse, moteurs, signature, beta, merlune, copilote, agenda, liens
    import verification

    beta._editeur(hote=sys.argv[1], cle_projet="cle")
    beta.demarrer(sys.argv[2], True, "0")
    for i in range(100):
        beta.noter("plein", i=i)  # a full batch: the sender posts it at once
    while beta._etat()["envois"] == 0:
        time.sleep(0.005)
    for i in range(150):
        beta.noter("vidage", i=i)
    beta.vider(0.05)  # its post goes on behind
    for i in range(10):
        beta.noter("dernier", i=i)
    fin.append(time.monotonic())
""")


def test_sortie_pendant_les_envois(tmp_path):
    script = tmp_path / "enfant.py"
    script.write_text(ENFANT)
    # One BLAS thread per child: twenty parallel imports of numpy would fight for the cores.
    environnement = {**os.environ, "OPENBLAS_NUM_THREADS": "1"}
    with PairHttp(defaut=Reponse(retenue=True)) as service:
        identifiants = [f"{n:032x}" for n in range(20)]
        enfants = [
            subprocess.Popen(
                [sys.executable, str(script), service.url, identifiant, tmp_path / "verrou"],
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                text=True,
                env=environnement,
            )
            for identifiant in identifiants
        ]
        sorties = [
            (enfant.wait(timeout=90), enfant.stderr.read(), enfant.stdout.read())
            for enfant in enfants
        ]
        for enfant in enfants:
            enfant.stdout.close()
            enfant.stderr.close()
        assert [sortie[:2] for sortie in sorties] == [(0, "")] * 20
        # The exit hook waited its 2 seconds for the held posts, then cut them rather than
        # waiting for their 10-second time-outs.
        durees = [float(sortie[2]) for sortie in sorties]
        assert all(1.9 <= duree < 5 for duree in durees), durees
        # Each exit came while the three posts were held: the sender's, the flush's and the
        # one that the exit hook started for the last events.
        lots = {}
        for requete in service.requetes:
            batch = requete.json()["batch"]
            lots.setdefault(batch[0]["properties"]["distinct_id"], []).append(len(batch))
        assert {i: sorted(tailles) for i, tailles in lots.items()} == {
            i: [10, 100, 150] for i in identifiants
        }
