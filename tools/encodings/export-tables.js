// Writes the decoding tables of the encodings dareve knows, as the npm
// package iconv-lite has them, to mapping files in the Unicode
// consortium's format ("0xBYTES<TAB>0xCODEPOINT" a line; bytes that
// decode to nothing are left out).  Run once, with iconv-lite installed
// beside it; the files it writes are the project's mapping data:
//
//   npm install iconv-lite@0.6.3 && node tools/encodings/export-tables.js data/encodings
"use strict";
const fs = require("fs");
const path = require("path");
const iconv = require("iconv-lite");

// Our name: iconv-lite's.
const single_byte = {
  "windows-1250": "windows1250", "windows-1251": "windows1251", "windows-1252": "windows1252",
  "windows-1253": "windows1253", "windows-1254": "windows1254", "windows-1255": "windows1255",
  "windows-1256": "windows1256", "windows-1257": "windows1257", "windows-1258": "windows1258",
  "windows-874": "windows874", "iso-8859-1": "iso88591", "iso-8859-2": "iso88592",
  "iso-8859-3": "iso88593", "iso-8859-4": "iso88594", "iso-8859-5": "iso88595",
  "iso-8859-6": "iso88596", "iso-8859-7": "iso88597", "iso-8859-8": "iso88598",
  "iso-8859-9": "iso88599", "iso-8859-10": "iso885910", "iso-8859-11": "iso885911",
  "iso-8859-13": "iso885913", "iso-8859-14": "iso885914", "iso-8859-15": "iso885915",
  "iso-8859-16": "iso885916", "koi8-r": "koi8r", "koi8-u": "koi8u", "ibm866": "cp866",
  "ibm437": "cp437", "ibm850": "cp850", "macintosh": "macintosh",
};
const double_byte = {"cp932": "cp932", "cp936": "cp936", "cp949": "cp949", "cp950": "cp950"};

// Where our table is not iconv-lite's: its "macintosh" is Apple's table
// from before 1998.  Every Mac text since then follows Apple's current
// one (ROMAN.TXT 2.0), as Python's codec and the Encoding Standard do:
// 0xBD is the Greek capital omega, not the ohm sign; 0xDB the euro sign,
// not the currency sign; 0xF0 the Apple logo in private use.
const patches = {"macintosh": {0xBD: 0x03A9, 0xDB: 0x20AC, 0xF0: 0xF8FF}};

// The code point `bytes` decode to, or -1 when they are no whole character.
function decode(encoding, bytes) {
  const text = iconv.decode(Buffer.from(bytes), encoding);
  const points = Array.from(text);
  if (points.length !== 1 || points[0] === "\ufffd")
    return -1;
  return points[0].codePointAt(0);
}

function hex(value, digits) {
  return "0x" + value.toString(16).toUpperCase().padStart(digits, "0");
}

const folder = process.argv[2];
fs.mkdirSync(folder, {recursive: true});
const header = (name, source) =>
    `# ${name}: decoding table exported from iconv-lite ${require("iconv-lite/package.json").version} ` +
    `(its "${source}"), MIT licence, Copyright (c) 2011 Alexander Shtuchkin\n` +
    (name in patches ? `# with Apple's current table at ` +
        Object.keys(patches[name]).map((byte) => hex(Number(byte), 2)).join(", ") +
        ` (see export-tables.js)\n` : "");

for (const [name, source] of Object.entries(single_byte)) {
  let lines = header(name, source);
  const patch = patches[name] || {};
  for (let byte = 0; byte < 256; ++byte) {
    const point = byte in patch ? patch[byte] : decode(source, [byte]);
    if (point >= 0)
      lines += `${hex(byte, 2)}\t${hex(point, 4)}\n`;
  }
  fs.writeFileSync(path.join(folder, name + ".txt"), lines);
}
for (const [name, source] of Object.entries(double_byte)) {
  let lines = header(name, source);
  for (let byte = 0; byte < 256; ++byte) {
    const point = decode(source, [byte]);
    if (point >= 0)
      lines += `${hex(byte, 2)}\t${hex(point, 4)}\n`;
  }
  for (let lead = 0x80; lead < 0x100; ++lead) {
    for (let trail = 0x00; trail < 0x100; ++trail) {
      const point = decode(source, [lead, trail]);
      if (point >= 0)
        lines += `${hex(lead * 256 + trail, 4)}\t${hex(point, 4)}\n`;
    }
  }
  fs.writeFileSync(path.join(folder, name + ".txt"), lines);
}
