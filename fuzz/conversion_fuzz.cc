// Fuzz target: a whole conversion on arbitrary container bytes, from the
// name to the exit status.  Its oracle is zlib's inflate fed a byte at a
// time, checked against zlib's own gzip file reader, and the plain model
// applied to what it decodes: the status, both consoles, the glossary
// source and what is left on disk must be what they say.
#include <stdlib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/platform.h"
#include "driver/convert.h"
#include "dictionary_model.h"
#include "fuzz_support.h"
#include "text/encoding.h"
#include "formats/formats.h"

namespace {

const std::string& temp_dir() {
  static std::string dir = [] {
    std::string path = scratch_dir() + "/tmp";
    FUZZ_CHECK(mkdir(path.c_str(), 0700) == 0, "scratch temporary folder");
    FUZZ_CHECK(setenv("TMPDIR", path.c_str(), 1) == 0, "TMPDIR");
    return path;
  }();
  return dir;
}

// What a payload decodes to.
struct decoded_payload {
  bool damaged = false;    // the compressed data cannot be decoded
  bool cut_short = false;  // the payload ends inside a gzip member
  bool not_compressed = false;  // it has bytes, but no gzip signature
  std::string foreign;          // what the file is, when its payload has
                                // no signature and it is another format
  std::string records;
};

// What a file whose first bytes are `data` (`size` of them) is, by the
// rule's words, when its payload lacks the gzip signature: "" for none of
// the formats the rule knows, else the words of its refusal.  The rule
// reads the first 512 bytes.
std::string foreign_words(const std::uint8_t* data, std::size_t size) {
  const std::string head(reinterpret_cast<const char*>(data), size < 512 ? size : 512);
  auto begins = [&head](const std::string& with) { return head.compare(0, with.size(), with) == 0; };
  if (begins("\x89PNG\r\n\x1A\n"))
    return "a PNG image, not a compiled glossary";
  if (begins("\xFF\xD8\xFF"))
    return "a JPEG image, not a compiled glossary";
  if (begins("GIF87a") || begins("GIF89a"))
    return "a GIF image, not a compiled glossary";
  if (begins("%PDF-"))
    return "a PDF document, not a compiled glossary";
  if (begins("PK\x03\x04") || begins("PK\x05\x06") || begins("PK\x07\x08"))
    return "a ZIP archive, not a compiled glossary: unpack it first";
  // The first tag, after a byte-order mark and white space, any case.
  std::string first = begins("\xEF\xBB\xBF") ? head.substr(3) : head;
  first.erase(0, first.find_first_not_of(" \t\r\n\f"));
  for (char& ch : first)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (first.compare(0, 5, "<?xml") == 0)
    return "an XML document, not a compiled glossary";
  for (const char* tag : {"<!doctype html", "<html", "<head", "<body", "<title", "<meta", "<!--"})
    if (first.compare(0, std::strlen(tag), tag) == 0)
      return "an HTML page, not a compiled glossary";
  // Text: each byte printable ASCII, a tab or a line break, or one of a
  // well-formed UTF-8 character; one the head's end cuts short counts.
  for (std::size_t i = 0; i < head.size();) {
    const auto byte = static_cast<unsigned char>(head[i]);
    if ((byte >= 0x20 && byte <= 0x7E) || byte == '\t' || byte == '\n' || byte == '\r') {
      ++i;
      continue;
    }
    if (byte < 0x80)
      return "";  // a control
    std::size_t length = 0;
    for (std::size_t n = 2; n <= 4 && length == 0; ++n) {
      if (i + n <= head.size() && model_valid_utf8(head.substr(i, n)))
        length = n;
    }
    if (length > 0) {
      i += length;
      continue;
    }
    // The rest may only be the start of a character the head's end cuts.
    const std::string rest = head.substr(i);
    bool cut = false;
    for (unsigned extra = 0x80; extra <= 0xBF && !cut; ++extra) {
      for (std::size_t n = rest.size() + 1; n <= 4 && !cut; ++n)
        cut = model_valid_utf8(rest + std::string(n - rest.size(), static_cast<char>(extra)));
    }
    return cut ? "a text file, not a compiled glossary" : "";
  }
  return "a text file, not a compiled glossary";
}

// Decodes `payload` with zlib's inflate fed one byte at a time, around the
// members as the gzip file reader goes: a payload without the signature
// is taken as it is; after a member, only a signature starts another.
decoded_payload decode_bytewise(const std::string& payload) {
  decoded_payload decoded;
  auto signature_at = [&payload](std::size_t at) {
    return at + 2 <= payload.size() && payload[at] == '\x1f' && payload[at + 1] == '\x8b';
  };
  if (!signature_at(0)) {
    decoded.records = payload;
    decoded.not_compressed = !payload.empty();
    return decoded;
  }
  z_stream stream{};
  FUZZ_CHECK(inflateInit2(&stream, 15 + 16) == Z_OK, "inflateInit2");
  std::size_t at = 0;
  unsigned char out[4096];
  int status = Z_STREAM_END;
  while (status == Z_STREAM_END && signature_at(at)) {
    inflateReset(&stream);
    do {
      std::size_t given = at < payload.size() ? 1 : 0;
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data() + at));
      stream.avail_in = static_cast<uInt>(given);
      stream.next_out = out;
      stream.avail_out = sizeof out;
      status = inflate(&stream, Z_NO_FLUSH);
      at += given - stream.avail_in;
      decoded.records.append(reinterpret_cast<char*>(out), sizeof out - stream.avail_out);
    } while (status == Z_OK);
  }
  decoded.cut_short = status == Z_BUF_ERROR;
  decoded.damaged = status != Z_STREAM_END && status != Z_BUF_ERROR;
  inflateEnd(&stream);
  return decoded;
}

