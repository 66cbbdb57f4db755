// The buffers a run converts through, made once and passed to each
// glossary's conversion: nothing large lives in a static or on the stack.
#ifndef DAREVE_DRIVER_RUN_BUFFERS_H_
#define DAREVE_DRIVER_RUN_BUFFERS_H_

#include "input/container.h"
#include "input/term_walk.h"
#include "formats/term_writer.h"
#include "text/text_rules.h"

struct run_buffers {
  container_buffers container;
  term_walk walk;
  text_rules_buffers texts;
  output_buffers output;
};

#endif  // DAREVE_DRIVER_RUN_BUFFERS_H_
