// An activity indicator: a list of frames advanced by timer ticks of the loop.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "termui/style.h"
#include "termui/termui.h"

namespace termui {

struct SpinnerTickMsg {
  int id = 0;   // which spinner
  int tag = 0;  // drops ticks of an older chain
};

class Spinner {
 public:
  Spinner(std::vector<std::string> frames, std::chrono::milliseconds interval, Style style);
  Spinner() : Spinner({}, std::chrono::milliseconds(100), Style()) {}

  // The command of the first tick of a chain.
  Cmd<SpinnerTickMsg> Tick() const;
  // On its own tick: advances one frame and returns the next tick. Another
  // spinner's tick, or one of a chain a newer one replaced, does nothing.
  Cmd<SpinnerTickMsg> Update(const SpinnerTickMsg& msg);
  std::string View() const;

 private:
  std::vector<std::string> frames_;
  std::chrono::milliseconds interval_;
  Style style_;
  int frame_ = 0, id_, tag_ = 0;
};

}  // namespace termui
