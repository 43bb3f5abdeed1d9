"""The page's shell: page events before anything is ready, failed calls, the content policy,
the keyboard, the theme and the welcome tour."""

import pytest
from playwright.sync_api import expect

from doubles.page import GRAND, PETIT, Echec, etat_page, page  # noqa: F401  (fixture)

PNG_1X1 = (
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQ"
    "DwAEhQGAhKmMIQAAAABJRU5ErkJggg=="
)


def test_les_evenements_attendent_les_modules_et_se_passent_du_pont(page):  # noqa: F811
    retenues = []
    page.onglet.route("**/page/app.js", retenues.append)
    page.ouvrir(pont=False, jusqua="commit")
    page.onglet.wait_for_function("typeof recevoir === 'function'")
    page.recevoir("statut", "Préparation de tes documents…")
    page.recevoir("client", {"heure": "09:00:01", "texte": "Allô, vous m'entendez ?"})
    page.recevoir(
        "direct",
        {
            "id": 0,
            "final": True,
            "cartes": [
                {"genre": "fiche", "cle": "fiche|Tarif", "titre": "Tarif", "reponse": "29 €"}
            ],
        },
    )
    assert len(retenues) == 1 and page.onglet.locator("#statut").count() == 0

    # The toolkit makes its object first, with no method yet; the page may run meanwhile.
    page.onglet.evaluate("window.pywebview = { api: {} }")
    retenues[0].continue_()
    o = page.onglet
    expect(o.locator("#statut")).to_have_text("Préparation de tes documents…")
    expect(o.locator(".ligne-lui")).to_contain_text("Allô, vous m'entendez ?")
    expect(o.locator(".carte-titre")).to_have_text("Tarif")
    expect(o.locator(".bandeau-chargement")).to_contain_text("Connexion à l'application")

    page.repondre(
        "etat", etat_page(mode="entretien", titre="Entretien", interlocuteur="le recruteur")
    )
    page.installer_pont()
    expect(o.locator(".bandeau-chargement")).to_have_count(0)
    expect(o.locator("#choix-mode")).to_have_attribute("data-mode", "entretien")
    expect(o.locator(".ligne-lui .ligne-qui")).to_have_text("Le recruteur")
    assert page.appels() == [("etat", [])]
    expect(o.locator(".message")).to_have_count(0)


def test_un_appel_qui_echoue_le_dit_et_ne_laisse_rien_en_attente(page):  # noqa: F811
    page.ouvrir()
    o = page.onglet
    interrupteur = o.get_by_role("switch")
    page.retenir("ecoute")
    interrupteur.click()
    expect(interrupteur).to_have_attribute("aria-busy", "true")
    page.liberer("ecoute", erreur="Aucun micro n'est branché")
    expect(o.get_by_role("alert")).to_contain_text("Aucun micro n'est branché")
    expect(interrupteur).to_have_attribute("aria-busy", "false")
    expect(interrupteur).to_have_attribute("aria-checked", "false")

    page.repondre("ecoute", "ecoute")
    interrupteur.click()
    expect(interrupteur).to_have_attribute("aria-checked", "true")
    assert page.appels("ecoute") == [[True], [True]]


def test_un_etat_illisible_au_demarrage_propose_de_reessayer(page):  # noqa: F811
    page.ouvrir(reponses={"etat": Echec("Fichier de réglages abîmé")})
    o = page.onglet
    bandeau = o.locator(".bandeau-chargement")
    expect(bandeau).to_contain_text("ne répond pas")
    expect(o.get_by_role("alert")).to_contain_text("Fichier de réglages abîmé")

    page.repondre("etat", etat_page(ecoute="pause"))
    bandeau.get_by_role("button", name="Réessayer").click()
    expect(bandeau).to_have_count(0)
    expect(o.locator(".etat-ecoute")).to_have_text("en pause")


