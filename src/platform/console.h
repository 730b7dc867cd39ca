// The console: where text is written (the process's standard output or error,
// or a memory buffer in tests), whether the program talks to a real console,
// colour, whether a reader is still there, and the interrupt (Ctrl+C)
// capture. Text is UTF-8; on a Windows console the standard streams write it
// as UTF-16 (WriteConsoleW), elsewhere as UTF-8 bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class StdFile { None, Output, Error };

class Stream {
 public:
  virtual ~Stream() = default;
  virtual void Write(std::string_view utf8) = 0;
  // Which of the process's own standard files this stream is, if any; the
  // console tests (isInteractive, supportsColor) need the real file.
  virtual StdFile file() const { return StdFile::None; }
};

// The process's standard output or error. Writes go straight to the file:
// callers that print a lot buffer in front of it.
Stream& StdOut();
Stream& StdErr();

// A stream that keeps everything written, for tests.
class MemoryStream final : public Stream {
 public:
  void Write(std::string_view utf8) override { text_.append(utf8); }
  const std::string& str() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

// True only when the stream is one of the process's standard files, that file
// is a console, and standard input is a console too.
bool isInteractive(const Stream& s);

// False with NO_COLOR in the environment (any value, even empty) or when the
// stream is no console file; else whether escape sequences are (or could be
// switched) on.
bool supportsColor(const Stream& s);

// Switches the console behind `file` to escape-sequence processing; reports success.
bool enableANSI(StdFile file);

// Writes `text` to `s`; false when the write showed that the reader of the
// stream's file is gone (the reader of a pipe has ended, as with
// `quelvo x | head -1`). Always true for a stream that is no standard file.
bool writeReachesReader(Stream& s, std::string_view text);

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
