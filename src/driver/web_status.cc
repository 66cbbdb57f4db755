/*
 * Turns each status event, each finished summary and the format table into one JSON text and
 * passes it to JavaScript, which parses it and hands the object to onStatus. The text is built by
 * nesting small helpers: quoted writes strings, number writes numerals, and object joins fields
 * whose values are already JSON. A raw string must therefore go through quoted before it reaches
 * object. Each object posted opens with a "kind" field, which tells the receiver what other fields
 * to expect.
 */
#include "driver/web_status.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "common/failure.h"
#include "driver/console_status.h"
#include "formats/formats.h"

namespace {

// The worker hands the module an onStatus function (web/worker.js).
EM_JS(void, post_status, (const char* json), {
  if (Module["onStatus"])
    Module["onStatus"](JSON.parse(UTF8ToString(json)));
});

// `text` as a JSON string, quoted.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    // As unsigned char, a byte of 0x80 or more stays above 0x20; as a signed char it would be
    // negative, and be escaped as a control character.
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      // Bytes past ASCII go through unchanged, since UTF8ToString decodes them on the other side.
      out += ch;
    }
  }
  return out + "\"";
}

// A JSON object of `fields`, each "name": value already written.
std::string object(std::initializer_list<std::pair<const char*, std::string>> fields) {
  std::string out = "{";
  for (const auto& field : fields) {
    // A size past 1 means a field already follows the brace, so a comma goes between fields and
    // never before the first.
    if (out.size() > 1)
      out += ",";
    // The value goes in as it stands: a list or object nests here, and a string not yet quoted
    // would break the JSON.
    out += quoted(field.first) + ":" + field.second;
  }
  return out + "}";
}

std::string number(double value) {
  char text[32];
  // Whole digits without point or exponent: 1500000 stays "1500000". A 64-bit count has at most 20
  // characters, well within the buffer.
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

const char* stage_name(run_stage stage) {
  return stage == run_stage::unpacking ? "unpacking" : "writing";
}

const char* line_name(progress_line line) {
  switch (line) {
    case progress_line::payload_offset: return "payload_offset";
    case progress_line::output_name: return "output_name";
    case progress_line::writing: return "writing";
    case progress_line::term_dot: return "term_dot";
    case progress_line::terms_written: return "terms_written";
  }
  // Reached only by a value outside the enumerators; with no default case, a compiler can warn
  // when a new one is not handled.
  return "";
}

const char* advice_name(advice option) {
  switch (option) {
    case advice::full_text: return "full_text";
    case advice::encoding: return "encoding";
    case advice::encoding_auto: return "encoding_auto";
    case advice::force: return "force";
    case advice::none: break;
  }
  return "";
}

const char* found_name(encoding_found found) {
  switch (found) {
    case encoding_found::as_stored: return "as_stored";
    case encoding_found::named: return "named";
    case encoding_found::format_default: return "format_default";
    case encoding_found::detected_utf8: return "detected_utf8";
    case encoding_found::detected: return "detected";
    case encoding_found::not_recognised: return "not_recognised";
  }
  return "";
}

// The text the console shows for the progress line of `event`.
std::string console_text(const status_event& event) {
  // Holds only the numbered lines, the longest being under 50 characters; names and labels, whose
  // length has no bound here, are joined as strings instead.
  char text[64];
  switch (event.line) {
    case progress_line::payload_offset:
      // The offset is shown in hexadecimal, so 120 gives "zlib header@0x78".
      std::snprintf(text, sizeof text, "zlib header@0x%X\n", static_cast<unsigned>(event.number));
      return text;
    case progress_line::output_name:
      return std::string(event.format) + " filename:" + event.name + "\n";
    // No line break is added here or after a dot, so the dots continue this line until the count
    // of terms ends it.
    case progress_line::writing:
      return std::string("writing ") + event.label;
    case progress_line::term_dot:
      return ".";
    case progress_line::terms_written:
      std::snprintf(text, sizeof text, "%lld terms written to file!\n", event.number);
      return text;
  }
  return "";
}

// The pieces of a note or warning, each its words and its option's name
// ("" for none), as a JSON list.
std::string pieces(const status_words& words) {
  // Words without pieces give "[]", still a list to the receiver.
  std::string out = "[";
  for (const status_piece& piece : words.pieces) {
    if (out.size() > 1)
      out += ",";
    out += object({{"text", quoted(piece.text)}, {"option", quoted(advice_name(piece.option))}});
  }
  return out + "]";
}

}  // namespace

