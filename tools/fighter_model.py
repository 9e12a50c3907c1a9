"""The fighter's model as content: body meshes with the physique blend shapes, the garment
that follows the torso, the hair styles, the materials that show the composed textures, and
the object tree of the fighter's body (body parts, attachment point, physique control and its
sliders).

Used by tools/make_content_catalogue.py, which writes the files; like that tool the output is
a pure function of the tables below.

The body is made of lathes: rings of vertices around an axis, closed at their ends. The
fighter stands on the origin, about 1.8 units tall, facing -z (towards the camera), so its
left side is at +x. Every mesh is in the fighter's own space; the body-part objects sit at
the origin.

Texture coordinates follow the atlas the texture generators compose (see
game/customization/texture_layers.h), v from the bottom of the texture:

  skin texture      head       [0, 0.5] x [0.5, 1]   eyes on the front, the hair colour on the crown
                    torso      [0.5, 1] x [0.5, 1]   front half [0.5, 0.75] (front tattoo),
                                                     back half [0.75, 1] (back tattoo)
                    left arm   [0, 0.25] x [0.25, 0.5]
                    right arm  [0, 0.25] x [0, 0.25]
                    hair       [0.25, 0.5] x [0.9375, 1]  (the hair styles' strands)
  clothing texture  shirt      [0, 0.5] x [0.5, 1]
                    trousers   [0.5, 1] x [0.5, 1]
                    gloves     [0, 0.5] x [0, 0.5]
                    shoes      [0.5, 1] x [0, 0.5]

Around a lathe, u runs with the angle; along it, v runs from the part's far end to its near
one. Each rectangle is used a little inside its edges, so that bilinear filtering never
reaches a neighbour's layer.

Shape 0 ("Strong") widens the shoulders, chest and arms, shape 1 ("Fat") the belly, hips and
thighs, each at one frame of weight 100, which is the top of the physique sliders' range: a
slider value goes to the meshes unchanged.
"""
import math
import zlib

PHYSIQUE = ["Strong", "Fat"]
SLIDER_RANGE = (0, 100)  # the physique sliders' range is the blend-shape weight range

SEGMENTS = 16
INSET = 0.008  # how far inside its atlas rectangle a part's coordinates stay


def _round(v):
    return round(v, 4)


def _variation(name):
    """Each item's mesh has its own proportions, from its name (stable across runs)."""
    return 0.94 + (zlib.crc32(name.encode("utf-8")) % 13) / 100.0


class Part:
    """One lathe: `profile` lists (height, radius) from the far end to the near one, around the
    vertical line through `centre` (x, z). `uv` is the atlas rectangle (u0, u1, v0, v1); `front`
    is the u at the lathe's -z side. `strong` and `fat` give each ring's radial growth at weight
    100 (a fraction of its radius), and `shift` moves the whole part by a vector under Strong."""

    def __init__(self, profile, centre, uv, front=None, strong=None, fat=None, shift=(0, 0, 0), squash=1.0,
                 segments=SEGMENTS):
        self.profile = profile
        self.segments = segments
        self.centre = centre
        self.uv = uv
        self.front = front
        self.strong = strong or (lambda t: 0.0)
        self.fat = fat or (lambda t: 0.0)
        self.shift = shift
        self.squash = squash  # depth (z) over width (x)


