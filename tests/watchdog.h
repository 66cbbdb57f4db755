// A bound for tests that may hang: when the test makes no progress for a
// while, the watchdog ends the test program with a message that names
// the test, so that a deadlock fails in seconds and says so, rather than
// at ctest's timeout minutes later.  The bound is on progress, not on the
// whole test: a slow machine or ThreadSanitizer makes each step slower,
// never still.
#ifndef DAREVE_TESTS_WATCHDOG_H_
#define DAREVE_TESTS_WATCHDOG_H_

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class watchdog {
 public:
  // Watches the test `what` until destroyed: quiet for `quiet` since it
  // began or since the last progress(), the program ends with status 1.
  explicit watchdog(std::string what, std::chrono::seconds quiet = std::chrono::seconds(30))
      : what_(std::move(what)), quiet_(quiet), last_(std::chrono::steady_clock::now()),
        thread_([this] { watch(); }) {}

  ~watchdog() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  watchdog(const watchdog&) = delete;
  watchdog& operator=(const watchdog&) = delete;

  // Says the test has moved on.
  void progress() {
    std::lock_guard<std::mutex> hold(lock_);
    last_ = std::chrono::steady_clock::now();
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!done_) {
      const auto deadline = last_ + quiet_;
      if (std::chrono::steady_clock::now() >= deadline) {
        std::fprintf(stderr, "%s: no progress for %lld s: it hangs (a deadlock?); stopped\n",
                     what_.c_str(), static_cast<long long>(quiet_.count()));
        std::fflush(stderr);
        std::_Exit(1);
      }
      wake_.wait_until(hold, deadline);
    }
  }

  std::string what_;
  std::chrono::seconds quiet_;
  std::mutex lock_;                 // guards last_ and done_
  std::condition_variable wake_;
  std::chrono::steady_clock::time_point last_;
  bool done_ = false;
  std::thread thread_;              // last: it starts once the rest is set
};

#endif  // DAREVE_TESTS_WATCHDOG_H_
