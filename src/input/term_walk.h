// The term records of a work file, one after another, as the stored data
// gives them: every rule about what a stored text is lives here.
//
// A headword ends at its first zero byte, and at its first '$' after its
// first byte (a cut that is part of the format).  A definition ends at
// its first zero byte, and is read up to a limit: the glossary source's
// plain rules read at most 1019 bytes from the stream, as the format
// always did; the whole text reads what its length states, but never
// past its record's end.
#ifndef DAREVE_INPUT_TERM_WALK_H_
#define DAREVE_INPUT_TERM_WALK_H_

#include <cstdio>
#include <string_view>

#include "common/text_buffer.h"
#include "input/record_stream.h"

// How much of a definition the walk reads.
enum class definition_reach {
  plain_limit,  // at most max_definition_length bytes, from the stream
  whole_record, // what its length states, up to its record's end
};

// One term record, as stored.
struct stored_term {
  std::string_view headword;
  std::string_view definition;
  bool definition_went_on;  // the stored definition goes on past the
                            // plain limit (its byte after it no zero byte)
};

// The walk and its buffers (large: keep it with the run, not on the
// stack).
struct term_walk {
  record_stream stream;
  definition_reach reach;
  long long term_records;  // the term records read so far
  text_buffer headword;
  text_buffer definition;
};

// Starts walking `file`, opened for binary reading, from its start; with
// `follow`, as another thread writes it (record_stream.h).
void start_term_walk(term_walk& walk, std::FILE* file, definition_reach reach,
                     growing_file follow = nullptr);

// Stores the next term record in `term`, its texts in the walk's buffers
// until the next call, and returns true; false at the end of the stream.
// Records of other types are stepped over.
bool next_term(term_walk& walk, stored_term& term);

// Returns true when the walk stopped on a read or seek error rather than
// at the end of the file; *error is then the system's code for it.
bool term_walk_failed(const term_walk& walk, int* error);

#endif  // DAREVE_INPUT_TERM_WALK_H_
