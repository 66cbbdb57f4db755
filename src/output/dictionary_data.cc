#include "output/dictionary_data.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/new_file.h"
#include "common/platform.h"
#include "output/dictzip.h"

namespace {

// Reads the data written back, with each line break made "<br>" when
// `html` says so.
class data_reader {
 public:
  data_reader(std::FILE* file, bool html) : file_(file), html_(html), buffer_(64 * 1024) {}

  // Stores up to `room` bytes at `out`.  Returns how many, 0 at the end
  // or on a read error (ferror tells).
  std::size_t read(char* out, std::size_t room) {
    std::size_t given = 0;
    while (given < room) {
      if (pending_ < pending_end_) {
        const std::size_t take = std::min<std::size_t>(pending_end_ - pending_, room - given);
        std::memcpy(out + given, pending_, take);
        pending_ += take;
        given += take;
        continue;
      }
      if (at_ == held_) {
        held_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        at_ = 0;
        if (held_ == 0)
          break;
      }
      // The bytes up to the next line break that becomes "<br>", at once.
      const char* from = buffer_.data() + at_;
      std::size_t run = std::min(held_ - at_, room - given);
      const void* line_break = html_ ? std::memchr(from, '\n', run) : nullptr;
      if (line_break != nullptr)
        run = static_cast<std::size_t>(static_cast<const char*>(line_break) - from);
      std::memcpy(out + given, from, run);
      given += run;
      at_ += run;
      if (line_break != nullptr) {
        ++at_;
        pending_ = "<br>";
        pending_end_ = pending_ + 4;
      }
    }
    return given;
  }

 private:
  std::FILE* file_;
  bool html_;
  std::vector<char> buffer_;
  std::size_t at_ = 0, held_ = 0;
  const char* pending_ = nullptr;
  const char* pending_end_ = nullptr;
};

// Writes the data, read back, as dictzip into the .dict.dz, and gives up
// the .dict, which an earlier set may have.
bool compress(dictionary_data& data, std::uint64_t size, bool html_breaks) {
  conversion& c = *data.owner;
  owned_file raw(open_for_reading(data.dict->fresh.c_str()));
  if (!raw) {
    note_system_failure(c.failure, data.dict->name);
    return false;
  }
  data_reader reader(raw.get(), html_breaks);
  const int written = write_dictzip(data.dict_dz->file.get(), size,
                                    [&reader](char* out, std::size_t room) {
                                      return reader.read(out, room);
                                    });
  if (written != 0) {
    if (written == -1)
      note_io_failure(c.failure, data.dict_dz->name);
    else
      note_system_error(c.failure, data.dict->name, last_io_error());
    return false;
  }
  raw.reset();
  make_stale(*data.dict);
  return true;
}

// Past dictzip's limit: the data stays uncompressed in the .dict
// (rewritten with "<br>" for `html_breaks`), and the .dict.dz of an
// earlier set goes.
bool keep_uncompressed(dictionary_data& data, bool html_breaks) {
  conversion& c = *data.owner;
  output_file& dict = *data.dict;
  make_stale(*data.dict_dz);
  if (!html_breaks)
    return true;
  char name[path_capacity] = "";
  owned_file rewritten(create_first_free(name, sizeof name, dict.target.c_str(),
                                         dict.target.size(), ".tmp", file_access::owner_only));
  owned_file raw(open_for_reading(dict.fresh.c_str()));
  if (!rewritten || !raw) {
    note_system_failure(c.failure, dict.name);
    if (rewritten)
      remove_file(name);
    return false;
  }
  data_reader reader(raw.get(), true);
  std::vector<char>& chunk = data.buffers->sink;
  for (std::size_t got; (got = reader.read(chunk.data(), chunk.size())) > 0;) {
    if (!write_stream(rewritten.get(), chunk.data(), got)) {
      note_io_failure(c.failure, dict.name);
      remove_file(name);
      return false;
    }
  }
  if (std::ferror(raw.get()) || !close_file(rewritten)) {
    note_io_failure(c.failure, dict.name);
    remove_file(name);
    return false;
  }
  raw.reset();
  remove_file(dict.fresh.c_str());
  dict.fresh = name;
  return true;
}

}  // namespace

void start_data(dictionary_data& data, conversion& c, output_buffers& buffers,
                output_file& dict, output_file& dict_dz) {
  data.owner = &c;
  data.buffers = &buffers;
  data.dict = &dict;
  data.dict_dz = &dict_dz;
  data.written = 0;
  data.compressed = true;
  start_sink(data.sink, stream_of(dict), dict.name, buffers.sink, c.failure);
}

bool put_data(dictionary_data& data, std::string_view bytes) {
  data.written += bytes.size();
  return put(data.sink, bytes);
}

bool finish_data(dictionary_data& data, std::uint64_t size, bool html_breaks) {
  if (!flush_sink(data.sink))
    return false;
  if (!close_file(data.dict->file)) {
    note_io_failure(data.owner->failure, data.dict->name);
    return false;
  }
  data.compressed = fits_dictzip(size);
  return data.compressed ? compress(data, size, html_breaks)
                         : keep_uncompressed(data, html_breaks);
}

void add_data_notes(const dictionary_data& data, std::vector<std::string>& notes) {
  if (!data.compressed)
    notes.push_back("definitions past dictzip's limit: " + data.dict->name +
                    " written uncompressed");
}
