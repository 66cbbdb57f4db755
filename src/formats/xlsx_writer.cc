#include "formats/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <vector>

#include "common/new_file.h"
#include "common/owned_file.h"
#include "common/platform.h"
#include "output/output_sink.h"
#include "text/ascii.h"
#include "text/encoding.h"
#include "text/language_codes.h"
#include "text/utf8.h"

namespace {

constexpr format_file files[] = {{only_file, ".xlsx"}};

constexpr send_to_entry send_to[] = {{"Spreadsheet (dareve)", "--format xlsx"}};

// The date the workbook says it was made: fixed, so that one glossary
// gives one set of bytes (2000-01-01T00:00:00Z).
constexpr std::time_t fixed_date = 946684800;

// Column widths, in characters: the headwords' as the longest of them up
// to a limit, the definitions' fixed and wrapped.
constexpr std::size_t widest_headword_column = 50;
constexpr double definition_column_width = 80;

// The header of the definitions' column when both languages are one.
constexpr char definition_header[] = "Definition";

// The characters Excel counts for `point`: UTF-16 units.
constexpr std::size_t excel_units(char32_t point) {
  return point > 0xFFFF ? 2 : 1;
}

// Excel reads _xHHHH_ in a cell as the character U+HHHH; its own escape
// of the '_' that begins one, so that the text shows as written.
constexpr std::string_view escaped_underscore = "_x005F_";

// Returns true when `text` at `at` begins an escape of the form _xHHHH_.
bool escape_at(std::string_view text, std::size_t at) {
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
    return false;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    if (!is_hex_digit(text[i]))
      return false;
  }
  return true;
}

// The characters of `text`, as Excel counts them.
std::size_t excel_length(std::string_view text) {
  std::size_t units = 0;
  for_each_character(text, [&units](char32_t point, std::string_view) {
    units += excel_units(point);
  });
  return units;
}

class xlsx_writer : public term_writer {
 public:
  explicit xlsx_writer(const writer_setup& setup) : setup_(setup) {}

  ~xlsx_writer() override { give_up(); }

  bool begin(const glossary_description& description) override {
    title_ = description.fields[title_field];
    author_ = description.fields[author_field];
    comments_ = description.fields[description_field];
    const std::string& source = description.fields[source_language_field];
    const std::string& target = description.fields[target_language_field];
    headers_[0] = source;
    headers_[1] = std::string(language_code(source)) == language_code(target) ? definition_header
                                                                               : target;
    return open_workbook() && start_sheet();
  }

  term_result add_term(const term_text& text) override {
    if (terms_in_sheet_ == xlsx_most_terms && !(finish_sheet() && start_sheet()))
      return term_result::failed;
    bool headword_cut = false, definition_cut = false;
    const std::string headword = xlsx_cell_text(text.headword, &headword_cut);
    const std::string definition = xlsx_cell_text(text.definition, &definition_cut);
    texts_cut_ += headword_cut + definition_cut;
    const auto row = static_cast<lxw_row_t>(terms_in_sheet_ + 1);
    if (!write_cell(row, 0, headword, nullptr) || !write_cell(row, 1, definition, wrapped_))
      return term_result::failed;
    // As wide as the headword shows, its escapes undone.
    widest_ = std::max(widest_, excel_length(text.headword));
    ++terms_in_sheet_;
    return term_result::written;
  }

  bool finish() override {
    if (!finish_sheet())
      return false;
    const lxw_error closed = workbook_close(workbook_);
    workbook_ = nullptr;
    if (closed != LXW_NO_ERROR)
      return library_failed(closed);
    return copy_to_output();
  }

  std::vector<std::string> notes() const override {
    std::vector<std::string> notes;
    if (texts_cut_ > 0)
      notes.push_back("texts cut to a spreadsheet cell's 32,767 characters: " +
                      std::to_string(texts_cut_));
    return notes;
  }

 private:
  // Notes that the library failed with `error`.  Returns false.
  bool library_failed(lxw_error error) {
    note_temp_folder_failure(setup_.failure, setup_.input, lxw_strerror(error), 0);
    return false;
  }

