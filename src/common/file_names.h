// The naming rules: every file of a run is named from the input's stem,
// the input path up to the last '.' of its last component, so that a
// version in a name (dict-1.2.qdx) stays in the names made from it.
#ifndef DAREVE_COMMON_FILE_NAMES_H_
#define DAREVE_COMMON_FILE_NAMES_H_

#include <cstddef>
#include <string>
#include <vector>

// The name that stands for standard input as a glossary, and for standard
// output as -o's value.
constexpr char standard_stream_name[] = "-";

// Highest number a numbered name takes: stem.9999.dat, dict.gls.9999.tmp.
constexpr unsigned max_name_number = 9999;

// Returns the index at which the last component of `path` begins: right
// after its last byte that is one of `separators`, or 0.
std::size_t last_component_start(const char* path, const char* separators);

// Returns the length of the stem of `path`: the path up to the last '.'
// of its last component, or -1 when that component holds no '.'.
long stem_length(const char* path, const char* separators);

// Returns nullptr when `path` can name an input whose files are made
// beside it, with its stem's length in *stem: it is not empty, its last
// component holds a '.', the part from its last '.' on is none of
// `refused_suffixes` in any letter case (the run would write to the
// input: `refused_phrase` says so), and every name built
// from the stem fits in `capacity` bytes.  Otherwise returns why not, as
// a phrase for the user.
const char* input_name_problem(const char* path, const char* separators, std::size_t capacity,
                               std::size_t* stem,
                               const std::vector<std::string>& refused_suffixes,
                               const char* refused_phrase);

// Writes the first `head_length` bytes of `head` and then `ending` into
// `out` for number 0, or "." + `number` + `ending` after the head for any
// other.  Returns true, or false when `number` is above max_name_number or the
// name does not fit in `size` bytes.
bool make_numbered_name(char* out, std::size_t size, const char* head, std::size_t head_length,
                       unsigned number, const char* ending);

#endif  // DAREVE_COMMON_FILE_NAMES_H_
