// --format tbx, end to end: the TBX file byte for byte, monolingual and
// bilingual, what XML cannot hold, and no file without a term.  xmllint
// and translate-toolkit check the same files in
// readers/tbx_readers_test.cc.
#include "e2e_support.h"

namespace {

using fixture::container;
using fixture::gzip;
using fixture::term;

// Stops just inside fileDesc because the next element varies: a run with a title goes on with
// titleStmt, one with an empty title straight to sourceDesc. The language is fixed at en, so the
// Klingon run below spells out its own opening.
const std::string head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n"
    "  <martifHeader>\n    <fileDesc>\n";

// Closes the sourceDesc that each test's expected text opens, so a test puts its own paragraphs
// between `head` and this; `tail` then closes the body and text opened here.
std::string body_start() {
  return "      </sourceDesc>\n    </fileDesc>\n  </martifHeader>\n  <text>\n    <body>\n";
}

// Also serves to show that a file sent to standard output is complete to its last line.
const std::string tail = "    </body>\n  </text>\n</martif>\n";

class TbxTest : public ConversionTest {};

TEST_F(TbxTest, MonolingualEntriesEscapedInTheGlossarysOrder) {
  // Four records go in and three entries come out: the one with the empty headword takes no id,
  // while the one with an empty definition stays.
  write_file(path("dict.qdx"),
             container(gzip(term("AT&T", "a <b>company</b> & more") +
                            term("lines", "one\r\ntwo\tthree") + term("empty", "") +
                            term("", "left out"))));
  // XML 1.0 cannot hold the control character U+0001 even as a character reference, so the
  // description is expected with U+FFFD in its place.
  run_result result = run({"--format", "tbx", "-a", "Ann & Co", "-t", "My <terms>", "-d",
                           "About \x01 it", "dict.qdx"},
                          "");
  // The 3 is the count of terms written, set directly after the format's name.
  EXPECT_EQ("zlib header@0x40\ntbx filename:dict.tbx\nwriting TBX3 terms written to file!\n",
            result.out);
  // A term left out is a plain note, without the word "warning", and the status stays 0.
  EXPECT_EQ("dareve: dict.qdx: terms left out: 1 of 4 (empty headwords)\n", result.err);
  EXPECT_EQ(0, result.exit_status);
  // The description comes before the author, though -a is given first. In t2 the CR LF has become
  // one LF and the tab is kept; t3 has no descrip at all, not an empty one.
  EXPECT_EQ(head +
                "      <titleStmt>\n        <title>My &lt;terms&gt;</title>\n      </titleStmt>\n"
                "      <sourceDesc>\n        <p>About \xEF\xBF\xBD it</p>\n"
                "        <p>Author: Ann &amp; Co</p>\n" +
                body_start() +
                "      <termEntry id=\"t1\">\n        <langSet xml:lang=\"en\">\n"
                "          <descrip type=\"definition\">a &lt;b&gt;company&lt;/b&gt; &amp; "
                "more</descrip>\n"
                "          <tig>\n            <term>AT&amp;T</term>\n          </tig>\n"
                "        </langSet>\n      </termEntry>\n"
                "      <termEntry id=\"t2\">\n        <langSet xml:lang=\"en\">\n"
                "          <descrip type=\"definition\">one\ntwo\tthree</descrip>\n"
                "          <tig>\n            <term>lines</term>\n          </tig>\n"
                "        </langSet>\n      </termEntry>\n"
                "      <termEntry id=\"t3\">\n        <langSet xml:lang=\"en\">\n"
                "          <tig>\n            <term>empty</term>\n          </tig>\n"
                "        </langSet>\n      </termEntry>\n" +
                tail,
            read_file(path("dict.tbx")));
}

TEST_F(TbxTest, BilingualByTheLanguagesCodes) {
  // The last headword ends in U+FFFE, which is well-formed UTF-8 but outside XML's characters, so
  // it too becomes U+FFFD.
  write_file(path("eng-fra.qdx"),
             container(gzip(term("cat", "chat") + term("nothing", "") +
                            term("odd\xEF\xBF\xBE", "forbidden"))));
  run_result result = run({"-q", "--format", "tbx", "-a", "", "-t", "", "-d", "",
                           "--target-language", "FRENCH", "eng-fra.qdx"},
                          "");
  EXPECT_EQ(0, result.exit_status) << result.err;
  // With a target language the definition becomes a term in a second langSet instead of a descrip.
  // An empty one, as in t2, gives no second langSet, and an empty description and author leave a
  // lone empty p.
  EXPECT_EQ(head + "      <sourceDesc>\n        <p/>\n" + body_start() +
                "      <termEntry id=\"t1\">\n"
                "        <langSet xml:lang=\"en\">\n          <tig>\n            <term>cat</term>\n"
                "          </tig>\n        </langSet>\n"
                "        <langSet xml:lang=\"fr\">\n          <tig>\n            <term>chat</term>\n"
                "          </tig>\n        </langSet>\n      </termEntry>\n"
                "      <termEntry id=\"t2\">\n"
                "        <langSet xml:lang=\"en\">\n          <tig>\n"
                "            <term>nothing</term>\n          </tig>\n        </langSet>\n"
                "      </termEntry>\n"
                "      <termEntry id=\"t3\">\n"
                "        <langSet xml:lang=\"en\">\n          <tig>\n"
                "            <term>odd\xEF\xBF\xBD</term>\n          </tig>\n        </langSet>\n"
                "        <langSet xml:lang=\"fr\">\n          <tig>\n"
                "            <term>forbidden</term>\n          </tig>\n        </langSet>\n"
                "      </termEntry>\n" +
                tail,
            read_file(path("eng-fra.tbx")));
  // A language of no known name is undetermined.
  result = run({"-q", "--format", "tbx", "-a", "", "-t", "", "-d", "", "--source-language",
                "Klingon", "-o", "tlh.tbx", "eng-fra.qdx"},
               "");
  // Position 0 means the file starts with this text; the rest is not compared.
  EXPECT_EQ(0u, read_file(path("tlh.tbx")).find(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" "
                    "xml:lang=\"und\">\n"));
}

TEST_F(TbxTest, NoTermNoFileNotEvenOnAStream) {
  // The payload is whole but its one record is no term, so the missing term is all there is to
  // warn of.
  write_file(path("none.qdx"), container(gzip(fixture::record(2, "other"))));
  run_result result = run({"-q", "--format", "tbx", "-a", "A", "-t", "T", "-d", "D", "none.qdx"}, "");
  EXPECT_EQ("dareve: warning: none.qdx: no term written\n", result.err);
  EXPECT_EQ(2, result.exit_status);
  // The input alone is left: not even a file with just a header.
  EXPECT_EQ(strings({"none.qdx"}), list_dir(dir()));
  run_options binary;
  binary.binary_output = true;
  // Run without -q, so the empty output rules out console lines as well as a header.
  result = run({"--format", "tbx", "-c", "-a", "A", "-t", "T", "-d", "D", "none.qdx"}, "", binary);
  EXPECT_EQ("", result.out);
  EXPECT_EQ(2, result.exit_status);
  // With a term, standard output carries the file.
  write_file(path("one.qdx"), one_term_glossary());
  // The XML declaration must be the very first bytes, so no console line may come before it.
  result = run({"--format", "tbx", "-c", "-a", "A", "-t", "T", "-d", "D", "one.qdx"}, "", binary);
  EXPECT_EQ(0u, result.out.find("<?xml version=\"1.0\"")) << result.out;
  EXPECT_TRUE(ends_with(result.out, tail));
  // Its own files are no input.
  write_file(path("old.tbx"), "an earlier file");
  // The refusal is for the name: the message speaks of the ending, not of the text inside.
  result = run({"-q", "--format", "tbx", "-a", "A", "-t", "T", "-d", "D", "old.tbx"}, "");
  expect_cause_line(result.err, "old.tbx", "a name ending in .dat or .tbx would be overwritten",
                    true);
}

}  // namespace
