/*
 * Holds one process-wide flag, so the latest call decides for every caller.
 */
#include "common/progress.h"

namespace {

int shown_now = 1;

}  // namespace

void show_progress(int shown) {
  shown_now = shown;
}

int progress_shown() {
  return shown_now;
}
