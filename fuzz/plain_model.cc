#include "plain_model.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/text_buffer.h"
#include "text/text_filter.h"

namespace {

// 1 when `ch`, lower-cased (A to Z only), is one of allowed_chars.
bool permitted(unsigned char ch) {
  if (ch >= 'A' && ch <= 'Z')
    ch = static_cast<unsigned char>(ch + ('a' - 'A'));
  for (const char* p = allowed_chars; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) == ch)
      return true;
  }
  return false;
}

// Reads up to `count` bytes of `records` from `at` on; a text ends at its
// first zero byte.
std::string read_text(const std::string& records, std::uint64_t& at, std::uint64_t count) {
  std::string text;
  bool ended = false;
  for (std::uint64_t i = 0; i < count && at < records.size(); ++i, ++at) {
    char ch = records[static_cast<std::size_t>(at)];
    if (ch == '\0')
      ended = true;
    if (!ended)
      text += ch;
  }
  return text;
}

// Cuts a headword at its first '$' after position 0 and at its first byte
// that is not permitted; a definition only at the latter.
std::string cut(const std::string& text, bool is_headword) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_headword && i > 0 && text[i] == '$')
      break;
    if (!permitted(static_cast<unsigned char>(text[i])))
      break;
    kept += text[i];
  }
  return kept;
}

// The whole text: every byte, but each run of control bytes one space; a
// headword still ends at its first '$' after position 0.
std::string whole(const std::string& text, bool is_headword) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (is_headword && i > 0 && ch == '$')
      break;
    bool control = ch < 0x20 || ch == 0x7F;
    bool after_control = i > 0 && (static_cast<unsigned char>(text[i - 1]) < 0x20 ||
                                   static_cast<unsigned char>(text[i - 1]) == 0x7F);
    if (!control)
      kept += text[i];
    else if (!after_control)
      kept += ' ';
  }
  return kept;
}

// Whether `text` is well-formed UTF-8: each sequence checked against the
// table of well-formed byte sequences of the Unicode standard.
bool valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b <= 0x7F) {
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      lo = b == 0xE0 ? 0xA0 : 0x80;
      hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      lo = b == 0xF0 ? 0x90 : 0x80;
      hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    if (i + n >= text.size())
      return false;
    for (std::size_t k = 1; k <= n; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
        return false;
    }
    i += n + 1;
  }
  return true;
}

// The code points windows-1252 gives bytes 0x80 to 0x9F (0: a hole); the
// others are Latin-1's.
constexpr char32_t windows_1252_high[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// `point` in UTF-8.
std::string utf8_of(char32_t point) {
  std::string out;
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  return out;
}

// The character windows-1252 gives byte `b`, or -1 for a hole.
long windows_1252_point(unsigned char b) {
  const char32_t point = b >= 0x80 && b <= 0x9F ? windows_1252_high[b - 0x80] : b;
  return point == 0 && b != 0 ? -1 : static_cast<long>(point);
}

// The characters of `text` in `encoding`: -1 for each byte or maximal
// invalid subpart that is no character; in "utf-8+strays" each byte of
// such a subpart is its windows-1252 character instead, counted as a
// stray.  Counts the well-formed UTF-8 sequences of two bytes or more.
std::vector<long> characters(const std::string& text, const std::string& encoding,
                             model_decode_counts& counts) {
  std::vector<long> points;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (encoding == "windows-1252") {
      points.push_back(windows_1252_point(b));
      ++i;
      continue;
    }
    // UTF-8: take continuation bytes while they fit the lead's ranges.
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    long point = b;
    bool lead = true;
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1, point = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, point = b & 0x0F, lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, point = b & 0x07, lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    } else if (b >= 0x80) {
      lead = false;
    }
    std::size_t taken = 1;
    bool whole = lead;
    for (std::size_t k = 1; lead && k <= n; ++k, ++taken) {
      if (i + k >= text.size()) {
        whole = false;
        break;
      }
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) {
        whole = false;
        break;
      }
      point = point * 64 + (c & 0x3F);
    }
    if (whole) {
      points.push_back(point);
      counts.multibyte += n > 0;
    } else if (encoding == "utf-8+strays") {
      for (std::size_t k = 0; k < taken; ++k)
        points.push_back(windows_1252_point(static_cast<unsigned char>(text[i + k])));
      counts.strays += static_cast<long>(taken);
    } else {
      points.push_back(-1);
    }
    i += taken;
  }
  return points;
}

