// When the console window must wait before it closes.
#ifndef DAREVE_DRIVER_CONSOLE_WINDOW_H_
#define DAREVE_DRIVER_CONSOLE_WINDOW_H_

// The rule: the console serves this process alone (it was made for this
// run: the program was started from Explorer, a file dropped on it), and
// both standard input and output are that console, so the window would
// close before its last line could be read.
constexpr bool console_made_for_run(unsigned long processes_on_console, int input_is_console,
                                   int output_is_console) {
  return processes_on_console == 1 && input_is_console && output_is_console;
}

// Applies the rule to this process.  Always false on POSIX.
bool console_window_is_ours();

#endif  // DAREVE_DRIVER_CONSOLE_WINDOW_H_
