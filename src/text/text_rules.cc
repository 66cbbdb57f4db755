/*
 * Turns a stored headword and definition into the texts to be written, and tallies what was
 * dropped or changed on the way. apply_text_rules first refuses headwords that begin no term, then
 * either cuts both texts under the plain rules or decodes them into the caller's buffers.
 * prepare_text_buffers must have sized those buffers before any decoding.
 */
#include "text/text_rules.h"

#include "common/text_buffer.h"
#include "text/encoding.h"
#include "text/text_filter.h"
#include "text/utf8.h"

namespace {

bool is_past_ascii(char ch) {
  return static_cast<unsigned char>(ch) >= 0x80;
}

// `text` by the plain rules; a text written shorter than stored, or than
// the stored text went on (`went_on`), is counted.
std::string_view plain_text(std::string_view text, bool went_on, text_counts& counts) {
  std::size_t kept = plain_length(text);
  if (kept < text.size() || went_on)
    ++counts.texts_cut;
  // Only the first refused byte counts: "caf\xE9" is cut to "caf" and counted here, while "a *b"
  // is merely cut.
  if (kept < text.size() && is_past_ascii(text[kept]))
    ++counts.past_ascii;
  return text.substr(0, kept);
}

// `text` decoded by `enc` into `out` with `keep` of its controls.
std::string_view decoded_text(const encoding& enc, std::string_view text, controls keep,
                              std::vector<char>& out, text_counts& counts) {
  // Writes straight into `out`, which must already have room; nothing here grows it.
  std::size_t length =
      decode_to_utf8(enc, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     out.data(), counts.decoded, keep);
  return std::string_view(out.data(), length);
}

}  // namespace

void prepare_text_buffers(text_rules_buffers& buffers) {
  buffers.headword.resize(utf8_room(max_headword_length));
  buffers.definition.resize(utf8_room(max_full_definition_length));
}

// The plain rules return views of the caller's own bytes, the others views of `buffers`, which the
// next decoding overwrites. When the result is false, `text` is left as it was.
bool apply_text_rules(const text_rules_setup& setup, std::string_view headword,
                      std::string_view definition, bool went_on, text_rules_buffers& buffers,
                      term_text& text, text_counts& counts) {
  if (!starts_a_term(headword, setup.rules)) {
    ++counts.left_out;
    if (setup.rules == text_rules::plain && !headword.empty() && is_past_ascii(headword[0]))
      ++counts.past_ascii;
    return false;
  }
  if (setup.rules == text_rules::plain) {
    // A headword's '$' cut is part of the format: the walk made it.
    text.headword = plain_text(headword, false, counts);
    text.definition = plain_text(definition, went_on, counts);
    return true;
  }
  const encoding& enc = setup.text_encoding != nullptr ? *setup.text_encoding : stored_bytes;
  const controls in_definition = setup.rules == text_rules::utf8 && setup.line_breaks
                                     ? controls::keep_breaks
                                     : controls::runs_as_space;
  text.headword = decoded_text(enc, headword, controls::runs_as_space, buffers.headword, counts);
  text.definition = decoded_text(enc, definition, in_definition, buffers.definition, counts);
  // With no encoding given, the bytes are checked as they come out. Once the flag is set, later
  // terms skip the check.
  if (setup.text_encoding == nullptr && !counts.not_utf8) {
    counts.not_utf8 =
        !is_valid_utf8(reinterpret_cast<const unsigned char*>(text.headword.data()),
                       text.headword.size()) ||
        !is_valid_utf8(reinterpret_cast<const unsigned char*>(text.definition.data()),
                       text.definition.size());
  }
  return true;
}
