// The console: whether the program talks to a real one, colour, and the
// interrupt (Ctrl+C) capture of the folder search road.
#pragma once

#include <functional>

#include "cli/stream.h"

namespace cli {

// True only when the stream is one of the process's standard files, that file
// is a console, and standard input is a console too.
bool isInteractive(const Stream& s);

// False with NO_COLOR in the environment (any value, even empty) or when the
// stream is no console file; else whether escape sequences are (or could be
// switched) on.
bool supportsColor(const Stream& s);

// Switches the console behind `file` to escape-sequence processing; reports success.
bool enableANSI(StdFile file);

// While an InterruptCapture lives, Ctrl+C (and Ctrl+Break) call `onInterrupt`
// instead of ending the process. `onInterrupt` must be safe to call from
// another thread (cancelling a token is).
class InterruptCapture {
 public:
  explicit InterruptCapture(std::function<void()> onInterrupt);
  ~InterruptCapture();
  InterruptCapture(const InterruptCapture&) = delete;
  InterruptCapture& operator=(const InterruptCapture&) = delete;
};

}  // namespace cli