def test_la_politique_de_contenu_bloque_le_distant_et_laisse_le_pont(page):  # noqa: F811
    page.ouvrir()
    resultat = page.onglet.evaluate(
        """async (png) => {
          const bloques = [];
          document.addEventListener("securitypolicyviolation", (e) => bloques.push(e.effectiveDirective));
          const image = (src) => new Promise((fin) => {
            const i = new Image();
            i.onload = () => fin(true);
            i.onerror = () => fin(false);
            i.src = src;
          });
          const distante = await image("http://192.0.2.1/logo.png");
          const locale = await image(png);
          const script = document.createElement("script");
          script.textContent = "window.injecte = true";
          document.body.append(script);
          await new Promise((fin) => setTimeout(fin, 50));
          return { distante, locale, injecte: window.injecte === true, eval: new Function("return 6 * 7")(), bloques };
        }""",
        PNG_1X1,
    )
    assert resultat == {
        "distante": False,
        "locale": True,
        "injecte": False,
        "eval": 42,
        "bloques": ["img-src", "script-src-elem"],
    }
    page.erreurs.clear()  # the browser reports both refusals on its console


def test_aucun_lien_ne_navigue_et_le_html_assaini_montre_les_adresses(page):  # noqa: F811
    page.ouvrir()
    html = page.onglet.evaluate(
        """async (png) => {
          const { insererHtmlAssaini } = await import("./page/texte.js");
          const boite = document.createElement("div");
          document.getElementById("direct").append(boite);
          insererHtmlAssaini(boite,
            '<p>Voir <a href="https://exemple.fr/offre">l\\'offre</a>, <a href="https://exemple.fr">https://exemple.fr</a>' +
            '<img src="https://exemple.fr/x.png"><img src="' + png + '"></p>' +
            '<script>window.pris = 1<\\/script><p onclick="window.pris = 2" style="color: red">Fin</p>');
          boite.querySelector(".lien-inerte").click();
          const lien = document.createElement("a");
          lien.href = "https://exemple.fr/ailleurs";
          lien.textContent = "ailleurs";
          document.body.append(lien);
          lien.click();
          return boite.innerHTML.replace(png, "PNG");
        }""",
        PNG_1X1,
    )
    assert html == (
        '<p>Voir <span class="lien-inerte">l\'offre <span class="adresse">(https://exemple.fr/offre)</span></span>, '
        '<span class="lien-inerte">https://exemple.fr</span><img src="PNG"></p><p>Fin</p>'
    )
    assert page.onglet.url.endswith("/interface.html")
    # Parsing a handler attribute is reported by the policy, though it never ran.
    assert page.erreurs and all("inline event handler" in e for e in page.erreurs)
    page.erreurs.clear()


def test_tout_se_fait_au_clavier(page):  # noqa: F811
    page.ouvrir(reponses={"ecoute": "ecoute", "packs": []})
    o = page.onglet
    expect(o.locator("#choix-mode")).to_have_attribute("data-mode", "commercial")
    arrets = []
    for _ in range(12):
        o.keyboard.press("Tab")
        arrets.append(o.evaluate("document.activeElement.id || document.activeElement.textContent"))
    attendus = [
        "choix-mode",
        "ouvrir-panneaux",
        "interrupteur-ecoute",
        "terminer",
        "nouvel-echange",
        "ligne",
        "Envoyer",
    ]
    assert [a for a in arrets if a in attendus][: len(attendus)] == attendus

    o.locator("#interrupteur-ecoute").focus()
    o.keyboard.press("Space")
    expect(o.get_by_role("switch")).to_have_attribute("aria-checked", "true")
    assert page.appels("ecoute") == [[True]]

    o.locator("#ouvrir-panneaux").focus()
    o.keyboard.press("Enter")
    panneau = o.locator("#panneau")
    expect(panneau).to_be_visible()
    expect(o.get_by_role("tab", name="Documents")).to_be_focused()
    o.keyboard.press("ArrowRight")
    expect(o.get_by_role("tab", name="Packs")).to_have_attribute("aria-selected", "true")
    expect(o.get_by_role("tab", name="Packs")).to_be_focused()
    o.locator("#ligne").focus()
    expect(o.get_by_role("tab", name="Packs")).to_be_focused()
    o.keyboard.press("Escape")
    expect(panneau).to_be_hidden()
    expect(o.locator("#ouvrir-panneaux")).to_be_focused()


