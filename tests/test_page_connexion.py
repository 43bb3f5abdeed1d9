"""The AI connection panel: one `connexion()` per opening, the engines' states and actions,
keys that leave the page only for their test, the providers' pages opened by the
application."""

import pytest
from playwright.sync_api import expect

from doubles.page import Echec, etat_page, page  # noqa: F401  (fixture)

FOURNISSEURS = {
    "mistral": {
        "nom": "Mistral (offre gratuite)",
        "url": "https://api.mistral.ai/v1",
        "cle": True,
        "lien": "https://console.mistral.ai/api-keys",
        "modeles": ["mistral-small-latest"],
        "note": "Pense à refuser l'entraînement sur tes données (confidentialité, chez Mistral).",
    },
    "ollama": {
        "nom": "Ollama (sur ce PC)",
        "url": "http://localhost:11434/v1",
        "cle": False,
        "lien": "https://ollama.com/download",
    },
    "autre": {"nom": "Autre service compatible OpenAI", "url": "", "cle": True},
}


def connexion(moteur="claude_code", ia=False, claude_code=None, api=False, compatible=None):
    return {
        "moteur": moteur,
        "claude_code": claude_code or {"installe": False, "connecte": False},
        "api": {"cle": api},
        "compatible": {**(compatible or {}), "cle": bool(compatible)},
        "fournisseurs": FOURNISSEURS,
        "ia": ia,
    }


def ouvrir_ia(page, etat=None, **reponses):
    page.ouvrir(etat=etat, reponses=reponses)
    page.onglet.get_by_role("button", name="Panneaux").click()
    page.onglet.get_by_role("tab", name="IA").click()
    return page.onglet


def test_connexion_une_fois_par_ouverture_avec_son_attente(page):
    page.ouvrir()
    o = page.onglet
    page.retenir("connexion")
    o.get_by_role("button", name="Panneaux").click()
    o.get_by_role("tab", name="IA").click()
    expect(o.locator(".volet-statut").first).to_contain_text("Vérification des IA disponibles")
    verifier = o.locator(".connexion-tete .bouton")
    expect(verifier).to_have_attribute("aria-busy", "true")
    page.recevoir("ecoute", "ecoute")
    page.recevoir("statut", "Prêt : j'écoute le client")
    page.liberer(
        "connexion",
        connexion(ia=True, claude_code={"installe": True, "connecte": True, "abonnement": "pro"}),
    )
    expect(o.locator(".volet-statut").first).to_have_text(
        "IA prête : Tavelune utilise Claude Code."
    )
    expect(o.get_by_text("Connecté (pro).")).to_be_visible()
    expect(verifier).to_have_attribute("aria-busy", "false")
    assert len(page.appels("connexion")) == 1

    page.repondre("connexion", connexion())
    verifier.click()
    expect(o.get_by_role("button", name="Installer Claude Code")).to_be_visible()
    o.get_by_role("tab", name="Réglages").click()
    o.get_by_role("tab", name="IA").click()
    expect(o.get_by_role("button", name="Installer Claude Code")).to_be_visible()
    assert len(page.appels("connexion")) == 3


def test_une_verification_qui_echoue_le_dit_et_se_relance(page):
    o = ouvrir_ia(page, connexion=Echec("claude: délai dépassé"))
    expect(o.locator(".volet-statut").first).to_contain_text("La vérification n'a pas abouti")
    expect(o.get_by_role("alert")).to_contain_text(
        "La vérification des IA n'a pas abouti : claude: délai dépassé"
    )
    page.repondre("connexion", connexion())
    o.get_by_role("button", name="Vérifier à nouveau").click()
    expect(o.get_by_role("button", name="Installer Claude Code")).to_be_visible()


@pytest.mark.parametrize(
    "claude_code, bouton, methode, resultat, message",
    [
        (
            {"installe": False, "connecte": False},
            "Installer Claude Code",
            "installer_claude_code",
            None,
            "fenêtre à part",
        ),
        (
            {"installe": True, "connecte": False},
            "Se connecter",
            "connecter_claude_code",
            True,
            "fenêtre à part",
        ),
        (
            {"installe": True, "connecte": False},
            "Se connecter",
            "connecter_claude_code",
            False,
            "Claude Code est introuvable",
        ),
    ],
)
def test_installer_et_connecter_claude_code(page, claude_code, bouton, methode, resultat, message):
    o = ouvrir_ia(page, connexion=connexion(claude_code=claude_code), **{methode: resultat})
    o.get_by_role("button", name=bouton).click()
    expect(o.locator(".volet-section").first.locator(".volet-statut")).to_contain_text(message)
    assert page.appels(methode) == [[]]


