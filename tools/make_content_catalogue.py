#!/usr/bin/env python3
"""Writes the customization catalogue's content files from the tables below.

Run from anywhere:  python3 tools/make_content_catalogue.py [content-folder]
It rewrites content/Items, content/Prizes, content/Meshes, content/Materials, content/Templates,
content/RenderTextures, content/Characters and content/Scenes/Game.json, and nothing else. The
scene also holds the arena the fighter stands in (camera, light, floor; fighter_model.py).
The images those files name come from tools/make_content_art.py. Like that tool, the output is
a pure function of the tables (no randomness, no clock): edit a table and run it again rather
than editing the JSON by hand.

What the catalogue has to show (each rule of the customization model has an item that takes
part in it):
- every slot type of the fighter has base items; hair, gloves and trousers also have colours
  whose applicableOnObjects name some but not all of the slot's base items;
- female-, male- and both-gender items, both-gender items with and without a default gender;
- AlwaysUnlocked dependency chains in catalogue order (front tattoos: all start unlocked) and
  against it (back tattoos: the tiger comes before the koi it needs and starts locked), and
  AlwaysUnlocked items whose dependency is a level reward (pink gloves) or an in-app item
  (star tattoo);
- LevelReward, Prize, InApp, SeasonalReward and StoreItem items, and a level prize list with
  two currency entries.
"""
import hashlib
import json
import os
import sys

import fighter_model

BOTH, FEMALE, MALE = "Both", "Female", "Male"
AU, LEVEL, PRIZE, INAPP, SEASONAL, STORE = (
    "AlwaysUnlocked", "LevelReward", "Prize", "InApp", "SeasonalReward", "StoreItem")

# Item tables, in catalogue order within each group:
#   name: (gender, defaultGender, unlockType, extra)
# extra may hold "dependency" (an item name), "applies" (base item names, for colours),
# "prize" (the prizeType of a prize item) and "description".

