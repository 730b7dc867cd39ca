// Noticing that standard output has gone away (the reader of a pipe has
// ended, as with `quelvo x | head -1`): nothing written can arrive any more,
// so a search stops walking instead of reading the rest of the disk.
#pragma once

#include <functional>
#include <string_view>

#include "cli/console.h"

namespace cli {

// Writes `text` to `s`; false when the write showed that the reader of the
// stream's file is gone. Always true for a stream that is no standard file.
bool writeReachesReader(Stream& s, std::string_view text);

// A stream in front of `inner` that calls `onGone` once, the first time a
// write finds the reader gone, and drops every write from then on.
class watchedStream final : public Stream {
 public:
  watchedStream(Stream& inner, std::function<void()> onGone) : inner_(inner), onGone_(std::move(onGone)) {}

  void Write(std::string_view text) override {
    if (gone_) return;
    if (!writeReachesReader(inner_, text)) {
      gone_ = true;
      onGone_();
    }
  }
  StdFile file() const override { return inner_.file(); }
  bool gone() const { return gone_; }

 private:
  Stream& inner_;
  std::function<void()> onGone_;
  bool gone_ = false;
};

}  // namespace cli
