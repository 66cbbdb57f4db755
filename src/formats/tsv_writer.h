// Tab-separated text, as spreadsheets, flash-card programs and CAT tools'
// glossary panes read it: UTF-8, one term a line, the headword, a tab and
// the definition, ended by LF; no header line.  Inside both fields a
// backslash is written "\\", a tab "\t" and a line break "\n".
#ifndef DAREVE_FORMATS_TSV_WRITER_H_
#define DAREVE_FORMATS_TSV_WRITER_H_

#include <memory>

#include "formats/term_writer.h"

// Makes the writer of the tab-separated file of `c`, its one output file
// open.
std::unique_ptr<term_writer> make_tsv_writer(conversion& c, output_buffers& buffers);

#endif  // DAREVE_FORMATS_TSV_WRITER_H_
