#!/usr/bin/env python3
"""Writes the ABR brush-set test files into app/brushes/tests/data/abr.

Layout (big-endian): uint16 version, uint16 sub-version; "8BIM" "samp" uint32 length and the sampled
tip records; "8BIM" "patt" uint32 length and its bytes; "8BIM" "desc", 30 bytes, "Brsh" "VlLs", int32
item count and the items ("Objc" and a descriptor each). Tip pixels are (x * 40 + y * 7) mod 256, so a
test can recompute them. Run from the tree's top:
    python3 tools/abr-fixtures/make-abr-fixtures.py
"""
import os
import struct

OUT = os.path.join("app", "brushes", "tests", "data", "abr")


def u8(v): return struct.pack(">B", v)
def u16(v): return struct.pack(">H", v)
def u32(v): return struct.pack(">I", v & 0xFFFFFFFF)
def i32(v): return struct.pack(">i", v)
def f64(v): return struct.pack(">d", v)


def unicode(text):
    units = text.encode("utf-16-be") + b"\0\0"
    return u32(len(units) // 2) + units


def key(name):
    return u32(0) + name.encode() if len(name) == 4 else u32(len(name)) + name.encode()


def descriptor(items):
    out = unicode("") + u32(0) + b"null" + u32(len(items))
    for name, kind, value in items:
        out += key(name) + kind.encode()
        if kind == "TEXT":
            out += unicode(value)
        elif kind == "UntF":
            out += b"#Pxl" + f64(value)
        elif kind == "doub":
            out += f64(value)
        elif kind == "Objc":
            out += descriptor(value)
    return out


def pixel(x, y):
    return (x * 40 + y * 7) % 256


def packbits(row):
    # Literal runs only: always valid, one header per up to 128 bytes.
    out = b""
    for i in range(0, len(row), 128):
        chunk = row[i:i + 128]
        out += u8(len(chunk) - 1) + bytes(chunk)
    return out


def tip(identifier, sub_version, width, height, rle, rows=None, counts=None, rect=None, extra=b""):
    gap = {1: 10, 2: 264}.get(sub_version, 0)
    top, left, bottom, right = rect if rect else (0, 0, height, width)
    body = u8(36) + identifier.encode().ljust(36, b"0")[:36] + b"\0" * gap
    body += u32(top) + u32(left) + u32(bottom) + u32(right) + u16(8) + u8(1 if rle else 0)
    if rows is None:
        rows = [[pixel(x, y) for x in range(width)] for y in range(height)]
    if rle:
        packed = [packbits(r) for r in rows]
        lengths = counts if counts is not None else [len(p) for p in packed]
        body += b"".join(u16(n) for n in lengths) + b"".join(packed)
    else:
        body += b"".join(bytes(r) for r in rows)
    body += extra
    record = u32(len(body)) + body
    return record + b"\0" * ((-len(body)) % 4)


def tip_descriptor(name, identifier=None, diameter=10.0):
    items = [("Nm  ", "TEXT", name), ("Dmtr", "UntF", diameter), ("Angl", "UntF", 15.0),
             ("Rndn", "UntF", 80.0), ("Spcn", "UntF", 25.0), ("Hrdn", "UntF", 60.0)]
    if identifier:
        items.append(("sampledData", "TEXT", identifier.ljust(36, "0")[:36]))
    return items


def abr(sub_version, tips, items, version=6):
    samples = b"".join(tips)
    out = u16(version) + u16(sub_version)
    out += b"8BIMsamp" + u32(len(samples)) + samples
    out += b"8BIMpatt" + u32(4) + b"\0\0\0\0"
    out += b"8BIMdesc" + b"\0" * 30 + b"BrshVlLs" + i32(len(items))
    for item in items:
        out += b"Objc" + descriptor(item)
    return out


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    one, two = "tip-one", "tip-two"
    # Sub-version 1: a raw 5 × 3 tip and a run-length 4 × 2 tip; the first tip is named by two items
    # (the later wins), and one item names the brush itself.
    write("sampled-v1.abr", abr(1, [tip(one, 1, 5, 3, False), tip(two, 1, 4, 2, True)], [
        [("Brsh", "Objc", tip_descriptor("First", one, 10.0))],
        [("Nm  ", "TEXT", "Item Name"), ("Brsh", "Objc", tip_descriptor("Tip Name", two, 20.0)),
         ("scatterDynamics", "Objc", [("jitter", "UntF", 12.0)])],
        [("Brsh", "Objc", tip_descriptor("Later", one, 30.0))],
    ]))
    write("sampled-v2.abr", abr(2, [tip(one, 2, 6, 4, True)], [[("Brsh", "Objc", tip_descriptor("Wide", one))]]))
    write("computed.abr", abr(1, [], [[("Brsh", "Objc", tip_descriptor("Round A", None, 5.0))],
                                      [("Brsh", "Objc", tip_descriptor("Round B", None, 9.0))]]))
    # Three sampled tips of different sizes (the brush designer shows the last of a dropped file).
    write("three.abr", abr(1, [tip("tip-a", 1, 4, 4, False), tip("tip-b", 1, 8, 6, True),
                               tip("tip-c", 1, 12, 10, True)], [
        [("Brsh", "Objc", tip_descriptor("Small", "tip-a", 4.0))],
        [("Brsh", "Objc", tip_descriptor("Middle", "tip-b", 8.0))],
        [("Brsh", "Objc", tip_descriptor("Third", "tip-c", 12.0))],
    ]))
    # Damaged records: each must make the whole file fail.
    item = [[("Brsh", "Objc", tip_descriptor("Bad", one))]]
    long_row = [[pixel(x, y) for x in range(5)] for y in range(2)]
    long_row[0] = long_row[0] + [1]  # 6 bytes in a 5 wide tip
    write("bad-long-row.abr", abr(1, [tip(one, 1, 5, 2, True, rows=long_row)], item))
    short_row = [[pixel(x, y) for x in range(5)] for y in range(2)]
    short_row[1] = short_row[1][:3]
    write("bad-short-row.abr", abr(1, [tip(one, 1, 5, 2, True, rows=short_row)], item))
    write("bad-right-left.abr", abr(1, [tip(one, 1, 1, 1, False, rect=(0, 9, 1, 4))], item))
    write("bad-huge-width.abr", abr(1, [tip(one, 1, 1, 1, False, rect=(0, 0, 1, 2 ** 31))], item))
    write("bad-row-count.abr", abr(1, [tip(one, 1, 4, 2, True, counts=[5, 8])], item))
    write("bad-row-table.abr", abr(1, [tip(one, 1, 5, 2, True, counts=[11, 6])], item))
    write("old.abr", u16(5) + u16(1) + b"\0" * 16)
    write("tiny.abr", b"\0\6")
    full = abr(1, [tip(one, 1, 5, 3, False)], item)
    write("ends-after-samples.abr", full[:full.index(b"8BIMpatt")])


if __name__ == "__main__":
    main()
