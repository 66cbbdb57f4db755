#!/usr/bin/env python3
"""Writes a dictd database's entries as a fixture text for make_fixture:
a term a line, the headword, a tab and the definition, with \\t, \\n,
\\r, \\\\ and \\xHH for the bytes that need them.  The database's own
entries (00-database-...) are left out.

  dictd_to_fixture.py /usr/share/dictd/gcide > gcide.txt
"""
import gzip
import sys

DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def number(text):
    value = 0
    for ch in text:
        value = value * 64 + DIGITS.index(ch)
    return value


def escaped(data):
    out = []
    for byte in data:
        if byte == 0x5C:
            out.append("\\\\")
        elif byte == 0x09:
            out.append("\\t")
        elif byte == 0x0A:
            out.append("\\n")
        elif byte == 0x0D:
            out.append("\\r")
        elif byte < 0x20 or byte >= 0x7F:
            out.append("\\x%02X" % byte)
        else:
            out.append(chr(byte))
    return "".join(out)


def main():
    base = sys.argv[1]
    with gzip.open(base + ".dict.dz", "rb") as file:
        data = file.read()
    out = sys.stdout
    with open(base + ".index", "rb") as index:
        for line in index:
            fields = line.rstrip(b"\n").split(b"\t")
            if len(fields) < 3 or fields[0].startswith(b"00database") or \
                    fields[0].startswith(b"00-database"):
                continue
            headword = fields[3] if len(fields) > 3 else fields[0]
            offset, length = number(fields[1].decode()), number(fields[2].decode())
            definition = data[offset:offset + length][:65535]
            if not headword or len(headword) > 255:
                continue
            out.write(escaped(headword) + "\t" + escaped(definition) + "\n")


if __name__ == "__main__":
    main()
