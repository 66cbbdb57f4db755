#include "text/encoding.h"

#include <array>
#include <cstring>

#include "common/text_buffer.h"
#include "text/byte_scan.h"
#include "text/characters.h"
#include "text/encoding_tables.h"

namespace {

namespace tables = encoding_tables;

constexpr encoding encodings[] = {
    {"utf-8", encoding_kind::utf8, nullptr},
    {"windows-1250", encoding_kind::single_byte, &tables::windows_1250},
    {"windows-1251", encoding_kind::single_byte, &tables::windows_1251},
    {"windows-1252", encoding_kind::single_byte, &tables::windows_1252},
    {"windows-1253", encoding_kind::single_byte, &tables::windows_1253},
    {"windows-1254", encoding_kind::single_byte, &tables::windows_1254},
    {"windows-1255", encoding_kind::single_byte, &tables::windows_1255},
    {"windows-1256", encoding_kind::single_byte, &tables::windows_1256},
    {"windows-1257", encoding_kind::single_byte, &tables::windows_1257},
    {"windows-1258", encoding_kind::single_byte, &tables::windows_1258},
    {"windows-874", encoding_kind::single_byte, &tables::windows_874},
    {"iso-8859-1", encoding_kind::single_byte, &tables::iso_8859_1},
    {"iso-8859-2", encoding_kind::single_byte, &tables::iso_8859_2},
    {"iso-8859-3", encoding_kind::single_byte, &tables::iso_8859_3},
    {"iso-8859-4", encoding_kind::single_byte, &tables::iso_8859_4},
    {"iso-8859-5", encoding_kind::single_byte, &tables::iso_8859_5},
    {"iso-8859-6", encoding_kind::single_byte, &tables::iso_8859_6},
    {"iso-8859-7", encoding_kind::single_byte, &tables::iso_8859_7},
    {"iso-8859-8", encoding_kind::single_byte, &tables::iso_8859_8},
    {"iso-8859-9", encoding_kind::single_byte, &tables::iso_8859_9},
    {"iso-8859-10", encoding_kind::single_byte, &tables::iso_8859_10},
    {"iso-8859-11", encoding_kind::single_byte, &tables::iso_8859_11},
    {"iso-8859-13", encoding_kind::single_byte, &tables::iso_8859_13},
    {"iso-8859-14", encoding_kind::single_byte, &tables::iso_8859_14},
    {"iso-8859-15", encoding_kind::single_byte, &tables::iso_8859_15},
    {"iso-8859-16", encoding_kind::single_byte, &tables::iso_8859_16},
    {"koi8-r", encoding_kind::single_byte, &tables::koi8_r},
    {"koi8-u", encoding_kind::single_byte, &tables::koi8_u},
    {"ibm866", encoding_kind::single_byte, &tables::ibm866},
    {"ibm437", encoding_kind::single_byte, &tables::ibm437},
    {"ibm850", encoding_kind::single_byte, &tables::ibm850},
    {"macintosh", encoding_kind::single_byte, &tables::macintosh},
    {"cp932", encoding_kind::double_byte, &tables::cp932},
    {"cp936", encoding_kind::double_byte, &tables::cp936},
    {"cp949", encoding_kind::double_byte, &tables::cp949},
    {"cp950", encoding_kind::double_byte, &tables::cp950},
};

// Every other name an encoding answers to: the labels the Encoding
// Standard gives it, and the names earlier releases knew.  Where the
// standard reads a label as another table than the one it spells
// (iso-8859-1, -9 and -11 as windows-1252, -1254 and -874, as browsers
// do), the label keeps the table it spells: a glossary is no web page.
// Labels of encodings not listed here (koi8-ru, big5-hkscs, euc-jp,
// gb18030, utf-16le, ...) are unknown names.
struct encoding_label {
  const char* label;
  const char* name;
};

constexpr encoding_label labels[] = {
    {"unicode-1-1-utf-8", "utf-8"}, {"unicode11utf8", "utf-8"}, {"unicode20utf8", "utf-8"},
    {"utf8", "utf-8"}, {"x-unicode20utf8", "utf-8"},
    {"cp1250", "windows-1250"}, {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"}, {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"}, {"ascii", "windows-1252"}, {"cp1252", "windows-1252"},
    {"us-ascii", "windows-1252"}, {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"}, {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"}, {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"}, {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"}, {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"}, {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"}, {"x-cp1258", "windows-1258"},
    {"cp874", "windows-874"}, {"dos-874", "windows-874"},
    {"cp819", "iso-8859-1"}, {"csisolatin1", "iso-8859-1"}, {"ibm819", "iso-8859-1"},
    {"iso-ir-100", "iso-8859-1"}, {"iso8859-1", "iso-8859-1"}, {"iso88591", "iso-8859-1"},
    {"iso_8859-1", "iso-8859-1"}, {"iso_8859-1:1987", "iso-8859-1"}, {"l1", "iso-8859-1"},
    {"latin1", "iso-8859-1"},
    {"csisolatin2", "iso-8859-2"}, {"iso-ir-101", "iso-8859-2"}, {"iso8859-2", "iso-8859-2"},
    {"iso88592", "iso-8859-2"}, {"iso_8859-2", "iso-8859-2"},
    {"iso_8859-2:1987", "iso-8859-2"}, {"l2", "iso-8859-2"}, {"latin2", "iso-8859-2"},
    {"csisolatin3", "iso-8859-3"}, {"iso-ir-109", "iso-8859-3"}, {"iso8859-3", "iso-8859-3"},
    {"iso88593", "iso-8859-3"}, {"iso_8859-3", "iso-8859-3"},
    {"iso_8859-3:1988", "iso-8859-3"}, {"l3", "iso-8859-3"}, {"latin3", "iso-8859-3"},
    {"csisolatin4", "iso-8859-4"}, {"iso-ir-110", "iso-8859-4"}, {"iso8859-4", "iso-8859-4"},
    {"iso88594", "iso-8859-4"}, {"iso_8859-4", "iso-8859-4"},
    {"iso_8859-4:1988", "iso-8859-4"}, {"l4", "iso-8859-4"}, {"latin4", "iso-8859-4"},
    {"csisolatincyrillic", "iso-8859-5"}, {"cyrillic", "iso-8859-5"},
    {"iso-ir-144", "iso-8859-5"}, {"iso8859-5", "iso-8859-5"}, {"iso88595", "iso-8859-5"},
    {"iso_8859-5", "iso-8859-5"}, {"iso_8859-5:1988", "iso-8859-5"},
    {"arabic", "iso-8859-6"}, {"asmo-708", "iso-8859-6"}, {"csiso88596e", "iso-8859-6"},
    {"csiso88596i", "iso-8859-6"}, {"csisolatinarabic", "iso-8859-6"},
    {"ecma-114", "iso-8859-6"}, {"iso-8859-6-e", "iso-8859-6"}, {"iso-8859-6-i", "iso-8859-6"},
    {"iso-ir-127", "iso-8859-6"}, {"iso8859-6", "iso-8859-6"}, {"iso88596", "iso-8859-6"},
    {"iso_8859-6", "iso-8859-6"}, {"iso_8859-6:1987", "iso-8859-6"},
    {"csisolatingreek", "iso-8859-7"}, {"ecma-118", "iso-8859-7"}, {"elot_928", "iso-8859-7"},
    {"greek", "iso-8859-7"}, {"greek8", "iso-8859-7"}, {"iso-ir-126", "iso-8859-7"},
    {"iso8859-7", "iso-8859-7"}, {"iso88597", "iso-8859-7"}, {"iso_8859-7", "iso-8859-7"},
    {"iso_8859-7:1987", "iso-8859-7"}, {"sun_eu_greek", "iso-8859-7"},
    // iso-8859-8-i decodes as iso-8859-8: the two differ in the order of
    // display, not in their bytes.
    {"csiso88598e", "iso-8859-8"}, {"csisolatinhebrew", "iso-8859-8"}, {"hebrew", "iso-8859-8"},
    {"iso-8859-8-e", "iso-8859-8"}, {"iso-ir-138", "iso-8859-8"}, {"iso8859-8", "iso-8859-8"},
    {"iso88598", "iso-8859-8"}, {"iso_8859-8", "iso-8859-8"},
    {"iso_8859-8:1988", "iso-8859-8"}, {"visual", "iso-8859-8"},
    {"csiso88598i", "iso-8859-8"}, {"iso-8859-8-i", "iso-8859-8"}, {"logical", "iso-8859-8"},
    {"csisolatin5", "iso-8859-9"}, {"iso-ir-148", "iso-8859-9"}, {"iso8859-9", "iso-8859-9"},
    {"iso88599", "iso-8859-9"}, {"iso_8859-9", "iso-8859-9"},
    {"iso_8859-9:1989", "iso-8859-9"}, {"l5", "iso-8859-9"}, {"latin5", "iso-8859-9"},
    {"csisolatin6", "iso-8859-10"}, {"iso-ir-157", "iso-8859-10"},
    {"iso8859-10", "iso-8859-10"}, {"iso885910", "iso-8859-10"}, {"l6", "iso-8859-10"},
    {"latin6", "iso-8859-10"},
    {"iso8859-11", "iso-8859-11"}, {"iso885911", "iso-8859-11"}, {"tis-620", "iso-8859-11"},
    {"iso8859-13", "iso-8859-13"}, {"iso885913", "iso-8859-13"},
    {"iso8859-14", "iso-8859-14"}, {"iso885914", "iso-8859-14"},
    {"csisolatin9", "iso-8859-15"}, {"iso8859-15", "iso-8859-15"},
    {"iso885915", "iso-8859-15"}, {"iso_8859-15", "iso-8859-15"}, {"l9", "iso-8859-15"},
    {"cskoi8r", "koi8-r"}, {"koi", "koi8-r"}, {"koi8", "koi8-r"}, {"koi8_r", "koi8-r"},
    {"866", "ibm866"}, {"cp866", "ibm866"}, {"csibm866", "ibm866"},
    {"cp437", "ibm437"},
    {"cp850", "ibm850"},
    {"csmacintosh", "macintosh"}, {"mac", "macintosh"}, {"mac-roman", "macintosh"},
    {"x-mac-roman", "macintosh"},
    {"csshiftjis", "cp932"}, {"ms932", "cp932"}, {"ms_kanji", "cp932"},
    {"shift-jis", "cp932"}, {"shift_jis", "cp932"}, {"sjis", "cp932"},
    {"windows-31j", "cp932"}, {"x-sjis", "cp932"},
    {"chinese", "cp936"}, {"csgb2312", "cp936"}, {"csiso58gb231280", "cp936"},
    {"gb2312", "cp936"}, {"gb_2312", "cp936"}, {"gb_2312-80", "cp936"}, {"gbk", "cp936"},
    {"iso-ir-58", "cp936"}, {"x-gbk", "cp936"},
    {"cseuckr", "cp949"}, {"csksc56011987", "cp949"}, {"euc-kr", "cp949"},
    {"iso-ir-149", "cp949"}, {"korean", "cp949"}, {"ks_c_5601-1987", "cp949"},
    {"ks_c_5601-1989", "cp949"}, {"ksc5601", "cp949"}, {"ksc_5601", "cp949"},
    {"windows-949", "cp949"},
    {"big5", "cp950"}, {"cn-big5", "cp950"}, {"csbig5", "cp950"}, {"x-x-big5", "cp950"},
};

// Returns the encoding named `name` exactly (its own name, not a label).
constexpr const encoding* named(const char* name) {
  for (const encoding& enc : encodings) {
    const char* a = enc.name;
    const char* b = name;
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    if (*a == *b)
      return &enc;
  }
  return nullptr;
}

constexpr bool every_label_names_an_encoding() {
  for (const encoding_label& label : labels) {
    if (named(label.name) == nullptr)
      return false;
  }
  return true;
}
static_assert(every_label_names_an_encoding(), "a label names an encoding of the list");

constexpr char32_t replacement = characters::replacement;

// Where decoded characters go, with the rules on characters applied.
struct utf8_sink {
  char* out;
  std::size_t used;
  bool in_controls;  // the last character was a control of a run
  bool after_cr;     // the last character was a CR kept as a line break
  controls keep;
  decode_counts* counts;
};

// Adds the control character `ch` to `sink`: a line break or a tab kept
// where the sink keeps them, else one space for its run.
void add_control(utf8_sink& sink, char ch) {
  if (sink.keep == controls::keep_breaks && (ch == '\r' || ch == '\n' || ch == '\t')) {
    const bool second_of_crlf = ch == '\n' && sink.after_cr;
    sink.after_cr = ch == '\r';
    sink.in_controls = false;
    if (!second_of_crlf)
      sink.out[sink.used++] = ch == '\t' ? '\t' : '\n';
    return;
  }
  sink.after_cr = false;
  if (!sink.in_controls)
    sink.out[sink.used++] = ' ';
  sink.in_controls = true;
}

// Adds the character of `entry` (characters.h) to `sink`.
inline void add_entry(utf8_sink& sink, std::uint32_t entry) {
  std::uint32_t kind = entry >> 24;
  if (kind == characters::control_kind) {
    add_control(sink, static_cast<char>(entry & 0x7F));
    return;
  }
  sink.in_controls = false;
  sink.after_cr = false;
  std::size_t length = kind;
  if (kind == characters::replaced_kind) {
    ++sink.counts->replaced;
    length = 3;
  }
  // Four bytes stored, `length` kept: the sink has room to spare.
  unsigned char bytes[4] = {static_cast<unsigned char>(entry),
                            static_cast<unsigned char>(entry >> 8),
                            static_cast<unsigned char>(entry >> 16), 0};
  std::memcpy(sink.out + sink.used, bytes, 4);
  sink.used += length;
}

// Adds the character `point` (`replacement` for a byte or sequence not
// valid in the encoding) to `sink`.
void add(utf8_sink& sink, char32_t point) {
  add_entry(sink, characters::utf8_entry(point));
}

// Adds `size` bytes of well-formed UTF-8, no control among them, as they
// are.
void add_bytes(utf8_sink& sink, const unsigned char* bytes, std::size_t size) {
  sink.in_controls = false;
  sink.after_cr = false;
  std::memcpy(sink.out + sink.used, bytes, size);
  sink.used += size;
}

// The length of the run of printable ASCII (0x20 to 0x7E) that begins
// `text`: characters every encoding of ours gives as themselves, and no
// rule changes.
std::size_t printable_run(const unsigned char* text, std::size_t length) {
  return run_within(text, length, 0x20, 0x7E, "");
}

// Copies the run of printable ASCII at `text` to `sink`.  Returns its
// length.
std::size_t add_printable_run(utf8_sink& sink, const unsigned char* text, std::size_t length) {
  const std::size_t run = printable_run(text, length);
  if (run > 0)
    add_bytes(sink, text, run);
  return run;
}

// Decodes UTF-8; with `strays`, each byte of no valid sequence is read
// as windows-1252, else each maximal invalid subpart is one U+FFFD.
void decode_utf8(const unsigned char* text, std::size_t length, utf8_sink& sink, bool strays) {
  const std::uint32_t* windows_1252 = encoding_tables::windows_1252.entries;
  for (std::size_t at = 0; at < length;) {
    if (const std::size_t run = add_printable_run(sink, text + at, length - at)) {
      at += run;
      continue;
    }
    long sequence = utf8_sequence(text + at, length - at);
    if (sequence < 0) {
      const auto invalid = static_cast<std::size_t>(-sequence);
      if (!strays) {
        add(sink, replacement);
      } else {
        sink.counts->strays += static_cast<long long>(invalid);
        for (std::size_t i = 0; i < invalid; ++i)
          add_entry(sink, windows_1252[text[at + i]]);
      }
      at += invalid;
      continue;
    }
    const auto size = static_cast<std::size_t>(sequence);
    sink.counts->multibyte += size > 1;
    // ASCII, with its controls, and the C1 controls (C2 80 to C2 9F) take
    // the rules; any other well-formed character is copied as it is.
    if (size == 1 || (text[at] == 0xC2 && text[at + 1] <= 0x9F)) {
      add(sink, utf8_point(text + at, size));
    } else {
      add_bytes(sink, text + at, size);
    }
    at += size;
  }
}

void decode_single_byte(const std::uint32_t* entries, const unsigned char* text,
                        std::size_t length, utf8_sink& sink) {
  for (std::size_t at = 0; at < length;) {
    if (const std::size_t run = add_printable_run(sink, text + at, length - at)) {
      at += run;
      continue;
    }
    add_entry(sink, entries[text[at++]]);
  }
}

// The entry of the pair `lead`, `trail` of the double-byte `table`, or 0
// when it is no character.
std::uint32_t pair_entry(const encoding_tables::table& table, unsigned lead, unsigned trail) {
  const std::uint32_t start = table.lead_runs[lead - 0x80];
  if (start == encoding_tables::no_run)
    return 0;
  const std::uint16_t* run = table.pairs + start;
  const unsigned first = run[1], count = run[2];
  if (trail < first || trail >= first + count || run[3 + trail - first] == 0)
    return 0;
  return characters::utf8_entry(run[3 + trail - first]);
}

void decode_double_byte(const encoding_tables::table& table, const unsigned char* text,
                        std::size_t length, utf8_sink& sink) {
  for (std::size_t at = 0; at < length;) {
    if (const std::size_t run = add_printable_run(sink, text + at, length - at)) {
      at += run;
      continue;
    }
    unsigned char first = text[at];
    std::uint32_t entry = table.entries[first];
    if (entry >> 24 != characters::lead_kind) {
      add_entry(sink, entry);
      ++at;
      continue;
    }
    if (at + 1 == length) {  // a lead byte at the end of the text
      add(sink, replacement);
      ++at;
      continue;
    }
    unsigned char second = text[at + 1];
    std::uint32_t pair = pair_entry(table, first, second);
    if (pair != 0) {
      add_entry(sink, pair);
      at += 2;
    } else {
      // An ASCII byte that cannot follow the lead begins what comes next.
      add(sink, replacement);
      at += second < 0x80 ? 1 : 2;
    }
  }
}

constexpr std::array<std::uint32_t, 256> stored_entries = characters::stored_byte_entries();
constexpr encoding_tables::table stored_table = {nullptr, stored_entries.data(), nullptr,
                                                 nullptr};

}  // namespace

