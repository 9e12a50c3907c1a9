#!/usr/bin/env python3
"""Writes the customization screen's content files: the screen template, the item-button and
message-box templates and the small sprites they show.

Run from anywhere:  python3 tools/make_content_screen.py [content-folder]
It rewrites content/UI and nothing else; the game scene (tools/make_content_catalogue.py)
places the screen template as one of its roots. The output is a pure function of the tables
below: edit them and run the tool again rather than editing the JSON by hand.

Screen units are pixels of a 1280 x 720 screen whose bottom-left corner is world (0, 0).
Layout containers place the buttons; the coordinates here place the containers.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_content_art import png_bytes  # noqa: E402
from make_content_catalogue import write_json  # noqa: E402

SCREEN_W, SCREEN_H = 1280, 720
CANVAS = "CustomizationCanvas"

# Tab pages, in tab order: (tab name, tab icon, [(panel list name, CustomizationType, isColor)]).
PAGES = [
    ("Body", "Icons/Skin/SkinLight", [
        ("Skins", "Skin", False), ("Eyes", "Eyes", False), ("Faces", "FaceDetails", False),
        ("Lips", "Lips", False), ("Heads", "Head", False)]),
    ("Hair", "Icons/Hair/HairLong", [("HairStyles", "HairStyle", False), ("HairColours", "HairStyle", True)]),
    ("Outfit", "Icons/Top/TopTee", [("Tops", "Top", False), ("Torsos", "Torso", False), ("Shoes", "Feet", False)]),
    ("Gloves", "Icons/Hands/GlovesBoxing", [("Gloves", "Hands", False), ("GloveColours", "Hands", True)]),
    ("Trousers", "Icons/Legs/PantsShorts", [("Trousers", "Legs", False), ("TrouserColours", "Legs", True)]),
    ("Tattoos", "Icons/TattooFront/TattooFrontTribal", [
        ("FrontTattoos", "TattooFront", False), ("BackTattoos", "TattooBack", False),
        ("LeftArmTattoos", "TattooArmLeft", False), ("RightArmTattoos", "TattooArmRight", False)]),
]

# The locked-item message for each unlock type.
MESSAGES = [
    ("AlwaysUnlocked", "Unlock the item this one needs first"),
    ("LevelReward", "Win fights and level up to unlock this item"),
    ("Prize", "Win this item as a prize"),
    ("InApp", "Unlock this item with a purchase"),
    ("SeasonalReward", "This item comes back with its season"),
    ("StoreItem", "Get this item in the store"),
]

TAB_IDLE = [0.55, 0.55, 0.6, 1]
TAB_HOVER = [0.75, 0.75, 0.8, 1]
TAB_ACTIVE = [1, 0.8, 0.2, 1]
BUTTON = 96          # item button side
COLUMNS = 10
SPACING = 10

# Sprites: name -> (fill, border) colours, 8-bit RGBA.
SPRITES = {
    "ButtonNormal": ((235, 235, 240, 255), (120, 120, 130, 255)),
    "ButtonSelected": ((255, 214, 80, 255), (200, 120, 0, 255)),
    "ButtonDisabled": ((150, 150, 155, 255), (90, 90, 95, 255)),
    "Padlock": ((60, 60, 70, 255), (20, 20, 25, 255)),
    "MessageBackground": ((30, 30, 40, 230), (250, 200, 60, 255)),
    "Tab": ((255, 255, 255, 255), (180, 180, 190, 255)),
}
SPRITE_SIZE = 16


def sprite_pixels(fill, border):
    s = SPRITE_SIZE
    return [border if x in (0, s - 1) or y in (0, s - 1) else fill for y in range(s) for x in range(s)]


def ref(path, component=None):
    r = {"object": path}
    if component:
        r["component"] = component
    return r


def rect(w, h):
    return {"type": "Engine.UI.RectTransform", "fields": {"width": w, "height": h}}


def image(sprite=None, colour=None, raycast=True):
    fields = {"raycastTarget": raycast}
    if sprite:
        fields["sprite"] = sprite
    if colour:
        fields["color"] = colour
    return {"type": "Engine.UI.Image", "fields": fields}


def text(value, size=20):
    return {"type": "Engine.UI.Text", "fields": {"text": value, "fontSize": size, "raycastTarget": False}}


def item_button():
    me = "ItemButton"
    return {"type": "Template", "root": {
        "name": me,
        "components": [
            rect(BUTTON, BUTTON), image("UI/Sprites/ButtonNormal"), {"type": "Engine.UI.Button"},
            {"type": "SOButtonExtension", "fields": {
                "background": ref(me, "Engine.UI.Image"),
                "button": ref(me, "Engine.UI.Button"),
                "icon": ref(f"{me}/Icon", "Engine.UI.Image"),
                "padlock": ref(f"{me}/Padlock", "Engine.UI.Image"),
                "normalBackground": "UI/Sprites/ButtonNormal",
                "selectedBackground": "UI/Sprites/ButtonSelected",
                "disabledBackground": "UI/Sprites/ButtonDisabled",
                "disabledOpacity": 0.45}}],
        "children": [
            {"name": "Icon", "components": [rect(72, 72), image(raycast=False)]},
            {"name": "Padlock", "position": [30, 30, 0], "active": False,
             "components": [rect(32, 32), image("UI/Sprites/Padlock", raycast=False)]}]}}


def info_message():
    me = "InfoMessage"
    return {"type": "Template", "root": {
        "name": me,
        "components": [
            rect(640, 100), {"type": "Engine.UI.CanvasGroup"},
            {"type": "UIAnimator", "fields": {
                "canvasGroup": ref(me, "Engine.UI.CanvasGroup"),
                "visibleTime": 1.5, "showAnimationTime": 0.2, "hideAnimationTime": 0.2,
                "displayAtGameObjectsPosition": False, "displayLocalPosition": [0, 0, 0],
                "hideOutOfScreen": False, "hiddenLocalPosition": [0, -60, 0],
                "showEase": "OutBack", "hideEase": "InQuad",
                "showAnimations": ["Fade", "SlideVertical"], "hideAnimations": ["Fade", "SlideVertical"]}},
            {"type": "InfoMessage", "fields": {
                "infoField": ref(f"{me}/Text", "Engine.UI.Text"),
                "background": ref(f"{me}/Background", "Engine.UI.Image"),
                "uiAnimator": ref(me, "UIAnimator")}}],
        "children": [
            {"name": "Background", "components": [rect(640, 100), image("UI/Sprites/MessageBackground", raycast=False)]},
            {"name": "Text", "components": [rect(600, 80), text("", 24)]}]}}


def panel_list(name, y, rows):
    height = rows * BUTTON + (rows - 1) * SPACING + 2 * SPACING
    return {"name": name, "position": [0, y, 0], "components": [
        rect(COLUMNS * BUTTON + (COLUMNS - 1) * SPACING + 2 * SPACING, height),
        {"type": "Engine.UI.LayoutGroup", "fields": {
            "columns": COLUMNS, "spacing": SPACING, "padding": SPACING,
            "cellWidth": BUTTON, "cellHeight": BUTTON}}]}, height


def screen():
    tabs, pages, panels = [], [], []
    page_h = 540
    for index, (tab, icon, lists) in enumerate(PAGES):
        tab_path = f"{CANVAS}/Tabs/{tab}Tab"
        tabs.append({"name": f"{tab}Tab", "components": [
            rect(180, 60), image("UI/Sprites/Tab", TAB_IDLE),
            {"type": "TabButton", "fields": {
                "tabGroup": ref(f"{CANVAS}/Tabs", "TabGroup"), "icon": ref(f"{tab_path}/Icon")}}],
            "children": [
                {"name": "Icon", "position": [-60, 0, 0], "components": [rect(40, 40), image(icon, raycast=False)]},
                {"name": "Label", "position": [20, 0, 0], "components": [rect(110, 40), text(tab)]}]})
        # Stack the page's lists from the top; a page of many slot types gets one row each.
        rows = 1 if len(lists) > 2 else 2
        y = page_h / 2
        children = []
        for name, slot, is_colour in lists:
            node, height = panel_list(name, 0, rows)
            y -= height / 2
            node["position"] = [0, y, 0]
            y -= height / 2 + SPACING
            children.append(node)
            panels.append({"itemsType": slot, "isColor": is_colour,
                           "buttonsParent": ref(f"{CANVAS}/Pages/{tab}Page/{name}", "Engine.UI.LayoutGroup")})
        pages.append({"name": f"{tab}Page", "active": index == 0,
                      "components": [rect(1200, page_h)], "children": children})

    genders = []
    for gender, x in (("Female", -100), ("Male", 100)):
        me = f"{CANVAS}/Gender/{gender}"
        genders.append({"name": gender, "position": [x, 0, 0], "components": [
            rect(180, 60), image("UI/Sprites/ButtonNormal"), {"type": "Engine.UI.Button"},
            {"type": "PhysiqueButtonExtension", "fields": {
                "gender": gender, "background": ref(me, "Engine.UI.Image"), "button": ref(me, "Engine.UI.Button"),
                "normalBackground": "UI/Sprites/ButtonNormal", "selectedBackground": "UI/Sprites/ButtonSelected",
                "disabledBackground": "UI/Sprites/ButtonDisabled"}}],
            "children": [{"name": "Label", "components": [rect(160, 40), text(gender)]}]})

    return {"type": "Template", "root": {
        "name": CANVAS, "position": [SCREEN_W / 2, SCREEN_H / 2, 0],
        "components": [
            rect(SCREEN_W, SCREEN_H),
            {"type": "CustomizationPanel", "fields": {
                "buttonPrefab": "UI/ItemButton",
                "femaleButton": ref(f"{CANVAS}/Gender/Female", "PhysiqueButtonExtension"),
                "maleButton": ref(f"{CANVAS}/Gender/Male", "PhysiqueButtonExtension"),
                "panels": panels}}],
        "children": [
            {"name": "EventSystem", "components": [{"type": "Engine.UI.EventSystem"}]},
            {"name": "Tabs", "position": [0, 310, 0], "components": [
                rect(1200, 80),
                {"type": "Engine.UI.LayoutGroup", "fields": {"spacing": 10, "padding": 10}},
                {"type": "TabGroup", "fields": {
                    "tabIdle": TAB_IDLE, "tabHover": TAB_HOVER, "tabActive": TAB_ACTIVE,
                    "selectedTab": ref(f"{CANVAS}/Tabs/{PAGES[0][0]}Tab", "TabButton"),
                    "selectedScale": 1.1, "iconScale": 1.3,
                    "tabPages": [ref(f"{CANVAS}/Pages/{tab}Page") for tab, _, _ in PAGES]}}],
             "children": tabs},
            {"name": "Pages", "position": [0, -10, 0], "components": [rect(1200, page_h)], "children": pages},
            {"name": "Gender", "position": [0, -320, 0], "components": [rect(400, 60)], "children": genders},
            {"name": "InfoDisplayer", "position": [0, -200, 0], "components": [
                rect(640, 100),
                {"type": "InfoDisplayer", "fields": {
                    "prefab": "UI/InfoMessage",
                    "infoTexts": [{"unlockType": t, "message": m} for t, m in MESSAGES]}}]}]}}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
    for name, (fill, border) in SPRITES.items():
        path = os.path.join(root, "UI", "Sprites", name + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png_bytes(SPRITE_SIZE, SPRITE_SIZE, sprite_pixels(fill, border)))
    write_json(root, "UI/ItemButton", item_button())
    write_json(root, "UI/InfoMessage", info_message())
    write_json(root, "UI/CustomizationScreen", screen())
    print(f"wrote the customization screen ({len(PAGES)} tabs) and {len(SPRITES)} sprites under "
          f"{os.path.normpath(os.path.join(root, 'UI'))}")


if __name__ == "__main__":
    main()
