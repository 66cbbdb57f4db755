/*
 * Maps a language's English name, or its two-letter code, to that code by searching a fixed table.
 * language_code walks the rows from the top and answers with the code of the first row whose name
 * or code equals the caller's text, so a language known by several names has one row for each. The
 * table is constant and nothing is kept between calls, so supporting another name takes only
 * another row.
 */
#include "text/language_codes.h"

#include "common/text_buffer.h"

namespace {

// ISO 639-1: the English names of each language (the first its own, then
// others in use) and its code.
struct language {
  // Compared as a whole, never by prefix: "Norwegian" gives "no", while "Norwegian Nynorsk" gives
  // "nn". Letters outside ASCII are held as UTF-8 bytes.
  const char* name;
  // Two lower-case letters, handed to the caller exactly as spelled here, whatever letter case the
  // caller used.
  const char* code;
};

// Rows stand in order of code, with a language's names side by side, but the search does not rely
// on that order. No name is just two letters long, so a name can't be mistaken for another row's
// code. The accented names also have a row without the accent, because "Volapuk" and the UTF-8
// spelling differ in their bytes. In a \x escape every following hex digit is taken in: "\xA5l"
// ends properly because 'l' is none, but a letter from a to f there would need the literal split.
constexpr language languages[] = {
    {"Afar", "aa"}, {"Abkhazian", "ab"}, {"Avestan", "ae"}, {"Afrikaans", "af"}, {"Akan", "ak"},
    {"Amharic", "am"}, {"Aragonese", "an"}, {"Arabic", "ar"}, {"Assamese", "as"},
    {"Avaric", "av"}, {"Aymara", "ay"}, {"Azerbaijani", "az"}, {"Bashkir", "ba"},
    {"Belarusian", "be"}, {"Bulgarian", "bg"}, {"Bihari languages", "bh"}, {"Bihari", "bh"},
    {"Bislama", "bi"}, {"Bambara", "bm"}, {"Bengali", "bn"}, {"Bangla", "bn"}, {"Tibetan", "bo"},
    {"Breton", "br"}, {"Bosnian", "bs"}, {"Catalan", "ca"}, {"Valencian", "ca"},
    {"Chechen", "ce"}, {"Chamorro", "ch"}, {"Corsican", "co"}, {"Cree", "cr"}, {"Czech", "cs"},
    {"Church Slavic", "cu"}, {"Old Slavonic", "cu"}, {"Church Slavonic", "cu"},
    {"Old Bulgarian", "cu"}, {"Old Church Slavonic", "cu"}, {"Chuvash", "cv"}, {"Welsh", "cy"},
    {"Danish", "da"}, {"German", "de"}, {"Divehi", "dv"}, {"Dhivehi", "dv"}, {"Maldivian", "dv"},
    {"Dzongkha", "dz"}, {"Ewe", "ee"}, {"Greek", "el"}, {"Modern Greek", "el"}, {"English", "en"},
    {"Esperanto", "eo"}, {"Spanish", "es"}, {"Castilian", "es"}, {"Estonian", "et"},
    {"Basque", "eu"}, {"Persian", "fa"}, {"Farsi", "fa"}, {"Fulah", "ff"}, {"Finnish", "fi"},
    {"Fijian", "fj"}, {"Faroese", "fo"}, {"French", "fr"}, {"Western Frisian", "fy"},
    {"Frisian", "fy"}, {"Irish", "ga"}, {"Gaelic", "gd"}, {"Scottish Gaelic", "gd"},
    {"Galician", "gl"}, {"Guarani", "gn"}, {"Gujarati", "gu"}, {"Manx", "gv"}, {"Hausa", "ha"},
    {"Hebrew", "he"}, {"Hindi", "hi"}, {"Hiri Motu", "ho"}, {"Croatian", "hr"}, {"Haitian", "ht"},
    {"Haitian Creole", "ht"}, {"Hungarian", "hu"}, {"Armenian", "hy"}, {"Herero", "hz"},
    {"Interlingua", "ia"}, {"Indonesian", "id"}, {"Interlingue", "ie"}, {"Occidental", "ie"},
    {"Igbo", "ig"}, {"Sichuan Yi", "ii"}, {"Nuosu", "ii"}, {"Inupiaq", "ik"}, {"Ido", "io"},
    {"Icelandic", "is"}, {"Italian", "it"}, {"Inuktitut", "iu"}, {"Japanese", "ja"},
    {"Javanese", "jv"}, {"Georgian", "ka"}, {"Kongo", "kg"}, {"Kikuyu", "ki"}, {"Gikuyu", "ki"},
    {"Kuanyama", "kj"}, {"Kwanyama", "kj"}, {"Kazakh", "kk"}, {"Kalaallisut", "kl"},
    {"Greenlandic", "kl"}, {"Central Khmer", "km"}, {"Khmer", "km"}, {"Kannada", "kn"},
    {"Korean", "ko"}, {"Kanuri", "kr"}, {"Kashmiri", "ks"}, {"Kurdish", "ku"}, {"Komi", "kv"},
    {"Cornish", "kw"}, {"Kirghiz", "ky"}, {"Kyrgyz", "ky"}, {"Latin", "la"},
    {"Luxembourgish", "lb"}, {"Letzeburgesch", "lb"}, {"Ganda", "lg"}, {"Limburgan", "li"},
    {"Limburger", "li"}, {"Limburgish", "li"}, {"Lingala", "ln"}, {"Lao", "lo"},
    {"Lithuanian", "lt"}, {"Luba-Katanga", "lu"}, {"Latvian", "lv"}, {"Malagasy", "mg"},
    {"Marshallese", "mh"}, {"Maori", "mi"}, {"Macedonian", "mk"}, {"Malayalam", "ml"},
    {"Mongolian", "mn"}, {"Marathi", "mr"}, {"Malay", "ms"}, {"Maltese", "mt"}, {"Burmese", "my"},
    {"Nauru", "na"}, {"Norwegian Bokm\xC3\xA5l", "nb"}, {"Bokm\xC3\xA5l", "nb"},
    {"Norwegian Bokmal", "nb"}, {"North Ndebele", "nd"}, {"Nepali", "ne"}, {"Ndonga", "ng"},
    {"Dutch", "nl"}, {"Flemish", "nl"}, {"Norwegian Nynorsk", "nn"}, {"Nynorsk", "nn"},
    {"Norwegian", "no"}, {"South Ndebele", "nr"}, {"Navajo", "nv"}, {"Navaho", "nv"},
    {"Chichewa", "ny"}, {"Chewa", "ny"}, {"Nyanja", "ny"}, {"Occitan", "oc"}, {"Ojibwa", "oj"},
    {"Oromo", "om"}, {"Oriya", "or"}, {"Odia", "or"}, {"Ossetian", "os"}, {"Ossetic", "os"},
    {"Panjabi", "pa"}, {"Punjabi", "pa"}, {"Pali", "pi"}, {"Polish", "pl"}, {"Pushto", "ps"},
    {"Pashto", "ps"}, {"Portuguese", "pt"}, {"Quechua", "qu"}, {"Romansh", "rm"}, {"Rundi", "rn"},
    {"Romanian", "ro"}, {"Moldavian", "ro"}, {"Moldovan", "ro"}, {"Russian", "ru"},
    {"Kinyarwanda", "rw"}, {"Sanskrit", "sa"}, {"Sardinian", "sc"}, {"Sindhi", "sd"},
    {"Northern Sami", "se"}, {"Sango", "sg"}, {"Sinhala", "si"}, {"Sinhalese", "si"},
    {"Slovak", "sk"}, {"Slovenian", "sl"}, {"Samoan", "sm"}, {"Shona", "sn"}, {"Somali", "so"},
    {"Albanian", "sq"}, {"Serbian", "sr"}, {"Swati", "ss"}, {"Southern Sotho", "st"},
    {"Sundanese", "su"}, {"Swedish", "sv"}, {"Swahili", "sw"}, {"Tamil", "ta"}, {"Telugu", "te"},
    {"Tajik", "tg"}, {"Thai", "th"}, {"Tigrinya", "ti"}, {"Turkmen", "tk"}, {"Tagalog", "tl"},
    {"Tswana", "tn"}, {"Tonga", "to"}, {"Tonga (Tonga Islands)", "to"}, {"Turkish", "tr"},
    {"Tsonga", "ts"}, {"Tatar", "tt"}, {"Twi", "tw"}, {"Tahitian", "ty"}, {"Uighur", "ug"},
    {"Uyghur", "ug"}, {"Ukrainian", "uk"}, {"Urdu", "ur"}, {"Uzbek", "uz"}, {"Venda", "ve"},
    {"Vietnamese", "vi"}, {"Volap\xC3\xBCk", "vo"}, {"Volapuk", "vo"}, {"Walloon", "wa"},
    {"Wolof", "wo"}, {"Xhosa", "xh"}, {"Yiddish", "yi"}, {"Yoruba", "yo"}, {"Zhuang", "za"},
    {"Chuang", "za"}, {"Chinese", "zh"}, {"Zulu", "zu"},
};

}  // namespace

// The result points to a string literal, so it stays valid for the whole run, must not be freed
// and is never null. For example "castilian" passes the "Spanish" row, matches the next one and
// gives "es"; "ES" already matches the "Spanish" row by its code.
const char* language_code(const std::string& name) {
  for (const language& entry : languages) {
    if (equal_ignoring_case(name.c_str(), entry.name) ||
        equal_ignoring_case(name.c_str(), entry.code))
      return entry.code;
  }
  // An empty name ends here too, since no row has an empty name or code.
  return "und";
}
