"""The panel's tabs in a narrow window: every one whole, inside the window, without a scrollbar,
and in the same place whichever is selected."""

import pytest
from playwright.sync_api import expect

from doubles.page import GRAND, PETIT, etat_page, page  # noqa: F401  (fixture)

ONGLETS = ["Documents", "Packs", "Historique", "Réglages", "IA", "À valider"]

# Each box of the panel's head, and whether the head or any tab is cut or scrolls.
MESURE = """() => {
  const boite = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.right, r.top, r.bottom]; };
  const liste = document.querySelector("[role=tablist]");
  return {
    largeur: document.documentElement.clientWidth,
    onglets: [...liste.querySelectorAll("[role=tab]")].map((o) => ({
      nom: o.textContent, boite: boite(o), coupe: o.scrollWidth > o.clientWidth,
    })),
    fermer: boite(document.querySelector(".panneau-fermer")),
    defile: [liste, liste.parentElement].some((e) => e.scrollWidth > e.clientWidth),
  };
}"""


def chevauchent(a, b):
    return a[0] < b[1] and b[0] < a[1] and a[2] < b[3] and b[2] < a[3]


@pytest.mark.parametrize(
    "taille, texte", [(GRAND, 17), (PETIT, 17), (PETIT, 26)], ids=["520", "400", "400-grand-texte"]
)
def test_chaque_onglet_tient_dans_la_fenetre(page, taille, texte):  # noqa: F811
    page.ouvrir(
        etat=etat_page(reglages={"taille": texte}),
        taille=taille,
        reponses={"packs": [], "historique": [], "a_valider": []},
    )
    o = page.onglet
    o.locator("#ouvrir-panneaux").click()
    dispositions = set()
    for nom in ONGLETS:
        onglet = o.get_by_role("tab", name=nom, exact=True)
        onglet.click()
        expect(onglet).to_have_attribute("aria-selected", "true")
        m = o.evaluate(MESURE)
        assert [x["nom"] for x in m["onglets"]] == ONGLETS
        assert not m["defile"], nom
        for x in m["onglets"]:
            gauche, droite = x["boite"][:2]
            assert 0 <= gauche and droite <= m["largeur"] and not x["coupe"], (nom, x)
            assert not chevauchent(x["boite"], m["fermer"]), (nom, x)
        dispositions.add(tuple(round(v) for x in m["onglets"] for v in x["boite"]))
        page.capture(f"onglets-{texte}-{nom}", taille=taille)
    # Choosing a tab moves none of them: the row never jumps from one line to two.
    assert len(dispositions) == 1, dispositions