  // Makes the workbook, in a file of the temporary folder that the run
  // made (so that an interrupt removes it), its temporary files there too.
  bool open_workbook() {
    char name[path_capacity] = "";
    owned_file made(create_temp_file("qdx", ".xlsx", name, sizeof name));
    if (!made || !close_file(made)) {
      note_temp_folder_failure(setup_.failure, setup_.input,
                               name[0] == '\0' ? no_free_name : nullptr, last_system_error());
      return false;
    }
    workbook_name_ = name;
    char folder[path_capacity];
    if (!temp_directory(folder, sizeof folder)) {
      note_temp_folder_failure(setup_.failure, setup_.input, nullptr, last_system_error());
      return false;
    }
    temp_folder_ = folder;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = &temp_folder_[0];
    options.use_zip64 = LXW_FALSE;
    workbook_ = workbook_new_opt(workbook_name_.c_str(), &options);
    if (workbook_ == nullptr)
      return library_failed(LXW_ERROR_MEMORY_MALLOC_FAILED);
    // The answers given; an empty one is none.
    auto answer = [](std::string& text) { return text.empty() ? nullptr : &text[0]; };
    lxw_doc_properties properties{};
    properties.title = answer(title_);
    properties.author = answer(author_);
    properties.comments = answer(comments_);
    properties.created = fixed_date;
    bold_ = workbook_add_format(workbook_);
    wrapped_ = workbook_add_format(workbook_);
    if (bold_ == nullptr || wrapped_ == nullptr)
      return library_failed(LXW_ERROR_MEMORY_MALLOC_FAILED);
    format_set_bold(bold_);
    format_set_text_wrap(wrapped_);
    const lxw_error set = workbook_set_properties(workbook_, &properties);
    return set == LXW_NO_ERROR || library_failed(set);
  }

  // Starts the next worksheet with its header row.
  bool start_sheet() {
    const std::string name = xlsx_sheet_name(title_, ++sheets_);
    const lxw_error valid = workbook_validate_sheet_name(workbook_, name.c_str());
    if (valid != LXW_NO_ERROR)
      return library_failed(valid);
    sheet_ = workbook_add_worksheet(workbook_, name.c_str());
    if (sheet_ == nullptr)
      return library_failed(LXW_ERROR_MEMORY_MALLOC_FAILED);
    worksheet_freeze_panes(sheet_, 1, 0);
    terms_in_sheet_ = 0;
    widest_ = excel_length(headers_[0]);
    bool cut = false;
    return write_cell(0, 0, xlsx_cell_text(headers_[0], &cut), bold_) &&
           write_cell(0, 1, xlsx_cell_text(headers_[1], &cut), bold_);
  }

  // Sets the columns' widths of the sheet done.
  bool finish_sheet() {
    const double headword_width =
        static_cast<double>(std::min(widest_, widest_headword_column));
    lxw_error set = worksheet_set_column(sheet_, 0, 0, headword_width, nullptr);
    if (set == LXW_NO_ERROR)
      set = worksheet_set_column(sheet_, 1, 1, definition_column_width, wrapped_);
    return set == LXW_NO_ERROR || library_failed(set);
  }

  bool write_cell(lxw_row_t row, lxw_col_t column, const std::string& text, lxw_format* format) {
    const lxw_error written = worksheet_write_string(sheet_, row, column, text.c_str(), format);
    return written == LXW_NO_ERROR || library_failed(written);
  }

