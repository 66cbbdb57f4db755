// Unpacking the container, end to end: payload forms that convert, cut
// and damaged payloads (the causes of every failure: report_e2e_test.cc).
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "e2e_support.h"

namespace {

using fixture::bare_container;
using fixture::container;
using fixture::gzip;
using fixture::gzip_options;
using fixture::term;

const std::string failed_unpacking = std::string(prompts) + "error uncompressing QDX.\n";

std::string two_terms() {
  return term("apple", "a fruit") + term("Bread", "baked dough");
}

std::string two_term_blocks() {
  return term_block("apple", "a fruit") + term_block("Bread", "baked dough");
}

TEST_F(ConversionTest, PayloadFormsThatConvert) {
  gzip_options with_fields;
  with_fields.name = "dict.dat";
  with_fields.comment = "made for a test";
  with_fields.extra = std::string("AB\x02\x00xy", 6);
  with_fields.header_crc = true;
  gzip_options stored;
  stored.level = 0;
  std::string data = two_terms();
  std::string member = gzip(data);
  struct {
    const char* what;
    std::string input;
    unsigned offset;
  } cases[] = {
      {"offset 0x40", container(member, 0x40), 0x40},
      {"offset 6", container(member, 6), 6},
      {"offset 255", container(member, 255), 0xFF},
      // Byte 5 of a gzip member is part of its zero time stamp.
      {"offset 0: the whole file", member, 0},
      {"optional header fields", container(gzip(data, with_fields)), 0x40},
      {"stored blocks", container(gzip(data, stored)), 0x40},
      {"two members", container(gzip(term("apple", "a fruit")) + gzip(term("Bread", "baked dough"))),
       0x40},
      {"trailing bytes after the member", container(member + "not gzip"), 0x40},
  };
  for (const auto& c : cases) {
    run_result result = convert("dict.qdx", c.input);
    EXPECT_EQ(success_console(c.offset, "dict.gls", 0, 2), result.out) << c.what;
    EXPECT_EQ(0, result.exit_status) << c.what;
    EXPECT_EQ(default_header() + two_term_blocks(), read_file(path("dict.gls"))) << c.what;
    EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir())) << c.what;
    EXPECT_EQ(strings{}, temporary_payload_files()) << c.what;
  }
}

TEST_F(ConversionTest, DamagedGlossariesAreWrittenAndWarnedOf) {
  // Stored blocks make the cut points predictable: the data sits in the
  // member as it is, after a 10-byte header and a 5-byte block header.
  gzip_options stored;
  stored.level = 0;
  std::string data = two_terms();
  std::string member = gzip(data, stored);
  const std::string cut = "payload cut short, terms may be missing";
  const std::string none = "no term written";
  const std::string stored_as_is = "payload not compressed, may not be a compiled glossary";
  // The start of a program file: its bytes read as records hold no term.
  const std::string program_file = std::string("\x7F" "ELF\x02\x01\x01", 7) +
                                   std::string(57, '\0') + "\x04\x00\x3E\x00";
  struct {
    const char* what;
    std::string input;
    unsigned offset;
    std::string blocks;
    long count;
    strings warnings;  // in order
  } cases[] = {
      {"cut two bytes into the header", container(member.substr(0, 2)), 0x40, "", 0,
       {cut, none}},
      {"cut inside the header", container(member.substr(0, 5)), 0x40, "", 0, {cut, none}},
      {"cut inside the data, after the first term",
       container(member.substr(0, 15 + term("apple", "a fruit").size())), 0x40,
       term_block("apple", "a fruit"), 1, {cut}},
      {"cut inside the trailer", container(member.substr(0, member.size() - 4)), 0x40,
       two_term_blocks(), 2, {cut}},
      {"payload offset past the end", bare_container(0xC8, 100), 0xC8, "", 0, {none}},
      {"six bytes: an empty payload", bare_container(6, 6), 6, "", 0, {none}},
      {"no term record", container(gzip(fixture::record(2, "other"))), 0x40, "", 0, {none}},
      // Without the gzip signature the payload is taken as it is stored,
      // with a warning: a compiled glossary's payload is compressed.
      {"records stored as they are", container(data), 0x40, two_term_blocks(), 2,
       {stored_as_is}},
      {"one byte, not compressed", container("\x1f"), 0x40, "", 0, {stored_as_is, none}},
      // Its byte 5 points into its own header.
      {"a program file", program_file, 1, "", 0, {stored_as_is, none}},
      {"complete", container(member), 0x40, two_term_blocks(), 2, {}},
      {"bytes after a complete member", container(member + "not gzip"), 0x40,
       two_term_blocks(), 2, {}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(path("dict.gls"));
    run_result result = convert("dict.qdx", c.input);
    std::string errors;
    for (const std::string& warning : c.warnings)
      errors += "dareve: warning: dict.qdx: " + warning + "\n";
    EXPECT_EQ(success_console(c.offset, "dict.gls", 0, c.count), result.out) << c.what;
    EXPECT_EQ(errors, result.err) << c.what;
    EXPECT_EQ(c.warnings.empty() ? 0 : 2, result.exit_status) << c.what;
    EXPECT_EQ(default_header() + c.blocks, read_file(path("dict.gls"))) << c.what;
    EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir())) << c.what;
  }
}

