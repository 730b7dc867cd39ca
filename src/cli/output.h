// The console report of the non-interactive runs: the header, one line per
// folder, project or application found, the table of sizes and the closing
// summary, in plain or coloured text; or, with --json, one JSON object per
// line and nothing else (the interface for scripts).
//
// Folder names are untrusted: every name or path printed as text goes through
// base::TerminalSafe, so a hostile name cannot drive the terminal. JSON
// strings (base::AppendJsonString) write the same characters as \u escapes,
// since scripts often print what they read: decoded, the names are exact.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/apps.h"
#include "base/error.h"
#include "platform/console.h"
#include "query/query.h"
#include "search/search.h"
#include "search/size.h"

namespace cli {

inline constexpr std::size_t kOutputBufferBytes = 4096;

// A write buffer in front of a stream. A full buffer goes out in one write of
// at most `capacity` bytes, cut at a character boundary so that a console that
// converts every write to UTF-16 never receives half a character; Flush writes
// the rest. The owner decides when to flush; the destructor flushes what is left.
class BufferedStream final : public platform::Stream {
 public:
  explicit BufferedStream(platform::Stream& inner, std::size_t capacity = kOutputBufferBytes);
  ~BufferedStream() override;
  BufferedStream(const BufferedStream&) = delete;
  BufferedStream& operator=(const BufferedStream&) = delete;

  void Write(std::string_view utf8) override;
  void Flush();
  platform::StdFile file() const override { return inner_.file(); }

  std::size_t capacity() const { return capacity_; }
  std::size_t buffered() const { return used_; }

 private:
  void writeFull();

  platform::Stream& inner_;
  const std::size_t capacity_;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
};

// The SGR numbers of the report's styles.
enum class Sgr : int { Reset = 0, Bold = 1, Dim = 2, Green = 32, Yellow = 33, Cyan = 36 };

// One result with its size, as the table of sizes receives it.
struct Sized : search::Result, search::SizeInfo {};

// What the summary reports about a run.
struct Outcome {
  query::Query query;        // its kind and Found are used
  std::int64_t count = 0;    // results found
  std::int64_t scanned = 0;  // folders read by the walker
  std::int64_t denied = 0;   // folders whose reading failed
  std::string opened;        // path opened with -o; empty when nothing was opened
  base::Error openErr;       // failure of that opening; empty on success
  bool interrupted = false;  // cancelled with Ctrl+C
  std::chrono::nanoseconds elapsed{0};
  bool sized = false;           // a table of sizes was printed
  std::int64_t totalBytes = 0;  // sums over that table
  std::int64_t totalFiles = 0;
};

// One JSON line per folder or project; the sizes only in a table of sizes.
struct JsonFolder {
  std::string path;
  std::string name;                   // last element of the path
  std::string project;                // omitted when empty
  std::optional<std::int64_t> bytes;  // written, even as 0, when set
  std::optional<std::int64_t> files;
};

// One JSON line per application; "exe", "publisher" and "version" only when
// not empty.
struct JsonApp {
  std::string name;
  std::string dir;
  std::string exe;
  std::string publisher;
  std::string version;
};

std::string encodeJSON(const JsonFolder& f);
std::string encodeJSON(const JsonApp& a);

// Writes the report of a run to a buffer, as text for people (TextPrinter)
// or as JSON lines for scripts (JsonPrinter); the roads call the same
// methods on either. The caller flushes (flush()). The printer does not look
// at what became of its writes: the stream below it watches them
// (WatchedStream), and a failure ends the run with an error.
class Printer {
 public:
  virtual ~Printer() = default;
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // The folder search's header.
  virtual void header(std::string_view description, std::string_view root, bool hidden) = 0;
  // The application listing's header.
  virtual void appsHeader(std::string_view description) = 0;
  // One folder or project found.
  virtual void match(std::int64_t number, std::string_view path, std::string_view project) = 0;
  // The table of sizes, one line per entry.
  virtual void sizes(const std::vector<Sized>& list) = 0;
  // One application found.
  virtual void app(std::int64_t number, const apps::App& a) = 0;
  // The closing block.
  virtual void summary(const Outcome& o) = 0;

  void flush() { out_->Flush(); }
  BufferedStream& out() { return *out_; }

 protected:
  // Writes through `out`, which the printer does not own.
  explicit Printer(BufferedStream& out) : out_(&out) {}
  // Wraps `out` in a buffer of its own.
  explicit Printer(std::unique_ptr<BufferedStream> out) : owned_(std::move(out)), out_(owned_.get()) {}

 private:
  std::unique_ptr<BufferedStream> owned_;
  BufferedStream* out_;
};

// The report in plain or coloured text.
class TextPrinter final : public Printer {
 public:
  TextPrinter(BufferedStream& out, bool color) : Printer(out), color_(color) {}
  TextPrinter(std::unique_ptr<BufferedStream> out, bool color) : Printer(std::move(out)), color_(color) {}

  void header(std::string_view description, std::string_view root, bool hidden) override;
  void appsHeader(std::string_view description) override;
  void match(std::int64_t number, std::string_view path, std::string_view project) override;
  void sizes(const std::vector<Sized>& list) override;
  void app(std::int64_t number, const apps::App& a) override;
  void summary(const Outcome& o) override;
  // One line of the closing block.
  void field(std::string_view label, std::string_view value);

  // The path with its last element highlighted.
  std::string path(std::string_view p) const;
  // Nothing for an empty label, else "  (label)" in cyan.
  std::string tag(std::string_view label) const;
  // The text between one SGR sequence per style and the reset; unchanged
  // without colour or for an empty text.
  std::string paint(std::string_view text, std::initializer_list<Sgr> styles) const;

  bool color() const { return color_; }

 private:
  bool color_;
};

// One JSON object per line for each result, and nothing else: no header,
// no summary.
class JsonPrinter final : public Printer {
 public:
  explicit JsonPrinter(BufferedStream& out) : Printer(out) {}
  explicit JsonPrinter(std::unique_ptr<BufferedStream> out) : Printer(std::move(out)) {}

  void header(std::string_view, std::string_view, bool) override {}
  void appsHeader(std::string_view) override {}
  void match(std::int64_t number, std::string_view path, std::string_view project) override;
  void sizes(const std::vector<Sized>& list) override;
  void app(std::int64_t number, const apps::App& a) override;
  void summary(const Outcome&) override {}

  void jsonLine(const JsonFolder& f);
  void jsonLine(const JsonApp& a);
};

// A printer on `s`: JSON lines with `json`, else text, coloured when
// SupportsColor says the stream takes it. A stream that already is a buffer
// of at least 4096 bytes is written directly, any other is wrapped in one.
std::unique_ptr<Printer> newPrinter(platform::Stream& s, bool json);

}  // namespace cli
