#!/usr/bin/env python3
"""Writes the reference queue server's catalogue and the files it serves.

Run from anywhere:  python3 tools/make_content_crosspromo.py [content-folder]
It rewrites content/CrossPromo/ and nothing else: catalogue.json (the promoted apps, the
units each is offered in, its tracking and creative paths) and files/ (a creative per app,
its host page, its banner art in both sizes, and the banner container page). The output is
a pure function of the tables below (no randomness, no clock), so running it twice gives the
same bytes and the committed files can be checked against a fresh run.

An app's interstitial and rewarded ads play the same creative in the same host page, as an
app's ads do in the field; the catalogue still names a page per unit, so a unit could be
given a page of its own. The creatives only need to be files of a few KiB that the download
path can fetch and cache; they are an MP4 file-type box followed by filler, not a playable
video. Paths in the catalogue are relative: the server answers with them as addresses on
itself. Files under files/ that a run does not write are left over from an older table and
are deleted.
Only the standard library is used; PNG files are encoded by make_content_art.png_bytes.
"""
import hashlib
import json
import os
import struct
import sys

from make_content_art import png_bytes

# slug, store id, name, type, units, product page, with an outside impression tracker
APPS = [
    ("gempuzzle", "com.ostrevan.gempuzzle", "Gem Puzzle Saga", "game",
     ["banner", "video", "interstitial", "rewarded"], "gps-summer", False),
    ("kartrush", "com.ostrevan.kartrush", "Kart Rush", "game",
     ["video", "interstitial", "rewarded"], "", False),
    ("farmtown", "com.ostrevan.farmtown", "Farm Town Days", "game",
     ["banner", "interstitial"], "", True),
    ("skyjump", "com.ostrevan.skyjump", "Sky Jump", "game",
     ["banner", "video", "rewarded"], "", False),
    ("wordquest", "com.ostrevan.wordquest", "Word Quest", "app",
     ["banner", "video", "interstitial", "rewarded"], "wq-launch", False),
]

COLOURS = {
    "gempuzzle": (0xB0, 0x3A, 0xD8),
    "kartrush": (0xE8, 0x4A, 0x2E),
    "farmtown": (0x5C, 0xA8, 0x3C),
    "skyjump": (0x3C, 0x8C, 0xE8),
    "wordquest": (0xE8, 0xB8, 0x2E),
}

CREATIVE_BYTES = 6 * 1024


def banner_art(colour, width, height):
    """A banner in the app's colour with a lighter band and a darker frame."""
    r, g, b = colour
    pixels = []
    for y in range(height):
        for x in range(width):
            if x < 2 or y < 2 or x >= width - 2 or y >= height - 2:
                pixels.append((r // 2, g // 2, b // 2, 255))
            elif height // 3 <= y < 2 * height // 3 and width // 10 <= x < 9 * width // 10:
                pixels.append((min(255, r + 60), min(255, g + 60), min(255, b + 60), 255))
            else:
                pixels.append((r, g, b, 255))
    return png_bytes(width, height, pixels)


def creative(slug):
    """An MP4 file-type box, then deterministic filler up to CREATIVE_BYTES."""
    head = struct.pack(">I", 24) + b"ftypisom" + struct.pack(">I", 0x200) + b"isomiso2"
    filler = bytearray()
    seed = slug.encode()
    while len(head) + 8 + len(filler) < CREATIVE_BYTES:
        seed = hashlib.sha256(seed).digest()
        filler.extend(seed)
    size = CREATIVE_BYTES - len(head)
    body = bytes(filler[: size - 8])
    return head + struct.pack(">I", size) + b"free" + body


def host_page(name):
    return f"""<!DOCTYPE html>
<html>
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>{name}</title>
<style>html, body {{ margin: 0; height: 100%; background: #000; }} video {{ width: 100%; height: 100%; }}</style>
</head>
<body>
<video id="creative" autoplay muted playsinline></video>
<script>
  // The web view passes the local creative as ?video=<path>.
  var video = new URLSearchParams(location.search).get("video");
  if (video) document.getElementById("creative").src = video;
</script>
</body>
</html>
"""


BANNER_CONTAINER = """<!DOCTYPE html>
<html>
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Banner</title>
<style>html, body { margin: 0; height: 100%; } img { width: 100%; height: 100%; object-fit: cover; }</style>
</head>
<body>
<img id="creative" alt="">
<script>
  // The web view passes the local banner art as ?video=<path>.
  var art = new URLSearchParams(location.search).get("video");
  if (art) document.getElementById("creative").src = art;
</script>
</body>
</html>
"""


def write(root, rel, data):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
    return rel


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content")
    root = os.path.join(content, "CrossPromo")
    written = []
    apps = []
    for slug, app_id, name, app_type, units, product_page, tracked in APPS:
        colour = COLOURS[slug]
        written.append(write(root, f"files/creatives/{slug}.mp4", creative(slug)))
        written.append(write(root, f"files/creatives/{slug}_320x50.png", banner_art(colour, 320, 50)))
        written.append(write(root, f"files/creatives/{slug}_728x90.png", banner_art(colour, 728, 90)))
        written.append(write(root, f"files/pages/{slug}.html", host_page(name)))
        apps.append({
            "app_id": app_id,
            "app_name": name,
            "app_type": app_type,
            "app_store_product_page_id": product_page,
            "alternative_click_url": "",
            "click_url": f"click/{app_id}",
            "impression_url": f"track/impression/{app_id}" if tracked else "",
            "units": units,
            "assets": {
                "banner": {"standard": f"creatives/{slug}_320x50.png", "ipad": f"creatives/{slug}_728x90.png"},
                "video": f"creatives/{slug}.mp4",
                "pages": {unit: f"pages/{slug}.html" for unit in ("interstitial", "rewarded")},
            },
        })
    written.append(write(root, "files/banner.html", BANNER_CONTAINER))
    written.append(write(root, "catalogue.json", json.dumps({"apps": apps}, indent=2) + "\n"))
    for folder, _, names in os.walk(os.path.join(root, "files")):
        for file_name in names:
            rel = os.path.relpath(os.path.join(folder, file_name), root).replace(os.sep, "/")
            if rel not in written:
                os.remove(os.path.join(folder, file_name))
    print(f"wrote {len(written)} files under {os.path.normpath(root)}")


if __name__ == "__main__":
    main()