// Decodes `payload` with zlib's own gzip file reader.
decoded_payload decode_with_gzip_reader(const std::string& payload) {
  const std::string name = scratch_dir() + "/payload.gz";
  write_whole_file(name, reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
  gzFile file = gzopen(name.c_str(), "rb");
  FUZZ_CHECK(file != nullptr, "open the payload");
  decoded_payload decoded;
  char chunk[4096];
  int count;
  while ((count = gzread(file, chunk, sizeof chunk)) > 0)
    decoded.records.append(chunk, static_cast<std::size_t>(count));
  decoded.damaged = count < 0;
  decoded.cut_short = gzclose(file) == Z_BUF_ERROR;
  remove_file(name.c_str());
  return decoded;
}

// Decodes the payload of the container `data` (from the offset its byte 5
// names), here in the harness.  zlib's gzip file reader vouches for the
// bytewise decoding, save where it stops early: it takes a payload cut as
// its output buffer fills for a whole one, and it can end a cut payload
// without the bytes inflate still held.  Its bytes then begin the
// bytewise ones.
decoded_payload decode_payload(const std::uint8_t* data, std::size_t size) {
  std::size_t offset = data[5] < size ? data[5] : size;
  std::string payload(reinterpret_cast<const char*>(data) + offset, size - offset);
  if (payload.compare(0, 2, "\x1f\x8b") != 0) {
    decoded_payload refused;
    refused.foreign = foreign_words(data, size);
    if (!refused.foreign.empty())
      return refused;
  }
  decoded_payload decoded = decode_bytewise(payload);
  decoded_payload reference = decode_with_gzip_reader(payload);
  if (reference.damaged) {
    FUZZ_CHECK(decoded.damaged, "damage the gzip reader finds is found bytewise");
  } else if (!decoded.damaged) {
    FUZZ_CHECK(decoded.records.compare(0, reference.records.size(), reference.records) == 0,
               "the gzip reader's bytes begin the bytewise ones");
    FUZZ_CHECK(!reference.cut_short || decoded.cut_short,
               "a cut the gzip reader reports is found bytewise");
    FUZZ_CHECK(decoded.cut_short || (decoded.records == reference.records && !reference.cut_short),
               "a whole payload decodes to the same bytes both ways");
  }
  return decoded;
}

// The standard error lines of a conversion of `name` into `output`, as
// the oracle decoded its payload and the model wrote its terms: a payload
// cut short or not compressed, a source without a term (the `earlier`
// one kept), and what the plain rules dropped.
std::string expected_errors(const std::string& name, const std::string& output,
                            const decoded_payload& decoded, const model_output& model,
                            bool full_text, bool earlier, const char* encoding_name) {
  std::string lines;
  if (decoded.cut_short)
    lines += "dareve: warning: " + name + ": payload cut short, terms may be missing\n";
  if (decoded.not_compressed)
    lines += "dareve: warning: " + name + ": payload not compressed, may not be a compiled "
             "glossary\n";
  if (model.replaced > 0)
    lines += "dareve: warning: " + name + ": text not valid in " + encoding_name + ": " +
             std::to_string(model.replaced) + " replaced by U+FFFD\n";
  const bool damaged = decoded.cut_short || decoded.not_compressed;
  if (model.count == 0)
    lines += "dareve: warning: " + name + ": no term written" +
             (earlier ? "; the earlier " + output + " is kept" : "") + "\n";
  else if (earlier && damaged)
    lines += "dareve: warning: " + name + ": the earlier " + output +
             " is kept; --force replaces it\n";
  const std::string dropped = "dareve: " + name + ": terms left out: " +
                              std::to_string(model.left_out) + " of " +
                              std::to_string(model.term_records) + "; texts cut: " +
                              std::to_string(model.texts_cut);
  if (!full_text && model.past_ascii > 0)
    lines += dropped + "; --encoding auto writes them as UTF-8 (--full-text keeps the bytes as "
                       "stored, for the old compiler)\n";
  else if (!full_text && (model.left_out > 0 || model.texts_cut > 0))
    lines += dropped + " (--full-text keeps them)\n";
  if (full_text && model.not_utf8)
    lines += "dareve: " + name + ": the text is not UTF-8; --encoding names its encoding\n";
  if (full_text && model.left_out > 0)
    lines += "dareve: " + name + ": terms left out: " + std::to_string(model.left_out) + " of " +
             std::to_string(model.term_records) +
             " (their headwords are empty or begin with a space, a control byte, '#' or ';')\n";
  return lines;
}

const std::string earlier_source = "an earlier glossary source\r\n";

// Converts the container `input` again into each dictionary format, from
// `encoding_name` (UTF-8 when nullptr), and checks what each wrote
// against the model's terms of the `decoded` payload, read back by the
// format's own rules, with the count and the exit status.
void check_dictionary_formats(const std::string& input, const std::uint8_t* data,
                              std::size_t size, const decoded_payload& decoded,
                              const char* encoding_name, run_buffers& buffers) {
  struct {
    const char* format;
    long (*check)(const std::string& base, const std::vector<model_term>& terms);
  } const formats[] = {
      {"stardict", check_stardict}, {"dictd", check_dictd}, {"tbx", check_tbx},
      {"xlsx", check_xlsx}};
  const char* name = encoding_name != nullptr ? encoding_name : "utf-8";
  for (const auto& f : formats) {
    // The set of one format is no earlier set of the next's.
    empty_dir(scratch_dir());
    write_whole_file(input, data, size);
    fuzz_run run;
    run.request.format = find_format(f.format);
    run.request.rules = text_rules::utf8;
    run.request.text_encoding = find_encoding(name);
    run.request.encoding_name = name;
    run.request.encoding_given = encoding_name != nullptr;
    written_outputs written;
    start_fuzz_run(run, input);
    take_console();
    capture_errors();
    const int status = convert_glossary(run.run, buffers, written, run.outcome);
    take_errors();
    FUZZ_CHECK(dir_is_empty(temp_dir()), "no spill or payload file outlives a run");
    if (decoded.damaged || !decoded.foreign.empty()) {
      FUZZ_CHECK(status == exit_failure, "a damaged payload, or another format, fails in every "
                                         "format");
      continue;
    }
    model_output counts;
    const std::vector<model_term> terms = model_utf8_terms(decoded.records, name, counts);
    const long written_terms = f.check(scratch_dir() + "/in", terms);
    if (written_terms == format_refused) {
      FUZZ_CHECK(status == exit_failure, "a glossary past the format's reach fails");
      continue;
    }
    FUZZ_CHECK(run.outcome.written.terms_written == written_terms,
               "the format counts the terms it wrote");
    const bool warned = decoded.cut_short || decoded.not_compressed || counts.replaced > 0 ||
                        written_terms == 0;
    FUZZ_CHECK(status == (warned ? exit_warning : exit_success),
               "the exit status follows the warnings in every format");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  capture_console();
  temp_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = scratch_dir() + "/in.qdx";
  const std::string work = scratch_dir() + "/in.dat";
  const std::string output = scratch_dir() + "/in.gls";
  write_whole_file(input, data, size);
  take_console();

  // The container's first five bytes are never read: bit 0 of the first
  // asks for the full text, bit 1 lays an earlier glossary source where
  // the new one goes, bit 2 asks for --encoding, bit 3 for windows-1252
  // rather than UTF-8, bit 4 for the dictionary formats as well (they
  // cost ten times the glossary source: half the inputs go without).
  const bool earlier = size > 0 && (data[0] & 2) != 0;
  const char* encoding_name =
      size > 0 && (data[0] & 4) != 0 ? ((data[0] & 8) != 0 ? "windows-1252" : "utf-8") : nullptr;
  const bool full_text = size > 0 && ((data[0] & 1) != 0 || encoding_name != nullptr);
  const encoding* text_encoding = encoding_name ? find_encoding(encoding_name) : nullptr;
  if (earlier)
    write_whole_file(output, reinterpret_cast<const std::uint8_t*>(earlier_source.data()),
                     earlier_source.size());
  static run_buffers* buffers = new run_buffers;
  written_outputs written;
  fuzz_run run;
  run.request.format = &glossary_source_format();
  run.request.rules = full_text ? text_rules::full : text_rules::plain;
  run.request.text_encoding = text_encoding;
  run.request.encoding_name = encoding_name != nullptr ? encoding_name : "";
  run.request.encoding_given = encoding_name != nullptr;
  start_fuzz_run(run, input);
  capture_errors();
  int status = convert_glossary(run.run, *buffers, written, run.outcome);
  std::string errors = take_errors();
  std::string kept = read_whole_file(input);
  FUZZ_CHECK(kept.size() == size && (size == 0 || std::memcmp(kept.data(), data, size) == 0),
             "the input is never changed");
  FUZZ_CHECK(dir_is_empty(temp_dir()), "the temporary payload file is removed on every path");
  FUZZ_CHECK(!path_exists(work), "the work file is removed on every path");

  if (size < 6) {
    FUZZ_CHECK(status == exit_failure, "a short input fails");
    FUZZ_CHECK(take_console() == "error uncompressing QDX.\n", "the short input's message");
    FUZZ_CHECK(errors == "dareve: " + input + ": too short to be a compiled glossary\n",
               "the short input's cause");
    FUZZ_CHECK(!earlier || read_whole_file(output) == earlier_source,
               "a failed run keeps the earlier source");
  } else {
    decoded_payload decoded = decode_payload(data, size);
    char offset_line[32];
    std::snprintf(offset_line, sizeof offset_line, "zlib header@0x%X\n", data[5]);
    std::string console = take_console();
    FUZZ_CHECK(console.compare(0, std::strlen(offset_line), offset_line) == 0,
               "the console shows the payload offset");
    if (!decoded.foreign.empty()) {
      FUZZ_CHECK(status == exit_failure, "a file of another format is refused");
      FUZZ_CHECK(console == std::string(offset_line) + "error uncompressing QDX.\n",
                 "the refused file's message");
      FUZZ_CHECK(errors == "dareve: " + input + ": " + decoded.foreign + "\n",
                 "the refusal says what the file is");
      FUZZ_CHECK(!earlier || read_whole_file(output) == earlier_source,
                 "a refused file keeps the earlier source");
    } else if (decoded.damaged) {
      FUZZ_CHECK(status == exit_failure, "a damaged payload fails");
      FUZZ_CHECK(console == std::string(offset_line) + "error uncompressing QDX.\n",
                 "the damaged payload's message");
      FUZZ_CHECK(errors == "dareve: " + input + ": damaged compressed data\n",
                 "the damaged payload's cause");
      FUZZ_CHECK(!earlier || read_whole_file(output) == earlier_source,
                 "a failed run keeps the earlier source");
    } else {
      const std::string progress = console.substr(std::strlen(offset_line));
      model_output model = model_writing_stage(decoded.records, full_text, encoding_name);
      if (earlier && (model.count == 0 || decoded.cut_short || decoded.not_compressed)) {
        FUZZ_CHECK(read_whole_file(output) == earlier_source,
                   "a source without a term, or from a damaged payload, keeps the earlier one");
        FUZZ_CHECK(progress == model_console(output, model.count),
                   "the console shows the terms all the same");
      } else {
        check_against_model(output, decoded.records, progress, full_text, encoding_name);
      }
      FUZZ_CHECK(errors == expected_errors(input, output, decoded, model, full_text, earlier,
                                           encoding_name),
                 "the warnings and the note are what the oracle and the model find");
      int expected = decoded.cut_short || decoded.not_compressed || model.replaced > 0 ||
                             model.count == 0
                         ? exit_warning
                         : exit_success;
      FUZZ_CHECK(status == expected, "the exit status follows the warnings");
    }
    if ((data[0] & 0x10) != 0)
      check_dictionary_formats(input, data, size, decoded, encoding_name, *buffers);
  }
  empty_dir(temp_dir());
  empty_dir(scratch_dir());
  return 0;
}
