// Spreadsheets, as Excel, LibreOffice, memoQ and Trados open them: an
// Office Open XML workbook (.xlsx), written by libxlsxwriter in its
// constant-memory mode (rows streamed, no shared strings kept).
//
// One worksheet named after the title, a bold, frozen header row (the
// source language's name, and the target language's when the languages
// differ, else "Definition"), then a row a term in the glossary's order:
// the headword in column A, the definition in column B, wrapped, its line
// breaks kept; every cell text, never a number or a formula.  Past
// xlsx_most_terms terms the rows go on in a sheet "NAME 2", and so on.  A
// text past a cell's 32,767 characters is cut at a character's end.  The
// workbook's title, author and comments are the answers; its dates are
// fixed, so that one input gives the same bytes on every run and system.
// The library writes a named file: the workbook is written in the run's
// temporary folder, then copied to the output.
#ifndef DAREVE_FORMATS_XLSX_WRITER_H_
#define DAREVE_FORMATS_XLSX_WRITER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/format_row.h"

// Its row of the format table.
extern const format_info xlsx_format;

// The terms a worksheet holds below its header row: Excel's rows, less
// one.  A build may set it lower, so that the tests pass it with few terms.
#ifndef DAREVE_XLSX_MOST_TERMS
#define DAREVE_XLSX_MOST_TERMS 1048575
#endif
constexpr std::size_t xlsx_most_terms = DAREVE_XLSX_MOST_TERMS;

// The most characters a cell holds, counted as Excel counts them: in
// UTF-16 units, a character past U+FFFF two.
constexpr std::size_t xlsx_cell_limit = 32767;

// The longest name of a worksheet, likewise counted.
constexpr std::size_t xlsx_sheet_name_limit = 31;

// The name of the worksheet `number` (1 for the first) of a workbook
// titled `title`: each of []:*?/\ and a leading or trailing ' as '_', cut
// at a character's end so that, with " NUMBER" after the first, it holds
// at most xlsx_sheet_name_limit characters; "Terms" for an empty title.
std::string xlsx_sheet_name(std::string_view title, std::size_t number);

// `text` as a cell holds it: U+FFFE and U+FFFF as U+FFFD, and each "_x"
// that begins an escape of the form _xHHHH_ escaped itself (as _x005F_),
// so that it reads as written; cut at a character's end to
// xlsx_cell_limit characters as shown.  Sets *cut when it was cut.
std::string xlsx_cell_text(std::string_view text, bool* cut);

#endif  // DAREVE_FORMATS_XLSX_WRITER_H_
