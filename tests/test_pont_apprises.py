"""The learned answers through the bridge: the waiting list, an answer validated into the
learned-answers card file and read back by the real card reader, its keyword lines validated
in its place, an answer dropped, and validations that run at once."""

import hashlib
import threading

import keyring
import keyring.errors
import pytest

import copilote
from doubles.direct import attendre, plongeur  # noqa: F401  (fixture)
from doubles.orchestre import vider_la_file
from doubles.pair_ia import messages_sse
from doubles.pair_ia import service_anthropic  # noqa: F401  (fixture `anthropic`)
from doubles.plongeur import axe
from doubles.pont import orchestre, pont  # noqa: F401  (fixtures)
from doubles.usage import EvenementsUsage

EN_TETE = (
    "# Réponses apprises\n\nRéponses validées après tes échanges : modifie-les librement.\n\n"
    "## Réponses\n"
)
MARQUE = "<!-- réponse apprise -->"
RECHARGES = "Documents rechargés : Claude les utilise dès la prochaine question"


@pytest.fixture
def savoir(tmp_path):
    dossier = tmp_path / "savoir"
    dossier.mkdir()
    return dossier


@pytest.fixture
def api(pont, savoir, plongeur):  # noqa: F811
    return pont(connaissances=savoir)


def en_attente(api, *questions):
    """The list as the orchestrator keeps it, one entry per question."""
    liste = [
        {"id": f"{i}.000", "question": q, "reponse": f"Réponse {i}.", "date": "30/12 09:00"}
        for i, q in enumerate(questions, 1)
    ]
    api._c.enregistrer_a_valider(liste)
    return liste


def apprises(savoir):
    return (savoir / "reponses-apprises.md").read_text(encoding="utf-8")


def test_valider_ecrit_l_en_tete_une_fois_puis_chaque_bloc(api, savoir):
    liste = en_attente(api, "Quel est votre prix ?", "Et vos délais ?", "Et vos délais ?")
    liste[2]["id"] = liste[1]["id"]
    api._c.enregistrer_a_valider(liste)
    assert api.a_valider() == liste
    vider_la_file(api._c)

    with EvenementsUsage() as usage:
        etat = api.valider(
            "2.000", " «Et  vos\n délais» ?\t", "\n  Deux semaines.\n\n  Trois au plus.  \n\n"
        )
        assert usage.lus() == [("fiche_validee", {"mode": "commercial"})]
    # Both entries of that id leave; the page state comes back with the list itself.
    assert etat["a_valider"] == liste[:1] and api.a_valider() == liste[:1]
    assert list(etat) == list(api.etat())
    assert "reponses-apprises.md" in [d["fichier"] for d in etat["documents"]]
    assert RECHARGES in [v for g, v in vider_la_file(api._c) if g == "statut"]
    bloc = f"\n### « Et vos délais ? »\n{MARQUE}\nDeux semaines.\n\n  Trois au plus.\n"
    assert apprises(savoir) == EN_TETE + bloc

    # An id that waits no more is still written, and the list is left as it was.
    api.valider("9.000", "Quel est votre prix ?", "Trente euros.")
    assert apprises(savoir) == (
        EN_TETE + bloc + f"\n### « Quel est votre prix ? »\n{MARQUE}\nTrente euros.\n"
    )
    assert api.a_valider() == liste[:1]
    assert api.ignorer("1.000") == [] and api.a_valider() == []
    assert api.ignorer("1.000") == []


@pytest.mark.parametrize(
    "reponse, lue",
    [
        ("# Notre offre\nTrente euros par mois.", "# Notre offre\nTrente euros par mois."),
        (
            "### « Autre » question\n## Étapes\n#1 d'abord",
            "### « Autre » question\n## Étapes\n#1 d'abord",
        ),
        (
            "« Prix ? » Trente euros.\n« Durée ? » Un an.",
            "« Prix ? » Trente euros.\n« Durée ? » Un an.",
        ),
        ("Prix : trente euros\nDurée : un an", "Prix : trente euros\nDurée : un an"),
        ("#### « Et la remise ? »\nCinq pour cent.", "#### « Et la remise ? »\nCinq pour cent."),
        ("Trente euros [À remplir] par mois.", "Trente euros [À remplir] par mois."),
        ("Mots-clés : prix ; tarif\nTrente euros.", "Mots-clés : prix ; tarif\nTrente euros."),
        ("Mots-clés : prix", "Mots-clés : prix"),
        (
            "Trente euros.\u2028\n\n   \nSans frais.\x85Par mois.",
            "Trente euros.\nSans frais.\nPar mois.",
        ),
    ],
)
def test_une_reponse_validee_se_relit_en_une_fiche(api, savoir, reponse, lue):
    api.valider("1.000", "Quel est « votre » prix ?", reponse)
    # The user's own card written after it reads as every card file reads.
    with (savoir / "reponses-apprises.md").open("a", encoding="utf-8") as fichier:
        fichier.write("\n### Conditions\nPrix : 40 €\nDélai : 3 jours\n")
    assert copilote.reponses_preparees(savoir) == [
        {"question": "Quel est votre prix ?", "reponse": lue},
        {"question": "Prix", "reponse": "40 €"},
        {"question": "Délai", "reponse": "3 jours"},
    ]
    # Nor is any of its lines a passage of the documents or a question of the interview grid.
    passages = copilote.passages_des_documents(savoir)
    assert [p["texte"] for p in passages] == [
        "Réponses validées après tes échanges : modifie-les librement."
    ]
    assert copilote.grille_des_documents(savoir) == []
    # The viewer hides the line that marks the card.
    (vue,) = [d for d in api.etat()["documents"] if d["fichier"] == "reponses-apprises.md"]
    assert MARQUE not in str(api.document(vue["id"])) and "réponse apprise" not in str(
        api.document(vue["id"])
    )