// A file that is another format, its payload without the gzip signature,
// is refused before anything is written: the offset as ever, the fixed
// message, what the file is, status 1, an earlier source kept.  -f reads
// it all the same, as stored, with the warnings of before.
TEST_F(ConversionTest, AFileOfAnotherFormatIsRefusedBeforeAnythingIsWritten) {
  const std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Glossary</title>"
      "</head>\n<body><p>Download it from here.</p></body></html>\n";
  const std::string text =
      "dareve\n======\n\nTurns a compiled glossary into text you can read.\n\tCaf\xC3\xA9, "
      "na\xC3\xAFve, \xE2\x80\x9Cquoted\xE2\x80\x9D \xF0\x9F\x98\x80\r\n";
  std::string long_text;
  while (long_text.size() < 600)
    long_text += "A line of a README, the same again and again, past the 512 bytes read. ";
  struct {
    const char* what;
    std::string file;
    const char* is;
  } const cases[] = {
      {"a PNG image", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20),
       "a PNG image, not a compiled glossary"},
      {"a JPEG image", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01", 13),
       "a JPEG image, not a compiled glossary"},
      {"a GIF image", std::string("GIF89a\x10\0\x10\0\x80\0\0", 13),
       "a GIF image, not a compiled glossary"},
      {"a PDF document", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n",
       "a PDF document, not a compiled glossary"},
      {"a ZIP archive (an xlsx)",
       std::string("PK\x03\x04\x14\0\0\0\x08\0\0\0!\0[Content_Types].xml", 33),
       "a ZIP archive, not a compiled glossary: unpack it first"},
      {"an HTML page", html, "an HTML page, not a compiled glossary"},
      {"an HTML page with a byte-order mark", "\xEF\xBB\xBF\r\n  " + html,
       "an HTML page, not a compiled glossary"},
      {"a saved 404 page",
       "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n<center><h1>404 Not "
       "Found</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n",
       "an HTML page, not a compiled glossary"},
      {"an XML document", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\"/>\n",
       "an XML document, not a compiled glossary"},
      {"a text file in UTF-8", text, "a text file, not a compiled glossary"},
      {"a text file past the bytes read", long_text + std::string("\0\x01\x02", 3),
       "a text file, not a compiled glossary"},
  };
  const std::string earlier = "### an earlier source\r\n";
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir());
    std::filesystem::create_directory(dir());
    write_file(path("dict.gls"), earlier);
    run_result result = convert("dict.qdx", c.file);
    char offset[32];
    std::snprintf(offset, sizeof offset, "zlib header@0x%X\n", static_cast<unsigned char>(c.file[5]));
    EXPECT_EQ(std::string(prompts) + offset + "error uncompressing QDX.\n", result.out) << c.what;
    EXPECT_EQ("dareve: dict.qdx: " + std::string(c.is) + "\n", result.err) << c.what;
    EXPECT_EQ(1, result.exit_status) << c.what;
    EXPECT_EQ(earlier, read_file(path("dict.gls"))) << c.what;
    EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir())) << c.what;
    EXPECT_EQ(strings{}, temporary_payload_files()) << c.what;
  }
  // -f reads the page as stored records: the warnings of before, and the
  // source (without a term) in place of the earlier one.
  write_file(path("dict.qdx"), html);
  run_result forced = run({"-f", "-a", "", "-t", "", "-d", "", "dict.qdx"}, "");
  EXPECT_EQ("dareve: warning: dict.qdx: payload not compressed, may not be a compiled glossary\n"
            "dareve: warning: dict.qdx: no term written\n",
            forced.err);
  EXPECT_EQ(2, forced.exit_status);
  EXPECT_EQ(0u, read_file(path("dict.gls")).find("###"));
}

// zlib's own gzip file reader takes a payload cut at the moment its
// output buffer fills for a whole one: with 64 KiB buffers, a long stored
// member cut just past 128 KiB is such a payload.  Each cut is reported.
TEST_F(ConversionTest, LongGlossaryCutNearItsBufferEdgesIsWarnedOf) {
  std::string data;
  for (int i = 0; data.size() < 200 * 1024; ++i)
    data += term("word" + std::to_string(i), "a meaning long enough to fill the records fast");
  gzip_options stored;
  stored.level = 0;
  std::string member = gzip(data, stored);
  // Under wine, where each start is slow, every 16th cut (131,104 among
  // them, one the reader took for whole).
  std::size_t step = testing_windows_program() ? 16 : 1;
  for (std::size_t cut = 128 * 1024; cut < 128 * 1024 + 64; cut += step) {
    run_result result = convert("dict.qdx", container(member.substr(0, cut)));
    ASSERT_EQ(0u, result.err.rfind(
                      "dareve: warning: dict.qdx: payload cut short, terms may be missing\n", 0))
        << "cut at " << cut;
    ASSERT_EQ(2, result.exit_status) << "cut at " << cut;
  }
}

