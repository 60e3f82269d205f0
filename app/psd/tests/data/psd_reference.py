# Writes psd-tools' decoding of a PSD file as JSON next to it (<file>.json): the layer tree (top
# first), each layer's fields, its mask (rectangle, flags and values at the file's depth) and its
# pixels as straight 8-bit RGBA. Run once by Debian's /usr/bin/python3 when a fixture is added; the
# tests compare against the saved decoding and do not need psd-tools.
import json
import sys

from psd_tools import PSDImage


def describe(layer, depth):
    item = {
        "name": layer.name.rstrip("\0"),
        "group": layer.is_group(),
        "bbox": list(layer.bbox),
        "opacity": layer.opacity,
        "blend": layer.blend_mode.value.decode("latin-1"),
        "visible": layer.visible,
    }
    mask = layer.mask
    if mask is not None and mask.bbox != (0, 0, 0, 0):
        values = layer.numpy("mask")
        top = 65535 if depth == 16 else 255
        item["mask"] = {
            "bbox": list(mask.bbox),
            "disabled": bool(mask.disabled),
            "color": mask.background_color,
            "max": top,
            "values": [int(round(float(v) * top)) for v in values.flatten()],
        }
    if layer.is_group():
        item["children"] = [describe(child, depth) for child in reversed(list(layer))]
    else:
        image = layer.topil()
        item["pixels"] = list(image.convert("RGBA").tobytes()) if image is not None else []
    return item


for path in sys.argv[1:]:
    psd = PSDImage.open(path)
    view = {
        "mode": int(psd.color_mode),
        "depth": psd.depth,
        "size": [psd.width, psd.height],
        "layers": [describe(layer, psd.depth) for layer in reversed(list(psd))],
    }
    with open(path + ".json", "w") as out:
        json.dump(view, out, separators=(",", ":"))
