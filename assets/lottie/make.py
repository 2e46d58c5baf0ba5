#!/usr/bin/env python3
"""Writes the three small animations of the sign-in screens (newmail, register, password) as Lottie JSON."""
import json
import math
import os

FR = 30
OP = 90  # 3 s loop


def static(v):
    return {"a": 0, "k": v}


def keyed(frames):
    """frames: list of (t, value list); eased in and out."""
    ks = []
    for i, (t, v) in enumerate(frames):
        k = {"t": t, "s": v}
        if i < len(frames) - 1:
            k["i"] = {"x": [0.5], "y": [1]}
            k["o"] = {"x": [0.5], "y": [0]}
        ks.append(k)
    return {"a": 1, "k": ks}


def transform(p=(0, 0), a=(0, 0), s=(100, 100), r=0, o=100):
    return {"ty": "tr", "p": p if isinstance(p, dict) else static(list(p)),
            "a": static(list(a)), "s": s if isinstance(s, dict) else static(list(s)),
            "r": r if isinstance(r, dict) else static(r), "o": o if isinstance(o, dict) else static(o)}


def fill(rgb, o=100):
    return {"ty": "fl", "c": static([c / 255 for c in rgb] + [1]), "o": static(o), "r": 1}


def stroke(rgb, w, o=100):
    return {"ty": "st", "c": static([c / 255 for c in rgb] + [1]), "o": static(o), "w": static(w),
            "lc": 2, "lj": 2}


def rect(cx, cy, w, h, r):
    return {"ty": "rc", "p": static([cx, cy]), "s": static([w, h]), "r": static(r), "d": 1}


def ellipse(cx, cy, w, h):
    return {"ty": "el", "p": static([cx, cy]), "s": static([w, h]), "d": 1}


def path(points, closed=False):
    n = len(points)
    return {"ty": "sh", "ks": static({"i": [[0, 0]] * n, "o": [[0, 0]] * n, "v": [list(p) for p in points],
                                      "c": closed})}


def group(items, tr=None):
    return {"ty": "gr", "it": items + [tr or transform()]}


def layer(name, shapes, ks, ind=1):
    return {"ddd": 0, "ind": ind, "ty": 4, "nm": name, "sr": 1, "ks": ks, "ao": 0, "shapes": shapes,
            "ip": 0, "op": OP, "st": 0, "bm": 0}


def layer_ks(p=(90, 90), a=(90, 90), s=(100, 100, 100), r=0, o=100):
    return {"o": o if isinstance(o, dict) else static(o), "r": r if isinstance(r, dict) else static(r),
            "p": p if isinstance(p, dict) else static(list(p) + [0]),
            "a": static(list(a) + [0]), "s": s if isinstance(s, dict) else static(list(s))}


def doc(name, layers):
    return {"v": "5.7.4", "fr": FR, "ip": 0, "op": OP, "w": 180, "h": 180, "nm": name, "ddd": 0, "assets": [],
            "layers": layers}


VIOLET = (124, 92, 255)
DEEP = (91, 59, 232)
LILAC = (185, 166, 255)
WHITE = (244, 241, 255)
GREEN = (52, 199, 89)
GLOW = (124, 92, 255)


def halo(ind):
    return layer("halo", [group([ellipse(90, 90, 150, 150), fill(GLOW, 14)])],
                 layer_ks(s=keyed([(0, [92, 92, 100]), (45, [104, 104, 100]), (90, [92, 92, 100])])), ind)


def newmail():
    envelope = group([
        group([path([(52, 72), (90, 100), (128, 72)]), stroke(WHITE, 5)]),
        group([rect(90, 95, 84, 60, 12), stroke(WHITE, 5), fill(DEEP)]),
    ])
    badge = group([ellipse(130, 64, 24, 24), fill(GREEN), stroke((20, 14, 34), 3)])
    return doc("newmail", [
        layer("badge", [badge], layer_ks(a=(130, 64), p=(130, 64),
                                         s=keyed([(0, [0, 0, 100]), (20, [115, 115, 100]), (30, [100, 100, 100]),
                                                  (75, [100, 100, 100]), (90, [0, 0, 100])])), 1),
        layer("envelope", [envelope], layer_ks(p=keyed([(0, [90, 92, 0]), (45, [90, 84, 0]), (90, [90, 92, 0])])), 2),
        halo(3),
    ])


def register():
    person = group([
        group([ellipse(84, 70, 34, 34), fill(WHITE)]),
        group([path([(56, 124), (58, 108), (70, 96), (98, 96), (110, 108), (112, 124)], True), fill(WHITE)]),
    ])
    plus = group([
        group([path([(122, 104), (122, 124)]), path([(112, 114), (132, 114)]), stroke(WHITE, 4)]),
        group([ellipse(122, 114, 34, 34), fill(VIOLET), stroke((20, 14, 34), 3)]),
    ])
    return doc("register", [
        layer("plus", [plus], layer_ks(a=(122, 114), p=(122, 114),
                                       r=keyed([(0, [0]), (45, [90]), (90, [0])]),
                                       s=keyed([(0, [90, 90, 100]), (45, [108, 108, 100]), (90, [90, 90, 100])])), 1),
        layer("person", [person], layer_ks(p=keyed([(0, [90, 90, 0]), (45, [90, 86, 0]), (90, [90, 90, 0])])), 2),
        halo(3),
    ])


def password():
    arc = [(90 - 22 * math.cos(math.pi * i / 16), 66 - 22 * math.sin(math.pi * i / 16)) for i in range(17)]
    shackle = group([path([(68, 84)] + arc + [(112, 84)]), stroke(LILAC, 7)])
    body = group([
        group([path([(90, 104), (90, 118)]), stroke(WHITE, 5)]),
        group([ellipse(90, 101, 14, 14), fill(WHITE)]),
        group([rect(90, 106, 76, 58, 14), fill(VIOLET)]),
    ])
    return doc("password", [
        layer("lock", [body, shackle], layer_ks(
            a=(90, 106), p=(90, 106),
            r=keyed([(0, [0]), (50, [0]), (56, [-6]), (62, [6]), (68, [-3]), (74, [0]), (90, [0])])), 1),
        halo(2),
    ])


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, make in (("newmail", newmail), ("register", register), ("password", password)):
        with open(os.path.join(here, name + ".json"), "w") as f:
            json.dump(make(), f, separators=(",", ":"))
