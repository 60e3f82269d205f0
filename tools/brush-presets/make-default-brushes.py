#!/usr/bin/env python3
"""Writes the shipped brush presets into resources/DefaultBrushes.

The files carry the brush keys only and version "2": the program draws each preset's wide preview
when it lists it (shipped files are upgraded in memory, never rewritten). Run from the tree's top:
    python3 tools/brush-presets/make-default-brushes.py
"""
import os
import plistlib

PRESETS = [
    # name, category, size, softness, opacity, spacing, extra keys
    ("Hard Round", "Round", 12, 1, 100, 10, {}),
    ("Soft Round", "Round", 40, 100, 100, 10, {}),
    ("Airbrush", "Round", 80, 100, 20, 5, {"pressureCausesOpacity": True}),
    ("Inking Pen", "Ink", 6, 10, 100, 5, {"pressureCausesWidth": True, "velocityCausesWidth": True,
                                          "velocityThinStrength": 70.0}),
    ("Marker", "Ink", 24, 5, 60, 8, {"brushSquish": 60.0, "brushRotate": 30.0}),
    ("Chalk", "Texture", 30, 30, 80, 25, {"jitter": 40.0}),
]


def main():
    folder = os.path.join("resources", "DefaultBrushes")
    os.makedirs(folder, exist_ok=True)
    for name, category, size, softness, opacity, spacing, extra in PRESETS:
        brush = {
            "brushName": name,
            "category": category,
            "brushSize": float(size),
            "softness": float(softness),
            "opacity": float(opacity),
            "spacing": float(spacing),
            "brushSquish": 0.0,
            "brushRotate": 0.0,
            "jitter": 0.0,
            "layerBlendOpacity": 100.0,
            "brushPressureLowerThreshold": 100.0,
            "colorize": True,
            "smoothLines": True,
            "compositeMode": 0,
            "version": "2",
        }
        brush.update(extra)
        path = os.path.join(folder, name.replace("/", "_").replace(":", "_") + ".ovbrush")
        with open(path, "wb") as out:
            plistlib.dump(brush, out, fmt=plistlib.FMT_XML, sort_keys=True)


if __name__ == "__main__":
    main()
