// Interrupts: whatever the run is doing or waiting for, an interrupt ends
// it at once by that signal, and leaves what was there before plus the
// glossary sources the run had finished (a source is finished once it
// has its name).
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "e2e_support.h"
#include "output/dictzip.h"
#include "output/term_sorter.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::gzip_options;
using fixture::term;

const std::string earlier_source = "### an earlier glossary source, kept byte for byte\r\n";
const std::string users_own_file = "the user's own file";

// Records of `count` terms with long definitions, and the term blocks
// they give.
std::string busy_records(int count, std::string* blocks = nullptr) {
  std::string records;
  const std::string definition(180, 'd');
  for (int i = 0; i < count; ++i) {
    records += term("word" + std::to_string(i), definition);
    if (blocks != nullptr)
      *blocks += term_block("word" + std::to_string(i), definition);
  }
  return records;
}

// A glossary that keeps each stage busy for a while: about 60 MB of
// records in a stored gzip member, so that copying the payload takes as
// long as decompressing it.
const std::string& busy_glossary() {
  static const std::string glossary = [] {
    gzip_options stored;
    stored.level = 0;
    return container(gzip(busy_records(300000), stored));
  }();
  return glossary;
}

// A glossary whose StarDict index outgrows the sort's memory, so that it
// spills: short terms, more of them than the budget holds.
const std::string& spilling_glossary() {
  static const std::string glossary = [] {
    std::string records;
    const long terms = static_cast<long>(sort_budget / 24) + 100000;
    for (long i = 0; i < terms; ++i)
      records += term("w" + std::to_string(i), "d");
    gzip_options stored;
    stored.level = 0;
    return container(gzip(records, stored));
  }();
  return glossary;
}

// What the run is doing, as the files it holds open tell.
enum class stage { other, copying, decompressing, writing, spilling };

// Reads the files `program` holds open (POSIX programs only).  Its fresh
// files are the ".tmp" files in its folder.
stage stage_of(const running_program& program) {
  std::string fds = "/proc/" + std::to_string(program.pid) + "/fd";
  DIR* folder = opendir(fds.c_str());
  if (folder == nullptr)
    return stage::other;
  bool payload = false, work = false, fresh = false, spill = false;
  while (dirent* entry = readdir(folder)) {
    char target[4096];
    std::string link = fds + "/" + entry->d_name;
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
      continue;
    std::string name(target, static_cast<std::size_t>(length));
    std::string leaf = name.substr(name.rfind('/') + 1);
    const bool payload_file = leaf.rfind("qdx", 0) == 0 && ends_with(leaf, ".tmp");
    payload = payload || payload_file;
    work = work || ends_with(leaf, ".dat");
    spill = spill || (leaf.rfind("qdx", 0) == 0 && ends_with(leaf, ".spill"));
    fresh = fresh || (name.rfind(program.dir + "/", 0) == 0 && ends_with(leaf, ".tmp"));
  }
  closedir(folder);
  if (spill)
    return stage::spilling;
  if (fresh)
    return stage::writing;
  if (work)
    return stage::decompressing;
  return payload ? stage::copying : stage::other;
}

// Waits until the program is in `wanted`.  Returns false when it ended or
// `seconds` passed first.
bool wait_for_stage(const running_program& program, stage wanted, double seconds = 30) {
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
    if (stage_of(program) == wanted)
      return true;
    if (wait_for_end(program, 0))
      return false;
  }
  return false;
}

// Waits until the process `pid` runs another program than this one: the
// converter has started.
void wait_for_exec(int pid) {
  char self[4096], other[4096];
  ssize_t self_length = readlink("/proc/self/exe", self, sizeof self);
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  for (int tries = 0; tries < 100000; ++tries) {
    ssize_t length = readlink(link.c_str(), other, sizeof other);
    if (length > 0 && std::string(other, static_cast<std::size_t>(length)) !=
                          std::string(self, static_cast<std::size_t>(self_length)))
      return;
  }
}

