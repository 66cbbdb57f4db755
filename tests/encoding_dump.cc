// Prints the decoding table that dareve compiled in for an encoding, in
// the mapping-file format of data/encodings ("0xBYTES<TAB>0xCODEPOINT"),
// for check_encoding_tables.py to hold against other sources.
//
//   encoding_dump NAME
#include <cstdio>

#include "output/encoding.h"
#include "output/encoding_tables.h"

int main(int argc, char** argv) {
  const encoding* enc = argc == 2 ? find_encoding(argv[1]) : nullptr;
  if (enc == nullptr || enc->kind == encoding_kind::utf8) {
    std::fprintf(stderr, "usage: encoding_dump NAME (a code page --encoding knows)\n");
    return 2;
  }
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint16_t point = enc->single[byte];
    if (point != encoding_tables::hole && point != encoding_tables::lead_byte)
      std::printf("0x%02X\t0x%04X\n", byte, point);
  }
  if (enc->kind != encoding_kind::double_byte)
    return 0;
  // The runs, as laid out for decoding.
  for (const std::uint16_t* run = enc->pairs; *run != 0;) {
    unsigned lead = run[0], first = run[1], count = run[2];
    for (unsigned i = 0; i < count; ++i) {
      if (run[3 + i] != 0)
        std::printf("0x%04X\t0x%04X\n", lead * 256 + first + i, run[3 + i]);
    }
    run += 3 + count;
  }
  return 0;
}
