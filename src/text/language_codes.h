// The ISO 639-1 codes of languages, from their English names, as a TBX
// file's xml:lang needs them.
#ifndef DAREVE_TEXT_LANGUAGE_CODES_H_
#define DAREVE_TEXT_LANGUAGE_CODES_H_

#include <string>

// The ISO 639-1 code of the language `name` names: one of its English
// names ("English", "Modern Greek", "Castilian"), or its code itself,
// ASCII letter case ignored; "und" (undetermined) for any other.
const char* language_code(const std::string& name);

#endif  // DAREVE_TEXT_LANGUAGE_CODES_H_
