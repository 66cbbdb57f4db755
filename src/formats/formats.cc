#include "formats/formats.h"

#include "common/text_buffer.h"
#include "formats/glossary_format.h"
#include "formats/dictd_writer.h"
#include "formats/gls_writer.h"
#include "formats/stardict_writer.h"
#include "formats/tbx_writer.h"
#include "formats/tsv_writer.h"

namespace {

// The glossary source keeps its header's fields to the old compiler's
// limits, in the header's order.
constexpr std::size_t glossary_source_limits[header_field_count] = {
    max_title_length, max_author_length, max_description_length, max_language_length,
    max_language_length};

constexpr const char* gls_refused[] = {".dat", ".gls", nullptr};
constexpr const char* tsv_refused[] = {".dat", ".tsv", nullptr};
constexpr const char* stardict_refused[] = {".dat", ".ifo", ".idx", ".dict", ".dz", nullptr};
// The .dict takes the definitions first; one of it and the .dict.dz is
// left as the set's (see stardict_writer.h).
constexpr const char* stardict_members[] = {".idx", ".dict.dz", ".dict", nullptr};
constexpr const char* stardict_stale[] = {".idx.oft", nullptr};
constexpr const char* dictd_refused[] = {".dat", ".index", ".dict", ".dz", nullptr};
constexpr const char* dictd_members[] = {".dict.dz", ".dict", nullptr};
constexpr const char* no_stale[] = {nullptr};
constexpr const char* tbx_refused[] = {".dat", ".tbx", nullptr};

const format_info formats[] = {
    {"gls", "GLS", ".gls", nullptr, nullptr, gls_refused,
     "a name ending in .dat or .gls would be overwritten", false, false, true,
     glossary_source_limits, true, nullptr, make_gls_writer},
    {"tsv", "TSV", ".tsv", nullptr, nullptr, tsv_refused,
     "a name ending in .dat or .tsv would be overwritten", true, true, false, nullptr, true,
     "empty headwords", make_tsv_writer},
    {"stardict", "StarDict", ".ifo", stardict_members, stardict_stale, stardict_refused,
     "a name ending in .dat, .ifo, .idx, .dict or .dz would be overwritten", true, true, true,
     nullptr, false, "empty headwords", make_stardict_writer},
    {"dictd", "dictd", ".index", dictd_members, no_stale, dictd_refused,
     "a name ending in .dat, .index, .dict or .dz would be overwritten", true, true, true,
     nullptr, false, "empty headwords or keys", make_dictd_writer},
    {"tbx", "TBX", ".tbx", nullptr, nullptr, tbx_refused,
     "a name ending in .dat or .tbx would be overwritten", true, true, true, nullptr, false,
     "empty headwords", make_tbx_writer},
};

}  // namespace

const format_info& glossary_source_format() {
  return formats[0];
}

const format_info* find_format(const char* name) {
  for (const format_info& format : formats) {
    if (equal_ignoring_case(name, format.name))
      return &format;
  }
  return nullptr;
}

void print_format_names(std::FILE* out) {
  for (const format_info& format : formats)
    std::fprintf(out, "%s\n", format.name);
}