class InterruptTest : public ConversionTest {
 protected:
  // Empties the test's folder and lays out `files`: name and bytes.  A big
  // file is written once, beside the folder, and laid out as a link to
  // that copy: the phases lay the same glossary of tens of megabytes out
  // again and again.  The bytes are still read back and compared.
  void lay_out(const std::vector<std::pair<std::string, std::string>>& files) {
    std::filesystem::remove_all(dir());
    std::filesystem::create_directory(dir());
    for (const auto& [name, bytes] : files) {
      if (bytes.size() < (1u << 20)) {
        write_file(path(name), bytes);
        continue;
      }
      std::filesystem::create_hard_link(copy_of(bytes), path(name));
    }
  }
  // The path of a copy of `bytes` outside the test's folder, written the
  // first time these bytes are asked for.
  std::string copy_of(const std::string& bytes) {
    for (const auto& [copied, copy_path] : copies_)
      if (copied == bytes)
        return copy_path;
    std::string copy_path = (std::filesystem::path(dir()).parent_path() /
                             ("copy" + std::to_string(copies_.size())))
                                .string();
    write_file(copy_path, bytes);
    copies_.emplace_back(bytes, copy_path);
    return copy_path;
  }
  // Checks that the folder holds exactly `expected` (name and bytes) and
  // that the temporary folder holds no payload file.
  void expect_left(const std::vector<std::pair<std::string, std::string>>& expected,
                   const std::string& what) {
    strings names;
    for (const auto& [name, bytes] : expected)
      names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, list_dir(dir())) << what;
    for (const auto& [name, bytes] : expected) {
      struct stat info;
      if (stat(path(name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        EXPECT_TRUE(bytes == read_file(path(name))) << what << ": " << name << " changed";
      }
    }
    EXPECT_EQ(strings{}, temporary_payload_files()) << what;
  }

 private:
  std::vector<std::pair<std::string, std::string>> copies_;  // bytes, path
};

// The signals a POSIX run is interrupted by; a Windows program under wine
// only gets SIGINT, as Ctrl-C.
std::vector<int> signals_to_send() {
  if (testing_windows_program())
    return {SIGINT};
  return {SIGINT, SIGTERM, SIGHUP};
}

TEST_F(InterruptTest, EachPhaseEndsByTheSignalAndLeavesWhatWasThere) {
  const std::string ant = container(gzip(term("ant", "an insect")));
  const std::string ant_source = default_header() + term_block("ant", "an insect");
  const std::string two_answers = std::string(default_answers) + default_answers;
  using files = std::vector<std::pair<std::string, std::string>>;
  struct phase {
    const char* what;
    files before;
    strings args;
    std::string input;
    bool hold_input;  // the answers after `input` never come
    std::function<bool(running_program&)> reached;
    files after;      // the sources written meanwhile, with the files before
    bool posix_only = false;
    const char* fifo = nullptr;  // a FIFO made there first, which nobody opens
  };
  // The run has shown `text` `times` times and now waits: for an answer,
  // or to open a FIFO.
  auto waiting_after = [](const std::string& text, int times = 1) {
    return [text, times](running_program& program) {
      return wait_for_output(program, text, 60, times) &&
             (testing_windows_program() || wait_until_asleep(program));
    };
  };
  // The run is in `wanted`, the `times`th time it shows `text`: as the
  // files it holds tell on POSIX, as the text tells under wine.
  auto busy_after = [](const std::string& text, stage wanted, int times = 1) {
    return [text, wanted, times](running_program& program) {
      return wait_for_output(program, text, 60, times) &&
             (testing_windows_program() || wait_for_stage(program, wanted));
    };
  };
  const files busy = {{"dict.qdx", busy_glossary()},
                      {"dict.gls", earlier_source},
                      {"dict.dat", users_own_file}};
  const phase phases[] = {
      {"during the questions", busy, {"dict.qdx"}, "", true, waiting_after("gls Author:"),
       busy},
      // On one thread the copy and the decompression are stages of their
      // own; on more they go on beside the writing, the phase after them.
      {"while the payload is copied", busy, {"-T", "1", "dict.qdx"}, default_answers, false,
       busy_after("zlib header@", stage::copying), busy, true},
      {"while the payload is decompressed", busy, {"-T", "1", "dict.qdx"}, default_answers,
       false, busy_after("zlib header@", stage::decompressing), busy, true},
      {"while the glossary source is written", busy, {"dict.qdx"}, default_answers, false,
       busy_after("writing GLS", stage::writing), busy},
      {"while a tab-separated file is written",
       {{"dict.qdx", busy_glossary()}, {"dict.tsv", earlier_source}},
       {"--format", "tsv", "dict.qdx"}, "", false, busy_after("writing TSV", stage::writing),
       {{"dict.qdx", busy_glossary()}, {"dict.tsv", earlier_source}}},
      {"while a StarDict index spills and merges",
       {{"dict.qdx", spilling_glossary()}, {"dict.ifo", earlier_source}},
       {"--format", "stardict", "-a", "A", "-t", "T", "-d", "D", "dict.qdx"}, "", false,
       busy_after("writing StarDict", stage::spilling),
       {{"dict.qdx", spilling_glossary()}, {"dict.ifo", earlier_source}}},
      {"while waiting to open a FIFO where the source goes",
       {{"dict.qdx", ant}}, {"dict.qdx"}, default_answers, false,
       waiting_after("gls filename:dict.gls\n"), {{"dict.qdx", ant}, {"dict.gls", ""}}, true,
       "dict.gls"},
      {"while waiting to open a FIFO given as the input", {}, {"dict.qdx"}, default_answers,
       false, waiting_after("gls Description:"), {{"dict.qdx", ""}}, true, "dict.qdx"},
      {"between two glossaries of a batch",
       {{"ant.qdx", ant}, {"big.qdx", busy_glossary()}}, {"ant.qdx", "big.qdx"},
       default_answers, true, waiting_after("gls Author:", 2),
       {{"ant.qdx", ant}, {"big.qdx", busy_glossary()}, {"ant.gls", ant_source}}},
      {"while the second glossary of a batch is written",
       {{"ant.qdx", ant}, {"big.qdx", busy_glossary()}}, {"ant.qdx", "big.qdx"}, two_answers,
       false, busy_after("writing GLS", stage::writing, 2),
       {{"ant.qdx", ant}, {"big.qdx", busy_glossary()}, {"ant.gls", ant_source}}},
  };
  for (const phase& p : phases) {
    if (p.posix_only && testing_windows_program())
      continue;
    for (int signal_number : signals_to_send()) {
      std::string what = std::string(p.what) + ", signal " + std::to_string(signal_number);
      run_options options;
      options.hold_stdin_open = p.hold_input;
      running_program program;
      bool reached = false;
      // A loaded machine may not give the test its turn while a short
      // stage lasts: the run then ends first, and is made again.
      for (int attempt = 0; attempt < 5 && !reached; ++attempt) {
        if (attempt > 0) {
          kill(program.pid, SIGKILL);
          finish(program);
        }
        lay_out(p.before);
        if (p.fifo != nullptr) {
          ASSERT_EQ(0, mkfifo(path(p.fifo).c_str(), 0644));
        }
        program = start(p.args, p.input, options);
        reached = p.reached(program);
      }
      send_signal(program, signal_number);
      bool ended = wait_for_end(program, 3.0);
      if (!ended)
        kill(program.pid, SIGKILL);
      run_result result = finish(program);
      ASSERT_TRUE(reached) << what << ": " << result.out << result.err;
      EXPECT_TRUE(ended) << what << ": still running three seconds after the signal";
      if (testing_windows_program()) {
        EXPECT_EQ(0x3A, result.exit_status) << what;  // 0xC000013A, as wine reports it
      } else {
        EXPECT_EQ(signal_number, result.signal) << what;
      }
      EXPECT_EQ("", result.err) << what;
      if (p.fifo != nullptr) {
        struct stat info;
        EXPECT_TRUE(lstat(path(p.fifo).c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << what;
      }
      expect_left(p.after, what);
    }
  }
}

TEST_F(InterruptTest, SignalTheCallerIgnoresStaysIgnored) {
  if (testing_windows_program())
    GTEST_SKIP() << "inherited signal dispositions are a POSIX matter";
  std::string blocks;
  std::string records = busy_records(300000, &blocks);
  write_file(path("dict.qdx"), container(gzip(records)));
  run_options options;
  options.ignored_signal = SIGHUP;  // as nohup starts a program
  running_program program = start({"dict.qdx"}, default_answers, options);
  bool seen = wait_for_output(program, "writing GLS");
  send_signal(program, SIGHUP);
  run_result result = finish(program);
  ASSERT_TRUE(seen) << result.out;
  EXPECT_EQ(0, result.signal);
  EXPECT_EQ(0, result.exit_status) << result.out;
  EXPECT_TRUE(ends_with(result.out, "300000 terms written to file!\n")) << result.out;
  EXPECT_EQ(default_header() + blocks, read_file(path("dict.gls")));
  EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir()));
}

// Interrupts at random moments of real conversions, single and batched:
// each ends the run promptly (within three seconds, which a loaded machine
// meets) by its signal, and leaves the inputs,
// an earlier source or the finished new one, and nothing else.  The seed
// is printed; DAREVE_INTERRUPT_SEED replays a run.
TEST_F(InterruptTest, AtRandomMomentsOfRealConversions) {
  if (testing_windows_program())
    GTEST_SKIP() << "many signals at chosen moments are a POSIX matter";
  unsigned seed = std::random_device{}();
  if (const char* given = std::getenv("DAREVE_INTERRUPT_SEED"))
    seed = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
  std::printf("interrupt seed: %u (DAREVE_INTERRUPT_SEED=%u replays it)\n", seed, seed);
  RecordProperty("interrupt_seed", std::to_string(seed));
  std::mt19937 random(seed);

  std::string blocks;
  gzip_options stored;
  stored.level = 0;
  const std::string glossary = container(gzip(busy_records(4000, &blocks), stored));
  const std::string header = expected_header("t", "a", "d");
  const std::string source = header + blocks;
  const strings options = {"-a", "a", "-t", "t", "-d", "d"};

  // How long one whole run takes, for the moments to fall within it.
  lay_out({{"a.qdx", glossary}, {"b.qdx", glossary}});
  strings batch = options;
  batch.insert(batch.end(), {"a.qdx", "b.qdx"});
  auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(0, run(batch, "").exit_status);
  const auto whole_run = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - began).count();
  ASSERT_EQ(source, read_file(path("b.gls")));

