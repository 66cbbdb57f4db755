// The files a conversion writes for the user, and how they take an
// earlier file's place without ever losing it: each is written to a fresh
// file beside the one it replaces, and the fresh files take their places
// only once all of them are complete.
#ifndef DAREVE_OUTPUT_OUTPUT_FILES_H_
#define DAREVE_OUTPUT_OUTPUT_FILES_H_

#include <string>
#include <vector>

#include "common/failure.h"
#include "common/owned_file.h"

// How much longer than its target's name a fresh file's name grows, and
// that of an earlier file moved aside: ".tmp" or ".old", numbered while
// taken (".9999.tmp" at most).
constexpr std::size_t fresh_name_growth = sizeof(".9999.tmp") - 1;

// One file a conversion writes.
struct output_file {
  std::string name;      // as shown ("dict.gls"; "-" for standard output)
  std::string target;    // the file `name` leads to through its links
  std::string fresh;     // the fresh file beside the target, while the
                         // run holds it; empty when written in place
  bool to_stdout = false;   // standard output itself
  bool in_place = false;    // no regular file (a FIFO, a device, a
                            // descriptor's name): written itself
  bool earlier = false;     // an earlier regular file stands at target
  bool stale = false;       // not written: an earlier file of the set
                            // (another variant, a reader's cache) that
                            // goes when the set is put in place
  owned_file file;          // open while it is written (not standard
                            // output, which is never closed)
};

// Makes `name`, shown as given, an output file of `files`; a `stale` one
// is not written, only removed with an earlier set.
void add_output_file(std::vector<output_file>& files, const std::string& name, bool to_stdout,
                     bool stale = false);

// Works out, for each of `files` (its target known: output_set.h), whether
// what stands at its target may be replaced: a folder or a file the user may not
// overwrite (on Windows, one another program holds without delete
// sharing) is refused.  Sets each file's in_place and earlier.  Returns
// true, or false with the first refusal noted in `failure`.
bool check_output_files(std::vector<output_file>& files, failure_note& failure);

// Opens each of `files`, checked, for binary writing: standard output;
// in place what is no regular file; else a fresh file beside its target,
// named target + ".tmp" (or ".1.tmp", ... while that is taken), one of
// the files the run has made, with the earlier file's metadata.  Returns
// true, or false with the failure noted (what it opened stays for
// abandon_output_files).
bool open_output_files(std::vector<output_file>& files, failure_note& failure);

// Closes each of `files` (standard output is flushed, never closed).
// Returns true when every byte reached the system, else false with the
// first failure noted.
bool close_output_files(std::vector<output_file>& files, failure_note& failure);

// Puts the closed fresh files in place of their targets.  One file takes
// its target's place in one step.  A set of several is put in place
// together, with interrupts held off: the earlier files of the set, stale
// ones included, are moved aside to fresh names in their folders, the new
// ones renamed in (the first of `files` last), then the moved-aside ones
// removed.  Returns true, or false with the failure noted: the fresh
// files are then removed and the targets are as they were (moved-aside
// files put back).
bool commit_output_files(std::vector<output_file>& files, failure_note& failure);

// Gives up: closes what is open and removes every fresh file; the
// targets are as they were.
void abandon_output_files(std::vector<output_file>& files);

// Gives up the fresh file of `file` alone, which becomes stale: its
// target goes with the earlier set instead (a format that writes another
// variant).
void make_stale(output_file& file);

// The stream `file` is written through: standard output, or the file
// opened for it.
std::FILE* stream_of(output_file& file);

// Returns true when each of `files` written is written to a fresh file
// (checked: check_output_files), so that what was written to them can be
// given up and written again.
bool all_written_fresh(const std::vector<output_file>& files);

// Returns true when any of `files` replaces an earlier regular file.
bool any_earlier(const std::vector<output_file>& files);

#endif  // DAREVE_OUTPUT_OUTPUT_FILES_H_
