#include "detection_model.h"

#include <uchardet/uchardet.h>

#include <cstring>

#include "plain_model.h"
#include "text/encoding.h"

namespace {

// The sample stops growing once it holds this much.
constexpr std::size_t sample_limit = 64 * 1024;

bool past_ascii(const std::string& text) {
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80)
      return true;
  }
  return false;
}

std::string upper(std::string name) {
  for (char& ch : name) {
    if (ch >= 'a' && ch <= 'z')
      ch = static_cast<char>(ch - 'a' + 'A');
  }
  return name;
}

// What the detector says of `sample`: its name of a charset, or "".
std::string detector_name(const std::string& sample) {
  uchardet_t detector = uchardet_new();
  std::string name;
  if (uchardet_handle_data(detector, sample.data(), sample.size()) == 0) {
    uchardet_data_end(detector);
    name = uchardet_get_charset(detector);
  }
  uchardet_delete(detector);
  return name;
}

// Returns true when every byte of `sample` decodes in cp936.
bool decodes_whole_in_cp936(const std::string& sample) {
  std::string out(3 * sample.size() + 4, '\0');
  decode_counts counts;
  decode_to_utf8(*find_encoding("cp936"), reinterpret_cast<const unsigned char*>(sample.data()),
                 sample.size(), &out[0], counts);
  return counts.replaced == 0;
}

// The encoding of ours the detector's `name` reads as, or "".
std::string ours(const std::string& name, const std::string& sample) {
  const std::string n = upper(name);
  // Windows text the detector gives the ISO name of its script.
  if (n == "ISO-8859-1") return "windows-1252";
  if (n == "ISO-8859-7") return "windows-1253";
  if (n == "ISO-8859-8") return "windows-1255";
  if (n == "ISO-8859-9") return "windows-1254";
  if (n == "ISO-8859-13") return "windows-1257";
  if (n == "TIS-620" || n == "ISO-8859-11") return "windows-874";
  // The East Asian standards' names, as the Windows code pages.
  if (n == "UHC" || n == "EUC-KR") return "cp949";
  if (n == "BIG5") return "cp950";
  if (n == "SHIFT_JIS") return "cp932";
  if (n == "GB18030" || n == "GB2312") return decodes_whole_in_cp936(sample) ? "cp936" : "";
  // UTF-8 the count refused is no answer.
  if (n.empty() || n == "UTF-8")
    return "";
  const encoding* named = find_encoding(name.c_str());
  return named != nullptr ? named->name : "";
}

}  // namespace

bool model_reads_as_utf8(long strays, long multibyte) {
  return strays * 20 <= multibyte;
}

model_detection model_detect(const std::vector<std::string>& texts) {
  model_detection d;
  for (const std::string& text : texts) {
    if (d.sample.size() >= sample_limit)
      break;
    if (!past_ascii(text))
      continue;
    model_decode_counts counts;
    model_decode(text, "utf-8+strays", false, counts);
    d.invalid += counts.strays;
    d.multibyte += counts.multibyte;
    d.sample += text + "\n";
  }
  if (model_reads_as_utf8(d.invalid, d.multibyte)) {
    d.how = "utf8";
    d.encoding = "utf-8+strays";
    return d;
  }
  d.encoding = ours(detector_name(d.sample), d.sample);
  d.how = d.encoding.empty() ? "not_named" : "named";
  if (d.encoding.empty())
    d.encoding = "windows-1252";
  return d;
}