def build(parts, shapes):
    """A mesh document from parts: positions, coordinates, triangles and shape frames."""
    vertices, uvs, triangles = [], [], []
    deltas = {name: [] for name in shapes}
    for part in parts:
        u0, u1, v0, v1 = part.uv
        u0, u1, v0, v1 = u0 + INSET, u1 - INSET, v0 + INSET, v1 - INSET
        rings = len(part.profile)
        first = len(vertices)
        # The seam: the angle at which u starts, so that `front` faces -z.
        phase = 0.0
        if part.front is not None:
            phase = 1.5 * math.pi - (part.front - u0) / (u1 - u0) * 2 * math.pi
        segments = part.segments
        for r, (y, radius) in enumerate(part.profile):
            t = r / (rings - 1)
            for s in range(segments + 1):  # the seam's vertex twice, once per side
                a = phase + 2 * math.pi * s / segments
                dx, dz = math.cos(a), math.sin(a) * part.squash
                vertices.append([_round(part.centre[0] + radius * dx), _round(y), _round(part.centre[1] + radius * dz)])
                uvs.append([_round(u0 + (u1 - u0) * s / segments), _round(v1 - (v1 - v0) * t)])
                for name in shapes:
                    grow = part.strong(t) if name == "Strong" else part.fat(t)
                    move = part.shift if name == "Strong" else (0, 0, 0)
                    deltas[name].append([_round(radius * dx * grow + move[0]), _round(move[1]),
                                         _round(radius * dz * grow + move[2])])
        row = segments + 1
        for r in range(rings - 1):
            for s in range(segments):
                a = first + r * row + s
                b, c, d = a + 1, a + row, a + row + 1
                triangles += [a, c, b, b, c, d]
    document = {"type": "Mesh", "vertices": vertices, "uv": uvs, "triangles": triangles, "blendShapes": []}
    for name in shapes:
        document["blendShapes"].append({"name": name, "frames": [{"weight": 100, "deltas": deltas[name]}]})
    return document


def _ellipsoid(top, bottom, radius, rings=7, flat=0.0):
    """A closed round profile from `top` down to `bottom`."""
    out = []
    for r in range(rings):
        a = math.pi * r / (rings - 1)
        out.append((top - (top - bottom) * (1 - math.cos(a)) / 2, max(radius * math.sin(a), flat if 0 < r < rings - 1 else 0)))
    return out


def _bell(t, centre, width):
    return math.exp(-((t - centre) / width) ** 2)


# The skeleton's proportions.
HIP, SHOULDER, NECK, CROWN = 0.92, 1.42, 1.5, 1.8
ARM_X = 0.27


HEAD_SEGMENTS = 24
EYE_SPREAD = 40.0  # degrees either side of the face's middle that the eyes' rectangle spans


def _mirror(a, b, f):
    return a + (b - a) * f


def head(name):
    k = _variation(name)
    profile = [(CROWN, 0.0), (1.78, 0.06 * k), (1.74, 0.1 * k), (1.7, 0.115 * k), (1.65, 0.115 * k),
               (1.6, 0.105 * k), (1.55, 0.08 * k), (1.52, 0.0)]
    document = build([Part(profile, (0, 0), (0, 0.5, 0.5, 1), front=0.0, squash=1.08, segments=HEAD_SEGMENTS)], [])
    # The face rectangle is mapped as a mirror image about the face's middle, so that the
    # eyes' rectangle (its bottom-left eighth) shows twice, once either side of the nose:
    # u runs from 0 at the middle to 0.125 at EYE_SPREAD degrees, then on to 0.5 at the back
    # of the head; v puts the eyes' band (0.5 to 0.625) at eye height and the hair colour
    # (the top sixteenth) on the crown.
    stops = [(CROWN, 1 - INSET), (1.71, 0.625), (1.64, 0.5 + INSET), (1.52, 0.5 + INSET)]
    for vertex, uv in zip(document["vertices"], document["uv"]):
        x, y, z = vertex
        off = abs(math.degrees(math.atan2(x, -z)))  # 0 facing -z, 180 at the back
        if off <= EYE_SPREAD:
            u = _mirror(INSET, 0.125, off / EYE_SPREAD)
        else:
            u = _mirror(0.125, 0.5 - INSET, (off - EYE_SPREAD) / (180.0 - EYE_SPREAD))
        uv[0] = _round(u)
        for (ya, va), (yb, vb) in zip(stops, stops[1:]):
            if yb <= y <= ya:
                uv[1] = _round(vb + (va - vb) * (y - yb) / (ya - yb))
                break
    return document


