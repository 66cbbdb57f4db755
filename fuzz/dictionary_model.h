// The fuzz oracle of the dictionary formats, kept as plain as the model
// of the glossary source: what StarDict, dictd, TBX and the spreadsheet
// must hold for the model's terms (plain_model.h), written straight from
// their rules, and small readers of the files they make, written from the
// formats' own descriptions (the zip archive read by the tests' reader).  It shares nothing with the program but its constants
// (HTML's names of references, Unicode's classes).
#ifndef DAREVE_FUZZ_DICTIONARY_MODEL_H_
#define DAREVE_FUZZ_DICTIONARY_MODEL_H_

#include <string>
#include <vector>

#include "plain_model.h"

// The definition `text` wrapped as a dictd entry holds it.
std::string model_dictd_wrapped(const std::string& text);

// The headword as a dictd database shows it, and its key.
std::string model_dictd_headword(const std::string& headword);
std::string model_dictd_key(const std::string& headword);

// Each checks the files written for `terms` (the answers T, A and D, the
// languages English) at `base` plus the format's suffixes, read by the
// format's own rules, and returns how many terms the format wrote, or
// format_refused where the format cannot hold them; it stops the run on
// any difference.
constexpr long format_refused = -1;
long check_stardict(const std::string& base, const std::vector<model_term>& terms);
long check_dictd(const std::string& base, const std::vector<model_term>& terms);
long check_tbx(const std::string& base, const std::vector<model_term>& terms);
long check_xlsx(const std::string& base, const std::vector<model_term>& terms);

#endif  // DAREVE_FUZZ_DICTIONARY_MODEL_H_