void web_status::tell(const status_event& event) {
  // An event without a glossary gives an empty JSON string, so the field keeps its type.
  const std::string glossary = quoted(event.glossary != nullptr ? *event.glossary : "");
  std::string json;
  // A new kind of event needs its own case: json starts empty, and JSON.parse throws on empty
  // text.
  switch (event.kind) {
    case event_kind::progress:
      json = object({{"kind", quoted("progress")}, {"stage", quoted(stage_name(event.stage))},
                     {"done", number(static_cast<double>(event.done))},
                     {"total", number(static_cast<double>(event.total))}});
      break;
    case event_kind::progress_line:
      json = object({{"kind", quoted("line")}, {"glossary", glossary},
                     {"line", quoted(line_name(event.line))},
                     {"number", number(static_cast<double>(event.number))},
                     {"text", quoted(console_text(event))}});
      break;
    case event_kind::note:
    case event_kind::warning:
      // Notes and warnings differ only in their kind. Each carries its words twice: in pieces,
      // with the option each one names, and as a single text for the console.
      json = object({{"kind", quoted(event.kind == event_kind::note ? "note" : "warning")},
                     {"glossary", glossary}, {"pieces", pieces(event.words)},
                     {"console", quoted(spelled(event.words))}});
      break;
    case event_kind::failure:
      // The failure must be set for this kind. When it has nothing noted, file and cause are sent
      // empty and the fixed text stands alone.
      json = object({{"kind", quoted("failure")}, {"glossary", glossary},
                     {"fixed", quoted(event.fixed)},
                     {"file", quoted(event.failure->noted ? event.failure->name : "")},
                     {"cause", quoted(event.failure->noted ? failure_cause(*event.failure) : "")}});
      break;
  }
  post_status(json.c_str());
}

void web_status::finished(const glossary_summary& summary) {
  // The list is written first because object takes finished values; one file of 7 bytes gives
  // [{"name":"dict.gls","size":7}].
  std::string files = "[";
  for (const made_file& file : summary.files) {
    if (files.size() > 1)
      files += ",";
    files += object({{"name", quoted(file.name)},
                     {"size", number(static_cast<double>(file.size))}});
  }
  files += "]";
  // The temporary string lives until the whole statement ends, and UTF8ToString has copied its
  // text by then.
  post_status(object({{"kind", quoted("finished")},
                      {"glossary", quoted(summary.glossary != nullptr ? *summary.glossary : "")},
                      {"status", number(summary.exit_status)},
                      {"terms_written", number(static_cast<double>(summary.terms_written))},
                      {"term_records", number(static_cast<double>(summary.term_records))},
                      {"terms_left_out", number(static_cast<double>(summary.terms_left_out))},
                      {"texts_cut", number(static_cast<double>(summary.texts_cut))},
                      {"encoding", quoted(summary.encoding)},
                      {"found", quoted(found_name(summary.found))},
                      {"files", files}})
                  .c_str());
}

// Posts the format table to the page, a row a format: its name and words,
// whether it takes the plain rules (the full text is then asked for apart),
// and whether it writes a set of files.  The worker calls it (web/worker.js).
extern "C" EMSCRIPTEN_KEEPALIVE void dareve_post_formats() {
  std::string rows = "[";
  for (const format_info* format : all_formats()) {
    if (rows.size() > 1)
      rows += ",";
    // The two flags are bare JSON booleans: quoted, "false" would be a non-empty string, which
    // JavaScript takes as true.
    rows += object({{"name", quoted(format->name)},
                    {"words", quoted(format->words)},
                    {"plain_rules", format->utf8_text ? "false" : "true"},
                    {"set", writes_a_set(*format) ? "true" : "false"}});
  }
  rows += "]";
  post_status(object({{"kind", quoted("formats")}, {"formats", rows}}).c_str());
}
