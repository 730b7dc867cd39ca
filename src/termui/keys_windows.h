// Decodes the console's key events (ReadConsoleInputW) into KeyMsgs.
#pragma once

#include <windows.h>

#include <vector>

#include "termui/termui.h"

namespace termui::detail {

class ConsoleKeyDecoder {
 public:
  std::vector<KeyMsg> Feed(const KEY_EVENT_RECORD& ev);

 private:
  wchar_t high_ = 0;  // the first half of a surrogate pair
};

}  // namespace termui::detail