// `text` in `encoding` as --encoding writes it: control runs one space,
// C1 controls and what is no character U+FFFD, counted in *replaced.
std::string decoded(const std::string& text, const std::string& encoding, long* replaced,
                    bool keep_breaks = false) {
  model_decode_counts counts;
  std::string out = model_decode(text, encoding, keep_breaks, counts);
  *replaced += counts.replaced;
  return out;
}

bool is_letter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Whether a headword beginning with `ch` makes a term: a letter; with the
// full text, any byte but a control byte, a space, '#' and ';'.
bool begins_a_term(char ch, bool full_text) {
  unsigned char byte = static_cast<unsigned char>(ch);
  if (!full_text)
    return is_letter(ch);
  return byte > 0x20 && byte != 0x7F && ch != '#' && ch != ';';
}

// The headword as stored: up to its first '$' after position 0.
std::string up_to_dollar(const std::string& headword) {
  std::size_t dollar = headword.find('$', 1);
  return dollar == std::string::npos ? headword : headword.substr(0, dollar);
}

// Walks the term records of `records` as the work file's reader does,
// calling `take` with each term's stored headword (after its first zero
// byte and '$' after its first byte), its definition (read up to the
// plain limit from the stream or, with `whole`, up to its record's end)
// and whether the definition went on past the plain limit.
template <typename Take>
void walk_terms(const std::string& records, bool whole, model_output& out, Take take) {
  std::uint64_t at = 0;
  const std::uint64_t size = records.size();
  while (at < size) {
    unsigned lead = static_cast<unsigned char>(records[static_cast<std::size_t>(at)]);
    ++at;
    unsigned code = lead >> 4;
    std::uint64_t length = 0;
    if (code <= 3) {
      if (at + code + 1 > size)
        break;  // the length bytes are cut short: no record
      for (unsigned i = 0; i <= code; ++i, ++at)
        length = length * 256 + static_cast<unsigned char>(records[static_cast<std::size_t>(at)]);
    } else {
      length = code - 4;
    }
    const std::uint64_t payload_start = at;
    if ((lead & 0x0F) == 1) {
      ++out.term_records;
      std::uint64_t field = payload_start;
      std::string headword;
      if (field < size) {
        unsigned headword_length = static_cast<unsigned char>(records[static_cast<std::size_t>(field)]);
        ++field;
        headword = read_text(records, field, headword_length);
      }
      std::string definition;
      bool longer = false;
      if (field + 2 <= size) {
        std::uint64_t definition_length =
            static_cast<unsigned char>(records[static_cast<std::size_t>(field)]) * 256u +
            static_cast<unsigned char>(records[static_cast<std::size_t>(field + 1)]);
        field += 2;
        // The whole text ends with its record; the plain rules read on.
        const std::uint64_t record_end = payload_start + length;
        if (whole)
          definition_length = field >= record_end ? 0
                              : std::min(definition_length, record_end - field);
        std::uint64_t limit = whole ? max_full_definition_length : max_definition_length;
        // A text past the limit is cut there: it counts when a byte that
        // is no zero byte follows the limit.
        definition = read_text(records, field,
                               definition_length > limit ? limit + 1 : definition_length);
        if (definition.size() > limit) {
          longer = true;
          definition.resize(limit);
        }
      }
      take(up_to_dollar(headword), headword, definition, longer);
    }
    at = payload_start + length;
  }
}

// `text` with '\\', tab and LF escaped.
std::string escaped(const std::string& text) {
  std::string out;
  for (char ch : text)
    out += ch == '\\' ? "\\\\" : ch == '\t' ? "\\t" : ch == '\n' ? "\\n" : std::string(1, ch);
  return out;
}

}  // namespace

