// Tab-separated text: a line a term, the headword, a tab, the definition,
// in UTF-8; '\\', tab and line break escaped.
#ifndef DAREVE_FORMATS_TSV_WRITER_H_
#define DAREVE_FORMATS_TSV_WRITER_H_

#include "formats/format_row.h"

extern const format_info tsv_format;

#endif  // DAREVE_FORMATS_TSV_WRITER_H_
