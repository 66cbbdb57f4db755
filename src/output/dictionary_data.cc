#include "output/dictionary_data.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "common/files.h"
#include "common/new_file.h"
#include "common/platform.h"

namespace {

// What a read that misses the window reads at least, and at most while
// the reads go on where the last one ended (the texts read in about the
// order they were spilled).
constexpr std::size_t least_read = 512;
constexpr std::size_t most_read = 256 * 1024;

// The cause told when the spill holds less than was put in it.
constexpr char spill_cut_short[] = "a spilled text is missing";

// Notes a failure in the temporary folder, where the spill lives: our
// own `cause`, or the system's error `code` when it is nullptr.
void note_spill_failure(text_spill& spill, const char* cause, int code) {
  note_temp_folder_failure(*spill.failure, spill.input, cause, code);
}

// Makes the spill file.  Returns true, or false on a failure (noted).
bool make_spill_file(text_spill& spill) {
  char name[path_capacity] = "";
  spill.file.reset(create_temp_file("qdx", ".texts", name, sizeof name));
  if (!spill.file) {
    note_spill_failure(spill, name[0] == '\0' ? no_free_name : nullptr, last_system_error());
    return false;
  }
  spill.name = name;
  std::vector<char>* buffer = spill.sink.buffer;
  start_sink(spill.sink, spill.file.get(), spill.input, *buffer, *spill.failure);
  spill.sink.in_temp_folder = true;
  return true;
}

}  // namespace

void start_spill(text_spill& spill, failure_note& failure, const std::string& input,
                 std::vector<char>& buffer) {
  remove_spill(spill);
  spill.failure = &failure;
  spill.input = input;
  spill.size = 0;
  spill.sink.buffer = &buffer;
  spill.window_held = 0;
  spill.next_read = least_read;
}

bool spill_text(text_spill& spill, std::string_view text) {
  if (!spill.file && !make_spill_file(spill))
    return false;
  spill.size += text.size();
  return put(spill.sink, text);
}

bool end_spilling(text_spill& spill) {
  if (!spill.file)
    return true;  // nothing spilled
  if (!flush_sink(spill.sink))
    return false;
  clear_io_error();
  if (!close_file(spill.file)) {
    note_spill_failure(spill, nullptr, last_io_error());
    return false;
  }
  spill.file.reset(open_for_reading(spill.name.c_str()));
  if (!spill.file) {
    note_spill_failure(spill, nullptr, last_system_error());
    return false;
  }
  // The window does the buffering.
  std::setvbuf(spill.file.get(), nullptr, _IONBF, 0);
  return true;
}

bool read_spilled(text_spill& spill, std::uint64_t offset, std::size_t size,
                  std::string_view* text) {
  const std::uint64_t window_end = spill.window_start + spill.window_held;
  if (offset >= spill.window_start && offset + size <= window_end) {
    *text = std::string_view(spill.window.data() + (offset - spill.window_start), size);
    return true;
  }
  // Read on from here: more at a time while the reads follow each other,
  // as much again while they stay near, the least after a jump.
  const bool near = offset + most_read >= spill.window_start && offset <= window_end + most_read;
  if (offset == window_end)
    spill.next_read = std::min(2 * spill.next_read, most_read);
  else if (!near)
    spill.next_read = least_read;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
      std::max(size, spill.next_read), spill.size - std::min(offset, spill.size)));
  if (spill.window.size() < want)
    spill.window.resize(want);
  spill.window_start = offset;
  spill.window_held = 0;
  if (want < size) {
    note_spill_failure(spill, spill_cut_short, 0);
    return false;
  }
  clear_io_error();
  if (!seek_file(spill.file.get(), offset)) {
    note_spill_failure(spill, nullptr, last_io_error());
    return false;
  }
  if (std::fread(spill.window.data(), 1, want, spill.file.get()) != want) {
    const bool error = std::ferror(spill.file.get()) != 0;
    note_spill_failure(spill, error ? nullptr : spill_cut_short, last_io_error());
    return false;
  }
  spill.window_held = want;
  *text = std::string_view(spill.window.data(), size);
  return true;
}

void remove_spill(text_spill& spill) {
  spill.file.reset();
  if (!spill.name.empty())
    remove_file(spill.name.c_str());
  spill.name.clear();
}

text_spill::~text_spill() {
  remove_spill(*this);
}

bool start_data(dictionary_data& data, output_file& dict_dz, output_file& dict,
                std::uint64_t size, std::vector<char>& buffer, failure_note& failure,
                unsigned threads) {
  data.compressed = fits_dictzip(size);
  data.written = data.compressed ? &dict_dz : &dict;
  make_stale(data.compressed ? dict : dict_dz);
  if (data.compressed)
    return start_dictzip(data.dictzip, data.written->file.get(), data.written->name, failure,
                         size, threads);
  start_sink(data.sink, stream_of(*data.written), data.written->name, buffer, failure);
  return true;
}

