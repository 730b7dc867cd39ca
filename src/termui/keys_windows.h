// Decodes the console's key events (ReadConsoleInputW) into KeyMsgs.
#pragma once

#include <windows.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "termui/key.h"

namespace termui::detail {

class ConsoleKeyDecoder {
 public:
  // `clipboard` reads the clipboard's text for Ctrl+V and Shift+Insert, which
  // reach the program as keys when the console's own paste is off.
  explicit ConsoleKeyDecoder(std::function<std::wstring()> clipboard = {});

  // The keys of one batch: the key events that one read of the console
  // returned together. More than one character in a batch was pasted
  // (Windows Terminal and conhost paste as a burst of key events; nobody
  // types that fast), so the batch's text comes as one paste, and a CR or TAB
  // inside it is text, not Enter or Tab.
  std::vector<KeyMsg> Feed(std::span<const KEY_EVENT_RECORD> batch);

 private:
  // A decoded key with the character its record carried (0 if none).
  struct Decoded {
    KeyMsg key;
    wchar_t ch = 0;
    bool repeated = false;  // a copy for the record's repeat count
  };
  void decode(const KEY_EVENT_RECORD& ev, std::vector<Decoded>& out);

  std::function<std::wstring()> clipboard_;
  wchar_t high_ = 0;  // the first half of a surrogate pair
};

}  // namespace termui::detail
