// The text rules: one step between the term walk and the writers, which
// makes of each stored term the texts a format writes, or leaves it out.
//
//   plain  the glossary source's filter: a text ends at its first byte
//          outside the permitted set (text_filter.h); only terms that
//          begin with a letter.
//   full   the glossary source's full text: every byte as stored, or
//          decoded to UTF-8 from --encoding; each control run a space.
//   utf8   the UTF-8 formats': the whole text decoded to UTF-8 (UTF-8 by
//          default); a headword's control runs a space, a definition's
//          line breaks and tabs kept when the writer holds them.
#ifndef DAREVE_TEXT_TEXT_RULES_H_
#define DAREVE_TEXT_TEXT_RULES_H_

#include <string_view>
#include <vector>

#include "text/encoding.h"

// Which rules the texts of the terms follow.
enum class text_rules {
  plain,  // the glossary source's permitted set: a text ends at its first
          // byte outside it
  full,   // the glossary source's full text (--full-text, --encoding):
          // every byte kept but control runs
  utf8,   // the UTF-8 formats': the whole text decoded to UTF-8, line
          // breaks kept where the format holds them
};

// How a run's texts are made.
struct text_rules_setup {
  text_rules rules;
  const encoding* text_encoding;  // decoded from it; nullptr: as stored
  bool line_breaks;               // the writer holds a definition's line
                                  // breaks and tabs
};

// Room for the texts the rules make (large: keep them with the run).
struct text_rules_buffers {
  std::vector<char> headword;
  std::vector<char> definition;
};

// Makes `buffers` ready for the longest texts.
void prepare_text_buffers(text_rules_buffers& buffers);

// What the rules met, added to the counts of the conversion.
struct text_counts {
  long long left_out = 0;   // terms left out
  long long texts_cut = 0;  // texts the plain rules wrote shorter than
                            // stored (or than the stored text went on)
  long long past_ascii = 0; // of the terms the plain rules left out and
                            // the texts they cut, those at a byte past
                            // ASCII (a code page's letters, most likely)
  decode_counts decoded;    // what decoding met
  bool not_utf8 = false;    // a full text kept as stored is no UTF-8
};

// The texts of a term as a format writes them; they live in the stored
// term's or in the buffers until the next term.
struct term_text {
  std::string_view headword;
  std::string_view definition;
};

// Makes of the stored `headword` and `definition` (whose stored text
// went on past what was read when `went_on`) the texts to write, in
// `text`, by `setup`.  Returns false when the term is left out.
bool apply_text_rules(const text_rules_setup& setup, std::string_view headword,
                      std::string_view definition, bool went_on, text_rules_buffers& buffers,
                      term_text& text, text_counts& counts);

#endif  // DAREVE_TEXT_TEXT_RULES_H_
