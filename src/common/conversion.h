// One glossary's conversion as one value: what it was asked to do, the
// names of its files, what it has made, what it counted and how it
// ended.  The driver makes it; each stage takes it by reference, reads
// what it needs and fills in what it does.  Nothing of a conversion lives
// anywhere else.
#ifndef DAREVE_COMMON_CONVERSION_H_
#define DAREVE_COMMON_CONVERSION_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/failure.h"
#include "output/output_files.h"

// Which rules the texts of the terms follow.
enum class text_rules {
  plain,  // the glossary source's permitted set: a text ends at its first
          // byte outside it
  full,   // the glossary source's full text (--full-text, --encoding):
          // every byte kept but control runs
  utf8,   // the UTF-8 formats': the whole text decoded to UTF-8, line
          // breaks kept where the format holds them
};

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

// The name that stands for standard input as a glossary, and for standard
// output as -o's value.
constexpr char standard_stream_name[] = "-";

struct encoding;
struct format_info;

// What a conversion reads through, for the progress it tells.
enum class conversion_stage {
  unpacking,  // the payload, decompressed into the work file
  writing,    // the work file, its terms into the output
};

// What every conversion of a run is asked to do, besides its input: the
// command line, resolved once.
struct conversion_options {
  const format_info* format = nullptr;
  text_rules rules = text_rules::plain;
  // The texts are decoded to UTF-8 from it (its name as the user gave it,
  // or "utf-8" by default for the UTF-8 formats); nullptr where the bytes
  // are kept as stored.
  const encoding* text_encoding = nullptr;
  std::string encoding_name;
  bool encoding_given = false;     // --encoding named it
  bool detect_encoding = false;    // --encoding auto: each glossary's
                                   // encoding is told from its text
  const encoding* answers_encoding = nullptr;  // typed answers that are no
                                               // UTF-8 are decoded from it
  const char* output = nullptr;      // the file -o names
  const char* output_dir = nullptr;  // the folder --output-dir names
  bool quiet = false;                // no progress lines
  unsigned threads = 1;              // that may compress (--threads,
                                     // resolved: 1 up to the cores)
  // Told how far each glossary got, when set (the web page's bar): the
  // stage, and of what it reads, how much of how much.
  void (*progress)(conversion_stage stage, std::uint64_t done, std::uint64_t total) = nullptr;
  bool to_stdout = false;            // the output goes to standard output
  bool force = false;                // a damaged or empty result replaces
                                     // an earlier output all the same
};

// The fields of the glossary's description, in the glossary source
// header's order, that an answer or an option fills.
enum header_field {
  title_field,
  author_field,
  description_field,
  source_language_field,
  target_language_field,
  header_field_count
};

// What the glossary is: data, laid out by each format as it needs.
struct glossary_description {
  std::string fields[header_field_count];
  bool cut[header_field_count] = {};  // cut to the format's limit
};

struct conversion {
  // What it was asked to do.
  const conversion_options* options = nullptr;
  std::string input;           // the compiled glossary, as the user gave it;
                               // "-" is standard input
  bool from_stdin = false;     // the glossary comes from standard input
  bool show_progress = false;  // print the progress lines on standard output
  bool work_in_temp = false;   // the work file goes to the temporary
                               // folder: nothing is made beside the input
  std::FILE* console = stdout; // where prompts and failure messages go:
                               // standard output, or standard error when
                               // standard output carries the output
  glossary_description description;

  // Names that exist before the run, worked out once (see name_files).
  std::size_t stem = 0;        // length of the input's stem
  std::vector<output_file> outputs;  // the files it writes, the main one
                                     // first, each with its target

  // The files the run has made, named once each exists; empty otherwise.
  std::string payload_file;    // in the temporary directory
  std::uint64_t payload_size = 0;  // its bytes
  std::string work_file;       // the decompressed record stream
  std::uint64_t work_size = 0;     // its bytes, where progress is told

  // The encoding its texts are decoded from: the options', or the one
  // detected from them.
  const encoding* text_encoding = nullptr;
  encoding_detection detected;

  // What happened.
  long long terms_written = 0;
  long long term_records = 0;    // the term records read
  long long terms_left_out = 0;  // those that give no term
  long long texts_cut = 0;       // headwords and definitions written
                                 // shorter than stored (the plain rules)
  bool cut_short = false;        // the payload ended inside its gzip stream
  bool not_compressed = false;   // the payload had no gzip signature
  bool earlier_kept = false;     // an earlier output stayed, as the new
                                 // one held no term or came from a
                                 // damaged payload
  long long replaced = 0;        // U+FFFD written for text not valid in the
                                 // encoding
  bool text_not_utf8 = false;    // the full text written is no valid UTF-8
                                 // (without --encoding)
  bool reader_gone = false;      // the output went to a pipe or FIFO whose
                                 // reader has gone
  std::vector<std::string> format_notes;  // what the writer tells
  failure_note failure;
};

// Makes `c` the conversion of `input` as `options` ask, with nothing
// done yet.
void start_conversion(conversion& c, const std::string& input,
                      const conversion_options& options);

// The main output of `c` as shown: its first file's name.
const std::string& output_name(const conversion& c);

#endif  // DAREVE_COMMON_CONVERSION_H_
