// Prints the decoding table that dareve compiled in for an encoding, in
// the mapping-file format of data/encodings ("0xBYTES<TAB>0xCODEPOINT"),
// for check_encoding_tables.py to hold against other sources.
//
//   encoding_dump NAME
#include <cstdio>

#include "text/characters.h"
#include "text/encoding.h"
#include "text/encoding_tables.h"

int main(int argc, char** argv) {
  const encoding* enc = argc == 2 ? find_encoding(argv[1]) : nullptr;
  if (enc == nullptr || enc->kind == encoding_kind::utf8) {
    std::fprintf(stderr, "usage: encoding_dump NAME (a code page --encoding knows)\n");
    return 2;
  }
  const encoding_tables::table& table = *enc->table;
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint16_t point = table.points[byte];
    if (point != characters::hole && point != characters::lead_byte)
      std::printf("0x%02X\t0x%04X\n", byte, point);
  }
  if (enc->kind != encoding_kind::double_byte)
    return 0;
  // The runs, as laid out for decoding, each found where its lead says.
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    if (table.lead_runs[lead - 0x80] == encoding_tables::no_run)
      continue;
    const std::uint16_t* run = table.pairs + table.lead_runs[lead - 0x80];
    if (run[0] != lead) {
      std::fprintf(stderr, "encoding_dump: the run of 0x%02X is not where its lead says\n", lead);
      return 1;
    }
    unsigned first = run[1], count = run[2];
    for (unsigned i = 0; i < count; ++i) {
      if (run[3 + i] != 0)
        std::printf("0x%04X\t0x%04X\n", lead * 256 + first + i, run[3 + i]);
    }
  }
  return 0;
}
