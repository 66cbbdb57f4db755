// TBX, the TermBase eXchange of ISO 30042:2008 (TBX 2, "martif"), as CAT
// tools exchange terminology: valid against its core structure DTD.  One
// termEntry a term, in the glossary's order.  Monolingual (the source and
// target languages' codes are equal): one langSet holding the definition
// (descrip type="definition") and then the headword (tig/term).
// Bilingual: the headword as the source langSet's term, the definition as
// the target langSet's.
#ifndef DAREVE_FORMATS_TBX_WRITER_H_
#define DAREVE_FORMATS_TBX_WRITER_H_

#include <memory>
#include <string>
#include <string_view>

#include "formats/format_row.h"

// Its row of the format table.
extern const format_info tbx_format;

// `text` as XML character data: '&', '<' and '>' escaped, and what XML 1.0
// forbids (controls other than tab, LF and CR; U+FFFE, U+FFFF) written as
// U+FFFD.
std::string xml_text(std::string_view text);

#endif  // DAREVE_FORMATS_TBX_WRITER_H_
