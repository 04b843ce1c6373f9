"""The generator: seeded, the same seed gives the same session; and the
actions as people read them."""

import random

import model
from model import PRESET_NAMES

PRESET_IDS = {name: button for button, name in PRESET_NAMES.items()}
KEYS = ["Up", "Down", "Left", "Right", "Prior", "Next", "Home", "End"]
MARGIN = 60  # how far outside the canvas a stroke's points may lie
# How far past the palette's client area a busy pick's pointer may go, within
# the dialog: to the left (the alpha group), right (the dialog's edge), above
# (the palette's top margin) and below (the dialog under the palette).
BUSY_LEFT, BUSY_RIGHT, BUSY_ABOVE, BUSY_BELOW = 60, 18, 8, 150


def generate(seed, count):
    rng = random.Random(seed)
    actions = []
    boxes = 0
    kinds = ["stroke", "pick", "preset", "keys", "drag", "wheel", "box", "ok"]
    weights = [34, 14, 12, 12, 10, 4, 6, 7]
    while len(actions) < count:
        kind = rng.choices(kinds, weights)[0]
        if kind == "stroke":
            actions.append(["stroke", stroke_points(rng)])
        elif kind == "pick":
            pick = ["pick", edge_biased(rng, model.PALETTE_SIZE), edge_biased(rng, model.PALETTE_SIZE)]
            if rng.random() < 0.3:
                pick += busy_point(rng)
                if not (0 <= pick[3] < model.PALETTE_SIZE and 0 <= pick[4] < model.PALETTE_SIZE):
                    # A pick of a colour other than black first (any row but
                    # the first): a pick that stores black and one that leaves
                    # the slot alone then differ.
                    actions.append(["pick", rng.randrange(model.PALETTE_SIZE), rng.randrange(16, model.PALETTE_SIZE)])
            actions.append(pick)
        elif kind == "preset":
            actions.append(["preset", rng.choice(list(PRESET_IDS))])
        elif kind == "keys":
            actions.append(["keys", [rng.choice(KEYS) for _ in range(rng.randint(1, 4))]])
        elif kind == "drag":
            actions.append(["drag", [rng.randint(-150, 150) for _ in range(rng.randint(1, 3))]])
        elif kind == "wheel":
            actions.append(["wheel", rng.choice([-3, -2, -1, 1, 2, 3])])
        elif kind == "box" and boxes < 2:
            actions.append(["box"])
            boxes += 1
        elif kind == "ok" and boxes > 0:
            actions.append(["ok"])
            boxes -= 1
    return actions[:count]


def busy_point(rng):
    """Where the pointer is, in palette client pixels, when the program gets to
    a press made while it was busy: within the dialog (where Wine follows the
    pointer), on the palette, left or right of it (columns out of the table,
    over its rows), or above or below it (rows out of the table), so that
    every branch of the pick's rule is met."""
    inside_x, inside_y = edge_biased(rng, model.PALETTE_SIZE), edge_biased(rng, model.PALETTE_SIZE)
    side = rng.choice(["on", "left", "right", "above", "below", "below right", "below left"])
    x = {"left": -rng.randint(1, BUSY_LEFT), "right": model.PALETTE_SIZE - 1 + rng.randint(1, BUSY_RIGHT)}.get(side, inside_x)
    y = {"above": -rng.randint(1, BUSY_ABOVE), "below": model.PALETTE_SIZE - 1 + rng.randint(1, BUSY_BELOW)}.get(side, inside_y)
    if side == "below right":
        x, y = model.PALETTE_SIZE - 1 + rng.randint(1, BUSY_RIGHT), model.PALETTE_SIZE - 1 + rng.randint(1, BUSY_BELOW)
    if side == "below left":
        x, y = -rng.randint(1, BUSY_LEFT), model.PALETTE_SIZE - 1 + rng.randint(1, BUSY_BELOW)
    return [x, y]


def edge_biased(rng, size):
    """A coordinate in 0 .. size - 1, its first and last values more often."""
    r = rng.random()
    if r < 0.1:
        return 0
    if r < 0.2:
        return size - 1
    return rng.randrange(size)


def canvas_point(rng):
    """A stroke point in canvas client pixels: mostly inside, often on an edge,
    and a fair share outside, where the confinement decides."""
    w, h = model.WIDTH, model.HEIGHT
    r = rng.random()
    if r < 0.5:
        return [rng.randrange(w), rng.randrange(h)]
    if r < 0.65:
        if rng.random() < 0.5:
            return [rng.choice([0, w - 1]), rng.randrange(h)]
        return [rng.randrange(w), rng.choice([0, h - 1])]
    side = rng.randrange(4)
    beyond = rng.randint(1, MARGIN)
    along = rng.randint(-MARGIN, max(w, h) + MARGIN)
    return [[-beyond, along], [w - 1 + beyond, along], [along, -beyond], [along, h - 1 + beyond]][side]


def press_point(rng):
    """Where a stroke presses: on the client area, edges and corners often, or
    just off it, on the canvas's edge or the dialog round it, where no stroke starts."""
    w, h = model.WIDTH, model.HEIGHT
    r = rng.random()
    if r < 0.65:
        return [rng.randrange(w), rng.randrange(h)]
    if r < 0.82:
        return [rng.choice([0, w - 1, rng.randrange(w)]), rng.choice([0, h - 1])] if rng.random() < 0.5 \
            else [rng.choice([0, w - 1]), rng.choice([0, h - 1, rng.randrange(h)])]
    side = rng.randrange(4)
    if side == 0:  # the dialog left of the canvas
        return [-rng.randint(1, 6), rng.randrange(h)]
    if side == 1:  # the gap right of it
        return [w - 1 + rng.randint(1, 5), rng.randrange(h)]
    if side == 2:  # the dialog above it, below the caption
        return [rng.randrange(w), -rng.randint(1, 8)]
    return [rng.randrange(w), h - 1 + rng.randint(1, 12)]  # the dialog below it


def stroke_points(rng):
    length = 1 if rng.random() < 0.1 else rng.randint(2, 8) if rng.random() < 0.8 else rng.randint(9, 24)
    points = [press_point(rng)]
    while len(points) < length:
        if rng.random() < 0.3:  # a short move near the last point
            x, y = points[-1]
            points.append([x + rng.randint(-4, 4), y + rng.randint(-4, 4)])
        else:
            points.append(canvas_point(rng))
    return points


def describe(action):
    kind = action[0]
    if kind == "stroke":
        return "stroke " + " ".join("(%d,%d)" % tuple(p) for p in action[1])
    if kind == "pick" and len(action) > 3:
        return "pick palette (%d,%d) while busy, pointer then at (%d,%d)" % tuple(action[1:5])
    if kind == "pick":
        return "pick palette (%d,%d)" % (action[1], action[2])
    if kind == "preset":
        return "preset " + action[1]
    if kind == "keys":
        return "keys " + " ".join(action[1])
    if kind == "drag":
        return "drag thumb by " + " ".join("%+d" % d for d in action[1])
    if kind == "wheel":
        return "wheel %+d" % action[1]
    if kind == "box":
        return "open Check GDI+"
    if kind == "end":
        return "the end, with the version boxes left open closed"
    return "close a version box"
