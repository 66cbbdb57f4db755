/*
 * Queues events in order until passed on, or discards them.
 */
#include "driver/held_status.h"

void held_status::tell(const status_event& event) {
  if (dropping_)
    return;
  if (holding_)
    held_.push_back(event);
  else
    out_.tell(event);
}

void held_status::finished(const glossary_summary& summary) {
  if (!dropping_)
    out_.finished(summary);
}

void held_status::pass_on() {
  holding_ = false;
  for (const status_event& event : held_)
    out_.tell(event);
  held_.clear();
}

void held_status::drop() {
  // Outranks holding: tell() tests it first, so a later pass_on() releases nothing.
  dropping_ = true;
  held_.clear();
}
