#include "output/term_sorter.h"

#include <algorithm>
#include <cstring>
#include <queue>

#include "common/files.h"
#include "common/new_file.h"
#include "common/platform.h"

namespace {

// A packed entry: the lengths of its key and text, its sequence number,
// then its value, its key and its text.
constexpr std::size_t entry_head = 2 + 2 + 4;

std::uint32_t get32(const char* bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

std::uint16_t get16(const char* bytes) {
  std::uint16_t value;
  std::memcpy(&value, bytes, 2);
  return value;
}

// The entry packed at `bytes`, with values of `value_size` bytes, and its
// sequence number.
sort_entry unpack(const char* bytes, std::size_t value_size, std::uint32_t* sequence) {
  sort_entry entry;
  const std::size_t key_length = get16(bytes), text_length = get16(bytes + 2);
  *sequence = get32(bytes + 4);
  const char* value = bytes + entry_head;
  entry.value = std::string_view(value, value_size);
  entry.key = std::string_view(value + value_size, key_length);
  entry.text = std::string_view(value + value_size + key_length, text_length);
  return entry;
}

std::size_t packed_size(const char* bytes, std::size_t value_size) {
  return entry_head + value_size + get16(bytes) + get16(bytes + 2);
}

// Returns true when the entry packed at `a` comes before the one at `b`.
bool before(const term_sorter& sorter, const char* a, const char* b) {
  std::uint32_t sequence_a, sequence_b;
  const sort_entry x = unpack(a, sorter.value_size, &sequence_a);
  const sort_entry y = unpack(b, sorter.value_size, &sequence_b);
  int by_key = sorter.order(x.key, y.key);
  return by_key != 0 ? by_key < 0 : sequence_a < sequence_b;
}

// Notes that something failed in the temporary folder, where the spill
// file lives: `cause`, or the system's `code` when it is nullptr.
void note_spill_failure(term_sorter& sorter, const char* cause, int code) {
  note_temp_folder_failure(*sorter.failure, sorter.input, cause, code);
}

// Sorts the entries in memory.
void sort_in_memory(term_sorter& sorter) {
  const char* base = sorter.entries.data();
  std::sort(sorter.starts.begin(), sorter.starts.end(),
            [base, &sorter](std::uint32_t a, std::uint32_t b) {
              return before(sorter, base + a, base + b);
            });
}

// Writes the entries in memory, sorted, to the spill file as one more
// run, and empties memory.  Returns true, or false on failure (noted).
bool spill_run(term_sorter& sorter) {
  if (!sorter.spill) {
    char name[path_capacity] = "";
    sorter.spill.reset(create_temp_file("qdx", ".spill", name, sizeof name));
    if (!sorter.spill) {
      note_spill_failure(sorter, name[0] == '\0' ? no_free_name : nullptr, last_system_error());
      return false;
    }
    sorter.spill_name = name;
  }
  sort_in_memory(sorter);
  for (std::uint32_t start : sorter.starts) {
    const char* bytes = sorter.entries.data() + start;
    const std::size_t size = packed_size(bytes, sorter.value_size);
    clear_io_error();
    if (std::fwrite(bytes, 1, size, sorter.spill.get()) != size) {
      note_spill_failure(sorter, nullptr, last_io_error());
      return false;
    }
    sorter.spilled += size;
  }
  sorter.run_ends.push_back(sorter.spilled);
  sorter.entries.clear();
  sorter.starts.clear();
  return true;
}

// Reads one run of the spill file, a buffer at a time.
struct run_cursor {
  std::uint64_t next;  // the file offset of the next byte to read
  std::uint64_t end;   // where the run ends
  std::vector<char> buffer;
  std::size_t at = 0, held = 0;
  std::string entry;  // the current entry, packed
};

// Copies `count` bytes of the run into `out`.  Returns true, or false on
// a read error (noted) or a run cut short.
bool read_run(term_sorter& sorter, std::FILE* file, run_cursor& run, char* out,
              std::size_t count) {
  while (count > 0) {
    if (run.at == run.held) {
      const std::uint64_t left = run.end - run.next;
      const std::size_t want = static_cast<std::size_t>(
          std::min<std::uint64_t>(left, run.buffer.size()));
      if (want == 0 || !seek_file(file, run.next) ||
          std::fread(run.buffer.data(), 1, want, file) != want) {
        note_spill_failure(sorter, nullptr, last_io_error());
        return false;
      }
      run.next += want;
      run.at = 0;
      run.held = want;
    }
    const std::size_t take = std::min(count, run.held - run.at);
    std::memcpy(out, run.buffer.data() + run.at, take);
    run.at += take;
    out += take;
    count -= take;
  }
  return true;
}

// Reads the next entry of the run into run.entry.  Returns true, or false
// at the run's end (run.entry then empty) or on a failure (noted).
bool next_entry(term_sorter& sorter, std::FILE* file, run_cursor& run, bool* failed) {
  run.entry.clear();
  if (run.at == run.held && run.next == run.end)
    return false;
  char head[entry_head];
  if (!read_run(sorter, file, run, head, entry_head)) {
    *failed = true;
    return false;
  }
  const std::size_t rest = sorter.value_size + get16(head) + get16(head + 2);
  run.entry.assign(head, entry_head);
  run.entry.resize(entry_head + rest);
  if (!read_run(sorter, file, run, &run.entry[entry_head], rest)) {
    *failed = true;
    return false;
  }
  return true;
}

// Merges the runs of the spill file, calling `take` with each entry in
// order.  Returns true, or false on a failure (noted).
bool merge_runs(term_sorter& sorter, const std::function<bool(const sort_entry&)>& take) {
  owned_file file(open_for_reading(sorter.spill_name.c_str()));
  if (!file) {
    note_spill_failure(sorter, nullptr, last_system_error());
    return false;
  }
  const std::size_t runs = sorter.run_ends.size();
  const std::size_t buffer = std::max<std::size_t>(4096, sorter.budget / runs);
  std::vector<run_cursor> cursors(runs);
  bool failed = false;
  auto later = [&sorter, &cursors](std::size_t a, std::size_t b) {
    return before(sorter, cursors[b].entry.data(), cursors[a].entry.data());
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heads(later);
  for (std::size_t i = 0; i < runs; ++i) {
    cursors[i].next = i == 0 ? 0 : sorter.run_ends[i - 1];
    cursors[i].end = sorter.run_ends[i];
    cursors[i].buffer.resize(buffer);
    if (next_entry(sorter, file.get(), cursors[i], &failed))
      heads.push(i);
  }
  while (!failed && !heads.empty()) {
    const std::size_t i = heads.top();
    heads.pop();
    std::uint32_t sequence;
    if (!take(unpack(cursors[i].entry.data(), sorter.value_size, &sequence)))
      return false;
    if (next_entry(sorter, file.get(), cursors[i], &failed))
      heads.push(i);
  }
  return !failed;
}

// Ends the adding: sorts what memory holds, or spills it as the last run
// and closes the spill file.  Returns true, or false on a failure (noted).
bool end_adding(term_sorter& sorter) {
  sorter.sorted = true;
  if (!sorter.spill) {
    sort_in_memory(sorter);
    return true;
  }
  if (!sorter.starts.empty() && !spill_run(sorter))
    return false;
  clear_io_error();
  if (!close_file(sorter.spill)) {
    note_spill_failure(sorter, nullptr, last_io_error());
    return false;
  }
  // Memory goes to the runs' buffers now.
  std::vector<char>().swap(sorter.entries);
  std::vector<std::uint32_t>().swap(sorter.starts);
  return true;
}

}  // namespace

void start_sort(term_sorter& sorter, key_order order, std::size_t value_size,
                failure_note& failure, const std::string& input, std::size_t budget) {
  abandon_sort(sorter);
  sorter.order = order;
  sorter.value_size = value_size;
  sorter.budget = budget;
  sorter.failure = &failure;
  sorter.input = input;
  sorter.entries.clear();
  sorter.starts.clear();
  // Room for the budget at once: growing would take twice as much.
  sorter.entries.reserve(budget);
  sorter.starts.reserve(budget / (entry_head + value_size + sizeof(std::uint32_t)));
  sorter.added = 0;
  sorter.spilled = 0;
  sorter.run_ends.clear();
  sorter.sorted = false;
}

bool add_entry(term_sorter& sorter, const sort_entry& entry) {
  const std::size_t size = entry_head + sorter.value_size + entry.key.size() + entry.text.size();
  if (!sorter.starts.empty() &&
      sorter.entries.size() + size + 4 * (sorter.starts.size() + 1) > sorter.budget &&
      !spill_run(sorter))
    return false;
  const auto key_length = static_cast<std::uint16_t>(entry.key.size());
  const auto text_length = static_cast<std::uint16_t>(entry.text.size());
  const std::uint32_t sequence = sorter.added++;
  char head[entry_head];
  std::memcpy(head, &key_length, 2);
  std::memcpy(head + 2, &text_length, 2);
  std::memcpy(head + 4, &sequence, 4);
  sorter.starts.push_back(static_cast<std::uint32_t>(sorter.entries.size()));
  sorter.entries.insert(sorter.entries.end(), head, head + entry_head);
  sorter.entries.insert(sorter.entries.end(), entry.value.begin(),
                        entry.value.begin() + static_cast<std::ptrdiff_t>(sorter.value_size));
  sorter.entries.insert(sorter.entries.end(), entry.key.begin(), entry.key.end());
  sorter.entries.insert(sorter.entries.end(), entry.text.begin(), entry.text.end());
  return true;
}

bool each_sorted(term_sorter& sorter, const std::function<bool(const sort_entry&)>& take) {
  if (!sorter.sorted && !end_adding(sorter))
    return false;
  if (sorter.spill_name.empty()) {
    for (std::uint32_t start : sorter.starts) {
      std::uint32_t sequence;
      if (!take(unpack(sorter.entries.data() + start, sorter.value_size, &sequence)))
        return false;
    }
    return true;
  }
  return merge_runs(sorter, take);
}

void abandon_sort(term_sorter& sorter) {
  sorter.spill.reset();
  if (!sorter.spill_name.empty())
    remove_file(sorter.spill_name.c_str());
  sorter.spill_name.clear();
}

term_sorter::~term_sorter() {
  abandon_sort(*this);
}
