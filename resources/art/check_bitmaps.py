#!/usr/bin/env python3
"""Checks the gauge bitmaps under a resources directory.

Every bitmap must be an uncompressed bottom-up BMP with a BITMAPINFOHEADER
at its declared size: 8 bpp with a palette, or 24 bpp without one, as the
bitmap table (tests/bitmap_table.h) has it; the table's gauges are those of
the one list (gauges/gauge_list.inc). Regions that the host must show
see-through are exact (0,0,0); regions that must stay opaque never are.
Pictures that SAME pairs are pixel for pixel alike.
Usage: check_bitmaps.py RESOURCES_DIR
"""
import re
import struct
import sys
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parents[2]


def listed_gauges():
    """The one list of the gauges the project ships, gauges/gauge_list.inc."""
    text = (REPOSITORY / "gauges" / "gauge_list.inc").read_text()
    return re.findall(r"^GAUGE\((\w+), (\w+), \"[^\"]+\"\)", text, re.M)


def bitmap_table():
    """(gauge, id): (width, height, bits) from the bitmap table, tests/bitmap_table.h."""
    text = (REPOSITORY / "tests" / "bitmap_table.h").read_text()
    rows = re.findall(r'\{"(\w+)", (\d+), (\d+), (\d+), (\d+)\}', text)
    return {(g, int(i)): (int(w), int(h), int(b)) for g, i, w, h, b in rows}


TABLE = bitmap_table()
# (gauge, id): (width, height)
SIZES = {key: (w, h) for key, (w, h, _) in TABLE.items()}
# Bits per pixel where not 8.
DEPTHS = {key: bits for key, (_, _, bits) in TABLE.items() if bits != 8}

# Pictures that must be pixel for pixel alike.
SAME = [
    (("QK_Tarn_OMI", 4352), ("QK_Tarn_OMI", 256)),
]

KNOBS = [("QK_Tarn_Magnetos2", base + f) for base in (4352, 4608) for f in range(4)]
TRIPLES = ("QK_Vardo_TriploR", "QK_Vardo_TriploL")
RPMS = ("QKV_Vardo_RPM1", "QKV_Vardo_RPM2")
MANIFOLDS = ("QK_Pell_map1", "QK_Pell_map2")
ROUND_DIALS = [(g, 5376) for g in RPMS] + [(g, 5120) for g in MANIFOLDS]
LONG_NEEDLES = [(g, 4608) for g in RPMS + MANIFOLDS]
OIL_FACES = [("QK_Mell_Oil_Press12", 5376), ("QK_Mell_Oil_Temp12", 5120)]
OIL_NEEDLES = [("QK_Mell_Oil_Press12", 5632), ("QK_Mell_Oil_Press12", 5888),
               ("QK_Mell_Oil_Temp12", 5376), ("QK_Mell_Oil_Temp12", 5632)]

# Rectangles (x0, y0, x1, y1), end-exclusive, that must be exact black.
CLEAR = {
    ("QK_Vardo_PwrQuadr", 256): [(0, 0, 137, 109), (0, 0, 10, 225), (124, 0, 137, 225),
                                 (0, 220, 137, 225), (103, 109, 137, 170)],
    ("QK_Vardo_PwrQuadr", 5376): [(0, 0, 21, 24)],
    ("QK_Vardo_PwrQuadr", 5632): [(0, 0, 21, 24)],
    ("QK_Vardo_PwrQuadr", 5888): [(0, 0, 15, 19)],
    ("QK_Vardo_PwrQuadr", 6144): [(0, 0, 15, 17)],
    **{(g, 4352): [(0, 0, 25, 1)] for g in TRIPLES},
    **{(g, i): [(0, 0, 29, 2), (15, 0, 29, 5), (15, 9, 29, 10)] for g in TRIPLES
       for i in (4608, 4864)},
    **{k: [(0, 0, 14, 14), (106, 0, 120, 14), (0, 106, 14, 120), (106, 106, 120, 120)]
       for k in KNOBS},
    ("QK_Vardo_ctrls", 256): [(0, 0, 64, 182), (0, 0, 240, 20)],
    **{("QK_Vardo_ctrls", 4352 + f): [(118, 0, 129, 150)] for f in range(5)},
    **{("QK_Vardo_ctrls", 4608 + f): [(0, 75, 50, 80)] for f in range(2)},
    **{("QK_VardoPrk", i): [(0, 0, 16, 8), (64, 0, 80, 8)] for i in (256, 4352, 4353)},
    **{("QK_VardoPrk", i): [(0, 56, 80, 80)] for i in (256, 4352)},
    # Round dials on black: the corners outside the bezel.
    **{k: [(0, 0, 40, 40), (262, 0, 302, 40), (0, 262, 40, 302), (262, 262, 302, 302)]
       for k in ROUND_DIALS},
    # Long needles: above and below the blade, past the hub.
    **{k: [(24, 0, 135, 7), (24, 14, 135, 20)] for k in LONG_NEEDLES},
    **{(g, 4864): [(13, 0, 50, 3), (13, 6, 50, 12), (0, 10, 50, 12)] for g in MANIFOLDS},
    # Oil needles: the left part and the rows above the blade.
    **{k: [(0, 0, 6, 6), (0, 0, 36, 3)] for k in OIL_NEEDLES},
}