SKINS = {
    "SkinLight": (BOTH, BOTH, AU, {"description": "Light skin"}),
    "SkinTan": (BOTH, BOTH, AU, {"description": "Tanned skin"}),
    "SkinDark": (BOTH, BOTH, LEVEL, {"description": "Dark skin"}),
    "SkinPale": (BOTH, BOTH, STORE, {"description": "Pale skin"}),
}
EYES = {
    "EyesBrown": (BOTH, BOTH, AU, {}),
    "EyesBlue": (BOTH, BOTH, AU, {}),
    "EyesGreen": (BOTH, BOTH, PRIZE, {"prize": "CustomizationItem"}),
    "EyesViolet": (BOTH, BOTH, INAPP, {}),
}
FACES = {
    "FaceClean": (BOTH, BOTH, AU, {}),
    "FaceFreckles": (BOTH, BOTH, AU, {}),
    "FaceScar": (MALE, BOTH, AU, {}),
    "FaceBlush": (FEMALE, BOTH, AU, {}),
    "FaceWarPaint": (BOTH, BOTH, SEASONAL, {}),
}
LIPS = {
    "LipsNatural": (BOTH, BOTH, AU, {}),
    "LipsThin": (MALE, BOTH, AU, {}),
    "LipsRed": (FEMALE, BOTH, AU, {}),
    "LipsGloss": (FEMALE, BOTH, LEVEL, {}),
}
HAIR_STYLES = {
    "HairCrewCut": (MALE, MALE, AU, {}),
    "HairLong": (BOTH, FEMALE, AU, {}),
    "HairMohawk": (MALE, BOTH, LEVEL, {}),
    "HairBun": (FEMALE, BOTH, AU, {}),
    "HairBraids": (FEMALE, BOTH, PRIZE, {"prize": "CustomizationItem"}),
    "HairBald": (BOTH, MALE, AU, {}),
}
# No colour applies to the bald head.
HAIR_COLOURS = {
    "HairBlack": (BOTH, BOTH, AU, {"applies": ["HairCrewCut", "HairLong", "HairMohawk", "HairBun", "HairBraids"]}),
    "HairBrown": (BOTH, BOTH, AU, {"applies": ["HairCrewCut", "HairLong", "HairBun"]}),
    "HairBlonde": (BOTH, BOTH, AU, {"applies": ["HairLong", "HairBun", "HairBraids"]}),
    "HairRed": (BOTH, BOTH, LEVEL, {"applies": ["HairMohawk", "HairLong"]}),
}
HEADS = {
    "HeadMale": (MALE, BOTH, AU, {}),
    "HeadFemale": (FEMALE, BOTH, AU, {}),
    "HeadMaleBeard": (MALE, BOTH, STORE, {}),
}
TORSOS = {
    "TorsoMale": (MALE, BOTH, AU, {}),
    "TorsoFemale": (FEMALE, BOTH, AU, {}),
}
TOPS = {
    "TopTank": (BOTH, MALE, AU, {}),
    "TopSports": (FEMALE, FEMALE, AU, {}),
    "TopTee": (BOTH, BOTH, AU, {}),
    "TopCrop": (FEMALE, BOTH, INAPP, {}),
    "TopHoodie": (MALE, BOTH, AU, {}),
}
GLOVES = {
    "GlovesBoxing": (BOTH, BOTH, AU, {}),
    "GlovesMMA": (BOTH, BOTH, AU, {}),
    "GlovesWraps": (BOTH, BOTH, LEVEL, {}),
}
GLOVE_COLOURS = {
    "GloveRed": (BOTH, BOTH, AU, {"applies": ["GlovesBoxing", "GlovesMMA"]}),
    "GloveBlue": (BOTH, BOTH, AU, {"applies": ["GlovesMMA", "GlovesWraps"]}),
    "GloveBlack": (BOTH, BOTH, AU, {"applies": ["GlovesBoxing", "GlovesWraps"]}),
    "GloveGold": (BOTH, BOTH, LEVEL, {"applies": ["GlovesBoxing"]}),
    "GlovePink": (BOTH, BOTH, AU, {"applies": ["GlovesMMA", "GlovesWraps"], "dependency": "GloveGold"}),
}
PANTS = {
    "PantsShorts": (BOTH, MALE, AU, {}),
    "PantsLeggings": (FEMALE, FEMALE, AU, {}),
    "PantsTrunks": (MALE, BOTH, AU, {}),
    "PantsKilt": (BOTH, BOTH, SEASONAL, {}),
}
PANTS_COLOURS = {
    "PantsBlack": (BOTH, BOTH, AU, {"applies": ["PantsShorts", "PantsLeggings", "PantsTrunks"]}),
    "PantsRed": (BOTH, BOTH, AU, {"applies": ["PantsShorts", "PantsTrunks"]}),
    "PantsWhite": (BOTH, BOTH, AU, {"applies": ["PantsShorts", "PantsLeggings", "PantsKilt"]}),
    "PantsCamo": (BOTH, BOTH, PRIZE, {"applies": ["PantsShorts", "PantsKilt"], "prize": "CustomizationItem"}),
}
FEET = {
    "FeetSneakers": (BOTH, BOTH, AU, {}),
    "FeetBoots": (BOTH, BOTH, AU, {}),
    "FeetSandals": (BOTH, BOTH, STORE, {}),
}
TATTOO_FRONT = {  # a chain in catalogue order: all three start unlocked
    "TattooFrontNone": (BOTH, BOTH, AU, {}),
    "TattooFrontTribal": (BOTH, BOTH, AU, {}),
    "TattooFrontDragon": (BOTH, BOTH, AU, {"dependency": "TattooFrontTribal"}),
    "TattooFrontPhoenix": (BOTH, BOTH, AU, {"dependency": "TattooFrontDragon"}),
}
TATTOO_BACK = {  # the tiger needs the koi, which comes after it: the tiger starts locked
    "TattooBackNone": (BOTH, BOTH, AU, {}),
    "TattooBackWings": (BOTH, BOTH, AU, {}),
    "TattooBackTiger": (BOTH, BOTH, AU, {"dependency": "TattooBackKoi"}),
    "TattooBackKoi": (BOTH, BOTH, AU, {"dependency": "TattooBackWings"}),
}
TATTOO_ARM_LEFT = {
    "TattooArmLeftNone": (BOTH, BOTH, AU, {}),
    "TattooArmLeftRose": (BOTH, BOTH, AU, {}),
    "TattooArmLeftThorns": (BOTH, BOTH, LEVEL, {}),
}
TATTOO_ARM_RIGHT = {
    "TattooArmRightNone": (BOTH, BOTH, AU, {}),
    "TattooArmRightAnchor": (BOTH, BOTH, AU, {}),
    "TattooArmRightSkull": (BOTH, BOTH, INAPP, {}),
    "TattooArmRightStars": (BOTH, BOTH, AU, {"dependency": "TattooArmRightSkull"}),
}