  const int signal_choices[] = {SIGINT, SIGTERM, SIGHUP};
  int interrupted = 0;
  for (int attempt = 0; attempt < 1000 && interrupted < 200; ++attempt) {
    const bool batched = random() % 2 == 0;
    const int signal_number = signal_choices[random() % 3];
    const long moment = static_cast<long>(random() % static_cast<unsigned>(whole_run + 1));
    std::string what = "seed " + std::to_string(seed) + ", attempt " + std::to_string(attempt);
    lay_out({{"a.qdx", glossary}, {"b.qdx", glossary}, {"a.gls", earlier_source}});
    strings args = options;
    args.push_back("a.qdx");
    if (batched)
      args.push_back("b.qdx");
    running_program program = start(args, "");
    wait_for_exec(program.pid);
    usleep(static_cast<useconds_t>(batched ? moment : moment / 2));
    send_signal(program, signal_number);
    bool ended = wait_for_end(program, 3.0);
    if (!ended)
      kill(program.pid, SIGKILL);
    run_result result = finish(program);
    ASSERT_TRUE(ended) << what << ": still running three seconds after the signal";
    ASSERT_EQ("", result.err) << what;
    if (result.signal == 0) {
      ASSERT_EQ(0, result.exit_status) << what;  // it had ended already
      continue;
    }
    ++interrupted;
    ASSERT_EQ(signal_number, result.signal) << what;
    // A source is there whole, or not at all: a's earlier one stays until
    // the new one takes its name, and b's comes only after a's.
    std::string a = read_file(path("a.gls"));
    ASSERT_TRUE(a == earlier_source || a == source) << what << ": a.gls is neither";
    strings left = {"a.gls", "a.qdx", "b.qdx"};
    if (file_exists(path("b.gls"))) {
      ASSERT_TRUE(batched && a == source) << what << ": b.gls before a.gls";
      ASSERT_EQ(source, read_file(path("b.gls"))) << what;
      left = {"a.gls", "a.qdx", "b.gls", "b.qdx"};
    }
    ASSERT_EQ(left, list_dir(dir())) << what;
    ASSERT_EQ(glossary, read_file(path("a.qdx"))) << what;
    ASSERT_EQ(strings{}, temporary_payload_files()) << what;
  }
  EXPECT_EQ(200, interrupted) << "seed " << seed << ": too few runs were caught at work";
}

