// Noticing that standard output has gone away (the reader of a pipe has
// ended, as with `quelvo x | head -1`): nothing written can arrive any more,
// so a search stops walking instead of reading the rest of the disk.
#pragma once

#include <functional>
#include <string_view>

#include "platform/console.h"

namespace cli {

// A stream in front of `inner` that calls `onGone` once, the first time a
// write finds the reader gone (platform::writeReachesReader), and drops every
// write from then on.
class WatchedStream final : public platform::Stream {
 public:
  WatchedStream(platform::Stream& inner, std::function<void()> onGone) : inner_(inner), onGone_(std::move(onGone)) {}

  void Write(std::string_view text) override {
    if (gone_) return;
    if (!platform::writeReachesReader(inner_, text)) {
      gone_ = true;
      onGone_();
    }
  }
  platform::StdFile file() const override { return inner_.file(); }
  bool gone() const { return gone_; }

 private:
  platform::Stream& inner_;
  std::function<void()> onGone_;
  bool gone_ = false;
};

}  // namespace cli
