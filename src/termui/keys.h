// Decodes the bytes a terminal sends for keys (UTF-8 text, control
// characters, CSI and SS3 sequences, bracketed paste) into KeyMsgs.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "termui/key.h"

namespace termui::detail {

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Esc key.
inline constexpr std::chrono::milliseconds kEscTimeout{40};

class KeyDecoder {
 public:
  // The keys completed by `bytes`; an unfinished sequence waits for more.
  std::vector<KeyMsg> Feed(std::string_view bytes);
  // Bytes wait for more (a lone ESC, half a sequence or character).
  bool Pending() const { return !buf_.empty() && !inPaste_; }
  // No more bytes came in time: what waits is taken as it stands (a lone
  // ESC is the Esc key). A paste still open keeps waiting for its end.
  std::vector<KeyMsg> Flush();

 private:
  std::vector<KeyMsg> parse(bool final);
  std::string buf_;
  bool inPaste_ = false;
};

}  // namespace termui::detail
