// Noticing that standard output can take nothing more: its reader has gone
// away (the reader of a pipe has ended, as with `quelvo x | head -1`), or a
// write failed (a full disk, an I/O error). Either way nothing written can
// arrive any more, so a search stops walking instead of reading the rest of
// the disk; a failure is also kept, for Run to report.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "platform/console.h"

namespace cli {

// A stream in front of `inner` that remembers the first write that did not
// go out whole, calls `onStop` (when given) that once, and drops every write
// from then on, answering with that same result.
class WatchedStream final : public platform::Stream {
 public:
  explicit WatchedStream(platform::Stream& inner, std::function<void()> onStop = {})
      : inner_(inner), onStop_(std::move(onStop)) {}

  void Write(std::string_view text) override { (void)WriteChecked(text); }

  platform::WriteResult WriteChecked(std::string_view text) override {
    if (!stopped_.written()) return stopped_;
    platform::WriteResult r = inner_.WriteChecked(text);
    if (!r.written()) {
      stopped_ = r;
      if (onStop_) onStop_();
    }
    return r;
  }
  platform::StdFile file() const override { return inner_.file(); }

  // The reader is gone or a write failed: nothing is written any more.
  bool stopped() const { return !stopped_.written(); }
  // A write failed; the reader going away is a quiet end, no failure.
  bool failed() const { return stopped_.status == platform::WriteResult::Status::Failed; }
  // Why it failed, in Spanish.
  const base::Error& failure() const { return stopped_.cause; }

 private:
  platform::Stream& inner_;
  std::function<void()> onStop_;
  platform::WriteResult stopped_;
};

}  // namespace cli
