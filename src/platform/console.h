// The console: where text is written (the process's standard output or error,
// or a memory buffer in tests), what came of a write, whether the program
// talks to a real console, colour, and the interrupt (Ctrl+C) capture. Text
// is UTF-8; on a Windows console the standard streams write it as UTF-16
// (WriteConsoleW), elsewhere as UTF-8 bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace platform {

enum class StdFile { None, Output, Error };

// What came of a write.
struct WriteResult {
  enum class Status {
    Written,     // all of it went out
    ReaderGone,  // the reader of a pipe has ended (`quelvo x | head -1`): nothing can arrive any more
    Failed,      // any other failure: no space left, an I/O error
  };
  Status status = Status::Written;
  base::Error cause;  // with Failed: why, in Spanish ("no queda espacio en el disco")

  bool written() const { return status == Status::Written; }
};

// What a failed write with the system's error code (errno, or GetLastError
// on Windows) comes to: ReaderGone for a closed pipe, else Failed with a
// Spanish cause for the failures a write meets (a full disk, a quota, an I/O
// error...) and the system's own words for any other.
WriteResult WriteFailure(unsigned long code);

class Stream {
 public:
  virtual ~Stream() = default;
  virtual void Write(std::string_view utf8) = 0;
  // Writes like Write and tells what came of it; a stream that cannot fail
  // (memory) keeps this default. After a failure the rest of the text may or
  // may not have gone out.
  virtual WriteResult WriteChecked(std::string_view utf8) {
    Write(utf8);
    return {};
  }
  // Which of the process's own standard files this stream is, if any; the
  // console tests (IsInteractive, SupportsColor) need the real file.
  virtual StdFile file() const { return StdFile::None; }
};

// The process's standard output or error. Writes go straight to the file:
// callers that print a lot buffer in front of it. WriteChecked also reports
// a reader that went away after the write, as far as the system tells (a
// pipe whose reader has ended, a terminal hung up).
Stream& StdOut();
Stream& StdErr();

// A stream that keeps everything written, for tests.
class MemoryStream final : public Stream {
 public:
  void Write(std::string_view utf8) override { text_.append(utf8); }
  const std::string& str() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// True only when the stream is one of the process's standard files, that file
// is a console, and standard input is a console too.
bool IsInteractive(const Stream& s);

// False with NO_COLOR in the environment (any value, even empty) or when the
// stream is no console file; else whether escape sequences are (or could be
// switched) on.
bool SupportsColor(const Stream& s);

// Switches the console behind `file` to escape-sequence processing; reports success.
bool EnableANSI(StdFile file);

// While an InterruptCapture lives, Ctrl+C (and Ctrl+Break) call `onInterrupt`
// instead of ending the process. `onInterrupt` must be safe to call from
// another thread (cancelling a token is). One capture exists at a time.
class InterruptCapture {
 public:
  explicit InterruptCapture(std::function<void()> onInterrupt);
  ~InterruptCapture();
  InterruptCapture(const InterruptCapture&) = delete;
  InterruptCapture& operator=(const InterruptCapture&) = delete;
};

}  // namespace platform
