// The set of files a conversion writes, named in one place: after the
// input's stem beside it, in the folder of --output-dir, or as -o names
// it; one file a suffix its format gives; each with the file its name
// leads to through links, worked out once.
#ifndef DAREVE_OUTPUT_OUTPUT_SET_H_
#define DAREVE_OUTPUT_OUTPUT_SET_H_

#include <cstddef>
#include <string>
#include <vector>

#include "common/failure.h"
#include "output/output_files.h"

// One file of a format's set, as data: its suffix, and whether it is
// written or only removed with an earlier set.
struct set_file {
  const char* suffix;  // ".gls", ".dict.dz"
  bool stale;
};

// How a conversion's outputs are named.
struct output_naming {
  std::string input;               // the glossary, as the user gave it
  std::size_t stem = 0;            // the length of its stem
  bool from_stdin = false;         // the glossary is standard input
  const char* given = nullptr;     // the name -o gives ("-": standard
                                   // output), or nullptr
  const char* output_dir = nullptr;  // the folder of --output-dir, or nullptr
  bool to_stdout = false;          // the output goes to standard output
  std::vector<set_file> files;     // the format's files, the main one first
  std::size_t longest_growth = 0;  // how much longer than the main file's
                                   // name any name of any set may grow
};

// Names the outputs of `naming` in `files` (emptied first), the main one
// first: -o's name (with the main suffix added for a set when it has
// none); else the stem of the input's last component and the main suffix
// in the folder of --output-dir; else the input's stem and the main
// suffix beside it; then the rest of the set, the main name's base and
// each suffix.  Each not on standard output gets its target, through its
// links.  Returns true, or false with the refusal noted in `failure`: a
// name too long, an output that is the input itself ("is the input", or
// under another name "is the input under another name"), a link that
// cannot be followed.
bool name_output_set(const output_naming& naming, std::vector<output_file>& files,
                     failure_note& failure);

// Gives each of `files` not on standard output the file its name leads
// to through its links.  Returns true, or false with the failure noted.
bool resolve_output_targets(std::vector<output_file>& files, failure_note& failure);

#endif  // DAREVE_OUTPUT_OUTPUT_SET_H_
