// The web page's run: how far each glossary got, told to the page's
// worker, which draws the bar (built for the web alone).
#ifndef DAREVE_DRIVER_WEB_PROGRESS_H_
#define DAREVE_DRIVER_WEB_PROGRESS_H_

#include <cstdint>

#include "common/conversion.h"

// Tells the page that `stage` has read `done` of its `total` bytes.
void tell_page_progress(conversion_stage stage, std::uint64_t done, std::uint64_t total);

#endif  // DAREVE_DRIVER_WEB_PROGRESS_H_
