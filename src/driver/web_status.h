// The web page's printer of the status channel (common/status.h): each
// event posted to the page's worker as a structured message (web/worker.js
// hands the module an onStatus function), which the page shows by its
// kind.  Built for the web alone.
#ifndef DAREVE_DRIVER_WEB_STATUS_H_
#define DAREVE_DRIVER_WEB_STATUS_H_

#include "common/status.h"

class web_status : public status {
 public:
  void tell(const status_event& event) override;
  void finished(const glossary_summary& summary) override;
};

#endif  // DAREVE_DRIVER_WEB_STATUS_H_