TEST_F(ConversionTest, DamagedPayloadFailsTheFirstStage) {
  std::string data;
  for (int i = 0; i < 200; ++i)
    data += term("word" + std::to_string(i), "meaning number " + std::to_string(i));
  std::string member = gzip(data);
  std::string bad_check = member;
  bad_check[bad_check.size() - 5] ^= 0x55;  // the CRC-32 in the trailer
  std::string bad_length = member;
  bad_length[bad_length.size() - 1] ^= 0x01;  // the length in the trailer
  std::string bad_data = member;
  for (std::size_t i = 12; i < 40; ++i)
    bad_data[i] = '\xFF';
  std::string bad_method = member;
  bad_method[2] = 7;
  std::string reserved_flag = member;
  reserved_flag[3] = '\x20';
  struct {
    const char* what;
    std::string payload;
  } cases[] = {
      {"check value", bad_check},         {"length", bad_length},
      {"compressed data", bad_data},      {"method", bad_method},
      {"reserved flag", reserved_flag},
  };
  for (const auto& c : cases) {
    run_result result = convert("dict.qdx", container(c.payload));
    EXPECT_EQ(std::string(prompts) + "zlib header@0x40\nerror uncompressing QDX.\n", result.out)
        << c.what;
    EXPECT_EQ(1, result.exit_status) << c.what;
    EXPECT_FALSE(file_exists(path("dict.gls"))) << c.what;
    EXPECT_EQ(container(c.payload), read_file(path("dict.qdx"))) << c.what;
  }
}

TEST_F(ConversionTest, EveryCutOfAPayloadIsWarnedOf) {
  std::string member = gzip(term("apple", "a fruit") + term("Bread", "baked dough"));
  const std::string cut = "dareve: warning: dict.qdx: payload cut short, terms may be missing\n";
  const std::string none = "dareve: warning: dict.qdx: no term written\n";
  const std::string stored =
      "dareve: warning: dict.qdx: payload not compressed, may not be a compiled glossary\n";
  for (std::size_t kept = 0; kept <= member.size(); ++kept) {
    std::filesystem::remove(path("dict.gls"));
    std::string input = container(member.substr(0, kept));
    run_result result = convert("dict.qdx", input);
    // Fewer than two bytes carry no gzip signature: they are taken as
    // they are stored (one byte with a warning), a record stream without
    // a term.  The second warning must agree with the source written.
    bool cut_short = kept >= 2 && kept < member.size();
    bool no_term = read_file(path("dict.gls")) == default_header();
    EXPECT_EQ(kept < 2, no_term && !cut_short) << kept;
    std::string expected =
        (cut_short ? cut : "") + (kept == 1 ? stored : "") + (no_term ? none : "");
    // A cut inside a term record may leave its headword empty: the plain
    // rules then say they left it out.
    const std::string note_head = "dareve: dict.qdx: terms left out: 1 of ";
    std::string note = result.err.size() > expected.size() ? result.err.substr(expected.size())
                                                           : "";
    EXPECT_EQ(expected, result.err.substr(0, expected.size())) << kept;
    EXPECT_TRUE(note.empty() || (note.rfind(note_head, 0) == 0 &&
                                 ends_with(note, "; texts cut: 0 (--full-text keeps them)\n")))
        << kept << ": " << result.err;
    EXPECT_EQ(expected.empty() ? 0 : 2, result.exit_status) << kept;
    EXPECT_EQ(0, result.signal) << kept;
    EXPECT_EQ(input, read_file(path("dict.qdx")));
    EXPECT_EQ(strings({"dict.gls", "dict.qdx"}), list_dir(dir())) << kept;
  }
}

TEST_F(ConversionTest, EveryFlippedByteOfAPayloadEndsCleanly) {
  std::string member = gzip(term("apple", "a fruit") + term("Bread", "baked dough"));
  for (std::size_t at = 0; at < member.size(); ++at) {
    std::string damaged = member;
    damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
    std::string input = container(damaged);
    std::filesystem::remove(path("dict.gls"));
    run_result result = convert("dict.qdx", input);
    // A flipped byte is caught as damage; or (in the header's time stamp,
    // extra flags or system byte) changes nothing that is read; or (in the
    // signature) makes the payload one taken as stored, without a term.
    if (result.exit_status == 0) {
      EXPECT_EQ("", result.err) << at;
    } else if (at < 2) {
      EXPECT_EQ(2, result.exit_status) << at;
      EXPECT_EQ(0u, result.err.rfind("dareve: warning: dict.qdx: payload not compressed, may not "
                                     "be a compiled glossary\ndareve: warning: dict.qdx: no term "
                                     "written\n", 0))
          << at << ": " << result.err;
    } else {
      EXPECT_EQ(1, result.exit_status) << at;
      EXPECT_TRUE(ends_with(result.out, "error uncompressing QDX.\n")) << at << ": " << result.out;
      EXPECT_EQ("dareve: dict.qdx: damaged compressed data\n", result.err) << at;
      EXPECT_FALSE(file_exists(path("dict.dat"))) << at;
    }
    EXPECT_EQ(0, result.signal) << at;
    EXPECT_EQ(input, read_file(path("dict.qdx")));
  }
}

}  // namespace
