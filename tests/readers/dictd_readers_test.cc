// dictd databases as a real server serves them: dictd on 127.0.0.1,
// started and stopped by the test, answers the dict client for every
// headword; dictfmt, the database builder, makes the same index of the
// same headwords; dictzip reads the data at random.  FreeDict's
// English-French dictionary, made into a compiled glossary, stands for a
// real one.  (The bytes themselves: dictd_e2e_test.cc.)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "dictionary_files.h"
#include "e2e_support.h"
#include "reader_support.h"
#include "term_tables.h"

namespace {

namespace fs = std::filesystem;
using fixture::container;
using fixture::gzip;

// A port nobody listens on now.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = -1;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0)
    close(fd);
  return port;
}

// A dictd server on 127.0.0.1 serving one database, in a folder of its
// own that the user dictd drops to may read and write.
class dictd_server {
 public:
  // Starts serving the database `base`.index and .dict.dz (or .dict, as
  // a build of small limits writes data past dictzip's) as `name`.
  // Returns false when it did not come up.
  bool start(const std::string& base, const std::string& name) {
    char pattern[] = "/tmp/dareve-dictd-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      return false;
    folder_ = pattern;
    chmod(folder_.c_str(), 0777);
    const char* data = fs::exists(base + ".dict.dz") ? ".dict.dz" : ".dict";
    for (const char* suffix : {".index", data}) {
      fs::copy_file(base + suffix, folder_ + "/" + name + suffix);
      chmod((folder_ + "/" + name + suffix).c_str(), 0644);
    }
    port_ = free_port();
    write_file(folder_ + "/dictd.conf",
               "global {\n  listen_to 127.0.0.1\n  port " + std::to_string(port_) +
                   "\n  pid_file " + folder_ + "/dictd.pid\n  log_file " + folder_ +
                   "/dictd.log\n}\ndatabase " + name + " {\n  data \"" + folder_ + "/" + name +
                   data + "\"\n  index \"" + folder_ + "/" + name + ".index\"\n}\n");
    chmod((folder_ + "/dictd.conf").c_str(), 0644);
    int status = -1;
    capture("dictd -c " + shell_quoted(folder_ + "/dictd.conf") + " --locale C.UTF-8 2>&1", &status);
    for (int waited = 0; waited < 100; ++waited) {
      if (capture(client() + " -D 2>&1").find(name) != std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // The dict client's command for this server.
  std::string client() const {
    return "LC_ALL=C.UTF-8 dict -h 127.0.0.1 -p " + std::to_string(port_);
  }

  ~dictd_server() {
    if (folder_.empty())
      return;
    std::ifstream pid_file(folder_ + "/dictd.pid");
    int pid = 0;
    if (pid_file >> pid && pid > 0) {
      kill(pid, SIGTERM);
      for (int waited = 0; waited < 100 && kill(pid, 0) == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
  int port_ = -1;
};

class DictdReadersTest : public ConversionTest {
 protected:
  // Converts the glossary `records` into the database `name` with
  // `extra` options; returns its base name.
  std::string make_database(const std::string& name, const std::string& records,
                            const strings& extra = {}) {
    write_file(path(name + ".qdx"), container(gzip(records)));
    strings args = {"-q", "--format", "dictd", "-a", "Ann Author", "-t", name + " terms", "-d",
                    "A test database"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(name + ".qdx");
    run_result result = run(args, "");
    EXPECT_LE(result.exit_status, 0) << result.err;
    return path(name);
  }
};

// What `dict` shows of a definition: its lines, indented.
bool shows(const std::string& answer, const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && answer.find("  " + line) == std::string::npos)
      return false;
  }
  return true;
}

TEST_F(DictdReadersTest, TheServerFindsEveryHeadwordAndDictfmtAgrees) {
  const std::vector<term_tables::stored_term> terms = term_tables::mixed_terms();
  std::string records = term_tables::records_of(terms);
  // Characters whose keys come from Unicode's data: İ, a final Σ,
  // fullwidth letters, Arabic-Indic digits, a combining accent.
  const std::vector<std::pair<std::string, std::string>> more = {
      {"AT&T", "a company"},
      {"\xC4\xB0stanbul", "a city"},
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3", "wise"},
      {"\xEF\xBC\xA1\xEF\xBC\xA2", "fullwidth"},
      {"\xD9\xA3\xD9\xA4", "thirty-four"},
      {"e\xCC\x81" "cole", "a school"},
  };
  for (const auto& [headword, definition] : more)
    records += fixture::term(headword, definition);
  const std::string base = make_database("mixed", records);
  dictd_server server;
  ASSERT_TRUE(server.start(base, "mixed"));
  auto look_up = [&server](const std::string& word) {
    return capture(server.client() + " -d mixed " + shell_quoted(word) + " 2>&1");
  };
  for (const term_tables::stored_term& t : terms) {
    if (t.written.empty())
      continue;
    const std::string answer = look_up(t.written);
    EXPECT_TRUE(shows(answer, t.written + "\n" + t.definition_written())) << t.written << ": " << answer;
  }
  for (const auto& [headword, definition] : more)
    EXPECT_TRUE(shows(look_up(headword), definition)) << headword << ": " << look_up(headword);
  // Found whatever the letter case, and a headword's duplicates with it.
  EXPECT_TRUE(shows(look_up("APPLE"), "a fruit\na company\nin capitals"));
  EXPECT_TRUE(shows(look_up("\xD0\x81\xD0\x96"), "a hedgehog"));  // ЁЖ
  EXPECT_NE(std::string::npos, look_up("cat").find("2 definitions found"));
  // The title and the description and author, as the database tells them.
  EXPECT_NE(std::string::npos,
            capture(server.client() + " -D 2>&1").find("mixed      mixed terms"));
  const std::string info = capture(server.client() + " -i mixed 2>&1");
  EXPECT_NE(std::string::npos, info.find("A test database")) << info;
  EXPECT_NE(std::string::npos, info.find("Ann Author")) << info;

  // dictfmt makes the same keys, fourth fields and order of the same
  // headwords (it keeps a term whose key is empty, which no query can
  // reach: left out here).
  std::string source;
  for (const term_tables::stored_term& t : terms)
    if (!t.written.empty())
      source += ":" + t.written + ":\n" + t.definition_written() + "\n";
  for (const auto& [headword, definition] : more)
    source += ":" + headword + ":\n" + definition + "\n";
  write_file(path("fmt.txt"), source);
  int status = -1;
  capture("cd " + shell_quoted(dir()) + " && LC_ALL=C.UTF-8 dictfmt --utf8 --index-keep-orig -j -s T " +
              "fmt < fmt.txt 2>&1",
          &status);
  ASSERT_EQ(0, status);
  auto keys_of = [](const std::string& index) {
    std::vector<std::string> keys;
    std::istringstream lines(index);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("00database", 0) == 0 || line.empty())
        continue;
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, '\t');)
        fields.push_back(field);
      keys.push_back(fields[0] + (fields.size() > 3 ? " | " + fields[3] : ""));
    }
    return keys;
  };
  EXPECT_EQ(keys_of(read_file(path("fmt.index"))), keys_of(read_file(base + ".index")));

  // dictzip takes the data for its own, and reads an entry in the middle.
  const std::string listed = capture("dictzip -l " + shell_quoted(base + ".dict.dz") + " 2>&1");
  EXPECT_NE(std::string::npos, listed.find("\ndzip ")) << listed;
  std::istringstream index(read_file(base + ".index"));
  for (std::string line; std::getline(index, line);) {
    if (line.rfind("icebox\t", 0) != 0)
      continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');)
      fields.push_back(field);
    EXPECT_EQ("icebox\na cold box\n",
              capture("dictzip -dc -s " + std::to_string(dictd_base64(fields[1])) + " -e " +
                      std::to_string(dictd_base64(fields[2])) + " " +
                      shell_quoted(base + ".dict.dz")));
  }
}

TEST_F(DictdReadersTest, AFreeDictDictionaryServedWhole) {
  const std::vector<dictd_entry> entries =
      read_dictd_database("/usr/share/dictd/freedict-eng-fra");
  ASSERT_GT(entries.size(), 1000u) << "Debian's dict-freedict-eng-fra";
  std::string records;
  std::vector<std::pair<std::string, std::string>> terms;
  for (const dictd_entry& entry : entries) {
    // Its text begins with the headword and its pronunciation.
    const std::string definition = entry.text.substr(entry.text.find('\n') + 1);
    records += fixture::term(entry.headword, definition);
    terms.emplace_back(entry.headword, definition);
  }
  const std::string base = make_database("eng-fra", records, {"--target-language", "French"});
  dictd_server server;
  ASSERT_TRUE(server.start(base, "engfra"));
  const std::size_t step = terms.size() / 200;
  int asked = 0;
  for (std::size_t i = 0; i < terms.size(); i += step, ++asked) {
    // The database shows a headword without the spaces around it (the
    // server finds no query that begins with one).
    std::string headword = terms[i].first;
    headword.erase(0, headword.find_first_not_of(' '));
    headword.erase(headword.find_last_not_of(' ') + 1);
    const std::string answer =
        capture(server.client() + " -d engfra " + shell_quoted(headword) + " 2>&1");
    std::string first_line = terms[i].second.substr(0, terms[i].second.find('\n'));
    EXPECT_NE(std::string::npos, answer.find(first_line.substr(0, 60)))
        << terms[i].first << ": " << answer;
  }
  EXPECT_GE(asked, 200);
}

}  // namespace
