// The data file of a dictionary of several files (StarDict's, dictd's).
// Its texts go to a spill file in the temporary folder as they come (one
// of the files the run made: an interrupt removes it), are read back, in
// whatever order the index needs, once it is known, and are written once:
// into STEM.dict.dz as dictzip, or into STEM.dict, uncompressed, past what
// dictzip's index can hold.  The one of the two not written goes with an
// earlier set (output_files.h).
#ifndef DAREVE_OUTPUT_DICTIONARY_DATA_H_
#define DAREVE_OUTPUT_DICTIONARY_DATA_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "output/output_files.h"
#include "common/owned_file.h"
#include "output/dictzip.h"
#include "output/output_sink.h"

// The texts, spilled as they come.
struct text_spill {
  failure_note* failure = nullptr;
  std::string input;       // the conversion's input, for failures
  std::string name;        // the spill file, once made
  owned_file file;
  output_sink sink;        // while the texts come
  std::uint64_t size = 0;  // bytes spilled
  // Reading back: a window of the file.
  std::vector<char> window;
  std::uint64_t window_start = 0;
  std::size_t window_held = 0;
  std::size_t next_read = 0;  // bytes the next miss reads: more while
                              // the reads go on where the last ended

  text_spill() = default;
  text_spill(const text_spill&) = delete;
  text_spill& operator=(const text_spill&) = delete;
  ~text_spill();
};

// Starts an empty spill for the conversion of `input`, written through
// `buffer`; failures are noted in `failure`.  The file is made with the
// first text.
void start_spill(text_spill& spill, failure_note& failure, const std::string& input,
                 std::vector<char>& buffer);

// Appends `text` to the spill; it begins at the spill's size before.
// Returns true, or false on a failure (noted).
bool spill_text(text_spill& spill, std::string_view text);

// Ends the writing: the spill is read from now on.  Returns true, or false
// on a failure (noted).
bool end_spilling(text_spill& spill);

// Stores in *text the `size` bytes spilled at `offset`; they stay valid
// until the next read.  Returns true, or false on a failure (noted).
bool read_spilled(text_spill& spill, std::uint64_t offset, std::size_t size,
                  std::string_view* text);

// Removes the spill file, if any.
void remove_spill(text_spill& spill);

// The data file as it is written: one of its two forms.
struct dictionary_data {
  output_file* written = nullptr;  // the .dict.dz, or the .dict
  bool compressed = true;          // written is the .dict.dz
  dictzip_writer dictzip;
  output_sink sink;                // the .dict's
  // Streamed (start_streamed_data): the chunks compressed so far, in a
  // file of the temporary folder, until the data's end says which form.
  bool streamed = false;
  output_file* dict_dz = nullptr;
  output_file* dict = nullptr;
  std::vector<char>* buffer = nullptr;
  failure_note* failure = nullptr;
  std::string input;               // the conversion's input, for failures
  failure_note chunks_failure;     // what the spill of chunks met
  owned_file chunks;
  std::string chunks_name;

  dictionary_data() = default;
  dictionary_data(const dictionary_data&) = delete;
  dictionary_data& operator=(const dictionary_data&) = delete;
  ~dictionary_data();
};

// Starts the data of `size` bytes in the open `dict_dz`, or past
// dictzip's limit in the open `dict`, the other given up (stale); the
// .dict is written through `buffer`; up to `threads` threads compress
// the .dict.dz.  Returns true, or false on a failure (noted in
// `failure`).
bool start_data(dictionary_data& data, output_file& dict_dz, output_file& dict,
                std::uint64_t size, std::vector<char>& buffer, failure_note& failure,
                unsigned threads);

// Starts data whose size is known only at its end, for the conversion of
// `input`: compressed as it comes (up to `threads` threads), its chunks
// kept in a file of the temporary folder (one the run made, which an
// interrupt removes) until finish_data writes them into the open
// `dict_dz`, or past dictzip's limit, inflated back, into the open `dict`
// through `buffer`, the other given up.  The bytes are start_data's.
// Returns true, or false on a failure (noted in `failure`).
bool start_streamed_data(dictionary_data& data, output_file& dict_dz, output_file& dict,
                         std::vector<char>& buffer, failure_note& failure, unsigned threads,
                         const std::string& input);

// Appends `bytes`.  Returns true, or false on a failure (noted).
bool put_data(dictionary_data& data, std::string_view bytes);

// Writes what remains.  Returns true, or false on a failure (noted).
bool finish_data(dictionary_data& data);

// Adds to `notes` what the user should know of the finished data: that it
// stayed uncompressed, past dictzip's limit.
void add_data_notes(const dictionary_data& data, std::vector<std::string>& notes);

#endif  // DAREVE_OUTPUT_DICTIONARY_DATA_H_
