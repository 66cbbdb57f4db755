#include "formats/tsv_writer.h"

#include <cstdint>
#include <cstring>

#include "output/output_sink.h"

namespace {

// Returns true when a byte of `word` is zero.
constexpr bool has_zero_byte(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  return ((word - ones) & ~word & highs) != 0;
}

// Returns true when `ch` is written escaped.
constexpr bool escaped(char ch) {
  return ch == '\\' || ch == '\t' || ch == '\n';
}

// The index of the first byte of `text` from `at` on that is written
// escaped, or its size; eight bytes at a time.
std::size_t next_escaped(std::string_view text, std::size_t at) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if (has_zero_byte(word ^ (ones * '\\')) || has_zero_byte(word ^ (ones * '\t')) ||
        has_zero_byte(word ^ (ones * '\n')))
      break;
  }
  while (at < text.size() && !escaped(text[at]))
    ++at;
  return at;
}

// Writes `text` to `sink` escaped: runs without a byte to escape go as
// they are.
bool put_escaped(output_sink& sink, std::string_view text) {
  for (std::size_t start = 0;;) {
    const std::size_t at = next_escaped(text, start);
    if (!put(sink, text.substr(start, at - start)))
      return false;
    if (at == text.size())
      return true;
    const char ch = text[at];
    if (!put(sink, ch == '\\' ? "\\\\" : ch == '\t' ? "\\t" : "\\n"))
      return false;
    start = at + 1;
  }
}

class tsv_writer : public term_writer {
 public:
  tsv_writer(conversion& c, output_buffers& buffers) {
    output_file& file = c.outputs.front();
    start_sink(sink_, stream_of(file), file.name, buffers.sink, c.failure);
  }

  // No header line: every line is a term.
  bool begin(const glossary_description&) override { return true; }

  term_result add_term(const term_text& text) override {
    return put_escaped(sink_, text.headword) && put(sink_, "\t") &&
           put_escaped(sink_, text.definition) && put(sink_, "\n")
               ? term_result::written
               : term_result::failed;
  }

  bool finish() override { return flush_sink(sink_); }

 private:
  output_sink sink_;
};

}  // namespace

std::unique_ptr<term_writer> make_tsv_writer(conversion& c, output_buffers& buffers) {
  return std::make_unique<tsv_writer>(c, buffers);
}
