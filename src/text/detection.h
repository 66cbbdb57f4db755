// --encoding auto: the encoding of a glossary's texts, told once from a
// sample of them.  The sample is the texts that hold a byte past ASCII
// (ASCII reads alike in every encoding of ours, so it tells nothing), up
// to detection_sample_size bytes.  UTF-8 is decided by counting: when the
// sample's bytes are all valid UTF-8, or the invalid ones are few beside
// its valid multi-byte sequences, the text is UTF-8 and each stray byte is
// read as windows-1252 (text pasted from a word processor).  Otherwise the
// detector (uchardet) names a code page, mapped to one of ours.
#ifndef DAREVE_TEXT_DETECTION_H_
#define DAREVE_TEXT_DETECTION_H_

#include <cstddef>
#include <string>
#include <string_view>

#include <vector>

#include "text/encoding.h"

// How the encoding of a glossary's texts was found.
enum class detection {
  none,        // named by --encoding, or the texts kept as stored
  utf8,        // told UTF-8 (--encoding auto), its stray bytes read as
               // windows-1252
  named,       // the code page the detector named
  not_named,   // the detector named none of ours: windows-1252
};

// What --encoding auto decided for a glossary and met in its texts.
struct encoding_detection {
  detection how = detection::none;
  long long sample_terms = 0;  // the term records the sample was read from
  long long strays = 0;        // bytes read as windows-1252 (utf8)
  long long strays_past_sample = 0;
  long long multibyte = 0;     // valid multi-byte sequences, all terms
  std::vector<std::string> stray_terms;  // the first three headwords
                                         // with stray bytes
};

// The most bytes of texts the sample holds.
constexpr std::size_t detection_sample_size = 64 * 1024;

// UTF-8 text holds at most one invalid byte per this many valid
// multi-byte sequences; text in a legacy code page holds valid sequences
// by chance, about one per four invalid bytes at most.
constexpr long long sequences_per_stray = 20;

// Returns true when `invalid` bytes beside `multibyte` valid sequences
// keep text UTF-8.
constexpr bool reads_as_utf8(long long invalid, long long multibyte) {
  return invalid * sequences_per_stray <= multibyte;
}

struct text_sample {
  std::string bytes;        // the texts, each ended by a line break
  long long multibyte = 0;  // valid UTF-8 sequences of two bytes or more
  long long invalid = 0;    // bytes of no valid UTF-8 sequence
  bool full = false;        // it holds detection_sample_size bytes
};

// Adds `text` to `sample` when it holds a byte past ASCII and the sample
// is not full.
void add_to_sample(text_sample& sample, std::string_view text);

struct encoding_decision {
  const encoding* text_encoding;
  detection how;
};

// Decides the encoding of the texts `sample` was taken from.
encoding_decision decide_encoding(const text_sample& sample);

// Returns true when the stray bytes of text told UTF-8, counted over all
// its texts in `detected`, break past the sample the count it was told
// UTF-8 by.
bool strays_break_the_decision(const encoding_detection& detected);

// The encoding of ours that the detector's name `name` stands for, given
// the sample it was told from, or nullptr: five ISO names are read as
// the Windows code pages whose text the detector gives them, the Chinese
// ones as cp936 only when every byte decodes, the Korean, Taiwanese and
// Japanese ones as the Windows code pages; any other name as named.
const encoding* detected_encoding(const char* name, const text_sample& sample);

#endif  // DAREVE_TEXT_DETECTION_H_