def _contrastes(onglet):
    """The contrast ratio of every visible text of the page against what lies under it."""
    return onglet.evaluate(
        """() => {
          const rgb = (c) => (c.match(/[\\d.]+/g) || []).map(Number);
          const lum = ([r, g, b]) => {
            const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
            return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
          };
          const fond = (e) => {
            for (; e; e = e.parentElement) {
              const c = rgb(getComputedStyle(e).backgroundColor);
              if (c.length === 3 || c[3] > 0.5) return c.slice(0, 3);
            }
            return [255, 255, 255];
          };
          const resultats = [];
          const marche = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
          for (let n = marche.nextNode(); n; n = marche.nextNode()) {
            const e = n.parentElement;
            if (!n.data.trim() || !e.checkVisibility({ opacityProperty: true })) continue;
            const a = lum(rgb(getComputedStyle(e).color)), b = lum(fond(e));
            const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
            resultats.push([n.data.trim().slice(0, 30), Math.round(ratio * 10) / 10]);
          }
          return resultats;
        }"""
    )


def _appel(p):
    p.recevoir("ecoute", "ecoute")
    p.recevoir("statut", "Prêt : j'écoute le client")
    p.recevoir("son", {"etat": "voix", "niveau": 0.5})
    p.recevoir("silence_lui", "le client")
    p.recevoir("client", {"heure": "10:00:00", "texte": "Quel est votre délai de livraison ?"})
    p.recevoir("note", {"heure": "10:00:05", "texte": "Rappeler lundi"})
    cartes = [
        {
            "genre": "fiche",
            "cle": "fiche|Délai",
            "titre": "Délai",
            "demande": "délai de livraison",
            "reponse": "48 h",
            "mots_cles": ["48 h"],
        },
        {
            "genre": "absent",
            "cle": "absent|Et la garantie ?",
            "titre": "Et la garantie ?",
            "reponse": "Rien dans tes fiches.",
        },
        {
            "genre": "grille",
            "cle": "grille|0",
            "titre": "Parle-moi de toi",
            "reponse": "Cherche : du concret",
            "faits": ["1/5 questions posées"],
        },
    ]
    p.recevoir("direct", {"id": 1, "final": True, "cartes": cartes})
    p.recevoir("rappel", ["fiche|Délai"])
    p.recevoir("question", "Quel est votre délai de livraison ?")
    p.recevoir("texte", "Livraison en 48 h partout en France.")


@pytest.mark.parametrize("theme", ["clair", "sombre"])
def test_le_theme_suit_le_reglage_et_tout_texte_se_lit(page, theme):  # noqa: F811
    page.ouvrir(etat=etat_page(reglages={"theme": theme} if theme == "sombre" else {}))
    o = page.onglet
    expect(o.locator("html")).to_have_attribute("data-theme", theme)
    _appel(page)
    o.locator("#ligne").fill("/")
    faibles = [(t, r) for t, r in _contrastes(o) if r < 4.5]
    assert not faibles
    page.capture("appel-%s" % theme, GRAND)
    page.capture("appel-%s" % theme, PETIT)

    autre = "sombre" if theme == "clair" else "clair"
    regler = "async ([c, v]) => (await import('./page/etat.js')).changerReglage(c, v)"
    o.evaluate(regler, ["theme", autre])
    expect(o.locator("html")).to_have_attribute("data-theme", autre)
    o.evaluate(regler, ["taille", 22])
    expect(o.locator("body")).to_have_css("font-size", "22px")
    assert page.appels("reglage") == [["theme", autre], ["taille", 22]]


def test_la_visite_d_accueil_se_deroule_et_se_marque_faite(page):  # noqa: F811
    page.ouvrir(etat=etat_page(premiere_fois=True))
    o = page.onglet
    visite = o.locator(".accueil")
    titres = []
    for _ in range(4):
        titres.append(visite.locator("h2").inner_text())
        visite.get_by_role("button", name="Suivant").or_(
            visite.get_by_role("button", name="C'est parti")
        ).click()
    assert titres == [
        "Bienvenue dans Tavelune",
        "Choisis le mode",
        "Ajoute tes documents",
        "Lance l'écoute",
    ]
    expect(visite).to_have_count(0)
    assert page.appels("accueil_fait") == [[]]

    o.reload()
    expect(o.locator(".accueil")).to_be_visible()
    page.recevoir("ecoute", "ecoute")
    expect(o.locator(".accueil")).to_have_count(0)
    assert page.appels("accueil_fait") == []
