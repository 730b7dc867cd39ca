// The full-screen terminal on a Windows console, opened on any ConsoleApi so
// that tests can run it on a fake console.
#pragma once

#include <chrono>
#include <memory>

#include "base/error.h"
#include "termui/console_api_windows.h"
#include "termui/terminal.h"

namespace termui::detail {

// How often the window size is read. A legacy console reports no window
// that shrinks over a larger buffer, so the size is polled; focus events
// (the user came back from resizing) read it at once.
inline constexpr std::chrono::milliseconds kSizePoll{200};

base::Result<std::unique_ptr<Terminal>> OpenConsoleTerminal(ConsoleApi& api,
                                                            std::chrono::milliseconds sizePoll = kSizePoll);

}  // namespace termui::detail
