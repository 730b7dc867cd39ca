// What a command is, for the runtime and Cmd::Run.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "termui/termui.h"

namespace termui::detail {

struct CmdImpl {
  enum Kind { Func, Timer, Batch, Quit } kind = Func;
  std::function<Msg()> fn;                                            // Func
  std::chrono::milliseconds delay{0};                                 // Timer
  std::function<Msg(std::chrono::steady_clock::time_point)> onTimer;  // Timer
  std::vector<Cmd> cmds;                                              // Batch
};

}  // namespace termui::detail