# Groups in catalogue order: (table, folder, customizationType, parts, isClothing). Parts say
# what an item of the group carries: "tex" (Textures/<folder>/<name>), "mesh"
# (Meshes/<folder>/<name>), "prefab" (Templates/<folder>/<name>).
GROUPS = [
    (SKINS, "Skin", "Skin", ["tex"], False),
    (EYES, "Eyes", "Eyes", ["tex"], False),
    (FACES, "Face", "FaceDetails", ["tex"], False),
    (LIPS, "Lips", "Lips", ["tex"], False),
    (HAIR_STYLES, "Hair", "HairStyle", ["prefab"], False),
    (HAIR_COLOURS, "Hair", "HairStyle", ["tex"], False),
    (HEADS, "Head", "Head", ["mesh"], False),
    (TORSOS, "Torso", "Torso", ["mesh"], False),
    (TOPS, "Top", "Top", ["tex"], True),
    (GLOVES, "Hands", "Hands", ["mesh"], True),
    (GLOVE_COLOURS, "Hands", "Hands", ["tex"], True),
    (PANTS, "Legs", "Legs", ["mesh"], True),
    (PANTS_COLOURS, "Legs", "Legs", ["tex"], True),
    (FEET, "Feet", "Feet", ["tex", "mesh"], True),
    (TATTOO_FRONT, "TattooFront", "TattooFront", ["tex"], False),
    (TATTOO_BACK, "TattooBack", "TattooBack", ["tex"], False),
    (TATTOO_ARM_LEFT, "TattooArmLeft", "TattooArmLeft", ["tex"], False),
    (TATTOO_ARM_RIGHT, "TattooArmRight", "TattooArmRight", ["tex"], False),
]

# Meshes: the body meshes carry the physique shapes at index 0 (strong) and 1 (fat); their
# geometry comes from tools/fighter_model.py.
PHYSIQUE = fighter_model.PHYSIQUE
MESH_FOLDERS = {"Head": [], "Torso": PHYSIQUE, "Hands": PHYSIQUE, "Legs": PHYSIQUE, "Feet": PHYSIQUE}

# Currency entries of the level prize list: name -> (prizeType, prizeValue, icon).
CURRENCY_PRIZES = {
    "GoldPile": ("SoftCurrency", 250, "Icons/Currency/Gold"),
    "GemPouch": ("HardCurrency", 5, "Icons/Currency/Gems"),
}
LEVEL_PRIZES = ["SkinDark", "GoldPile", "HairMohawk", "GloveGold", "GemPouch", "LipsGloss",
                "GlovesWraps", "HairRed", "TattooArmLeftThorns"]

# The fighter as authored: slot -> item name, in slot order. Two slots hold the same feet
# item (its texture and its mesh).
FIGHTER = [
    ("skinTexture", "SkinLight"), ("eyeTexture", "EyesBrown"), ("hairTexture", "HairBlack"),
    ("faceTexture", "FaceClean"), ("lipsTexture", "LipsNatural"), ("frontTexture", "TattooFrontNone"),
    ("backTexture", "TattooBackNone"), ("armLeftTexture", "TattooArmLeftNone"),
    ("armRightTexture", "TattooArmRightNone"), ("shirtTexture", "TopTank"), ("pantsTexture", "PantsBlack"),
    ("handsTexture", "GloveRed"), ("feetTexture", "FeetSneakers"), ("headMesh", "HeadMale"),
    ("hairPrefab", "HairCrewCut"), ("torsoMesh", "TorsoMale"), ("handsMesh", "GlovesBoxing"),
    ("legsMesh", "PantsShorts"), ("feetMesh", "FeetSneakers"),
]

WHITE = [1, 1, 1, 1]


def asset_id(path):
    return hashlib.md5(path.encode("utf-8")).hexdigest()[:12]