def torso(name, shapes):
    k = _variation(name)
    female = "Female" in name
    chest = (0.19 if not female else 0.17) * k
    waist = (0.15 if not female else 0.13) * k
    hips = (0.16 if not female else 0.18) * k
    body = Part([(NECK, 0.0), (NECK, 0.06), (SHOULDER, chest * 0.9), (1.32, chest), (1.18, waist), (1.05, hips),
                 (HIP, hips * 0.95), (HIP - 0.02, 0.0)],
                (0, 0), (0.5, 1, 0.5, 1), front=0.625, squash=0.62,
                strong=lambda t: 0.45 * max(0.0, 1 - 1.6 * t), fat=lambda t: 0.55 * _bell(t, 0.55, 0.25))
    arm = 0.045 * k

    def arm_part(side, uv):
        profile = [(SHOULDER + 0.02, 0.0), (SHOULDER, arm * 1.1), (1.3, arm * 1.15), (1.16, arm), (1.02, arm * 0.8),
                   (0.9, arm * 0.7), (0.86, 0.0)]
        # Strong: thicker upper arms, set further out as the shoulders widen.
        return Part(profile, (side * ARM_X * k, 0), uv, front=(uv[0] + uv[1]) / 2,
                    strong=lambda t: 0.7 * _bell(t, 0.3, 0.3), fat=lambda t: 0.2 * _bell(t, 0.3, 0.35),
                    shift=(side * 0.05, 0, 0))

    # The left arm (at +x) and then the right one: the last vertex moves under Strong.
    return build([body, arm_part(1, (0, 0.25, 0.25, 0.5)), arm_part(-1, (0, 0.25, 0, 0.25))], shapes)


def garment(name, shapes):
    k = _variation(name)
    shirt = Part([(NECK - 0.02, 0.075), (SHOULDER, 0.185 * k), (1.32, 0.2 * k), (1.18, 0.165 * k), (1.05, 0.17 * k),
                  (HIP + 0.02, 0.172 * k)],
                 (0, 0), (0, 0.5, 0.5, 1), front=0.25, squash=0.66,
                 strong=lambda t: 0.45 * max(0.0, 1 - 1.6 * t), fat=lambda t: 0.55 * _bell(t, 0.55, 0.25))
    return build([shirt], shapes)


def legs(name, shapes):
    k = _variation(name)
    thigh = 0.085 * k

    def leg(side):
        profile = [(HIP + 0.03, 0.0), (HIP, thigh), (0.7, thigh * 0.9), (0.5, thigh * 0.65), (0.3, thigh * 0.6),
                   (0.12, thigh * 0.5), (0.1, 0.0)]
        return Part(profile, (side * 0.09, 0), (0.5, 1, 0.5, 1), front=0.75,
                    strong=lambda t: 0.25 * _bell(t, 0.3, 0.3), fat=lambda t: 0.45 * _bell(t, 0.15, 0.3))

    return build([leg(1), leg(-1)], shapes)


def hands(name, shapes):
    k = _variation(name)
    size = 0.07 * k

    def glove(side):
        return Part(_ellipsoid(0.9, 0.74, size, rings=6, flat=0.02), (side * (ARM_X + 0.01) * k, -0.01),
                    (0, 0.5, 0, 0.5), front=0.25, strong=lambda t: 0.2, fat=lambda t: 0.05, shift=(side * 0.05, 0, 0))

    return build([glove(1), glove(-1)], shapes)


def feet(name, shapes):
    k = _variation(name)

    def foot(side):
        return Part(_ellipsoid(0.13, 0.0, 0.06 * k, rings=5, flat=0.02), (side * 0.1, -0.04), (0.5, 1, 0, 0.5),
                    front=0.75, squash=1.9, strong=lambda t: 0.05, fat=lambda t: 0.08)

    return build([foot(1), foot(-1)], shapes)