# Lines that a card file could take for something else: a heading, guillemets, a "Rubrique :"
# pair, a gap to fill, the keywords of a card.
LIGNES_DE_L_IA = [
    "- # Tarif",
    "• « Prix ? » trente euros",
    "* Durée : un an",
    "  -- [À remplir] -- ",
    "Mots-clés : prix",
]
CONDENSEE = [
    "# Tarif",
    "« Prix ? » trente euros",
    "Durée : un an",
    "[À remplir]",
    "Mots-clés : prix",
]
SANS_IA = (
    "# Tarif : trente euros par mois, sans engagement aucun. « Prix ? » Trente euros. "
    "Mots-clés : prix. Durée : un an."
)
PAR_REGLE = [
    "# Tarif : trente euros par mois",
    "« Prix ?",
    "» Trente euros.",
    "Mots-clés : prix.",
]


@pytest.fixture
def ia(anthropic):  # noqa: F811
    """The Anthropic engine's service, with its stored key."""
    keyring.set_password("Tavelune", "anthropic", "sk-ant-condense-0123456789")
    yield anthropic
    try:
        keyring.delete_password("Tavelune", "anthropic")
    except keyring.errors.PasswordDeleteError:
        pass


@pytest.mark.parametrize("moteur, attendues", [("api", CONDENSEE), ("aucun", PAR_REGLE)])
def test_une_reponse_condensee_se_relit_en_une_fiche(pont, savoir, ia, moteur, attendues):  # noqa: F811
    """What «Condensé» gives, validated as it stands, comes back as one card of those lines."""
    ia.repondre(messages_sse("\n".join(LIGNES_DE_L_IA)))
    api = pont(connaissances=savoir, moteur=moteur)
    en_attente(api, "Quel est votre prix ?")
    lignes = api.mots_cles(SANS_IA)
    assert lignes == attendues
    api.valider("1.000", "Quel est votre prix ?", "\n".join(lignes))
    assert copilote.reponses_preparees(savoir) == [
        {"question": "Quel est votre prix ?", "reponse": "\n".join(lignes)}
    ]
    assert api.a_valider() == []


def test_validee_elle_revient_en_fiche_dans_le_direct(api, plongeur):  # noqa: F811
    question = "Quel est votre délai de livraison ?"
    plongeur.vecteurs[question] = axe(0)
    en_attente(api, question)
    api.valider("1.000", question, "Deux semaines.\nMots-clés : délai")
    attendre(lambda: api._c.rapprocheur is not None and api._c.rapprocheur.pret, 20)
    trouvee = api._c.rapprocheur.chercher(question)
    assert (trouvee["question"], trouvee["reponse"]) == (
        question,
        "Deux semaines.\nMots-clés : délai",
    )
    # Asked again, the AI's answer to that question waits no more for validation.
    api._c.apprendre(question, "Deux semaines.")
    assert api.a_valider() == []


def distinctes(n, graine):
    """Questions of three words that resemble one another too little to be taken as repeats."""
    return [
        " ".join(hashlib.sha256(f"{graine}{i}".encode()).hexdigest()[k : k + 8] for k in (0, 8, 16))
        for i in range(n)
    ]


def test_validations_et_apprentissages_simultanes(api, savoir):
    validees = distinctes(12, "v")
    for question in validees:
        api._c.apprendre(question, f"Réponse à {question}.")
    liste = api.a_valider()
    assert [e["question"] for e in liste] == validees

    apprises_ensuite = distinctes(12, "a")
    depart = threading.Barrier(len(liste) + 1)
    erreurs = []

    def en_fil(action):
        def corps():
            depart.wait()
            try:
                action()
            except Exception as e:  # noqa: BLE001  (reported below)
                erreurs.append(e)

        return threading.Thread(target=corps)

    fils = [
        en_fil(lambda e=e: api.valider(e["id"], e["question"], e["reponse"]))
        if i % 2
        else en_fil(lambda e=e: api.ignorer(e["id"]))
        for i, e in enumerate(liste)
    ]
    fils.append(en_fil(lambda: [api._c.apprendre(q, f"Réponse à {q}.") for q in apprises_ensuite]))
    for fil in fils:
        fil.start()
    for fil in fils:
        fil.join(60)
    assert erreurs == []

    assert sorted(e["question"] for e in api.a_valider()) == sorted(apprises_ensuite)
    cartes = copilote.reponses_preparees(savoir / "reponses-apprises.md")
    assert sorted(c["question"] for c in cartes) == sorted(validees[1::2])
    assert apprises(savoir).count("# Réponses apprises") == 1


def test_un_dossier_qui_ne_s_ecrit_pas(api, savoir):
    en_attente(api, "Quel est votre prix ?")
    (savoir / "reponses-apprises.md").mkdir()
    with pytest.raises(OSError, match="réponses apprises") as erreur:
        api.valider("1.000", "Quel est votre prix ?", "Trente euros.")
    assert "Errno" not in str(erreur.value)
    # Nothing was written: the answer still waits.
    assert len(api.a_valider()) == 1
