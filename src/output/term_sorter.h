// Sorting the index entries of a dictionary in bounded memory, whatever
// the glossary's size: entries gather in memory up to a fixed budget;
// past it they are sorted and spilled, run after run, into one spill file
// in the temporary folder, and merged at the end.  The spill file is one
// of the files the run made: an interrupt removes it, and so do the end
// of the sort and a failure.
#ifndef DAREVE_OUTPUT_TERM_SORTER_H_
#define DAREVE_OUTPUT_TERM_SORTER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/failure.h"
#include "common/owned_file.h"

// Bytes of entries the sorter holds in memory before it spills.  A build
// may set it smaller so that the tests spill and merge small glossaries.
#ifndef DAREVE_SORT_BUDGET
#define DAREVE_SORT_BUDGET (16 * 1024 * 1024)
#endif
constexpr std::size_t sort_budget = DAREVE_SORT_BUDGET;

// One entry: the key it is sorted by, a text that goes with it and the
// writer's value of fixed size (see sort_value and value_of).  Entries of
// equal keys keep the order in which they were added.
struct sort_entry {
  std::string_view key;    // at most 65535 bytes
  std::string_view text;   // at most 65535 bytes
  std::string_view value;  // the bytes of the writer's value
};

// The bytes of `value`, a plain struct of the writer's, as an entry
// carries it.
template <typename Value>
std::string_view sort_value(const Value& value) {
  static_assert(std::is_trivially_copyable<Value>::value, "a value is copied as bytes");
  return std::string_view(reinterpret_cast<const char*>(&value), sizeof value);
}

// The writer's value `entry` carries.
template <typename Value>
Value value_of(const sort_entry& entry) {
  static_assert(std::is_trivially_copyable<Value>::value, "a value is copied as bytes");
  Value value{};
  std::memcpy(&value, entry.value.data(), std::min(sizeof value, entry.value.size()));
  return value;
}

// How keys are ordered: negative, zero or positive as `a` comes before,
// with or after `b`.
using key_order = int (*)(std::string_view a, std::string_view b);

struct term_sorter {
  key_order order = nullptr;
  std::size_t value_size = 0;      // the bytes of each entry's value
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
  bool sorted = false;             // every entry is in, in order

  term_sorter() = default;
  term_sorter(const term_sorter&) = delete;
  term_sorter& operator=(const term_sorter&) = delete;
  ~term_sorter();
};

// Starts an empty sort by `order` of entries whose values take
// `value_size` bytes, holding at most `budget` bytes of entries in
// memory; failures are noted in `failure` for the conversion of `input`.
void start_sort(term_sorter& sorter, key_order order, std::size_t value_size,
                failure_note& failure, const std::string& input,
                std::size_t budget = sort_budget);

// Adds `entry`, whose value has the sort's value size.  Returns true, or
// false when spilling failed (noted).
bool add_entry(term_sorter& sorter, const sort_entry& entry);

// Calls `take` with every entry added, in order; the first call ends the
// adding.  It may be called again, for another pass over the same order.
// Returns true, or false when reading the spill file or `take` failed
// (noted).
bool each_sorted(term_sorter& sorter, const std::function<bool(const sort_entry&)>& take);

// Removes the spill file, if any: the sort is over, or given up.
void abandon_sort(term_sorter& sorter);

#endif  // DAREVE_OUTPUT_TERM_SORTER_H_
