// UTF-8 decoding and encoding. Text is UTF-8 everywhere in quelvo; names read
// from a Linux file system may be invalid UTF-8, so decoding never fails: an
// invalid byte decodes as U+FFFD of length 1 and is flagged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

struct Rune {
  char32_t cp;       // U+FFFD for an invalid sequence
  std::size_t size;  // bytes consumed, at least 1
  bool valid;
};

// Decodes the code point starting at s[i] (i < s.size()).
Rune DecodeRune(std::string_view s, std::size_t i) noexcept;

// Appends the UTF-8 encoding of cp (surrogates and out-of-range values as U+FFFD).
void AppendRune(std::string& out, char32_t cp);

bool IsValidUtf8(std::string_view s) noexcept;

// The bytes of the UTF-8 sequence that `lead` starts: 1 for ASCII, 2 to 4
// for a valid lead byte, 0 for a byte that starts none (a continuation byte,
// C0, C1, F5 to FF).
std::size_t SequenceLength(unsigned char lead) noexcept;

// The bytes at the end of `s` that begin a sequence not yet complete: what a
// writer holds back for the next write, so that a character cut in two
// between writes is never shown as two broken ones. 0 when `s` ends on a
// whole character or on bytes that begin none (those are sent on as they are).
std::size_t IncompleteTail(std::string_view s) noexcept;

}  // namespace base
