/*
 * Checks that the sorter gives one order whether the entries stay in memory or go through spilled
 * runs. The helper drives a whole sort, from start_sort through two reading passes to
 * abandon_sort; the test compares its result, at three budgets, with a stable sort of the same
 * keys.
 */
#include "output/term_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/platform.h"

namespace {

int by_bytes(std::string_view a, std::string_view b) {
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// The keys of `keys` as the sorter gives them back, with the number each
// was added with, for a budget of `budget` bytes.
std::vector<std::pair<std::string, std::uint32_t>> sorted(const std::vector<std::string>& keys,
                                                          std::size_t budget,
                                                          std::string* spill_seen) {
  failure_note failure;
  term_sorter sorter;
  start_sort(sorter, by_bytes, sizeof(std::uint32_t), failure, "in.qdx", budget);
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    // The entry only views `text` and `i`, which die or change with the iteration, so the sorter
    // must hold its own copy once add_entry returns.
    const std::string text = "text of " + keys[i];
    EXPECT_TRUE(add_entry(sorter, {keys[i], text, sort_value(i)}));
  }
  std::vector<std::pair<std::string, std::uint32_t>> out;
  // Two passes give the same order.
  for (int pass = 0; pass < 2; ++pass) {
    out.clear();
    EXPECT_TRUE(each_sorted(sorter, [&out](const sort_entry& entry) {
      EXPECT_EQ("text of " + std::string(entry.key), std::string(entry.text));
      out.emplace_back(std::string(entry.key), value_of<std::uint32_t>(entry));
      return true;
    }));
  }
  *spill_seen = sorter.spill_name;
  abandon_sort(sorter);
  EXPECT_FALSE(failure.noted);
  return out;
}

TEST(TermSorter, InMemoryAndSpilledRunsGiveOneOrderTiesAsAdded) {
  std::mt19937 random(7);
  std::vector<std::string> keys;
  // Keys are one to three repeats of one of five letters, 15 different keys at most for 5000
  // entries, so ties abound.
  for (int i = 0; i < 5000; ++i)
    keys.push_back(std::string(1 + random() % 3, static_cast<char>('a' + random() % 5)));
  std::vector<std::pair<std::string, std::uint32_t>> expected;
  for (std::uint32_t i = 0; i < keys.size(); ++i)
    expected.emplace_back(keys[i], i);
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Each entry carries 14 to 18 bytes of key, text and value, at least 70000 in all: far past 4096
  // and 100, well within 16 MiB.
  for (std::size_t budget : {std::size_t(1) << 24, std::size_t(4096), std::size_t(100)}) {
    std::string spill;
    EXPECT_EQ(expected, sorted(keys, budget, &spill)) << budget;
    // Only a small budget spills, and the spill file goes at the end.
    EXPECT_EQ(budget < 100000, !spill.empty()) << budget;
    if (!spill.empty()) {
      EXPECT_FALSE(name_taken(spill.c_str())) << spill;
    }
  }
}

}  // namespace