MESHES = {"Head": lambda name, shapes: head(name), "Torso": torso, "Hands": hands, "Legs": legs, "Feet": feet,
          "Garments": garment}


def mesh_document(folder, name, shapes):
    """The content file of one mesh; `shapes` names the blend shapes it carries."""
    return MESHES[folder](name, shapes)


# Hair styles, in the space of the attachment point on the crown (HAIR_POINT): (profile,
# centre offset) lathes. The bald head has none.
HAIR_POINT = (0, CROWN - 0.09, 0.0)
HAIR_UV = (0.25, 0.5, 0.9375, 1.0)


def _cap(radius=0.125, height=0.13):
    return Part([(height, 0.0), (height * 0.85, radius * 0.6), (height * 0.5, radius * 0.95), (0.0, radius),
                 (-0.01, radius * 0.9)], (0, 0.01), HAIR_UV, front=0.3125, squash=1.08)


HAIR_STYLES = {
    "HairCrewCut": [_cap()],
    "HairLong": [_cap(0.13), Part([(0.02, 0.0), (0.0, 0.12), (-0.15, 0.125), (-0.3, 0.1), (-0.32, 0.0)],
                                  (0, 0.03), HAIR_UV, front=0.3125, squash=0.9)],
    "HairMohawk": [_cap(0.118, 0.1), Part([(0.22, 0.0), (0.2, 0.02), (0.1, 0.025), (0.02, 0.02), (0.0, 0.0)],
                                          (0, 0.0), HAIR_UV, front=0.3125, squash=5.0)],
    "HairBun": [_cap(0.128), Part(_ellipsoid(0.2, 0.08, 0.06, rings=5), (0, 0.07), HAIR_UV, front=0.3125)],
    "HairBraids": [_cap(0.128)] + [Part([(0.0, 0.0), (-0.02, 0.025), (-0.3, 0.02), (-0.33, 0.0)],
                                        (side * 0.07, 0.08), HAIR_UV, front=0.3125) for side in (1, -1)],
    "HairBald": [],
}


def hair_mesh_document(name):
    """The strands' mesh of a hair style, or None for a style without strands."""
    parts = HAIR_STYLES[name]
    return build(parts, []) if parts else None


# The garment that follows the torso's physique through BlendShapeCopy.
GARMENT = ("Garments", "TorsoShirt")

MATERIALS = {
    "FighterSkin": "RenderTextures/FighterSkin",
    "FighterClothing": "RenderTextures/FighterClothing",
}


def material_document(texture):
    return {"type": "Material", "shader": "Standard", "textures": {"_MainTex": texture}}


def hair_template(name):
    """The template a hair style item instantiates under the attachment point."""
    strands = {"name": "Strands"}
    if HAIR_STYLES[name]:
        strands["components"] = [
            {"type": "Engine.MeshFilter", "fields": {"sharedMesh": f"Meshes/Hair/{name}"}},
            {"type": "Engine.MeshRenderer", "fields": {"sharedMaterials": ["Materials/FighterSkin"]}}]
    return {"type": "Template", "root": {"name": name, "children": [strands]}}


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
            {"name": "HairAttachment", "position": list(HAIR_POINT),
             "children": [{"template": look["hairPrefab"].replace("Items/", "Templates/")}]},
            {"name": "Torso", "components": [_renderer(mesh_of("torsoMesh"), "FighterSkin")], "children": [
                {"name": "Shirt", "components": [
                    _renderer(f"Meshes/{GARMENT[0]}/{GARMENT[1]}", "FighterClothing"),
                    {"type": "BlendShapeCopy", "fields": {"SourceObject": ref("Torso")}}]}]},
            {"name": "Hands", "components": [_renderer(mesh_of("handsMesh"), "FighterClothing")]},
            {"name": "Legs", "components": [_renderer(mesh_of("legsMesh"), "FighterClothing")]},
            {"name": "Feet", "components": [_renderer(mesh_of("feetMesh"), "FighterClothing")]},
        ]}


