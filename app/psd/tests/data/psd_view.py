# Prints psd-tools' view of a PSD file as JSON: the layer tree (top first), each layer's fields,
# mask, effects and pixels, and the stored composite. Run by Debian's /usr/bin/python3.
import json
import sys

from psd_tools import PSDImage


def number(value):
    if hasattr(value, "value"):
        value = value.value
    return float(value)


def descriptor_color(color):
    result = {}
    for key, value in color.items():
        name = key.value if hasattr(key, "value") else key
        if isinstance(name, bytes):
            name = name.decode("latin-1")
        result[str(name).strip()] = number(value)
    return [result.get("Rd", 0), result.get("Grn", 0), result.get("Bl", 0)]


def effects(layer):
    found = []
    for effect in layer.effects:
        kind = type(effect).__name__
        entry = {"kind": kind, "enabled": bool(effect.enabled)}
        entry["opacity"] = number(effect.opacity)
        mode = effect.blend_mode
        if hasattr(mode, "value"):
            mode = mode.value
        entry["mode"] = mode.decode("latin-1") if isinstance(mode, bytes) else str(mode)
        if effect.color is not None:
            entry["color"] = descriptor_color(effect.color)
        if kind == "DropShadow":
            entry["distance"] = number(effect.distance)
            entry["angle"] = number(effect.angle)
            entry["size"] = number(effect.size)
        found.append(entry)
    return found


def pixels(image):
    if image is None:
        return []
    return list(image.convert("RGBA").tobytes())


def describe(layer):
    item = {
        "name": layer.name,
        "group": layer.is_group(),
        "bbox": list(layer.bbox),
        "opacity": layer.opacity,
        "blend": layer.blend_mode.value.decode("latin-1"),
        "visible": layer.visible,
    }
    if layer.mask is not None and layer.mask.bbox != (0, 0, 0, 0):
        item["mask"] = {"bbox": list(layer.mask.bbox), "color": layer.mask.background_color,
                        "disabled": bool(layer.mask.disabled),
                        "values": [int(round(float(v) * 255)) for v in layer.numpy("mask").flatten()]}
    found = effects(layer)
    if found:
        item["effects"] = found
    if layer.is_group():
        item["children"] = [describe(child) for child in reversed(list(layer))]
    else:
        item["pixels"] = pixels(layer.topil())
    return item


psd = PSDImage.open(sys.argv[1])
view = {
    "mode": int(psd.color_mode),
    "depth": psd.depth,
    "size": [psd.width, psd.height],
    "layers": [describe(layer) for layer in reversed(list(psd))],
    "composite": pixels(psd.topil()),
}
print(json.dumps(view))