// While threads compress a dictionary, an interrupt still ends the run at
// once by that signal and leaves the glossary alone, or the set whole.
TEST_F(InterruptTest, WhileThreadsCompressADictionary) {
  if (testing_windows_program())
    GTEST_SKIP() << "many signals at chosen moments are a POSIX matter";
  if (!fits_dictzip(8u << 20))
    GTEST_SKIP() << "this build's dictzip holds a few chunks: past them no thread compresses";
  std::string records;
  for (int i = 0; i < 40000; ++i)
    records += term("word" + std::to_string(i * 7919 % 40000),
                    "a definition of " + std::to_string(i) + std::string(150, static_cast<char>('a' + i % 26)));
  const std::string glossary = container(gzip(records));
  const strings args = {"--format", "stardict", "-T", "4", "-a", "a", "-t", "t", "-d", "d",
                        "dict.qdx"};
  lay_out({{"dict.qdx", glossary}});
  auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(0, run(args, "").exit_status);
  const auto whole_run = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - began).count();
  const std::vector<std::pair<std::string, std::string>> set = {
      {"dict.dict.dz", read_file(path("dict.dict.dz"))}, {"dict.idx", read_file(path("dict.idx"))},
      {"dict.ifo", read_file(path("dict.ifo"))}, {"dict.qdx", glossary}};
  std::mt19937 random(static_cast<unsigned>(whole_run));
  int interrupted = 0;
  // Twenty runs caught at work, or as many as a minute gives: under
  // ThreadSanitizer on a busy machine a run takes many times as long.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int attempt = 0; attempt < 100 && interrupted < 20 &&
                        std::chrono::steady_clock::now() < deadline;
       ++attempt) {
    const std::string what = "attempt " + std::to_string(attempt);
    lay_out({{"dict.qdx", glossary}});
    running_program program = start(args, "");
    wait_for_exec(program.pid);
    // The later half of the run, where the data is compressed.
    usleep(static_cast<useconds_t>(whole_run / 2 + random() % (whole_run / 2 + 1)));
    send_signal(program, SIGINT);
    const bool ended = wait_for_end(program, 3.0);
    if (!ended)
      kill(program.pid, SIGKILL);
    run_result result = finish(program);
    ASSERT_TRUE(ended) << what << ": still running three seconds after the signal";
    if (result.signal == 0) {
      ASSERT_EQ(0, result.exit_status) << what;  // it had ended already
      expect_left(set, what);
      continue;
    }
    ++interrupted;
    ASSERT_EQ(SIGINT, result.signal) << what;
    // The set is in place whole, if the signal came after it took its
    // names, or not at all.
    if (file_exists(path("dict.ifo")))
      expect_left(set, what);
    else
      expect_left({{"dict.qdx", glossary}}, what);
  }
  EXPECT_GE(interrupted, 5) << "too few runs were caught at work";
}

}  // namespace
