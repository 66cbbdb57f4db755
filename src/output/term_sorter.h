// Sorting the index entries of a dictionary in bounded memory, whatever
// the glossary's size: entries gather in memory up to a fixed budget;
// past it they are sorted and spilled, run after run, into one spill file
// in the temporary folder, and merged at the end.  The spill file is one
// of the files the run made: an interrupt removes it, and so do the end
// of the sort and a failure.
#ifndef DAREVE_OUTPUT_TERM_SORTER_H_
#define DAREVE_OUTPUT_TERM_SORTER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/owned_file.h"

// Bytes of entries the sorter holds in memory before it spills.  A build
// may set it smaller so that the tests spill and merge small glossaries.
#ifndef DAREVE_SORT_BUDGET
#define DAREVE_SORT_BUDGET (16 * 1024 * 1024)
#endif
constexpr std::size_t sort_budget = DAREVE_SORT_BUDGET;

// One entry: the key it is sorted by, a text that goes with it and four
// numbers of the writer's.  Entries of equal keys keep the order in which
// they were added.
struct sort_entry {
  std::string_view key;   // at most 65535 bytes
  std::string_view text;  // at most 65535 bytes
  std::uint32_t numbers[4];
};

// How keys are ordered: negative, zero or positive as `a` comes before,
// with or after `b`.
using key_order = int (*)(std::string_view a, std::string_view b);

struct term_sorter {
  key_order order = nullptr;
  std::size_t budget = sort_budget;  // bytes of entries held in memory
  failure_note* failure = nullptr;
  std::string input;               // the conversion's input, for failures
  std::vector<char> entries;       // the entries in memory, packed
  std::vector<std::uint32_t> starts;  // where each begins in `entries`
  std::uint32_t added = 0;         // entries added so far
  std::string spill_name;          // the spill file, once made
  owned_file spill;
  std::uint64_t spilled = 0;       // bytes written to it
  std::vector<std::uint64_t> run_ends;  // where each run spilled ends
};

// Starts an empty sort by `order`, holding at most `budget` bytes of
// entries in memory; failures are noted in `failure` for the conversion
// of `input`.
void start_sort(term_sorter& sorter, key_order order, failure_note& failure,
                const std::string& input, std::size_t budget = sort_budget);

// Adds `entry`.  Returns true, or false when spilling failed (noted).
bool add_entry(term_sorter& sorter, const sort_entry& entry);

// Calls `take` with every entry added, in order, and removes the spill
// file.  Returns true, or false when reading the spill file or `take`
// failed (noted).
bool finish_sort(term_sorter& sorter, const std::function<bool(const sort_entry&)>& take);

// Removes the spill file, if any: the sort is given up.
void abandon_sort(term_sorter& sorter);

#endif  // DAREVE_OUTPUT_TERM_SORTER_H_
