// Helpers shared by the fuzz targets: a scratch folder, whole-file reads
// and writes, and a check that stops the run on a broken promise.
#ifndef DAREVE_FUZZ_FUZZ_SUPPORT_H_
#define DAREVE_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/console_status.h"
#include "driver/glossary_run.h"
#include "plain_model.h"

// One glossary's run as the program makes it: its request, telling the
// console as the program does (progress lines shown), and what it made.
struct fuzz_run {
  run_request request;
  console_status out{true, stdout};
  glossary_run run;
  glossary_outcome outcome;
};

// Starts `f` as the run of `input`, by f.request, with the answers T, A
// and D and the default languages.
void start_fuzz_run(fuzz_run& f, const std::string& input);

// Names the output of `f`'s run `output`, as -o would, and its set after it.
void name_fuzz_output(fuzz_run& f, const std::string& output);

// Aborts with `what` on standard error when `condition` is false.
#define FUZZ_CHECK(condition, what) fuzz_check((condition), (what), __FILE__, __LINE__)
void fuzz_check(bool condition, const char* what, const char* file, int line);

// Makes a private scratch folder once and returns its path.
const std::string& scratch_dir();

// Sends the converter's console lines to a file in the scratch folder.
void capture_console();

// Returns what the converter printed since the last call (or since
// capture_console) and starts afresh.
std::string take_console();

// Sends standard error to a file in the scratch folder until take_errors.
void capture_errors();

// Gives standard error back and returns what was written to it since
// capture_errors.
std::string take_errors();

// Checks that the glossary source at `output`, for answers T, A and D,
// and the writing stage's `console` are what the plain model makes of the
// record stream `records` (with `full_text`, keeping the texts whole).
// Returns what the model made of it.
model_output check_against_model(const std::string& output, const std::string& records,
                                 const std::string& console, bool full_text,
                                 const char* encoding = nullptr);

std::string read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, const std::uint8_t* data, std::size_t size);
bool path_exists(const std::string& path);
// Removes every file directly inside `dir`.
void empty_dir(const std::string& dir);
bool dir_is_empty(const std::string& dir);

#endif  // DAREVE_FUZZ_FUZZ_SUPPORT_H_
