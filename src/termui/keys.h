// Decodes the bytes a terminal sends for keys (UTF-8 text, control
// characters, CSI and SS3 sequences, bracketed paste) into KeyMsgs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "termui/key.h"

namespace termui::detail {

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Esc key.
inline constexpr std::chrono::milliseconds kEscTimeout{40};
// How long a paste may fall silent before its end marker comes. Terminals
// send a paste in one burst; one whose end never comes (a link that broke,
// a terminal that cut a long paste short) is taken as it stands after this,
// and keys are keys again. Long enough for a paste over a slow link to
// pause, as its rest would otherwise arrive as keys.
inline constexpr std::chrono::milliseconds kPasteTimeout{500};
// A paste reaches the program in pieces of at most this many bytes, so the
// decoder never holds more than one piece.
inline constexpr std::size_t kPastePiece = 64 * 1024;

class KeyDecoder {
 public:
  // `pastePiece` (at least 8) is kPastePiece but in tests.
  explicit KeyDecoder(std::size_t pastePiece = kPastePiece) : pastePiece_(std::max<std::size_t>(pastePiece, 8)) {}

  // The keys completed by `bytes`; an unfinished sequence waits for more.
  std::vector<KeyMsg> Feed(std::string_view bytes);
  // How long the bytes held may wait for more before Flush: kEscTimeout for
  // a lone ESC or half a sequence or character, kPasteTimeout inside a
  // paste; nothing when no byte waits and no paste is open.
  std::optional<std::chrono::milliseconds> Timeout() const;
  // No more bytes came in time: what waits is taken as it stands (a lone
  // ESC is the Esc key, an open paste ends with the text it has).
  std::vector<KeyMsg> Flush();
  // Bytes held for what they may still become: at most a piece of a paste
  // and the few bytes of an end marker, or one short sequence.
  std::size_t Held() const { return buf_.size(); }

 private:
  std::vector<KeyMsg> parse(bool final);
  std::size_t pasteCut(std::size_t from, std::size_t at) const;
  std::string buf_;
  bool inPaste_ = false;
  std::size_t pastePiece_;
};

}  // namespace termui::detail
