"""The fighter's model as content: body meshes with the physique blend shapes, the garment
that follows the torso, the materials that show the composed textures, and the object tree of
the fighter's body (body parts, attachment point, physique control and its sliders).

Used by tools/make_content_catalogue.py, which writes the files; like that tool the output is
a pure function of the tables below.

The meshes are small stand-ins of the right kind: a body part is a lathe (rings of vertices
around a vertical axis), named per item so that two items' meshes differ. Shape 0 ("Strong")
widens the upper rings, shape 1 ("Fat") the middle ones, each at one frame of weight 100,
which is the top of the physique sliders' range: a slider value goes to the meshes unchanged.
"""
import math
import zlib

PHYSIQUE = ["Strong", "Fat"]
SLIDER_RANGE = (0, 100)  # the physique sliders' range is the blend-shape weight range

# Lathe settings per body-part folder: (rings, segments, height, radius).
LATHES = {
    "Head": (4, 8, 0.25, 0.11),
    "Torso": (6, 10, 0.6, 0.18),
    "Hands": (3, 6, 0.12, 0.05),
    "Legs": (6, 8, 0.85, 0.09),
    "Feet": (2, 6, 0.1, 0.06),
    "Garments": (6, 10, 0.55, 0.19),
}


def _round(v):
    return round(v, 4)


def lathe(folder, name):
    rings, segments, height, radius = LATHES[folder]
    # Each item's mesh has its own proportions, from its name (stable across runs).
    scale = 0.9 + (zlib.crc32(name.encode("utf-8")) % 21) / 100.0
    vertices = []
    for r in range(rings):
        y = height * r / (rings - 1)
        for s in range(segments):
            a = 2 * math.pi * s / segments
            vertices.append([_round(radius * scale * math.cos(a)), _round(y), _round(radius * scale * math.sin(a))])
    triangles = []
    for r in range(rings - 1):
        for s in range(segments):
            a, b = r * segments + s, r * segments + (s + 1) % segments
            c, d = a + segments, b + segments
            triangles += [a, c, b, b, c, d]
    return rings, segments, vertices, triangles


def _shape(vertices, rings, segments, weight_of_ring, amount):
    deltas = []
    for i, (x, _, z) in enumerate(vertices):
        w = weight_of_ring(i // segments, rings) * amount
        deltas.append([_round(x * w), 0, _round(z * w)])
    return deltas


def mesh_document(folder, name, shapes):
    """The content file of one mesh; `shapes` names the blend shapes it carries."""
    rings, segments, vertices, triangles = lathe(folder, name)
    document = {"type": "Mesh", "vertices": vertices, "triangles": triangles, "blendShapes": []}
    for shape in shapes:
        if shape == "Strong":  # shoulders and chest: the upper rings widen most
            deltas = _shape(vertices, rings, segments, lambda r, n: r / (n - 1), 0.35)
        else:  # belly and hips: the middle rings widen most
            deltas = _shape(vertices, rings, segments, lambda r, n: 1 - abs(2 * r / (n - 1) - 1), 0.5)
        document["blendShapes"].append({"name": shape, "frames": [{"weight": 100, "deltas": deltas}]})
    return document


# The garment that follows the torso's physique through BlendShapeCopy.
GARMENT = ("Garments", "TorsoShirt")

MATERIALS = {
    "FighterSkin": "RenderTextures/FighterSkin",
    "FighterClothing": "RenderTextures/FighterClothing",
}


def material_document(texture):
    return {"type": "Material", "shader": "Standard", "textures": {"_MainTex": texture}}


def _renderer(mesh, material):
    return {"type": "Engine.SkinnedMeshRenderer",
            "fields": {"sharedMesh": mesh, "sharedMaterials": [f"Materials/{material}"]}}


def body_node(look, root_name):
    """The fighter's body under its root object `root_name`, dressed as `look` says (slot
    name -> item path); the appearance builder replaces meshes and the hair when the fighter
    starts, so these are what shows before that."""
    def mesh_of(slot):
        return look[slot].replace("Items/", "Meshes/")

    def ref(path):
        return {"object": f"{root_name}/Body/{path}"}

    parts = [("Head", "Head"), ("HairStyle", "HairAttachment"), ("Torso", "Torso"), ("Hands", "Hands"),
             ("Legs", "Legs"), ("Feet", "Feet")]
    return {"name": "Body", "components": [
        {"type": "PlayerBodyParts", "fields": {"playerBodyParts": [
            {"bodyType": slot, "bodyPartReference": ref(name)} for slot, name in parts]}},
        {"type": "BodyStrongFatBlendShapeControl", "fields": {
            "_torsoObject": ref("Torso"), "_handsObject": ref("Hands"), "_legsObject": ref("Legs"),
            "_feetObject": ref("Feet"),
            "_strongSlider": {"object": "PhysiqueControls/StrongSlider"},
            "_fatSlider": {"object": "PhysiqueControls/FatSlider"}}},
        {"type": "SetPlayerTexture"}],
        "children": [
            {"name": "Head", "components": [_renderer(mesh_of("headMesh"), "FighterSkin")]},
            {"name": "HairAttachment",
             "children": [{"template": look["hairPrefab"].replace("Items/", "Templates/")}]},
            {"name": "Torso", "components": [_renderer(mesh_of("torsoMesh"), "FighterSkin")], "children": [
                {"name": "Shirt", "components": [
                    _renderer(f"Meshes/{GARMENT[0]}/{GARMENT[1]}", "FighterClothing"),
                    {"type": "BlendShapeCopy", "fields": {"SourceObject": ref("Torso")}}]}]},
            {"name": "Hands", "components": [_renderer(mesh_of("handsMesh"), "FighterClothing")]},
            {"name": "Legs", "components": [_renderer(mesh_of("legsMesh"), "FighterClothing")]},
            {"name": "Feet", "components": [_renderer(mesh_of("feetMesh"), "FighterClothing")]},
        ]}


def physique_controls(strong, fat):
    """The two physique sliders, at the fighter's authored values."""
    low, high = SLIDER_RANGE

    def slider(name, value):
        return {"name": name, "components": [{"type": "Engine.UI.Slider", "fields": {
            "minValue": low, "maxValue": high, "wholeNumbers": False, "value": value}}]}

    return {"name": "PhysiqueControls", "children": [slider("StrongSlider", strong), slider("FatSlider", fat)]}
