// A status channel that holds what it is told until released, then tells
// it, and all that follows, on; or drops it when discarded.  The writing
// stage's progress lines wait behind it while the payload, inflated on a
// thread of its own, may still turn out damaged: a damaged payload shows
// no line of the writing stage, whatever the number of threads.
#ifndef DAREVE_DRIVER_HELD_STATUS_H_
#define DAREVE_DRIVER_HELD_STATUS_H_

#include <vector>

#include "common/status.h"

class held_status : public status {
 public:
  // Tells `out` what it is told; first holds it, when `holding`.
  held_status(status& out, bool holding) : out_(out), holding_(holding) {}

  void tell(const status_event& event) override;
  void finished(const glossary_summary& summary) override;

  // Tells what it held, and from now on tells at once.
  void pass_on();
  // Drops what it held; from now on drops everything.
  void drop();

 private:
  status& out_;
  bool holding_;
  bool dropping_ = false;
  std::vector<status_event> held_;
};

#endif  // DAREVE_DRIVER_HELD_STATUS_H_
