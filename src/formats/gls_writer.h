// The glossary source's writer: the header block, then a headword line, a
// definition line and an empty line per term, every line ended by CR LF.
#ifndef DAREVE_FORMATS_GLS_WRITER_H_
#define DAREVE_FORMATS_GLS_WRITER_H_

#include <memory>

#include "formats/term_writer.h"

// Makes the writer of the glossary source of `c`, its one output file
// open.
std::unique_ptr<term_writer> make_gls_writer(conversion& c, output_buffers& buffers);

#endif  // DAREVE_FORMATS_GLS_WRITER_H_
