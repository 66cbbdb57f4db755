// A deliberately plain model of the writing stage, the oracle of the fuzz
// targets: the record walk, the choice of terms, the text filter and the
// term block layout, written straight from the rules, byte by byte over
// the whole stream in memory.  It shares nothing with the program but its
// constants (the permitted characters and the definition limits).
#ifndef DAREVE_FUZZ_PLAIN_MODEL_H_
#define DAREVE_FUZZ_PLAIN_MODEL_H_

#include <string>
#include <vector>

struct model_output {
  std::string blocks;     // the term blocks, in order
  long count = 0;         // the number of terms written
  long term_records = 0;  // the term records read
  long left_out = 0;      // those whose headword begins no term
  long texts_cut = 0;     // texts the plain rules wrote shorter than stored
  long past_ascii = 0;    // of those and the terms left out, those the
                          // plain rules stopped at a byte past ASCII
  bool not_utf8 = false;  // a text the full text wrote is no valid UTF-8
  long replaced = 0;      // U+FFFD written for text not valid in the encoding
};

// What the writing stage must make of the record stream `records`, by the
// plain rules or, with `full_text`, keeping the texts whole (a definition
// then ends with its record).
// With `encoding` ("utf-8" or "windows-1252"), the texts are decoded from
// it to UTF-8 as --encoding decodes them.
model_output model_writing_stage(const std::string& records, bool full_text = false,
                                 const char* encoding = nullptr);

// What the tab-separated writer must make of `records`: every term with a
// headword, its texts decoded from `encoding` ("utf-8" or
// "windows-1252") to UTF-8, a headword's control runs a space, a
// definition's line breaks (CR LF, CR, LF) LF and its tabs kept, then
// '\\', tab and LF escaped; a line a term.
model_output model_tsv(const std::string& records, const char* encoding = "utf-8");

// A term as the UTF-8 formats are given it: both texts decoded to UTF-8,
// a headword's control runs a space, a definition's line breaks LF and
// its tabs kept.
struct model_term {
  std::string headword;
  std::string definition;
};

// The terms of `records` the UTF-8 formats are given, in order, from
// `encoding` ("utf-8" or "windows-1252"): those whose stored headword is
// not empty.  Counts in `out` the term records, those left out and the
// U+FFFD written.
std::vector<model_term> model_utf8_terms(const std::string& records, const char* encoding,
                                         model_output& out);

// What decoding met.
struct model_decode_counts {
  long replaced = 0;   // U+FFFD written
  long strays = 0;     // bytes of no UTF-8 sequence read as windows-1252
  long multibyte = 0;  // well-formed UTF-8 sequences of two bytes or more
};

// `text` decoded from `encoding` to UTF-8 as --encoding decodes it:
// "utf-8", "windows-1252", or "utf-8+strays" (UTF-8 whose every byte of no
// well-formed sequence is read as windows-1252, as --encoding auto reads
// text it told UTF-8).  Each run of controls is one space, or with
// `keep_breaks` a line break (CR LF, CR, LF) is LF and a tab stays; a C1
// control and what is no character is U+FFFD.
std::string model_decode(const std::string& text, const std::string& encoding, bool keep_breaks,
                         model_decode_counts& counts);

// Whether `text` is well-formed UTF-8, by the Unicode standard's table.
bool model_valid_utf8(const std::string& text);

// The console of a successful writing stage for `output_name` and `count`
// terms: the file name line, the progress line with its dots and the
// count.
std::string model_console(const std::string& output_name, long count,
                          const std::string& format = "gls", const std::string& label = "GLS");

#endif  // DAREVE_FUZZ_PLAIN_MODEL_H_
