#include "driver/console_window.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleWindow, WaitsOnlyWhenItsConsoleIsTheRunsAlone) {
  struct {
    unsigned long processes;
    int input_is_console, output_is_console;
    int waits;
  } cases[] = {
      {1, 1, 1, 1},  // started from Explorer: the window is the run's own
      {2, 1, 1, 0},  // started from a console: its shell shares it
      {0, 0, 0, 0},  // no console at all
      {1, 0, 1, 0},  // answers from a file
      {1, 1, 0, 0},  // output to a file
      {1, 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.waits, console_made_for_run(c.processes, c.input_is_console,
                                            c.output_is_console))
        << c.processes << c.input_is_console << c.output_is_console;
  EXPECT_FALSE(console_window_is_ours());  // the tests run redirected
}

}  // namespace
