#!/usr/bin/env python3
"""Holds the decoding tables dareve compiled in against two sources: the
project's mapping data they were generated from (data/encodings), and
Python's own codecs, a source independent of both.  Where Python's codec
and the project's table (iconv-lite's) differ, the difference must be one
listed here, with its reason.

  check_encoding_tables.py ENCODING_DUMP DATA_DIR
"""
import os
import subprocess
import sys

PYTHON = {"windows-%d" % n: "cp%d" % n for n in range(1250, 1259)}
PYTHON.update({"windows-874": "cp874", "iso-8859-1": "latin_1", "koi8-r": "koi8_r",
               "koi8-u": "koi8_u", "ibm866": "cp866", "ibm437": "cp437", "ibm850": "cp850",
               "macintosh": "mac_roman", "cp932": "cp932", "cp936": "gbk", "cp949": "cp949",
               "cp950": "cp950"})
PYTHON.update({"iso-8859-%d" % n: "iso8859_%d" % n for n in range(2, 17) if n != 12})


def known_difference(name, code, ours, python):
    """Why the project's `ours` and Python's `python` (None: undefined)
    may differ at `code`, or None when they may not."""
    if name == "cp932" and ours is None and python is not None and 0xE000 <= python <= 0xF8FF:
        return "Python maps the user-defined area and 0xA0, 0xFD-0xFF to private use"
    if name == "cp936" and code == 0x80 and ours == 0x20AC and python is None:
        return "Microsoft's cp936 has the euro sign at 0x80; Python's codec is GBK's"
    if name == "cp950" and 0xC6A1 <= code <= 0xC7FC and ours is None:
        return "Python maps ETEN's kana and Cyrillic there; Microsoft's cp950 does not"
    if name == "windows-1255" and code == 0xCA and ours == 0x05BA and python is None:
        return "Windows added HOLAM HASER FOR VAV at 0xCA"
    return None


def parse(lines):
    table = {}
    for line in lines:
        if line.startswith("#") or not line.strip():
            continue
        code, point = line.split()
        table[int(code, 16), len(code) > 4] = int(point, 16)
    return table


def python_decode(codec, code, is_pair):
    data = bytes([code >> 8, code & 0xFF]) if is_pair else bytes([code])
    try:
        text = data.decode(codec)
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def main():
    dump, folder = sys.argv[1], sys.argv[2]
    failures = 0
    for name, codec in sorted(PYTHON.items()):
        ours = parse(subprocess.run([dump, name], check=True, capture_output=True,
                                    text=True).stdout.splitlines())
        with open(os.path.join(folder, name + ".txt"), encoding="ascii") as file:
            data = parse(file)
        if ours != data:
            print("%s: the compiled table is not the mapping data" % name)
            failures += 1
        codes = [(b, False) for b in range(256)]
        if name.startswith("cp9"):
            codes += [(lead * 256 + trail, True) for lead in range(0x80, 0x100)
                      for trail in range(256)]
        unexplained = []
        for code, is_pair in codes:
            mine, python = ours.get((code, is_pair)), python_decode(codec, code, is_pair)
            if mine != python and known_difference(name, code, mine, python) is None:
                unexplained.append("0x%X: ours %s, Python's %s" % (code, mine, python))
        if unexplained:
            print("%s: %d differences with Python's %s, e.g. %s" %
                  (name, len(unexplained), codec, unexplained[:3]))
            failures += 1
    print("%d encodings checked, %d failed" % (len(PYTHON), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
