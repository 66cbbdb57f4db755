#!/usr/bin/env python3
"""Terms of real text in a language, for the tests of --encoding auto: the
translations Debian's required packages ship (apt, grep, dpkg, ...), read
from their message catalogs, each message a term (its first words the
headword, the message the definition), stored in a code page by Python's
own codecs.

  language_texts.py LANGUAGE CODE_PAGE (--bytes N | --terms N [--seed S])

Prints a line a term: the headword and the definition as stored, then as
UTF-8, each in hexadecimal, tab-parted.  Vietnamese in windows-1258 is
written as Vietnamese writes it there: the base letters (with their
circumflex, breve or horn) and the tone marks apart, as combining marks.
"""
import argparse
import gettext
import glob
import random
import sys
import unicodedata

DOMAINS = ["apt", "dpkg", "grep", "sed", "tar", "coreutils", "bash", "diffutils",
           "findutils", "libc", "Linux-PAM", "shadow", "adduser", "gettext-runtime"]
TONES = {0x300, 0x301, 0x303, 0x309, 0x323}


def vietnamese(text):
    """The tone marks of `text` apart, everything else composed."""
    out = ""
    for ch in text:
        parts = unicodedata.normalize("NFD", ch)
        tones = "".join(p for p in parts if ord(p) in TONES)
        rest = unicodedata.normalize("NFC", "".join(p for p in parts if ord(p) not in TONES))
        out += rest + tones
    return out


def messages(language):
    for domain in DOMAINS:
        for path in sorted(glob.glob("/usr/share/locale/%s/LC_MESSAGES/%s.mo" % (language, domain))):
            catalog = gettext.GNUTranslations(open(path, "rb"))._catalog
            for key in sorted(catalog, key=str):
                value = catalog[key]
                if not key or not isinstance(value, str):
                    continue
                text = " ".join(value.split())
                if text:
                    yield text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("language")
    parser.add_argument("code_page")
    parser.add_argument("--bytes", type=int)
    parser.add_argument("--terms", type=int)
    parser.add_argument("--seed", type=int)
    args = parser.parse_args()
    terms = []
    for text in messages(args.language):
        if args.code_page == "cp1258":
            text = vietnamese(text)
        headword = " ".join(text.split(" ")[:2])[:40].strip()
        try:
            stored = (headword.encode(args.code_page), text.encode(args.code_page))
        except UnicodeEncodeError:
            continue
        # A headword ends at a '$' after its first byte: none here.
        if not headword or "$" in headword[1:] or not any(b >= 0x80 for b in stored[1]):
            continue
        terms.append((stored, (stored[0].decode(args.code_page), stored[1].decode(args.code_page))))
    if args.seed is not None:
        random.Random(args.seed).shuffle(terms)
    size = 0
    out = sys.stdout
    for count, ((head, definition), (utf8_head, utf8_definition)) in enumerate(terms):
        if (args.terms is not None and count >= args.terms) or (args.bytes is not None and size >= args.bytes):
            break
        size += len(head) + len(definition)
        out.write("\t".join([head.hex(), definition.hex(), utf8_head.encode().hex(),
                             utf8_definition.encode().hex()]) + "\n")


if __name__ == "__main__":
    main()
