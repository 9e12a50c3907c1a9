#!/usr/bin/env python3
"""Writes the arena crowd's content: a grandstand and the crowd groups that react.

Run from anywhere:  python3 tools/make_content_crowd.py [content-folder]
It rewrites content/Crowd/... and nothing else; tools/make_content_catalogue.py places the two
templates in the game scene. Like the other content tools, the output is a pure function of the
tables below (no randomness, no clock).

What the crowd has to show:
- the grandstand arrives the way the authoring tool leaves it: one object whose direct children
  are its pieces (six kinds: Beam, BeamSet, Plank, Step, Seat, Rail) and 2,000 spectators in
  five variations ("Spectator Variation 0" ... "4", first met in that order, so that variation j
  is drawn with spectator template j);
- every kind and variation stays within one instanced draw (at most 1023 instances), and the
  instances differ in position, rotation and scale, so a wrong matrix shows;
- the reacting crowd is three groups "Active Emotions 0" ... "2", each with four looks (two
  cheering, two disappointed) in its entry of the SentimentHandler.
"""
import json
import os
import sys

from make_content_art import png_bytes
from make_content_catalogue import write_json

ROWS = 20
COLUMNS = 100
SEAT_SPACING = 0.6      # metres between spectators in a row
ROW_DEPTH = 0.8         # metres between rows
ROW_RISE = 0.45         # metres each row stands above the one in front
SEGMENT = 10            # columns per step and plank segment
VARIATIONS = 5
CROWD_GROUPS = 3

# Colours of the materials (RGBA), each drawn as a small solid texture.
PIECE_COLOURS = {
    "Beam": (90, 94, 102, 255), "BeamSet": (70, 74, 82, 255), "Plank": (150, 112, 70, 255),
    "Step": (128, 128, 120, 255), "Seat": (30, 80, 160, 255), "Rail": (200, 200, 205, 255),
}
SHIRTS = [(200, 40, 40, 255), (40, 140, 60, 255), (230, 200, 40, 255), (240, 240, 240, 255), (60, 60, 200, 255)]
LOOKS = {"CheerA": (255, 150, 40, 255), "CheerB": (255, 210, 60, 255),
         "SadA": (90, 90, 140, 255), "SadB": (60, 60, 90, 255)}


def box(cx, cy, cz, sx, sy, sz, first=0):
    """Eight corners and twelve triangles of an axis-aligned box."""
    vertices = [[cx + dx * sx / 2, cy + dy * sy / 2, cz + dz * sz / 2]
                for dx in (-1, 1) for dy in (-1, 1) for dz in (-1, 1)]
    faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    triangles = []
    for a, b, c, d in faces:
        triangles += [first + a, first + b, first + c, first + a, first + c, first + d]
    return vertices, triangles


