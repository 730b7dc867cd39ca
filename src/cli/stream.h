// Where the command line writes: the process's standard output or error, or
// a memory buffer in tests. Text is UTF-8; on a Windows console the standard
// streams write it as UTF-16 (WriteConsoleW), elsewhere as UTF-8 bytes.
#pragma once

#include <string>
#include <string_view>

namespace cli {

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

}  // namespace cli
