#!/usr/bin/env python3
"""Writes the game board into the game scene: the board frame, 25 empty-cell backgrounds, 25 tiles
(row 0 at the top, column 0 at the left) with their animations, and the twelve tile styles.

Tile colours are sampled, light to dark, from a perceptually uniform sequential colormap so that
every step differs in lightness, not in hue alone; each caption takes whichever of a dark and a
white ink contrasts more, and the script refuses a pair below 4.5:1.

    tools/make_board.py [assets/scenes/MainScene.json]

The scene keeps everything else; the "Board" and "GameController" roots are replaced or added. The
controller's panel and label fields name objects of the game screen (SCREEN below), which the scene
must hold.
"""
import json
import sys
from pathlib import Path

# Stops of the colormap at t = 0.0, 0.1, ... 1.0 (dark to light).
STOPS = ["#000004", "#160b39", "#420a68", "#6a176e", "#932667", "#bc3754",
         "#dd513a", "#f37819", "#fca50a", "#f6d746", "#fcffa4"]
DARK_INK, LIGHT_INK = "#000000", "#ffffff"
BOARD = 984.0
GAP = 16.0
CELL = (BOARD - 6 * GAP) / 5
STEP_DELAY = 0.025  # seconds per cell: a whole move stays well under a fifth of a second


def rgb(hexcode):
    return [int(hexcode[i:i + 2], 16) for i in (1, 3, 5)]


def sample(t):
    x = t * (len(STOPS) - 1)
    i = min(int(x), len(STOPS) - 2)
    u = x - i
    a, b = rgb(STOPS[i]), rgb(STOPS[i + 1])
    return "#" + "".join(f"{round(a[k] + (b[k] - a[k]) * u):02x}" for k in range(3))


def luminance(hexcode):
    def lin(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(c) for c in rgb(hexcode))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def styles():
    out = []
    for i in range(12):
        tile = sample(0.96 - i * 0.84 / 11)
        ink = max((DARK_INK, LIGHT_INK), key=lambda c: contrast(tile, c))
        if contrast(tile, ink) < 4.5:
            sys.exit(f"tile {2 << i}: caption contrast {contrast(tile, ink):.2f} is below 4.5")
        out.append({"Number": 2 << i, "TileColor": tile + "ff", "TextColor": ink + "ff"})
    return out


STRETCH = {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}


def grid(name, children):
    return {"name": name, "rect": STRETCH,
            "components": [{"type": "GridLayoutGroup", "cellSize": [CELL, CELL], "spacing": [GAP, GAP],
                            "paddingLeft": int(GAP), "paddingRight": int(GAP), "paddingTop": int(GAP),
                            "paddingBottom": int(GAP), "constraint": "FixedColumnCount", "constraintCount": 5}],
            "children": children}


def tile(r, c):
    return {
        "name": f"Tile{r}{c}",
        "components": [
            {"type": "Tile", "indRow": r, "indCol": c},
            {"type": "Animator", "clips": [
                {"name": "Appear", "duration": 0.12, "easeOut": True, "scale": [[0, 0], [0.12, 1]]},
                {"name": "Merge", "duration": 0.15, "scale": [[0, 1], [0.07, 1.15], [0.15, 1]]}]},
        ],
        "children": [
            {"name": "NumberedCell", "rect": STRETCH,
             "components": [{"type": "Image", "color": "#eee4daff", "cornerRadius": 14}]},
            {"name": "Caption", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-28, -28]},
             "components": [{"type": "Label", "text": "2", "fontSize": 84, "minFontSize": 24, "bold": True,
                             "color": "#1e1a17ff"}]},
        ],
    }


def board():
    cells = [{"name": f"Cell{r}{c}", "components": [{"type": "Image", "color": "#cdc1b4ff", "cornerRadius": 14}]}
             for r in range(5) for c in range(5)]
    tiles = [tile(r, c) for r in range(5) for c in range(5)]
    return {
        "name": "Board",
        "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pos": [0, 40], "size": [BOARD, BOARD]},
        "components": [{"type": "Image", "color": "#b5a797ff", "cornerRadius": 24}],
        "children": [grid("Cells", cells), grid("Tiles", tiles)],
    }


# The game screen's panels and labels the board controller drives; they live in the scene beside the board.
SCREEN = {
    "YouWonText": "GameOverPanel/Card/YouWonText",
    "GameOverText": "GameOverPanel/Card/GameOverText",
    "ShopCenterPanel": "ShopCenterPanel",
    "InventoryPanel": "InventoryPanel",
    "WonCashObj": "GameOverPanel/Card/WonCashObj",
    "GameOverScoreText": "GameOverPanel/Card/GameOverScoreText",
    "TipText": "Canvas/TipText",
    "LevelStatus": "Canvas/LevelStatus",
    "LevelStatusGameOver": "GameOverPanel/Card/LevelStatusGameOver",
    "LevelStatusShop": "ShopCenterPanel/Card/LevelStatusShop",
    "GameTitleText": "Canvas/Title",
    "NewHighScoreText": "GameOverPanel/Card/NewHighScoreText",
    "ShareHighScoreButton": "GameOverPanel/Card/ShareHighScoreButton",
    "GameOverPanel": "GameOverPanel",
    "AlertDialogPanel": "AlertDialogPanel",
    "AlertRestartGamePanel": "AlertRestartGamePanel",
    "Confettis": "GameOverPanel/Confettis",
}


def controller():
    return {
        "name": "GameController",
        "rect": {"size": [0, 0]},
        "components": [
            {"type": "GameManager", "delay": STEP_DELAY, **SCREEN},
            {"type": "InputManager"},
            {"type": "TouchInputManager"},
            {"type": "TileStyleHolder", "TileStyles": styles()},
        ],
    }


def main():
    path = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets/scenes/MainScene.json")
    scene = json.loads(path.read_text(encoding="utf-8"))
    objects = scene["objects"]
    for new in (board(), controller()):
        names = [o["name"] for o in objects]
        if new["name"] in names:
            objects[names.index(new["name"])] = new
        else:
            # The board sits just above the screen's background, under panels added later.
            objects.insert(1 if new["name"] == "Board" else len(objects), new)
    path.write_text(json.dumps(scene, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