def test_une_cle_api_refusee_puis_acceptee(page):
    o = ouvrir_ia(
        page,
        connexion=connexion(),
        cle_api={"ok": False, "message": "Clé refusée par Anthropic : vérifie-la"},
    )
    champ = o.locator("input[name=cle_api]")
    tester = o.locator(".volet-section").nth(1).get_by_role("button", name="Tester et utiliser")
    tester.click()
    expect(o.get_by_text("Colle d'abord ta clé API dans le champ.")).to_be_visible()
    assert page.appels("cle_api") == []

    champ.fill("  sk-ant-secret  ")
    champ.press("Enter")
    expect(o.get_by_text("Clé refusée par Anthropic : vérifie-la")).to_be_visible()
    expect(champ).to_have_value("  sk-ant-secret  ")

    page.repondre(
        "cle_api",
        {**connexion(moteur="api", ia=True, api=True), "ok": True, "message": "Clé valide"},
    )
    page.repondre("etat", etat_page(ia=True))
    tester.click()
    expect(o.locator(".volet-statut").first).to_have_text(
        "IA prête : Tavelune utilise la clé API Anthropic."
    )
    expect(
        o.get_by_text("Clé valide : la clé API Anthropic est maintenant l'IA utilisée.")
    ).to_be_visible()
    expect(o.locator("input[name=cle_api]")).to_have_value("")
    assert page.appels("cle_api") == [["  sk-ant-secret  "], ["  sk-ant-secret  "]]
    assert "sk-ant-secret" not in o.content()
    o.wait_for_function("window.__pontFactice.appels.filter(([n]) => n === 'etat').length === 2")


def test_un_service_compatible_se_choisit_se_liste_et_se_teste(page):
    o = ouvrir_ia(page, connexion=connexion())
    service = o.locator("select[name=fournisseur]")
    expect(service).to_have_value("mistral")
    expect(o.locator("input[name=url]")).to_have_value("https://api.mistral.ai/v1")
    expect(o.get_by_text("Pense à refuser l'entraînement")).to_be_visible()
    o.get_by_role("button", name="Page des clés").click()
    o.wait_for_function("window.__pontFactice.appels.some(([n]) => n === 'ouvrir_lien')")
    assert page.appels("ouvrir_lien") == [["https://console.mistral.ai/api-keys"]]

    service.select_option("ollama")
    expect(o.locator("input[name=url]")).to_have_value("http://localhost:11434/v1")
    expect(o.locator("input[name=cle_compatible]")).to_be_hidden()
    expect(o.get_by_text("Pense à refuser l'entraînement")).to_have_count(0)

    page.repondre("lister_modeles", {"ok": True, "modeles": ["llama3.2", "nomic-embed-text"]})
    o.get_by_role("button", name="Lister les modèles").click()
    modele = o.locator("select[name=modele]")
    expect(modele.locator("option")).to_have_text(
        ["Choix automatique", "llama3.2", "nomic-embed-text"]
    )
    modele.select_option("llama3.2")
    assert page.appels("lister_modeles") == [["http://localhost:11434/v1", ""]]

    page.repondre(
        "configurer_compatible",
        {"ok": False, "message": "Le service ne répond pas : vérifie l'adresse."},
    )
    tester = o.locator(".volet-section").nth(2).get_by_role("button", name="Tester et utiliser")
    tester.click()
    expect(o.get_by_text("Le service ne répond pas : vérifie l'adresse.")).to_be_visible()

    enregistre = {"fournisseur": "ollama", "url": "http://localhost:11434/v1", "modele": "llama3.2"}
    page.repondre(
        "configurer_compatible",
        {
            **connexion(moteur="compatible", ia=True, compatible=enregistre),
            "ok": True,
            "message": "Connexion réussie",
        },
    )
    tester.click()
    expect(o.locator(".volet-statut").first).to_have_text(
        "IA prête : Tavelune utilise Ollama (sur ce PC)."
    )
    expect(o.locator("select[name=modele]")).to_have_value("llama3.2")
    assert (
        page.appels("configurer_compatible")
        == [["ollama", "http://localhost:11434/v1", "", "llama3.2"]] * 2
    )


AUTRE = {"fournisseur": "autre", "url": "https://ia.exemple.fr/v1", "modele": "m"}


# Each service is named as a sentence needs it, whichever sentence it starts or sits in.
@pytest.mark.parametrize(
    "fournisseur, nom",
    [("autre", "un autre service compatible OpenAI"), ("mistral", "Mistral (offre gratuite)")],
)
def test_le_service_enregistre_se_dit_en_francais(page, fournisseur, nom):
    compatible = {**AUTRE, "fournisseur": fournisseur}
    o = ouvrir_ia(
        page,
        connexion=connexion(
            ia=True, claude_code={"installe": True, "connecte": True}, compatible=compatible
        ),
        utiliser=connexion(moteur="compatible", ia=True, compatible=compatible),
    )
    o.get_by_role("button", name="Utiliser le service enregistré").click()
    expect(o.locator(".volet-statut").first).to_have_text(f"IA prête : Tavelune utilise {nom}.")
    expect(
        o.get_by_text(f"{nom[0].upper()}{nom[1:]} est maintenant l'IA utilisée.")
    ).to_be_visible()
    assert page.appels("utiliser") == [["compatible"]]


def test_travailler_sans_ia(page):
    o = ouvrir_ia(page, connexion=connexion(ia=False), utiliser=connexion(moteur="aucun"))
    expect(o.locator(".volet-statut").first).to_contain_text("Claude Code n'est pas installé")
    o.get_by_role("button", name="Travailler sans IA").click()
    expect(o.locator(".volet-statut").first).to_contain_text("Sans IA pour l'instant")
    expect(o.get_by_role("button", name="Travailler sans IA")).to_have_count(0)
    assert page.appels("utiliser") == [["aucun"]]
