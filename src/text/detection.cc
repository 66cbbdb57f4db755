#include "text/detection.h"

#include <uchardet/uchardet.h>

#include <memory>
#include <vector>

#include "common/text_buffer.h"
#include "text/utf8.h"

namespace {

// A detector's name, and the encoding of ours it is read as.
struct detected_name {
  const char* name;
  const char* encoding;
  bool whole;  // only when every byte of the sample decodes
};

// The detector gives Windows text of these scripts the ISO name (Hebrew
// too: the letters are the same bytes, and windows-1255 has the rest);
// and the East Asian code pages their standards' names.
constexpr detected_name mapped_names[] = {
    {"ISO-8859-1", "windows-1252", false}, {"ISO-8859-7", "windows-1253", false},
    {"ISO-8859-8", "windows-1255", false},
    {"ISO-8859-9", "windows-1254", false}, {"ISO-8859-13", "windows-1257", false},
    {"TIS-620", "windows-874", false},     {"ISO-8859-11", "windows-874", false},
    {"GB18030", "cp936", true},            {"GB2312", "cp936", true},
    {"UHC", "cp949", false},               {"EUC-KR", "cp949", false},
    {"BIG5", "cp950", false},              {"SHIFT_JIS", "cp932", false},
};

// Returns true when every byte of `sample` decodes in `enc`.
bool decodes_whole(const encoding& enc, const text_sample& sample) {
  std::vector<char> out(utf8_room(sample.bytes.size()));
  decode_counts counts;
  decode_to_utf8(enc, reinterpret_cast<const unsigned char*>(sample.bytes.data()),
                 sample.bytes.size(), out.data(), counts);
  return counts.replaced == 0;
}

struct detector_deleter {
  void operator()(uchardet* detector) const { uchardet_delete(detector); }
};

}  // namespace

void add_to_sample(text_sample& sample, std::string_view text) {
  if (sample.full)
    return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
  while (at < text.size() && bytes[at] < 0x80)
    ++at;
  if (at == text.size())
    return;
  for (; at < text.size();) {
    const long sequence = utf8_sequence(bytes + at, text.size() - at);
    if (sequence < 0) {
      sample.invalid -= sequence;
      at += static_cast<std::size_t>(-sequence);
    } else {
      sample.multibyte += sequence > 1;
      at += static_cast<std::size_t>(sequence);
    }
  }
  sample.bytes.append(text.data(), text.size());
  sample.bytes += '\n';
  sample.full = sample.bytes.size() >= detection_sample_size;
}

const encoding* detected_encoding(const char* name, const text_sample& sample) {
  for (const detected_name& mapped : mapped_names) {
    if (!equal_ignoring_case(name, mapped.name))
      continue;
    const encoding* enc = find_encoding(mapped.encoding);
    return !mapped.whole || decodes_whole(*enc, sample) ? enc : nullptr;
  }
  return name[0] != '\0' ? find_encoding(name) : nullptr;
}

encoding_decision decide_encoding(const text_sample& sample) {
  if (reads_as_utf8(sample.invalid, sample.multibyte))
    return {&utf8_with_strays, detection::utf8};
  std::unique_ptr<uchardet, detector_deleter> detector(uchardet_new());
  const encoding* enc = nullptr;
  if (detector && uchardet_handle_data(detector.get(), sample.bytes.data(), sample.bytes.size()) == 0) {
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    // UTF-8 the count refused is no answer (the detector says it of short
    // Thai text).
    if (!equal_ignoring_case(name, "UTF-8"))
      enc = detected_encoding(name, sample);
  }
  if (enc == nullptr)
    return {find_encoding("windows-1252"), detection::not_named};
  return {enc, detection::named};
}

bool strays_break_the_decision(const encoding_detection& detected) {
  return detected.how == detection::utf8 && !reads_as_utf8(detected.strays, detected.multibyte);
}