def write_texture(root, rel, colour):
    path = os.path.join(root, rel + ".png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png_bytes(4, 4, [colour] * 16))


def write_material(root, name, colour):
    write_texture(root, f"Crowd/Textures/{name}", colour)
    write_json(root, f"Crowd/Materials/{name}", {
        "type": "Material", "shader": "Instanced", "textures": {"_MainTex": f"Crowd/Textures/{name}"}})
    return f"Crowd/Materials/{name}"


def renderer(mesh, material):
    return [{"type": "Engine.MeshFilter", "fields": {"sharedMesh": mesh}},
            {"type": "Engine.MeshRenderer", "fields": {"sharedMaterials": [material]}}]


def spectator_mesh(j):
    """A body and a head; variations differ in build so that each group reads as its own."""
    height = 1.1 + 0.08 * j
    width = 0.36 + 0.03 * (j % 3)
    body, body_triangles = box(0, height * 0.35, 0, width, height * 0.7, 0.25)
    head, head_triangles = box(0, height * 0.85, 0, 0.22, 0.25, 0.22, first=8)
    return {"type": "Mesh", "vertices": body + head, "triangles": body_triangles + head_triangles}


def node(template, name, position, rotation=None, scale=None):
    n = {"template": template, "name": name, "position": [round(v, 4) for v in position]}
    if rotation is not None:
        n["rotation"] = rotation
    if scale is not None:
        n["scale"] = [round(v, 4) for v in scale]
    return n


def grandstand_children():
    """Pieces first (kind by kind, as the authoring tool places them), then the spectators."""
    pieces, spectators = [], []
    width = COLUMNS * SEAT_SPACING
    left = -width / 2
    for row in range(ROWS):
        y, z = row * ROW_RISE, row * ROW_DEPTH
        for segment in range(COLUMNS // SEGMENT):
            x = left + (segment + 0.5) * SEGMENT * SEAT_SPACING
            pieces.append(node("Crowd/Pieces/Step", "Step", [x, y, z], scale=[SEGMENT * SEAT_SPACING, ROW_RISE, ROW_DEPTH]))
            pieces.append(node("Crowd/Pieces/Plank", "Plank", [x, y + ROW_RISE / 2, z - ROW_DEPTH * 0.3],
                               scale=[SEGMENT * SEAT_SPACING, 0.05, 0.2]))
        for pair in range(COLUMNS // 2):
            x = left + (pair * 2 + 1) * SEAT_SPACING
            pieces.append(node("Crowd/Pieces/Seat", "Seat", [x, y + ROW_RISE / 2 + 0.2, z + 0.1],
                               scale=[2 * SEAT_SPACING * 0.95, 0.08, 0.4]))
        for line in range(COLUMNS // SEGMENT + 1):
            x = left + line * SEGMENT * SEAT_SPACING
            pieces.append(node("Crowd/Pieces/Beam", "Beam", [x, y / 2 - 0.2, z], scale=[0.15, y + 0.4, 0.15]))
    for line in range(COLUMNS // SEGMENT + 1):
        x = left + line * SEGMENT * SEAT_SPACING
        depth = ROWS * ROW_DEPTH
        pieces.append(node("Crowd/Pieces/BeamSet", "BeamSet", [x, ROWS * ROW_RISE / 2, depth / 2],
                           rotation=[-29, 0, 0], scale=[0.1, 0.1, depth * 1.15]))
    top_y, top_z = ROWS * ROW_RISE + 0.6, (ROWS - 0.5) * ROW_DEPTH
    for segment in range(COLUMNS // SEGMENT):
        x = left + (segment + 0.5) * SEGMENT * SEAT_SPACING
        pieces.append(node("Crowd/Pieces/Rail", "Rail", [x, top_y, top_z], scale=[SEGMENT * SEAT_SPACING, 0.06, 0.06]))
    for side in (-1, 1):
        pieces.append(node("Crowd/Pieces/Rail", "Rail", [side * width / 2, top_y / 2 + 0.3, ROWS * ROW_DEPTH / 2],
                           rotation=[-29, 90, 0], scale=[ROWS * ROW_DEPTH * 1.15, 0.06, 0.06]))

    for row in range(ROWS):
        for column in range(COLUMNS):
            variation = (column + 2 * row) % VARIATIONS
            turn = ((column * 37 + row * 11) % 21) - 10  # a few degrees either way
            x = left + (column + 0.5) * SEAT_SPACING
            spectators.append(node(f"Crowd/Spectators/SpectatorVariation{variation}", f"Spectator Variation {variation}",
                                   [x, row * ROW_RISE + ROW_RISE / 2 + 0.24, row * ROW_DEPTH + 0.1],
                                   rotation=[0, 180 + turn, 0]))
    return pieces, spectators


def write_grandstand(root, spectator_templates):
    pieces, spectators = grandstand_children()
    fields = {
        "rows": ROWS, "columns": COLUMNS, "height": round(ROWS * ROW_RISE, 4),
        "distribution": "Standard", "construction": "SteelIBeam",
        "beamGO": "Crowd/Pieces/Beam", "beamSetGO": "Crowd/Pieces/BeamSet", "plankGO": "Crowd/Pieces/Plank",
        "stepGO": "Crowd/Pieces/Step", "seatGO": "Crowd/Pieces/Seat", "railGO": "Crowd/Pieces/Rail",
        "spectatorGO": spectator_templates[0],
        "seatingCapacity": ROWS * COLUMNS, "flag": False,
        "positionBeforeChanges": [0, 0, 0], "rotationBeforeChanges": [0, 0, 0, 1],
        "geometry": {"beam": "Crowd/Pieces/Beam", "beamSet": "Crowd/Pieces/BeamSet", "plank": "Crowd/Pieces/Plank",
                     "step": "Crowd/Pieces/Step", "seat": "Crowd/Pieces/Seat", "rail": "Crowd/Pieces/Rail",
                     "spectator": spectator_templates},
        "optimization": {"GPUInstancedMaterials": True, "GPUInstancedMeshes": True},
    }
    head = {"type": "Template", "root": {"name": "Grandstand",
                                          "components": [{"type": "GrandstandCreator", "fields": fields}],
                                          "children": []}}
    # One child per line: the file stays readable and its diffs small.
    text = json.dumps(head, indent=2).rstrip()
    opening = '"children": []'
    lines = ",\n".join("        " + json.dumps(child, separators=(", ", ": ")) for child in pieces + spectators)
    text = text.replace(opening, '"children": [\n' + lines + "\n      ]")
    path = os.path.join(root, "Crowd/Grandstand.json")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text + "\n")
    return len(pieces), len(spectators)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content")

    cube_vertices, cube_triangles = box(0, 0, 0, 1, 1, 1)
    write_json(root, "Crowd/Meshes/Box", {"type": "Mesh", "vertices": cube_vertices, "triangles": cube_triangles})
    for kind, colour in PIECE_COLOURS.items():
        material = write_material(root, kind, colour)
        write_json(root, f"Crowd/Pieces/{kind}", {"type": "Template", "root": {
            "name": kind, "components": renderer("Crowd/Meshes/Box", material)}})

    spectator_templates = []
    for j in range(VARIATIONS):
        write_json(root, f"Crowd/Meshes/Spectator{j}", spectator_mesh(j))
        material = write_material(root, f"Shirt{j}", SHIRTS[j])
        path = f"Crowd/Spectators/SpectatorVariation{j}"
        write_json(root, path, {"type": "Template", "root": {
            "name": f"Spectator Variation {j}", "components": renderer(f"Crowd/Meshes/Spectator{j}", material)}})
        spectator_templates.append(path)
    piece_count, spectator_count = write_grandstand(root, spectator_templates)

    entries, groups = [], []
    for k in range(CROWD_GROUPS):
        looks = [write_material(root, f"Group{k}{look}", colour) for look, colour in LOOKS.items()]
        entries.append({"Spectator": spectator_templates[k], "Emotions": looks})
        groups.append({"name": f"Active Emotions {k}", "position": [-3 + 3 * k, 0, 0], "rotation": [0, 180, 0],
                       "components": renderer(f"Crowd/Meshes/Spectator{k}", f"Crowd/Materials/Shirt{k}")})
    write_json(root, "Crowd/Crowd", {"type": "Template", "root": {
        "name": "Crowd", "components": [{"type": "SentimentHandler", "fields": {"spectators": entries}}],
        "children": groups}})
    print(f"wrote a grandstand of {piece_count} pieces and {spectator_count} spectators and "
          f"{CROWD_GROUPS} crowd groups under {os.path.normpath(os.path.join(root, 'Crowd'))}")


if __name__ == "__main__":
    main()
