// The fuzz oracle of --encoding auto: the sample a glossary's texts give,
// the decision taken from it, written from the rule's words.  The
// detector's answer for a sample is taken as given (the model asks it
// too); the rest is the model's own.
#ifndef DAREVE_FUZZ_DETECTION_MODEL_H_
#define DAREVE_FUZZ_DETECTION_MODEL_H_

#include <string>
#include <vector>

struct model_detection {
  std::string sample;   // the texts that hold a byte past ASCII, in order,
                        // each ended by LF, until it holds 64 KiB
  long invalid = 0;     // the sample's bytes of no well-formed UTF-8 sequence
  long multibyte = 0;   // its well-formed sequences of two bytes or more
  std::string how;      // "utf8", "named" or "not_named"
  std::string encoding; // the encoding the texts are read from; "utf-8+strays"
                        // for UTF-8 whose strays read as windows-1252
};

// The decision for a glossary whose texts are `texts`, in order.
model_detection model_detect(const std::vector<std::string>& texts);

// Returns true when `strays` beside `multibyte` sequences keep a text
// UTF-8: at most one stray per 20 sequences.
bool model_reads_as_utf8(long strays, long multibyte);

#endif  // DAREVE_FUZZ_DETECTION_MODEL_H_
