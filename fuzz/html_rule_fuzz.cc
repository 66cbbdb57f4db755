// Fuzz target: the HTML rule on arbitrary text, against the model written
// from the rule's words: whether a definition is HTML, and what a
// dictionary of HTML stores for it, escaped or not, and its size.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "html_model.h"
#include "text/html_text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool html = is_html(text);
  FUZZ_CHECK(html == model_is_html(text), "a text is HTML as the rule says");
  for (bool escape : {false, true}) {
    const std::string stored = html_text(text, escape);
    FUZZ_CHECK(stored == model_html_text(text, escape), "the text is stored as the rule says");
    FUZZ_CHECK(html_text_size(text, escape) == stored.size(),
               "the size told beforehand is the size stored");
  }
  return 0;
}
