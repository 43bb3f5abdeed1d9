"""Draws the application icon, ressources/icone.png (256 x 256) and the same at the sizes
that Windows asks for, ressources/icone.ico: a crescent moon beside
three sound bars on a rounded blue square. Drawn four times larger, then reduced, for smooth
edges.

    .venv/bin/python outils/icone.py
"""

import pathlib

from PIL import Image, ImageChops, ImageDraw

COTE = 256
ECHELLE = 4
FOND = (31, 80, 184, 255)
CLAIR = (255, 255, 255, 255)
DOUX = (190, 208, 246, 255)


def dessiner():
    n = COTE * ECHELLE
    image = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    d.rounded_rectangle((0, 0, n - 1, n - 1), radius=n * 0.22, fill=FOND)

    # The crescent: a disc with a shifted disc taken out of it.
    disque = Image.new("L", (n, n), 0)
    ImageDraw.Draw(disque).ellipse((n * 0.17, n * 0.2, n * 0.77, n * 0.8), fill=255)
    ombre = Image.new("L", (n, n), 0)
    ImageDraw.Draw(ombre).ellipse((n * 0.33, n * 0.12, n * 0.91, n * 0.7), fill=255)
    croissant = ImageChops.subtract(disque, ombre)
    image.paste(Image.new("RGBA", (n, n), CLAIR), mask=croissant)

    # Three bars of sound in the crescent's hollow.
    largeur = n * 0.055
    for i, hauteur in enumerate((0.16, 0.28, 0.2)):
        x = n * (0.55 + i * 0.1)
        milieu = n * 0.43
        d.rounded_rectangle(
            (x, milieu - n * hauteur / 2, x + largeur, milieu + n * hauteur / 2),
            radius=largeur / 2,
            fill=DOUX if i != 1 else CLAIR,
        )
    return image.resize((COTE, COTE), Image.LANCZOS)


if __name__ == "__main__":
    ressources = pathlib.Path(__file__).resolve().parents[1] / "ressources"
    image = dessiner()
    image.save(ressources / "icone.png", optimize=True)
    image.save(ressources / "icone.ico", sizes=[(16, 16), (24, 24), (32, 32), (48, 48), (256, 256)])
    print(ressources)
