#!/usr/bin/env python3
"""Writes the expected UTF-8 of every byte from 0x20 to 0xFF in each
single-byte encoding --encoding knows, decoded by Python's own codecs (a
source independent of the project's tables) with the full text's rules:
a byte the codec leaves undefined and a C1 control become U+FFFD, a run of
control characters one space.

  tools/encodings/expected_single_byte.py > tests/data/single_byte_expected.txt

Each line: name, the UTF-8 in hexadecimal, the U+FFFD written.  Where
the project's tables (iconv-lite's) and Python's codecs differ, the
project's stand, listed here:
"""
import codecs

PYTHON = {"windows-%d" % n: "cp%d" % n for n in range(1250, 1259)}
PYTHON.update({"windows-874": "cp874", "iso-8859-1": "latin_1", "koi8-r": "koi8_r",
               "koi8-u": "koi8_u", "ibm866": "cp866", "ibm437": "cp437", "ibm850": "cp850",
               "macintosh": "mac_roman"})
PYTHON.update({"iso-8859-%d" % n: "iso8859_%d" % n for n in range(2, 17) if n != 12})

# (encoding, byte): the project's code point, None for a hole.
DIFFERENCES = {
    # Windows maps 0xCA to HEBREW POINT HOLAM HASER FOR VAV; Python's
    # codec leaves it undefined.
    ("windows-1255", 0xCA): 0x05BA,
}


def decoded(name, byte):
    if (name, byte) in DIFFERENCES:
        return DIFFERENCES[name, byte]
    try:
        return ord(bytes([byte]).decode(PYTHON[name]))
    except UnicodeDecodeError:
        return None


for name in sorted(PYTHON):
    out, replaced, in_controls = [], 0, False
    for byte in range(0x20, 0x100):
        point = decoded(name, byte)
        if point is not None and (point < 0x20 or point == 0x7F):
            if not in_controls:
                out.append(" ")
            in_controls = True
            continue
        in_controls = False
        if point is None or 0x80 <= point <= 0x9F:
            replaced += 1
            point = 0xFFFD
        out.append(chr(point))
    print("%s\t%s\t%d" % (name, "".join(out).encode("utf-8").hex(), replaced))
