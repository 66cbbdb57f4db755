#include "output/output_files.h"

#include "common/file_names.h"
#include "common/files.h"
#include "common/new_file.h"
#include "common/platform.h"

void add_output_file(std::vector<output_file>& files, const std::string& name, bool to_stdout,
                     bool stale) {
  files.emplace_back();
  files.back().name = name;
  files.back().to_stdout = to_stdout;
  files.back().stale = stale;
}

bool check_output_files(std::vector<output_file>& files, failure_note& failure) {
  for (output_file& file : files) {
    if (file.to_stdout)
      continue;
    replace_check check = check_replaceable(file.target.c_str());
    if (check == replace_check::refused) {
      note_system_failure(failure, file.name);
      return false;
    }
    file.in_place = check == replace_check::in_place;
    file.earlier = check == replace_check::replaceable;
  }
  return true;
}

namespace {

// Opens the checked `file` for writing.  Returns true, or false with the
// failure noted.
bool open_output_file(output_file& file, failure_note& failure) {
  if (file.to_stdout)
    return true;
  if (file.in_place) {
    file.file.reset(open_for_writing_in_place(file.target.c_str()));
    if (!file.file)
      note_system_failure(failure, file.name);
    return static_cast<bool>(file.file);
  }
  // A fresh file that takes an earlier one's place is private until it
  // has that file's group and permission bits.
  char tried[path_capacity] = "";
  file.file.reset(create_first_free(tried, sizeof tried, file.target.c_str(),
                                    file.target.size(), ".tmp",
                                    file.earlier ? file_access::owner_only : file_access::usual));
  if (!file.file) {
    if (tried[0] == '\0')
      note_failure(failure, file.name, no_free_name);
    else
      note_system_failure(failure, file.name);
    return false;
  }
  file.fresh = tried;
  if (file.earlier)
    copy_metadata(file.target.c_str(), file.file.get(), file.fresh.c_str());
  return true;
}

}  // namespace

bool open_output_files(std::vector<output_file>& files, failure_note& failure) {
  for (output_file& file : files) {
    if (!file.stale && !open_output_file(file, failure))
      return false;
  }
  return true;
}

bool close_output_files(std::vector<output_file>& files, failure_note& failure) {
  bool closed = true;
  for (output_file& file : files) {
    if (file.to_stdout) {
      std::FILE* out = standard_output_in_binary();
      clear_io_error();
      if (std::fflush(out) != 0 || std::ferror(out)) {
        note_io_failure(failure, file.name);
        closed = false;
      }
      continue;
    }
    if (file.file && !close_file(file.file)) {
      note_io_failure(failure, file.name);
      closed = false;
    }
  }
  return closed;
}

namespace {

// Renames the earlier file of each of `files` aside, to a free name
// beside it, noted in `aside` (empty where there was none).  Returns
// true, or false with the failure noted (what was moved stays noted).
bool move_aside(std::vector<output_file>& files, std::vector<std::string>& aside,
                failure_note& failure) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const output_file& file = files[i];
    if (!file.earlier)
      continue;
    char name[path_capacity] = "";
    for (unsigned number = 0; number <= max_name_number; ++number) {
      if (!make_numbered_name(name, sizeof name, file.target.c_str(), file.target.size(),
                              number, ".old") ||
          !name_taken(name))
        break;
    }
    if (name[0] == '\0' || name_taken(name)) {
      note_failure(failure, file.name, no_free_name);
      return false;
    }
    if (!replace_file(file.target.c_str(), name)) {
      note_system_failure(failure, file.name);
      return false;
    }
    aside[i] = name;
  }
  return true;
}

// Puts back the files moved aside.
void put_back(std::vector<output_file>& files, const std::vector<std::string>& aside) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!aside[i].empty())
      replace_file(aside[i].c_str(), files[i].target.c_str());
  }
}

// Renames the fresh files of `files` in, the first last.  Returns true,
// or false with the failure noted and the ones renamed in taken back.
bool rename_in(std::vector<output_file>& files, failure_note& failure) {
  std::vector<std::size_t> order;
  for (std::size_t i = 1; i < files.size(); ++i)
    order.push_back(i);
  order.push_back(0);
  std::vector<std::size_t> renamed;
  for (std::size_t i : order) {
    output_file& file = files[i];
    if (file.stale || file.fresh.empty())
      continue;
    if (!replace_file(file.fresh.c_str(), file.target.c_str())) {
      note_system_failure(failure, file.name);
      // Back to their fresh names, for abandon_output_files to remove.
      for (std::size_t back : renamed)
        replace_file(files[back].target.c_str(), files[back].fresh.c_str());
      return false;
    }
    renamed.push_back(i);
  }
  return true;
}

// Puts a set of several files in place together (see
// commit_output_files).
bool commit_set(std::vector<output_file>& files, failure_note& failure) {
  std::vector<std::string> aside(files.size());
  const interrupt_hold hold = hold_interrupts();
  const bool moved = move_aside(files, aside, failure);
  const bool committed = moved && rename_in(files, failure);
  if (!committed)
    put_back(files, aside);
  release_interrupts(hold);
  if (!committed) {
    abandon_output_files(files);
    return false;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].fresh.clear();
    if (!aside[i].empty())
      remove_file(aside[i].c_str());
  }
  return true;
}

}  // namespace

bool commit_output_files(std::vector<output_file>& files, failure_note& failure) {
  if (files.size() > 1)
    return commit_set(files, failure);
  for (output_file& file : files) {
    if (file.fresh.empty())
      continue;
    if (!replace_file(file.fresh.c_str(), file.target.c_str())) {
      note_system_failure(failure, file.name);
      abandon_output_files(files);
      return false;
    }
    file.fresh.clear();
  }
  return true;
}

namespace {

// Closes `file` and removes its fresh file, if any.
void remove_fresh(output_file& file) {
  file.file.reset();
  if (!file.fresh.empty())
    remove_file(file.fresh.c_str());
  file.fresh.clear();
}

}  // namespace

void abandon_output_files(std::vector<output_file>& files) {
  for (output_file& file : files)
    remove_fresh(file);
}

std::FILE* stream_of(output_file& file) {
  return file.to_stdout ? standard_output_in_binary() : file.file.get();
}

void make_stale(output_file& file) {
  remove_fresh(file);
  file.stale = true;
}

bool all_written_fresh(const std::vector<output_file>& files) {
  for (const output_file& file : files) {
    if (!file.stale && (file.to_stdout || file.in_place))
      return false;
  }
  return true;
}

bool any_earlier(const std::vector<output_file>& files) {
  for (const output_file& file : files) {
    if (file.earlier)
      return true;
  }
  return false;
}