const encoding* find_encoding(const char* name) {
  for (const encoding& enc : encodings) {
    if (equal_ignoring_case(name, enc.name))
      return &enc;
  }
  for (const encoding_label& label : labels) {
    if (equal_ignoring_case(name, label.label))
      return named(label.name);
  }
  return nullptr;
}

void print_encoding_names(std::FILE* out) {
  for (const encoding& enc : encodings) {
    std::fputs(enc.name, out);
    const char* separator = ": ";
    for (const encoding_label& label : labels) {
      if (std::strcmp(label.name, enc.name) != 0)
        continue;
      std::fputs(separator, out);
      std::fputs(label.label, out);
      separator = ", ";
    }
    std::fputs("\n", out);
  }
}

const encoding stored_bytes = {"stored", encoding_kind::single_byte, &stored_table};

const encoding utf8_with_strays = {"utf-8", encoding_kind::utf8_with_strays, nullptr};

std::size_t decode_to_utf8(const encoding& enc, const unsigned char* text, std::size_t length,
                           char* out, decode_counts& counts, controls keep) {
  utf8_sink sink{out, 0, false, false, keep, &counts};
  switch (enc.kind) {
    case encoding_kind::utf8:
    case encoding_kind::utf8_with_strays:
      decode_utf8(text, length, sink, enc.kind == encoding_kind::utf8_with_strays);
      break;
    case encoding_kind::single_byte:
      decode_single_byte(enc.table->entries, text, length, sink);
      break;
    case encoding_kind::double_byte:
      decode_double_byte(*enc.table, text, length, sink);
      break;
  }
  return sink.used;
}
