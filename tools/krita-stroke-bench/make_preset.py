#!/usr/bin/python3
# Writes the bench's Krita brush preset: Krita 5.1's packaged "b) Basic-5 Size" pixel brush with a
# 300 px round auto tip of the given fade (0 is the softest), spacing 0.1 (no auto spacing), the
# airbrush off and no option following pressure. Krita 5.1's Python API cannot edit a preset, so the
# preset file (a PNG whose "preset" text chunk holds the settings) is written before Krita starts.
#
#   make_preset.py <out.kpp> [fade]

import re
import struct
import sys
import zlib

SOURCE = "/usr/share/krita/paintoppresets/b)_Basic-5_Size_default.kpp"
NAME = "orvia bench soft round 300"


def chunks(data):
    i = 8
    while i < len(data):
        (n,) = struct.unpack(">I", data[i : i + 4])
        yield data[i + 4 : i + 8], data[i + 8 : i + 8 + n]
        i += 12 + n


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def setting(xml, name, value):
    pattern = r'(<param name="%s" type="string"><!\[CDATA\[).*?(\]\]></param>)' % re.escape(name)
    xml, count = re.subn(pattern, lambda m: m.group(1) + value + m.group(2), xml, count=1, flags=re.S)
    if count != 1:
        raise SystemExit("the packaged preset has no setting %s" % name)
    return xml


def main():
    out = sys.argv[1]
    fade = float(sys.argv[2]) if len(sys.argv) > 2 else 0.0
    data = open(SOURCE, "rb").read()
    parts = [data[:8]]
    for kind, body in chunks(data):
        if kind == b"zTXt" and body.startswith(b"preset\0"):
            xml = zlib.decompress(body[len(b"preset\0") + 1 :]).decode("utf-8")
            xml = re.sub(r'<Preset name="[^"]*"', '<Preset name="%s"' % NAME, xml, count=1)
            tip = (
                '<Brush useAutoSpacing="0" angle="0" spacing="0.1" density="1" BrushVersion="2" '
                'type="auto_brush" randomness="0" autoSpacingCoeff="1"> <MaskGenerator spikes="2" '
                'hfade="%g" ratio="1" diameter="300" id="default" type="circle" antialiasEdges="1" '
                'vfade="%g"/> </Brush> ' % (fade, fade)
            )
            xml = setting(xml, "brush_definition", tip)
            for name in ("PressureSize", "PaintOpSettings/isAirbrushing", "FlowUseCurve", "OpacityUseCurve"):
                xml = setting(xml, name, "false")
            body = b"preset\0\0" + zlib.compress(xml.encode("utf-8"))
        parts.append(chunk(kind, body))
    with open(out, "wb") as f:
        f.write(b"".join(parts))


if __name__ == "__main__":
    main()
