/*
 * Gathers this process's console facts for the header's rule.
 */
#include "driver/console_window.h"

#include <cstdio>

#include "common/platform.h"

bool console_window_is_ours() {
  return console_made_for_run(processes_on_console(), is_console(stdin), is_console(stdout));
}
