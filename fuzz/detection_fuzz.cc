// Fuzz target: --encoding auto on arbitrary texts, against its model: the
// sample, the decision (UTF-8 by the count of strays, else the detector's
// name as ours, else windows-1252), every byte decoded, the strays
// counted, and UTF-8 out whatever comes in.
//
// The input: byte 0 says how many times each text comes (1 to 256, so
// that short inputs fill the 64 KiB sample); the rest is the texts, parted
// by zero bytes (no text holds one), headwords and definitions in turn.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "detection_model.h"
#include "fuzz_support.h"
#include "plain_model.h"
#include "text/detection.h"
#include "text/encoding.h"

namespace {

std::vector<std::string> texts_of(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> texts;
  if (size == 0)
    return texts;
  const std::size_t repeats = 1 + data[0];
  std::string text;
  auto add = [&] {
    for (std::size_t i = 0; i < repeats; ++i)
      texts.push_back(text);
    text.clear();
  };
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0)
      add();
    else
      text += static_cast<char>(data[i]);
  }
  add();
  return texts;
}

const char* how_named(detection how) {
  switch (how) {
    case detection::utf8: return "utf8";
    case detection::named: return "named";
    case detection::not_named: return "not_named";
    default: return "none";
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> texts = texts_of(data, size);
  text_sample sample;
  for (const std::string& text : texts)
    add_to_sample(sample, text);
  const encoding_decision decision = decide_encoding(sample);
  const model_detection model = model_detect(texts);
  FUZZ_CHECK(sample.bytes == model.sample, "the sample is the texts past ASCII, up to 64 KiB");
  FUZZ_CHECK(sample.invalid == model.invalid && sample.multibyte == model.multibyte,
             "the sample's strays and sequences are counted byte by byte");
  FUZZ_CHECK(how_named(decision.how) == model.how, "the decision is the rule's");
  const std::string name = decision.how == detection::utf8 ? "utf-8+strays"
                                                           : decision.text_encoding->name;
  FUZZ_CHECK(name == model.encoding, "the encoding read is the rule's");

  // Every text read as decided, headwords without line breaks and
  // definitions with them.
  decode_counts counts;
  model_decode_counts expected;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    const bool definition = i % 2 == 1;
    std::string out(utf8_room(text.size()), '\0');
    out.resize(decode_to_utf8(*decision.text_encoding,
                              reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                              &out[0], counts,
                              definition ? controls::keep_breaks : controls::runs_as_space));
    FUZZ_CHECK(model_valid_utf8(out), "whatever comes in, UTF-8 comes out");
    // The code pages' tables are held against Python's codecs elsewhere;
    // here the model reads UTF-8 with its strays, and windows-1252.
    if (model.encoding == "utf-8+strays" || model.encoding == "windows-1252")
      FUZZ_CHECK(out == model_decode(text, model.encoding, definition, expected),
                 "every byte is decoded as the rule reads it");
  }
  if (model.encoding == "utf-8+strays") {
    FUZZ_CHECK(counts.strays == expected.strays && counts.multibyte == expected.multibyte &&
                   counts.replaced == expected.replaced,
               "the strays, sequences and replacements are counted byte by byte");
    FUZZ_CHECK(reads_as_utf8(counts.strays, counts.multibyte) ==
                   model_reads_as_utf8(expected.strays, expected.multibyte),
               "the whole text's strays break the decision as the rule says");
  }
  return 0;
}
