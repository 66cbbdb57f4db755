/*
 * Carries progress from C++ to JavaScript: the stage crosses as 0 or 1 and gets its name there,
 * and the counts cross as doubles, exact up to 2^53.
 */
#include "driver/web_progress.h"

#include <emscripten.h>

// The worker hands the module an onProgress function (web/worker.js).
EM_JS(void, page_progress, (int stage, double done, double total), {
  if (Module["onProgress"])
    Module["onProgress"](stage === 0 ? "unpacking" : "writing", done, total);
});

void tell_page_progress(conversion_stage stage, std::uint64_t done, std::uint64_t total) {
  page_progress(stage == conversion_stage::unpacking ? 0 : 1, static_cast<double>(done),
                static_cast<double>(total));
}
