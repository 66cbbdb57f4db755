/*
 * Keeps one list of pointers to the format rows and answers questions about it: the default,
 * lookup by name, phrases for messages, the input suffixes to refuse and how far names may grow.
 * The functions read only the rows' fields, so a format added to the list shows up in all of them.
 * Order matters, since the first entry is the default and listings follow it.
 */
#include "formats/formats.h"

#include <algorithm>
#include <cstring>

#include "common/text_buffer.h"
#include "formats/dictd_writer.h"
#include "formats/gls_writer.h"
#include "formats/stardict_writer.h"
#include "formats/tbx_writer.h"
#include "formats/tsv_writer.h"
#include "formats/xlsx_writer.h"
#include "output/output_files.h"

namespace {

// The table: each row lives beside its writer.
const std::vector<const format_info*> formats = {&gls_format,   &tsv_format, &stardict_format,
                                                 &dictd_format, &tbx_format, &xlsx_format};

}  // namespace

const std::vector<const format_info*>& all_formats() {
  return formats;
}

const format_info& glossary_source_format() {
  // front() needs a list that is not empty, with the glossary source's row first.
  return *formats.front();
}

const format_info* find_format(const char* name) {
  for (const format_info* format : formats) {
    if (equal_ignoring_case(name, format->name))
      return format;
  }
  return nullptr;
}

void print_format_names(std::FILE* out) {
  for (const format_info* format : formats)
    std::fprintf(out, "%s: %s\n", format->name, format->words);
}

std::string format_names_phrase() {
  std::string phrase;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (i > 0)
      phrase += i + 1 == formats.size() ? " or " : ", ";
    phrase += formats[i]->name;
  }
  return phrase;
}

std::vector<std::string> refused_input_suffixes(const format_info& format) {
  std::vector<std::string> suffixes = {work_file_suffix};
  for (std::size_t i = 0; i < format.file_count; ++i) {
    // A stale file is not written, so StarDict's .idx.oft adds no .oft to the refusals.
    if (format.files[i].stale)
      continue;
    const char* suffix = format.files[i].suffix;
    // The search starts past the part's own dot: .dict.dz yields .dict, then .dz, and the last
    // part runs to the end.
    for (const char* part = suffix; *part != '\0';) {
      const char* next = std::strchr(part + 1, '.');
      const std::string piece(part, next != nullptr ? next : part + std::strlen(part));
      if (std::find(suffixes.begin(), suffixes.end(), piece) == suffixes.end())
        suffixes.push_back(piece);
      part = next != nullptr ? next : part + std::strlen(part);
    }
  }
  return suffixes;
}

std::string refused_input_phrase(const format_info& format) {
  const std::vector<std::string> suffixes = refused_input_suffixes(format);
  std::string phrase = "a name ending in ";
  for (std::size_t i = 0; i < suffixes.size(); ++i) {
    if (i > 0)
      phrase += i + 1 == suffixes.size() ? " or " : ", ";
    phrase += suffixes[i];
  }
  return phrase + " would be overwritten";
}

std::size_t longest_name_growth() {
  std::size_t growth = 0;
  for (const format_info* format : formats) {
    const std::size_t main = std::strlen(main_suffix(*format));
    // min() holds a suffix shorter than the main one at zero growth, where the unsigned
    // subtraction would wrap; StarDict's .dict.dz against .ifo gives 8 - 4 = 4.
    for (std::size_t i = 0; i < format->file_count; ++i)
      growth = std::max(growth, std::strlen(format->files[i].suffix) - std::min(
                                    main, std::strlen(format->files[i].suffix)));
  }
  return growth + fresh_name_growth;
}