# Rectangles that must be opaque throughout.
SOLID = {
    ("QK_Tarn_Magnetos2", 5376): [(4, 4, 350, 139)],
    ("QK_Quill_Transponder", 256): [(4, 4, 494, 136)],
    ("QK_Tarn_AdfPnl", 256): [(4, 4, 326, 153)],
    ("QK_Tarn_COM_Pnl", 256): [(4, 4, 343, 167)],
    ("QK_Tarn_NavFreq_Pnl", 256): [(4, 4, 343, 167)],
    **{(g, 256): [(3, 3, 109, 109)] for g in TRIPLES},
    **{(g, 4352): [(2, 2, 22, 3)] for g in TRIPLES},
    **{(g, 4608): [(3, 4, 8, 9), (8, 6, 26, 7)] for g in TRIPLES},
    **{(g, 4864): [(5, 6, 9, 9), (9, 7, 26, 8)] for g in TRIPLES},
    ("QK_Vardo_PwrQuadr", 256): [(12, 111, 54, 218), (58, 111, 101, 218), (105, 172, 122, 218)],
    **{k: [(55, 55, 247, 247), (148, 2, 154, 300), (2, 148, 300, 154)] for k in ROUND_DIALS},
    **{k: [(10, 7, 17, 14), (24, 10, 120, 11)] for k in LONG_NEEDLES},
    **{(g, 4864): [(5, 3, 10, 6), (13, 4, 44, 5)] for g in MANIFOLDS},
    **{k: [(3, 3, 113, 113)] for k in OIL_FACES},
    **{k: [(12, 3, 24, 6), (7, 4, 34, 5)] for k in OIL_NEEDLES},
    **{k: [(40, 40, 80, 80)] for k in KNOBS},
    ("QK_Vardo_PwrQuadr", 4352): [(5, 3, 18, 14), (11, 16, 12, 100)],
    ("QK_Vardo_PwrQuadr", 4608): [(6, 3, 19, 14), (12, 16, 13, 100)],
    ("QK_Vardo_PwrQuadr", 5376): [(10, 25, 11, 40), (4, 44, 17, 53)],
    ("QK_Vardo_PwrQuadr", 5888): [(7, 20, 8, 28), (5, 31, 10, 37)],
    ("QK_Vardo_ctrls", 256): [(66, 22, 238, 180)],
    **{("QK_Vardo_ctrls", 4352 + f): [(105, 69, 112, 76)] for f in range(5)},
    **{("QK_Vardo_ctrls", 4608 + f): [(5, 3, 45, 70)] for f in range(2)},
    ("QK_Mell_FlapsInd", 4864): [(3, 3, 130, 131)],
    ("QK_Mell_FlapsInd", 4352): [(0, 0, 61, 9)],
    **{("QK_VardoPrk", i): [(25, 15, 55, 45)] for i in (256, 4352, 4353)},
    **{("QK_Osk_StallWng", i): [(2, 2, 47, 29)] for i in (256, 257)},
    # The autopilot's lights cover what they stand on; the faces all but their corners.
    **{("QK_Tarn_AP_Pnl", i): [(0, 0, w, h)] for (g, i), (w, h) in SIZES.items()
       if g == "QK_Tarn_AP_Pnl" and i != 6144},
    ("QK_Tarn_AP_Pnl", 6144): [(0, 0, 300, 134), (3, 0, 297, 137)],
    **{("QK_Tarn_OMI", i): [(0, 4, 250, 100), (4, 0, 246, 104)] for i in (256, 4352, 4353, 4354)},
}