# Where the physique sliders sit on the 1280 x 720 screen: bottom right, under the fighter.
SLIDERS_AT = {"StrongSlider": (1010, 120), "FatSlider": (1010, 80)}
SLIDER_SIZE = (260, 22)


def physique_controls(strong, fat):
    """The two physique sliders, at the fighter's authored values, drawn on the screen with a
    label each."""
    low, high = SLIDER_RANGE

    def slider(name, value):
        x, y = SLIDERS_AT[name]
        w, h = SLIDER_SIZE
        label = name.replace("Slider", "")
        return {"name": name, "position": [x, y, 0], "components": [
            {"type": "Engine.UI.RectTransform", "fields": {"width": w, "height": h}},
            {"type": "Engine.UI.Slider", "fields": {
                "minValue": low, "maxValue": high, "wholeNumbers": False, "value": value}}],
            "children": [{"name": "Label", "position": [-w / 2 - 58, 0, 0], "components": [
                {"type": "Engine.UI.RectTransform", "fields": {"width": 80, "height": h}},
                {"type": "Engine.UI.Text", "fields": {"text": label, "fontSize": 18, "raycastTarget": False}}]}]}

    return {"name": "PhysiqueControls", "children": [slider("StrongSlider", strong), slider("FatSlider", fat)]}


# The arena around the fighter: a canvas floor inside a darker apron, lit by one sun, seen by
# a camera that keeps the fighter to the right of the screen, clear of the item buttons.
ARENA_MATERIALS = {
    "ArenaCanvas": {"type": "Material", "shader": "Standard", "color": [0.82, 0.78, 0.7, 1]},
    "ArenaApron": {"type": "Material", "shader": "Standard", "color": [0.25, 0.12, 0.12, 1]},
}


def floor_mesh(radius, sides=8, height=0.0):
    """A flat polygon on the ground, centred on the origin (a cage floor with `sides` sides)."""
    vertices = [[0, height, 0]]
    uvs = [[0.5, 0.5]]
    for s in range(sides):
        a = 2 * math.pi * (s + 0.5) / sides
        vertices.append([_round(radius * math.cos(a)), height, _round(radius * math.sin(a))])
        uvs.append([_round(0.5 + 0.5 * math.cos(a)), _round(0.5 + 0.5 * math.sin(a))])
    triangles = []
    for s in range(sides):
        triangles += [0, 1 + (s + 1) % sides, 1 + s]
    return {"type": "Mesh", "vertices": vertices, "uv": uvs, "triangles": triangles}


ARENA_MESHES = {"Arena/Canvas": floor_mesh(4.0, height=0.0), "Arena/Apron": floor_mesh(5.5, height=-0.01)}


def arena_nodes():
    def floor(name, mesh, material):
        return {"name": name, "components": [
            {"type": "Engine.MeshFilter", "fields": {"sharedMesh": f"Meshes/{mesh}"}},
            {"type": "Engine.MeshRenderer", "fields": {"sharedMaterials": [f"Materials/{material}"]}}]}

    return [
        {"name": "MainCamera", "position": [0.0, 1.45, -4.6], "components": [
            {"type": "Engine.Camera", "fields": {
                "fieldOfView": 40, "nearClipPlane": 0.1, "farClipPlane": 200,
                "backgroundColor": [0.08, 0.09, 0.13, 1], "clearFlags": "SolidColor",
                "lookAtTarget": True, "target": [-1.45, 0.85, 0.0]}}]},
        {"name": "Sun", "rotation": [45, 20, 0], "components": [
            {"type": "Engine.Light", "fields": {"type": "Directional", "color": [1, 0.96, 0.9, 1], "intensity": 0.8}}]},
        {"name": "Arena", "children": [floor("Canvas", "Arena/Canvas", "ArenaCanvas"),
                                       floor("Apron", "Arena/Apron", "ArenaApron")]},
    ]
