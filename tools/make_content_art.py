#!/usr/bin/env python3
"""Draws the customization catalogue's textures and icons as small PNG files.

Run from anywhere:  python3 tools/make_content_art.py [content-folder]
It rewrites content/Textures/... and content/Icons/... and nothing else. The output is a pure
function of the tables below (no randomness, no clock), so running it twice gives the same
bytes and the committed files can be checked against a fresh run.

What the art has to satisfy:
- every item's layer is visibly its own (colour and motif differ between items of a slot);
- a layer is fully transparent on its outer border, because the composition clamps the layer
  and repeats its edge texels across the whole target outside the layer's rectangle;
- base skins are opaque (they are the source every composition starts from) and show the
  atlas grid faintly, so a misplaced layer is easy to spot.
Only the standard library is used (zlib for the PNG data stream and its CRCs).
"""
import math
import os
import struct
import sys
import zlib

LAYER = 64      # layer art, square
ICON = 32       # icon sprites, square
SKIN = 128      # base skins, square (the generators resize them to 1024 wide)
BORDER = 2      # transparent margin of layer art, in pixels


def png_bytes(width, height, rgba):
    """Encodes rows of (r, g, b, a) tuples as an 8-bit RGBA PNG."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        for x in range(width):
            raw.extend(rgba[y * width + x])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


# Motifs: coverage in [0, 1] at (x, y) in [-1, 1]^2 (y grows downwards, as in the image).
def motif_disc(x, y):
    return 1.0 if x * x + y * y <= 0.7 else 0.0


def motif_ring(x, y):
    r = math.sqrt(x * x + y * y)
    return 1.0 if 0.45 <= r <= 0.85 else 0.0


def motif_square(x, y):
    return 1.0 if abs(x) <= 0.75 and abs(y) <= 0.75 else 0.0


def motif_diamond(x, y):
    return 1.0 if abs(x) + abs(y) <= 0.9 else 0.0


def motif_cross(x, y):
    return 1.0 if abs(x) <= 0.25 or abs(y) <= 0.25 else 0.0


def motif_stripes(x, y):
    return 1.0 if int((x + 1.0) * 4.0) % 2 == 0 else 0.0


def motif_bands(x, y):
    return 1.0 if int((y + 1.0) * 4.0) % 2 == 0 else 0.0


def motif_checker(x, y):
    return 1.0 if (int((x + 1.0) * 3.0) + int((y + 1.0) * 3.0)) % 2 == 0 else 0.0


def motif_dots(x, y):
    cx = (x + 1.0) * 2.5 % 1.0 - 0.5
    cy = (y + 1.0) * 2.5 % 1.0 - 0.5
    return 1.0 if cx * cx + cy * cy <= 0.08 else 0.0


def motif_star(x, y):
    angle = math.atan2(y, x)
    r = math.sqrt(x * x + y * y)
    return 1.0 if r <= 0.45 + 0.4 * abs(math.cos(2.5 * angle)) else 0.0


def motif_wave(x, y):
    return 1.0 if abs(y - 0.45 * math.sin(x * 5.0)) <= 0.22 else 0.0


def motif_triangle(x, y):
    return 1.0 if y <= 0.8 and abs(x) <= (y + 0.9) * 0.5 else 0.0


def motif_fill(x, y):
    return 1.0


def motif_none(x, y):
    return 0.0


MOTIFS = {
    "disc": motif_disc, "ring": motif_ring, "square": motif_square, "diamond": motif_diamond,
    "cross": motif_cross, "stripes": motif_stripes, "bands": motif_bands, "checker": motif_checker,
    "dots": motif_dots, "star": motif_star, "wave": motif_wave, "triangle": motif_triangle,
    "fill": motif_fill, "none": motif_none,
}

# name -> (folder, colour, motif). Layer art goes to Textures/<folder>/<name>.png, the icon to
# Icons/<folder>/<name>.png. A "none" motif is the transparent layer of the "no tattoo" and
# "clean face" items: equipping them must still recompose the texture to clear the old layer.
LAYERS = {
    "EyesBrown": ("Eyes", "6b3e1f", "disc"),
    "EyesBlue": ("Eyes", "2f6fd6", "disc"),
    "EyesGreen": ("Eyes", "2f9e4a", "ring"),
    "EyesViolet": ("Eyes", "8a3fd1", "diamond"),
    "FaceClean": ("Face", "000000", "none"),
    "FaceFreckles": ("Face", "a0522d", "dots"),
    "FaceScar": ("Face", "c2495a", "wave"),
    "FaceBlush": ("Face", "f08aa0", "disc"),
    "FaceWarPaint": ("Face", "d62f2f", "stripes"),
    "LipsNatural": ("Lips", "c98276", "bands"),
    "LipsThin": ("Lips", "a8665c", "wave"),
    "LipsRed": ("Lips", "d01c2c", "disc"),
    "LipsGloss": ("Lips", "ff5fa8", "diamond"),
    "HairBlack": ("Hair", "1b1b1b", "stripes"),
    "HairBrown": ("Hair", "6a4424", "stripes"),
    "HairBlonde": ("Hair", "e8c65a", "wave"),
    "HairRed": ("Hair", "b8431c", "checker"),
    "TopTank": ("Top", "3b6fb0", "square"),
    "TopSports": ("Top", "d94f8a", "bands"),
    "TopTee": ("Top", "f2f2f2", "fill"),
    "TopCrop": ("Top", "7ac74f", "triangle"),
    "TopHoodie": ("Top", "555a63", "checker"),
    "GloveRed": ("Hands", "c81e1e", "fill"),
    "GloveBlue": ("Hands", "1e4fc8", "fill"),
    "GloveBlack": ("Hands", "202020", "checker"),
    "GloveGold": ("Hands", "e0b020", "star"),
    "GlovePink": ("Hands", "ff77b5", "dots"),
    "PantsBlack": ("Legs", "222222", "fill"),
    "PantsRed": ("Legs", "b01818", "stripes"),
    "PantsWhite": ("Legs", "f0f0f0", "bands"),
    "PantsCamo": ("Legs", "5a6b2f", "checker"),
    "FeetSneakers": ("Feet", "e8e8e8", "square"),
    "FeetBoots": ("Feet", "4a3323", "fill"),
    "FeetSandals": ("Feet", "c08a50", "stripes"),
    "TattooFrontNone": ("TattooFront", "000000", "none"),
    "TattooFrontTribal": ("TattooFront", "101830", "wave"),
    "TattooFrontDragon": ("TattooFront", "1d6b3a", "star"),
    "TattooFrontPhoenix": ("TattooFront", "c0391b", "triangle"),
    "TattooBackNone": ("TattooBack", "000000", "none"),
    "TattooBackWings": ("TattooBack", "20202a", "bands"),
    "TattooBackKoi": ("TattooBack", "d8641a", "disc"),
    "TattooBackTiger": ("TattooBack", "c07010", "stripes"),
    "TattooArmLeftNone": ("TattooArmLeft", "000000", "none"),
    "TattooArmLeftRose": ("TattooArmLeft", "b0102a", "ring"),
    "TattooArmLeftThorns": ("TattooArmLeft", "1f3d1f", "cross"),
    "TattooArmRightNone": ("TattooArmRight", "000000", "none"),
    "TattooArmRightAnchor": ("TattooArmRight", "1a2a5a", "cross"),
    "TattooArmRightSkull": ("TattooArmRight", "303030", "disc"),
    "TattooArmRightStars": ("TattooArmRight", "2050a0", "star"),
}

# Items without layer art still need an icon: name -> (folder, colour, motif).
ICONS_ONLY = {
    "HairCrewCut": ("Hair", "3a2a1a", "square"),
    "HairLong": ("Hair", "3a2a1a", "bands"),
    "HairMohawk": ("Hair", "3a2a1a", "cross"),
    "HairBun": ("Hair", "3a2a1a", "disc"),
    "HairBraids": ("Hair", "3a2a1a", "stripes"),
    "HairBald": ("Hair", "3a2a1a", "ring"),
    "HeadMale": ("Head", "c8a080", "square"),
    "HeadFemale": ("Head", "c8a080", "disc"),
    "HeadMaleBeard": ("Head", "6a4a30", "triangle"),
    "TorsoMale": ("Torso", "b08a70", "square"),
    "TorsoFemale": ("Torso", "b08a70", "diamond"),
    "GlovesBoxing": ("Hands", "ffffff", "disc"),
    "GlovesMMA": ("Hands", "ffffff", "square"),
    "GlovesWraps": ("Hands", "ffffff", "bands"),
    "PantsShorts": ("Legs", "ffffff", "square"),
    "PantsLeggings": ("Legs", "ffffff", "stripes"),
    "PantsTrunks": ("Legs", "ffffff", "diamond"),
    "PantsKilt": ("Legs", "ffffff", "checker"),
    "Gold": ("Currency", "f2c230", "disc"),
    "Gems": ("Currency", "30c0e0", "diamond"),
}

# Base skins: name -> colour. Opaque, with the atlas eighths drawn a little darker.
SKINS = {
    "SkinLight": "f1c7a5",
    "SkinTan": "c98f62",
    "SkinDark": "7a4a2c",
    "SkinPale": "f7e3d6",
}


def draw_layer(colour, motif, size, border):
    r, g, b = hex_colour(colour)
    shape = MOTIFS[motif]
    pixels = []
    inner = size - 2 * border
    for y in range(size):
        for x in range(size):
            if x < border or y < border or x >= size - border or y >= size - border:
                pixels.append((0, 0, 0, 0))
                continue
            # Sample at the pixel centre, mapped to [-1, 1] over the inner area.
            fx = ((x - border) + 0.5) / inner * 2.0 - 1.0
            fy = ((y - border) + 0.5) / inner * 2.0 - 1.0
            cover = shape(fx, fy)
            pixels.append((r, g, b, int(round(255 * cover))) if cover > 0 else (0, 0, 0, 0))
    return pixels


def draw_icon(colour, motif):
    # A light frame around the motif, so that an icon tinted by its item colour still reads.
    pixels = draw_layer(colour, motif if motif != "none" else "ring", ICON, 3)
    out = []
    for i, p in enumerate(pixels):
        x, y = i % ICON, i // ICON
        on_frame = x in (1, ICON - 2) or y in (1, ICON - 2)
        inside = 1 <= x <= ICON - 2 and 1 <= y <= ICON - 2
        out.append((200, 200, 200, 255) if on_frame and inside and p[3] == 0 else p)
    return out


def draw_skin(colour):
    r, g, b = hex_colour(colour)
    pixels = []
    step = SKIN // 8
    for y in range(SKIN):
        for x in range(SKIN):
            shade = 1.0 - 0.08 * (y / SKIN)
            if x % step == 0 or y % step == 0:
                shade -= 0.12
            pixels.append((int(r * shade), int(g * shade), int(b * shade), 255))
    return pixels


def write(root, rel, size, pixels):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png_bytes(size, size, pixels))
    return rel


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content")
    written = []
    for name, colour in SKINS.items():
        written.append(write(root, f"Textures/Skin/{name}.png", SKIN, draw_skin(colour)))
        written.append(write(root, f"Icons/Skin/{name}.png", ICON, draw_icon(colour, "fill")))
    for name, (folder, colour, motif) in LAYERS.items():
        written.append(write(root, f"Textures/{folder}/{name}.png", LAYER, draw_layer(colour, motif, LAYER, BORDER)))
        written.append(write(root, f"Icons/{folder}/{name}.png", ICON, draw_icon(colour, motif)))
    for name, (folder, colour, motif) in ICONS_ONLY.items():
        written.append(write(root, f"Icons/{folder}/{name}.png", ICON, draw_icon(colour, motif)))
    print(f"wrote {len(written)} images under {os.path.normpath(root)}")


if __name__ == "__main__":
    main()