  // Copies the finished workbook to the output, and removes it.
  bool copy_to_output() {
    output_file& output = setup_.files.front();
    owned_file made(open_for_reading(workbook_name_.c_str()));
    if (!made) {
      note_temp_folder_failure(setup_.failure, setup_.input, nullptr, last_system_error());
      return false;
    }
    output_sink sink;
    start_sink(sink, stream_of(output), output.name, setup_.buffers.sink, setup_.failure);
    std::vector<char> chunk(64 * 1024);
    clear_io_error();
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), made.get())) > 0;) {
      if (!put(sink, std::string_view(chunk.data(), got)))
        return false;
    }
    if (std::ferror(made.get())) {
      note_temp_folder_failure(setup_.failure, setup_.input, nullptr, last_io_error());
      return false;
    }
    made.reset();
    remove_made_workbook();
    return flush_sink(sink);
  }

  void remove_made_workbook() {
    if (!workbook_name_.empty())
      remove_file(workbook_name_.c_str());
    workbook_name_.clear();
  }

  // Gives up what is open and made.
  void give_up() {
    if (workbook_ != nullptr)
      lxw_workbook_free(workbook_);
    workbook_ = nullptr;
    remove_made_workbook();
  }

  writer_setup setup_;
  std::string title_, author_, comments_;
  std::string headers_[2];
  std::string workbook_name_;  // the file the library writes
  std::string temp_folder_;    // where its own temporary files go
  lxw_workbook* workbook_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* bold_ = nullptr;
  lxw_format* wrapped_ = nullptr;
  std::size_t sheets_ = 0;
  std::size_t terms_in_sheet_ = 0;
  std::size_t widest_ = 0;  // the widest headword of the sheet, as Excel counts
  long long texts_cut_ = 0;
};

std::unique_ptr<term_writer> make_writer(const writer_setup& setup) {
  return std::make_unique<xlsx_writer>(setup);
}

constexpr format_info row() {
  format_info f;
  f.name = "xlsx";
  f.label = "XLSX";
  f.title = "the spreadsheet";
  f.words = "Spreadsheet (Office Open XML), for Excel, LibreOffice, memoQ and Trados";
  set_files(f, files);
  f.utf8_text = true;
  f.line_breaks = true;
  f.asks_questions = true;
  f.binary = true;
  f.writes_empty = true;
  f.left_out_reason = "empty headwords";
  f.default_encoding = auto_encoding;
  set_send_to(f, send_to);
  f.make_writer = make_writer;
  return f;
}

}  // namespace

constexpr format_info xlsx_format = row();

std::string xlsx_sheet_name(std::string_view title, std::size_t number) {
  const std::string suffix = number > 1 ? " " + std::to_string(number) : "";
  std::string name;
  std::size_t units = 0;
  bool full = false;
  for_each_character(title, [&](char32_t point, std::string_view bytes) {
    full = full || units + excel_units(point) + suffix.size() > xlsx_sheet_name_limit;
    if (full)
      return;
    units += excel_units(point);
    if (bytes.size() == 1 && std::string_view("[]:*?/\\").find(bytes[0]) != std::string_view::npos)
      name += '_';
    else
      name.append(bytes.data(), bytes.size());
  });
  if (name.empty())
    name = "Terms";
  if (name.front() == '\'')
    name.front() = '_';
  if (name.back() == '\'')
    name.back() = '_';
  return name + suffix;
}

std::string xlsx_cell_text(std::string_view text, bool* cut) {
  // Most texts are short and hold neither an escape ('_') nor U+FFFE or
  // U+FFFF (0xEF): they go as they are.
  *cut = false;
  if (text.size() <= xlsx_cell_limit && text.find('_') == std::string_view::npos &&
      text.find('\xEF') == std::string_view::npos)
    return std::string(text);
  std::string cell;
  // Counted as Excel shows the text, and as the library counts what it is
  // given, escapes and all: both must stay within a cell's limit.
  std::size_t shown = 0, given = 0;
  std::size_t at = 0;
  for_each_character(text, [&](char32_t point, std::string_view bytes) {
    const std::size_t here = at;
    at += bytes.size();
    const bool escape = escape_at(text, here);
    // What the library counts of it: characters, the escape's all.
    const std::size_t counted = escape ? escaped_underscore.size() : 1;
    *cut = *cut || shown + excel_units(point) > xlsx_cell_limit ||
           given + counted > xlsx_cell_limit;
    if (*cut)
      return;
    shown += excel_units(point);
    given += counted;
    if (point == 0xFFFE || point == 0xFFFF)
      append_utf8(cell, 0xFFFD);
    else if (escape)
      cell += escaped_underscore;
    else
      cell.append(bytes.data(), bytes.size());
  });
  return cell;
}