def read_bmp(path, want_bpp=8):
    """Width, height and the rows of (r, g, b) colours, top row first."""
    data = path.read_bytes()
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    size, _, offset = struct.unpack_from("<IIi", data, 2)
    (hsize, w, h, planes, bpp, comp, img_size, _, _, used, _) = struct.unpack_from(
        "<IiiHHIIiiII", data, 14)
    if size != len(data):
        raise ValueError(f"file size field {size} != {len(data)}")
    if hsize != 40:
        raise ValueError(f"header size {hsize}, want 40 (BITMAPINFOHEADER)")
    if planes != 1 or bpp != want_bpp or comp != 0:
        raise ValueError(f"planes {planes}, bpp {bpp}, compression {comp}: want 1, {want_bpp}, 0")
    if h <= 0:
        raise ValueError("rows must be stored bottom-up (positive height)")
    if bpp == 24:
        if used != 0 or offset != 14 + 40:
            raise ValueError(f"a 24-bit bitmap without a palette has its pixels at 54, not {offset}")
        stride = (3 * w + 3) & ~3
    else:
        colours = used or 256
        if not 1 <= colours <= 256 or offset != 14 + 40 + 4 * colours:
            raise ValueError(f"palette of {colours} colours does not end at offset {offset}")
        stride = (w + 3) & ~3
        palette = [tuple(data[54 + 4 * i + k] for k in (2, 1, 0)) for i in range(colours)]
    if img_size not in (0, stride * h) or len(data) != offset + stride * h:
        raise ValueError("pixel data size does not match the rows")
    rows = []
    for y in range(h):  # top row first
        start = offset + (h - 1 - y) * stride
        if bpp == 24:
            row = data[start:start + 3 * w]
            rows.append([(row[3 * x + 2], row[3 * x + 1], row[3 * x]) for x in range(w)])
            continue
        row = data[start:start + w]
        if max(row) >= colours:
            raise ValueError(f"row {y} uses an index past the palette")
        rows.append([palette[i] for i in row])
    return w, h, rows


def check(root):
    problems = []
    listed = {g for _, g in listed_gauges()}
    tabled = {g for g, _ in SIZES}
    for gauge in sorted(listed - tabled):
        problems.append(f"{gauge}: listed in gauges/gauge_list.inc, but the bitmap table has no rows for it")
    for gauge in sorted(tabled - listed):
        problems.append(f"{gauge}: in the bitmap table, but not listed in gauges/gauge_list.inc")
    pictures = {}
    for (gauge, ident), (w, h) in SIZES.items():
        path = root / gauge / f"{ident}.bmp"
        name = f"{gauge}/{ident}.bmp"
        if not path.is_file():
            problems.append(f"{name}: missing")
            continue
        try:
            bw, bh, rows = read_bmp(path, DEPTHS.get((gauge, ident), 8))
        except ValueError as e:
            problems.append(f"{name}: {e}")
            continue
        if (bw, bh) != (w, h):
            problems.append(f"{name}: {bw}x{bh}, want {w}x{h}")
            continue
        pictures[(gauge, ident)] = rows
        black = lambda x, y: rows[y][x] == (0, 0, 0)
        cover = lambda rects: sorted({(x, y) for x0, y0, x1, y1 in rects
                                      for y in range(y0, y1) for x in range(x0, x1)})
        bad = [p for p in cover(CLEAR.get((gauge, ident), [])) if not black(*p)]
        if bad:
            problems.append(f"{name}: {len(bad)} opaque pixels where see-through, first {bad[0]}")
        bad = [p for p in cover(SOLID.get((gauge, ident), [])) if black(*p)]
        if bad:
            problems.append(f"{name}: {len(bad)} see-through pixels where opaque, first {bad[0]}")
    for gauge in sorted({g for g, _ in SIZES}):
        expected = {f"{i}.bmp" for g, i in SIZES if g == gauge}
        extra = sorted(p.name for p in (root / gauge).glob("*") if p.name not in expected) \
            if (root / gauge).is_dir() else []
        if extra:
            problems.append(f"{gauge}: unexpected files {extra}")
    for a, b in SAME:
        if a in pictures and b in pictures and pictures[a] != pictures[b]:
            problems.append(f"{a[0]}/{a[1]}.bmp is not pixel for pixel {b[0]}/{b[1]}.bmp")
    for ident in (256, 4352, 4608, 4864):
        a, b = (root / g / f"{ident}.bmp" for g in TRIPLES)
        if a.is_file() and b.is_file() and a.read_bytes() != b.read_bytes():
            problems.append(f"{ident}.bmp differs between {TRIPLES[0]} and {TRIPLES[1]}")
    # Pairs of one design carry the same bitmaps; the dual oil instruments the same needle.
    same = [[(g, i) for g in RPMS] for i in (5376, 4608)]
    same += [[(g, i) for g in MANIFOLDS] for i in (5120, 4608, 4864)]
    same += [OIL_NEEDLES]
    for group in same:
        files = [root / g / f"{i}.bmp" for g, i in group]
        if all(f.is_file() for f in files) and len({f.read_bytes() for f in files}) != 1:
            problems.append("differ, drawn as one: " + ", ".join(f"{g}/{i}.bmp" for g, i in group))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    problems = check(Path(sys.argv[1]))
    for p in problems:
        print(p, file=sys.stderr)
    if not problems:
        print(f"{len(SIZES)} bitmaps OK")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
