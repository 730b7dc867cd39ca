// The platform's side of the runtime: raw input decoded to messages, the
// window size, drawing a grid, and putting the terminal back as it was.
#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "base/error.h"
#include "termui/render.h"
#include "termui/termui.h"

namespace termui::detail {

// The input side lost its terminal (end of input, a read error): the run ends
// with this error.
struct TerminalLostMsg {
  base::Error err;
};

// What the input side delivers.
using InputEvent = std::variant<KeyMsg, WindowSizeMsg, TerminalLostMsg>;

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual WindowSizeMsg Size() = 0;
  // Starts reading input; keys, window sizes and TerminalLostMsg go to
  // `post`, from a thread of the terminal's own.
  virtual void StartInput(std::function<void(InputEvent)> post) = 0;
  // Shows `grid` (the screen for `view`), changing only what differs from
  // the last frame, in one write.
  virtual void Draw(const Grid& grid, const View& view) = 0;
  // Stops input and puts the terminal back; safe to call twice.
  virtual void Restore() = 0;
};

// Takes over the process's console or terminal (standard input and output).
base::Result<std::unique_ptr<Terminal>> OpenTerminal();

}  // namespace termui::detail
