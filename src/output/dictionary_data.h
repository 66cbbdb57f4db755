// The data file of a dictionary of several files (StarDict's, dictd's):
// its entries go to STEM.dict as they come, then, once all are in, into
// STEM.dict.dz as dictzip, or stay in STEM.dict, uncompressed, past what
// dictzip's index can hold.  The one of the two not written goes with an
// earlier set (output_files.h).
#ifndef DAREVE_OUTPUT_DICTIONARY_DATA_H_
#define DAREVE_OUTPUT_DICTIONARY_DATA_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_sink.h"
#include "output/term_writer.h"

struct dictionary_data {
  conversion* owner = nullptr;
  output_buffers* buffers = nullptr;
  output_file* dict = nullptr;     // the conversion's STEM.dict, open
  output_file* dict_dz = nullptr;  // and its STEM.dict.dz, open
  output_sink sink;
  std::uint64_t written = 0;  // bytes put so far
  bool compressed = true;     // the data went to the .dict.dz
};

// Starts the data of `c` in its open `dict`, to be written as `dict_dz`;
// through the run's `buffers`.
void start_data(dictionary_data& data, conversion& c, output_buffers& buffers,
                output_file& dict, output_file& dict_dz);

// Appends `bytes`.  Returns true, or false on a failure (noted).
bool put_data(dictionary_data& data, std::string_view bytes);

// Finishes the data: `size` bytes once, with `html_breaks`, each line
// break is written "<br>".  Writes the .dict.dz and gives up the .dict, or
// past dictzip's limit keeps the .dict (rewritten with "<br>" when
// `html_breaks`) and gives up the .dict.dz.  Returns true, or false on a
// failure (noted).  The sink's buffer is free again afterwards.
bool finish_data(dictionary_data& data, std::uint64_t size, bool html_breaks);

// Adds to `notes` what the user should know of the finished data: that it
// stayed uncompressed, past dictzip's limit.
void add_data_notes(const dictionary_data& data, std::vector<std::string>& notes);

#endif  // DAREVE_OUTPUT_DICTIONARY_DATA_H_
