// The writing stage: the work file's terms become the glossary source.
#ifndef DAREVE_OUTPUT_GLOSSARY_WRITER_H_
#define DAREVE_OUTPUT_GLOSSARY_WRITER_H_

#include <cstddef>

#include "output/text_filter.h"

// Bytes the writer gathers before each write to the file.  A build may
// set it smaller so that short inputs cross the buffer's edge.
#ifndef DAREVE_OUTPUT_BUFFER_SIZE
#define DAREVE_OUTPUT_BUFFER_SIZE (128 * 1024)
#endif
constexpr std::size_t output_buffer_size = DAREVE_OUTPUT_BUFFER_SIZE;

// Writes the glossary source `output_name` from the work file
// `work_path`: `header_text`, then a term block for every term record
// whose headword begins a term, its texts kept by the `rules` (see
// text_filter.h).  Prints "gls filename:%s\n",
// "writing GLS", a dot per hundred terms and "%d terms written to file!\n".
// The source is written to a new file that replaces an earlier one only
// once it is complete (see replacement.h).  Returns 1 once the whole
// stream is written and the work file removed, with *count the terms
// written; 0 when the output cannot be replaced, created or written, the
// work file cannot be read (each noted, see failure.h), or an interrupt
// arrived: the new file is then removed, an earlier glossary source is
// untouched and the work file is kept.
int write_glossary_source(const char* work_path, const char* output_name, text_rules rules,
                          long long* count);

#endif  // DAREVE_OUTPUT_GLOSSARY_WRITER_H_
