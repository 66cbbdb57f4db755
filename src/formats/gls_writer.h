// The glossary source: the header block of the answers, then a block a
// term (glossary_format.h).
#ifndef DAREVE_FORMATS_GLS_WRITER_H_
#define DAREVE_FORMATS_GLS_WRITER_H_

#include "formats/format_row.h"

extern const format_info gls_format;

#endif  // DAREVE_FORMATS_GLS_WRITER_H_
