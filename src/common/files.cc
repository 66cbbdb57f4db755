/*
 * Follows symbolic links, compares files by identity and seeks, on top of calls that each platform
 * implements. resolve_links rewrites one buffer hop by hop until read_link finds no further link.
 * It and seek_file leave an error code behind when they fail.
 */
#include "common/files.h"

#include <cerrno>
#include <cstring>

#include "common/file_names.h"
#include "common/platform.h"
#include "common/text_buffer.h"

bool resolve_links(const char* path, char* target, std::size_t size) {
  if (!join_text(target, size, path, std::strlen(path), "")) {
    set_system_error(system_error_kind::name_too_long);
    return false;
  }
  for (int hop = 0; hop < max_link_hops; ++hop) {
    char destination[path_capacity];
    bool relative = false;
    switch (read_link(target, destination, sizeof destination, &relative)) {
      case link_read::none:
        return true;
      case link_read::failed:
        return false;
      case link_read::link:
        break;
    }
    // A relative link is relative to the folder that holds it.
    const std::size_t folder = relative ? last_component_start(target, path_separators) : 0;
    // `target` is both source and result: its first `folder` bytes stay and the destination
    // follows, so "/a/b" linking to "c" becomes "/a/c". An absolute destination replaces the whole
    // name.
    if (!join_text(target, size, target, folder, destination)) {
      set_system_error(system_error_kind::name_too_long);
      return false;
    }
  }
  set_system_error(system_error_kind::link_loop);
  return false;
}

bool same_file(const char* path_a, const char* path_b) {
  file_identity a, b;
  return identify_file(path_a, &a) && identify_file(path_b, &b) && same_identity(a, b);
}

bool seek_file(std::FILE* file, std::uint64_t offset) {
  // Comes before the range check too: on Windows last_io_error prefers a leftover _doserrno to the
  // EINVAL set below.
  clear_io_error();
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return false;
  }
  return seek_stream(file, static_cast<std::int64_t>(offset));
}