def write_json(root, rel, document):
    path = os.path.join(root, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(document, f, indent=2)
        f.write("\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content")

    paths = {}  # item name -> resource path
    for table, folder, _, _, _ in GROUPS:
        for name in table:
            paths[name] = f"Items/{folder}/{name}"

    catalogue = []
    meshes = set()
    templates = set()
    for table, folder, slot_type, parts, clothing in GROUPS:
        for name, (gender, default_gender, unlock, extra) in table.items():
            path = paths[name]
            fields = {
                "id": asset_id(path),
                "customizationType": slot_type,
                "gender": gender,
                "defaultGender": default_gender,
                "isClothing": clothing,
            }
            if "applies" in extra:
                fields["applicableOnObjects"] = [paths[base] for base in extra["applies"]]
            if "tex" in parts:
                fields["texObject"] = f"Textures/{folder}/{name}"
            if "mesh" in parts:
                fields["meshObject"] = f"Meshes/{folder}/{name}"
                meshes.add((folder, name))
            if "prefab" in parts:
                fields["prefab"] = f"Templates/{folder}/{name}"
                templates.add((folder, name))
            fields["colorValue"] = WHITE
            fields["icon"] = f"Icons/{folder}/{name}"
            if "dependency" in extra:
                fields["dependency"] = paths[extra["dependency"]]
            fields["description"] = extra.get("description", name)
            fields["unlockType"] = unlock
            fields["prizeType"] = extra.get("prize", "None")
            fields["prizeValue"] = 0
            fields["consumable"] = False
            write_json(root, path, {"type": "ItemSO", "fields": fields})
            catalogue.append(path)

    prize_paths = {}
    for name, (prize_type, value, icon) in CURRENCY_PRIZES.items():
        path = f"Prizes/{name}"
        prize_paths[name] = path
        write_json(root, path, {"type": "ItemSO", "fields": {
            "id": asset_id(path), "customizationType": "None", "colorValue": WHITE, "icon": icon,
            "description": "Gold" if prize_type == "SoftCurrency" else "Gems", "unlockType": LEVEL,
            "prizeType": prize_type, "prizeValue": value, "consumable": True}})

    for folder, name in sorted(meshes):
        write_json(root, f"Meshes/{folder}/{name}", fighter_model.mesh_document(folder, name, MESH_FOLDERS[folder]))
    garment_folder, garment = fighter_model.GARMENT
    write_json(root, f"Meshes/{garment_folder}/{garment}",
               fighter_model.mesh_document(garment_folder, garment, PHYSIQUE))
    for name, texture in fighter_model.MATERIALS.items():
        write_json(root, f"Materials/{name}", fighter_model.material_document(texture))

    for folder, name in sorted(templates):
        # One object under the attachment point, with the strands' mesh (none when bald).
        write_json(root, f"Templates/{folder}/{name}", fighter_model.hair_template(name))
        strands = fighter_model.hair_mesh_document(name)
        if strands is not None:
            write_json(root, f"Meshes/{folder}/{name}", strands)
    for path, document in fighter_model.ARENA_MESHES.items():
        write_json(root, f"Meshes/{path}", document)
    for name, document in fighter_model.ARENA_MATERIALS.items():
        write_json(root, f"Materials/{name}", document)

    for name in ("FighterSkin", "FighterClothing"):
        write_json(root, f"RenderTextures/{name}", {"type": "RenderTexture", "width": 1024, "height": 1024})

    look = {slot: paths[item] for slot, item in FIGHTER}
    write_json(root, "Characters/DefaultFighter", {"type": "CharacterSO", "fields": {
        "id": asset_id("Characters/DefaultFighter"),
        "skinRenderTexture": "RenderTextures/FighterSkin",
        "clothingRenderTexture": "RenderTextures/FighterClothing",
        "strongSlider": 0, "fatSlider": 0, **look}})

    fighter_fields = {
        "skinRenderTexture": "RenderTextures/FighterSkin",
        "clothingRenderTexture": "RenderTextures/FighterClothing",
        "gender": MALE, "strongSlider": 0, "fatSlider": 0, **look}
    body = fighter_model.body_node(look, "Fighter")
    scene = {"type": "Scene", "name": "Game", "roots": fighter_model.arena_nodes() + [
        {"name": "CustomizationManager", "components": [
            {"type": "FolderLoader", "fields": {"folderPath": "Items", "filePaths": catalogue}},
            {"type": "CustomizableItemsManager", "fields": {
                "config": {"object": "CustomizationManager", "component": "FolderLoader"}}}]},
        {"name": "RewardsManager", "components": [
            {"type": "RewardsManager", "fields": {
                "levelPrizes": [prize_paths.get(name) or paths[name] for name in LEVEL_PRIZES],
                "lastHardCurrencyValue": 5, "lastSoftCurrencyValue": 100,
                "softCurrencyDefaultSprite": "Icons/Currency/Gold",
                "hardCurrencyDefaultSprite": "Icons/Currency/Gems"}}]},
        {"name": "Fighter", "tag": "Player", "components": [
            {"type": "Player", "fields": fighter_fields},
            {"type": "TexGenSkin", "fields": {"characterData": "Characters/DefaultFighter"}},
            {"type": "TexGenClothing", "fields": {"characterData": "Characters/DefaultFighter"}}],
         "children": [body]},
        fighter_model.physique_controls(fighter_fields["strongSlider"], fighter_fields["fatSlider"]),
        # The customization screen (tools/make_content_screen.py writes the template).
        {"template": "UI/CustomizationScreen"},
        # The arena's crowd behind the fighter (tools/make_content_crowd.py writes both).
        {"template": "Crowd/Grandstand", "name": "Grandstand", "position": [0, 0, 12]},
        {"template": "Crowd/Crowd", "name": "Crowd", "position": [0, 0, 9]},
        # The fight-and-menu flow (tools/make_content_flow.py writes the graph).
        {"name": "GameFlow", "components": [{"type": "Fsm.StateMachine", "fields": {"graph": "Graphs/GameFlow"}}]}]}
    write_json(root, "Scenes/Game", scene)
    print(f"wrote {len(catalogue)} items, {len(CURRENCY_PRIZES)} prizes, {len(meshes)} meshes and "
          f"{len(templates)} templates under {os.path.normpath(root)}")


if __name__ == "__main__":
    main()