namespace {

// Notes what the spill of chunks met as a failure in the temporary folder,
// where the user knows the folder, not the file.  Returns false.
bool note_chunks_failure(dictionary_data& data) {
  const failure_note& met = data.chunks_failure;
  note_temp_folder_failure(*data.failure, data.input,
                           met.cause.empty() ? nullptr : met.cause.c_str(), met.system_error);
  return false;
}

// Removes the spill of chunks, if any.
void remove_chunks(dictionary_data& data) {
  data.chunks.reset();
  if (!data.chunks_name.empty())
    remove_file(data.chunks_name.c_str());
  data.chunks_name.clear();
}

// Writes the data of the spilled chunks, inflated as the one raw deflate
// stream they make, into the .dict.  Returns true, or false on a failure
// (noted).
bool write_inflated(dictionary_data& data) {
  start_sink(data.sink, stream_of(*data.written), data.written->name, *data.buffer,
             *data.failure);
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    note_failure(*data.failure, data.written->name, "out of memory");
    return false;
  }
  std::vector<unsigned char> in(64 * 1024), out(256 * 1024);
  bool written = true;
  for (std::size_t got; written;) {
    clear_io_error();
    got = std::fread(in.data(), 1, in.size(), data.chunks.get());
    if (got == 0) {
      if (std::ferror(data.chunks.get())) {
        data.chunks_failure.system_error = last_io_error();
        written = note_chunks_failure(data);
      }
      break;
    }
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(got);
    while (written && stream.avail_in > 0) {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      const int status = inflate(&stream, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_BUF_ERROR) {
        note_failure(*data.failure, data.written->name, spill_cut_short);
        written = false;
        break;
      }
      written = put(data.sink, std::string_view(reinterpret_cast<const char*>(out.data()),
                                                out.size() - stream.avail_out));
    }
  }
  inflateEnd(&stream);
  return written && flush_sink(data.sink);
}

// Ends streamed data: writes the spilled chunks into the .dict.dz, or past
// dictzip's limit inflated into the .dict.  Returns true, or false on a
// failure (noted).
bool finish_streamed(dictionary_data& data) {
  bool fits = false;
  if (!end_dictzip_chunks(data.dictzip, &fits))
    return note_chunks_failure(data);
  clear_io_error();
  if (!close_file(data.chunks)) {
    data.chunks_failure.system_error = last_io_error();
    return note_chunks_failure(data);
  }
  data.chunks.reset(open_for_reading(data.chunks_name.c_str()));
  if (!data.chunks) {
    data.chunks_failure.system_error = last_system_error();
    return note_chunks_failure(data);
  }
  data.compressed = fits;
  data.written = fits ? data.dict_dz : data.dict;
  make_stale(fits ? *data.dict : *data.dict_dz);
  data.dictzip.failure = data.failure;  // the output's own failures now
  const bool finished =
      fits ? write_dictzip_from(data.dictzip, data.chunks.get(), data.chunks_name,
                                data.written->file.get(), data.written->name)
           : write_inflated(data);
  remove_chunks(data);
  return finished;
}

}  // namespace

bool start_streamed_data(dictionary_data& data, output_file& dict_dz, output_file& dict,
                         std::vector<char>& buffer, failure_note& failure, unsigned threads,
                         const std::string& input) {
  data.streamed = true;
  data.dict_dz = &dict_dz;
  data.dict = &dict;
  data.buffer = &buffer;
  data.failure = &failure;
  data.input = input;
  data.chunks_failure = failure_note{};
  char name[path_capacity] = "";
  data.chunks.reset(create_temp_file("qdx", ".chunks", name, sizeof name));
  if (!data.chunks) {
    note_temp_folder_failure(failure, input, name[0] == '\0' ? no_free_name : nullptr,
                             last_system_error());
    return false;
  }
  data.chunks_name = name;
  return start_dictzip_unsized(data.dictzip, data.chunks.get(), data.chunks_name,
                               data.chunks_failure, threads) ||
         note_chunks_failure(data);
}

bool put_data(dictionary_data& data, std::string_view bytes) {
  if (data.streamed)
    return put_dictzip(data.dictzip, bytes) || note_chunks_failure(data);
  return data.compressed ? put_dictzip(data.dictzip, bytes) : put(data.sink, bytes);
}

bool finish_data(dictionary_data& data) {
  bool finished;
  if (data.streamed)
    finished = finish_streamed(data);
  else
    finished = data.compressed ? finish_dictzip(data.dictzip) : flush_sink(data.sink);
  end_dictzip(data.dictzip);
  return finished;
}

dictionary_data::~dictionary_data() {
  end_dictzip(dictzip);
  remove_chunks(*this);
}

void add_data_notes(const dictionary_data& data, std::vector<std::string>& notes) {
  if (!data.compressed && data.written != nullptr)
    notes.push_back("definitions past dictzip's limit: " + data.written->name +
                    " written uncompressed");
}
