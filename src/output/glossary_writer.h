// The writing stage: the work file's terms become the glossary source.
#ifndef DAREVE_OUTPUT_GLOSSARY_WRITER_H_
#define DAREVE_OUTPUT_GLOSSARY_WRITER_H_

#include <cstddef>

#include "common/conversion.h"
#include "output/text_filter.h"

// Bytes the writer gathers before each write to the file.  A build may
// set it smaller so that short inputs cross the buffer's edge.
#ifndef DAREVE_OUTPUT_BUFFER_SIZE
#define DAREVE_OUTPUT_BUFFER_SIZE (128 * 1024)
#endif
constexpr std::size_t output_buffer_size = DAREVE_OUTPUT_BUFFER_SIZE;

// Writes the glossary source of `c` from its work file: its header
// block, then a term block for every term record whose headword begins a
// term, its texts kept by its rules (see text_filter.h).  Prints
// "gls filename:%s\n", "writing GLS", a dot per hundred terms and
// "%d terms written to file!\n" when c.show_progress.  The source is
// written to a new file that replaces an earlier one only once it is
// complete (see replacement.h).  Returns 1 once the whole stream is
// written and the work file removed, with c.terms_written the terms
// written, c.term_records, c.terms_left_out and c.texts_cut counted, and
// c.earlier_source_kept 1 when no term was written and an earlier regular
// file stands where the source goes: it then stays as it was, and the new
// one is removed; 0 when the output cannot be replaced, created or written, the
// work file cannot be read (each noted in c.failure): the new file is
// then removed, an earlier glossary source is untouched and the work file
// is kept.
int write_glossary_source(conversion& c);

#endif  // DAREVE_OUTPUT_GLOSSARY_WRITER_H_
