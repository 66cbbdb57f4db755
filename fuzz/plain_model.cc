#include "plain_model.h"

#include <cstdint>

#include "common/text_buffer.h"
#include "output/text_filter.h"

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

}  // namespace

model_output model_writing_stage(const std::string& records, bool full_text) {
  model_output out;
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
      if (headword.empty() || !begins_a_term(headword[0], full_text))
        ++out.left_out;
      if (!headword.empty() && begins_a_term(headword[0], full_text)) {
        std::string definition;
        bool longer = false;
        if (field + 2 <= size) {
          std::uint64_t definition_length =
              static_cast<unsigned char>(records[static_cast<std::size_t>(field)]) * 256u +
              static_cast<unsigned char>(records[static_cast<std::size_t>(field + 1)]);
          field += 2;
          std::uint64_t limit = full_text ? max_full_definition_length : max_definition_length;
          // A text past the limit is cut there: it counts when a byte
          // that is no zero byte follows the limit.
          definition = read_text(records, field,
                                 definition_length > limit ? limit + 1 : definition_length);
          if (definition.size() > limit) {
            longer = true;
            definition.resize(limit);
          }
        }
        if (full_text) {
          out.blocks += whole(headword, true) + "\r\n" + whole(definition, false) + "\r\n\r\n";
        } else {
          std::string kept_headword = cut(headword, true), kept_definition = cut(definition, false);
          out.texts_cut += (kept_headword != up_to_dollar(headword)) +
                           (longer || kept_definition != definition);
          out.blocks += kept_headword + "\r\n" + kept_definition + "\r\n\r\n";
        }
        ++out.count;
      }
    }
    at = payload_start + length;
  }
  return out;
}

std::string model_console(const std::string& output_name, long count) {
  long dots = count > 0 ? (count - 1) / 100 : 0;
  return "gls filename:" + output_name + "\nwriting GLS" +
         std::string(static_cast<std::size_t>(dots), '.') + std::to_string(count) +
         " terms written to file!\n";
}
