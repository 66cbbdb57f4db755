// The table of the formats a conversion writes: their rows (format_row.h),
// each beside its writer, in one list.  Everything the rest of the program
// knows of a format is in its row; everything else lives in its writer.
#ifndef DAREVE_FORMATS_FORMATS_H_
#define DAREVE_FORMATS_FORMATS_H_

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/format_row.h"

// The suffix of the work file, which every input name refuses.
constexpr char work_file_suffix[] = ".dat";

// The formats, the default first.
const std::vector<const format_info*>& all_formats();

// The format that writes glossary sources, the default.
const format_info& glossary_source_format();

// Returns the format `name` names, ASCII letter case ignored, or nullptr.
const format_info* find_format(const char* name);

// Prints each format on a line, the default first: its name, ": " and its
// words.
void print_format_names(std::FILE* out);

// The names of the formats as a phrase: "gls, tsv, ... or tbx".
std::string format_names_phrase();

// The suffixes an input of `format` may not end with: the work file's,
// and each part of the suffix of each file it writes (".dict" and ".dz" of
// ".dict.dz"), in order, each once.
std::vector<std::string> refused_input_suffixes(const format_info& format);

// What the refusal of such an input says: "a name ending in .dat or .gls
// would be overwritten".
std::string refused_input_phrase(const format_info& format);

// How much longer than the main file's name the name of any file of any
// format's set grows, a fresh file's numbered ending included.
std::size_t longest_name_growth();

#endif  // DAREVE_FORMATS_FORMATS_H_