model_output model_writing_stage(const std::string& records, bool full_text,
                                 const char* encoding) {
  full_text = full_text || encoding != nullptr;
  model_output out;
  walk_terms(records, full_text, out,
             [&](const std::string& stored, const std::string& headword,
                 const std::string& definition, bool longer) {
               auto past_ascii = [](const std::string& text, std::size_t at) {
                 return at < text.size() && static_cast<unsigned char>(text[at]) >= 0x80;
               };
               if (headword.empty() || !begins_a_term(headword[0], full_text)) {
                 ++out.left_out;
                 out.past_ascii += !full_text && past_ascii(headword, 0);
                 return;
               }
               if (encoding != nullptr) {
                 out.blocks += decoded(stored, encoding, &out.replaced) + "\r\n" +
                               decoded(definition, encoding, &out.replaced) + "\r\n\r\n";
               } else if (full_text) {
                 std::string kept_headword = whole(headword, true),
                             kept_definition = whole(definition, false);
                 out.not_utf8 = out.not_utf8 || !valid_utf8(kept_headword) ||
                                !valid_utf8(kept_definition);
                 out.blocks += kept_headword + "\r\n" + kept_definition + "\r\n\r\n";
               } else {
                 std::string kept_headword = cut(headword, true),
                             kept_definition = cut(definition, false);
                 out.texts_cut += (kept_headword != stored) +
                                  (longer || kept_definition != definition);
                 out.past_ascii += past_ascii(headword, kept_headword.size()) +
                                   past_ascii(definition, kept_definition.size());
                 out.blocks += kept_headword + "\r\n" + kept_definition + "\r\n\r\n";
               }
               ++out.count;
             });
  return out;
}

std::vector<model_term> model_utf8_terms(const std::string& records, const char* encoding,
                                         model_output& out) {
  std::vector<model_term> terms;
  walk_terms(records, true, out,
             [&](const std::string& stored, const std::string&, const std::string& definition,
                 bool) {
               if (stored.empty()) {
                 ++out.left_out;
                 return;
               }
               model_term term;
               term.headword = decoded(stored, encoding, &out.replaced);
               term.definition = decoded(definition, encoding, &out.replaced, true);
               terms.push_back(term);
             });
  return terms;
}

model_output model_tsv(const std::string& records, const char* encoding) {
  model_output out;
  for (const model_term& term : model_utf8_terms(records, encoding, out)) {
    out.blocks += escaped(term.headword) + "\t" + escaped(term.definition) + "\n";
    ++out.count;
  }
  return out;
}

std::string model_console(const std::string& output_name, long count, const std::string& format,
                          const std::string& label) {
  long dots = count > 0 ? (count - 1) / 100 : 0;
  return format + " filename:" + output_name + "\nwriting " + label +
         std::string(static_cast<std::size_t>(dots), '.') + std::to_string(count) +
         " terms written to file!\n";
}

std::string model_decode(const std::string& text, const std::string& encoding, bool keep_breaks,
                         model_decode_counts& counts) {
  std::string out;
  bool in_controls = false;
  long previous = 0;
  for (long point : characters(text, encoding, counts)) {
    const long before = previous;
    previous = point;
    if (keep_breaks && (point == '\r' || point == '\n' || point == '\t')) {
      in_controls = false;
      if (point == '\t')
        out += '\t';
      else if (point == '\r' || before != '\r')
        out += '\n';
      continue;
    }
    bool control = (point >= 0x01 && point <= 0x1F) || point == 0x7F;
    if (control && !in_controls)
      out += ' ';
    in_controls = control;
    if (control)
      continue;
    if (point < 0 || (point >= 0x80 && point <= 0x9F)) {
      ++counts.replaced;
      point = 0xFFFD;
    }
    out += utf8_of(static_cast<char32_t>(point));
  }
  return out;
}

bool model_valid_utf8(const std::string& text) {
  return valid_utf8(text);
}
