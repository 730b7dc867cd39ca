// A fake console for tests of the full-screen terminal and of what its
// messages do to a program: it records every call and plays what real
// consoles do where Wine's differs (a legacy console's window that shrinks
// without an event, pastes larger than one read). Inbox gathers what the
// terminal posts.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/utf16.h"
#include "termui/console_api_windows.h"
#include "termui/terminal.h"

namespace termui::detail::fakes {

using namespace std::chrono_literals;

inline HANDLE handle(std::intptr_t n) { return reinterpret_cast<HANDLE>(n); }

inline std::string hex(DWORD v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%lx", static_cast<unsigned long>(v));
  return s;
}

// A console with a normal screen of 80x24 over a buffer of 80x300. Every
// call is logged in order, except the reader's waits and reads.
class FakeConsole final : public ConsoleApi {
 public:
  struct Buffer {
    COORD size;
    SMALL_RECT window;
  };

  const HANDLE in = handle(1), out = handle(2);
  const DWORD inMode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_INSERT_MODE |
                       ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS;
  const DWORD outMode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  bool vt = true;  // VT processing can be switched on (Windows 10 and later)
  bool wine = false;
  COORD largest{200, 60};
  std::wstring clipboard;

  FakeConsole() { buffers_[out] = {COORD{80, 300}, SMALL_RECT{0, 100, 79, 123}}; }

  std::vector<std::string> log() {
    std::lock_guard lock(mu_);
    return log_;
  }
  std::wstring written() {
    std::lock_guard lock(mu_);
    return written_;
  }
  std::vector<std::wstring> writes() {
    std::lock_guard lock(mu_);
    return writes_;
  }
  Buffer bufferOf(HANDLE h) {
    std::lock_guard lock(mu_);
    return buffers_[h];
  }
  HANDLE active() {
    std::lock_guard lock(mu_);
    return active_;
  }
  void setLargest(COORD c) {
    std::lock_guard lock(mu_);
    largest = c;
  }

  // The user drags the active window's border: a legacy console's window
  // cannot grow past its buffer, and as the buffer stays, no event comes.
  void userResize(int w, int h) {
    std::lock_guard lock(mu_);
    Buffer& b = buffers_[active_];
    w = std::min<int>(w, b.size.X);
    h = std::min<int>(h, b.size.Y);
    const SHORT left = static_cast<SHORT>(std::min(b.window.Left, static_cast<SHORT>(b.size.X - w)));
    const SHORT top = static_cast<SHORT>(std::min(b.window.Top, static_cast<SHORT>(b.size.Y - h)));
    b.window = SMALL_RECT{left, top, static_cast<SHORT>(left + w - 1), static_cast<SHORT>(top + h - 1)};
  }
  // The user moves the scroll bar.
  void userScroll(SHORT top) {
    std::lock_guard lock(mu_);
    Buffer& b = buffers_[active_];
    const SHORT h = static_cast<SHORT>(b.window.Bottom - b.window.Top);
    b.window.Top = top;
    b.window.Bottom = static_cast<SHORT>(top + h);
  }
  // Records that one read returns together (a paste, a key press).
  void send(std::vector<INPUT_RECORD> batch) {
    std::lock_guard lock(mu_);
    input_.push_back(std::move(batch));
  }

  HANDLE StdHandle(DWORD which) override {
    record(which == STD_INPUT_HANDLE ? "StdHandle(in)" : "StdHandle(out)");
    return which == STD_INPUT_HANDLE ? in : out;
  }
  bool GetMode(HANDLE h, DWORD* mode) override {
    record("GetMode(" + name(h) + ")");
    *mode = h == in ? inMode : outMode;
    return true;
  }
  bool SetMode(HANDLE h, DWORD mode) override {
    record("SetMode(" + name(h) + "," + hex(mode) + ")");
    return h == in || vt || !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  bool BufferInfo(HANDLE h, CONSOLE_SCREEN_BUFFER_INFO* info) override {
    std::lock_guard lock(mu_);
    const Buffer& b = buffers_.at(h);
    *info = {};
    info->dwSize = b.size;
    info->srWindow = b.window;
    info->wAttributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
    info->dwMaximumWindowSize = largest;
    return true;
  }
  COORD LargestWindow(HANDLE) override {
    std::lock_guard lock(mu_);
    return largest;
  }
  bool SetBufferSize(HANDLE h, COORD size) override {
    record("SetBufferSize(" + name(h) + "," + std::to_string(size.X) + "x" + std::to_string(size.Y) + ")");
    std::lock_guard lock(mu_);
    Buffer& b = buffers_.at(h);
    if (size.X <= b.window.Right || size.Y <= b.window.Bottom) return false;  // the window must fit
    b.size = size;
    return true;
  }
  bool SetWindow(HANDLE h, const SMALL_RECT& w) override {
    record("SetWindow(" + name(h) + "," + std::to_string(w.Left) + "," + std::to_string(w.Top) + "," +
           std::to_string(w.Right) + "," + std::to_string(w.Bottom) + ")");
    std::lock_guard lock(mu_);
    Buffer& b = buffers_.at(h);
    if (w.Left < 0 || w.Top < 0 || w.Right >= b.size.X || w.Bottom >= b.size.Y) return false;
    if (w.Right - w.Left + 1 > largest.X || w.Bottom - w.Top + 1 > largest.Y) return false;
    b.window = w;
    return true;
  }
  HANDLE NewBuffer() override {
    record("NewBuffer");
    std::lock_guard lock(mu_);
    // A new buffer is as large as the window that the console shows.
    const SMALL_RECT& w = buffers_[out].window;
    const SHORT cols = static_cast<SHORT>(w.Right - w.Left + 1), rows = static_cast<SHORT>(w.Bottom - w.Top + 1);
    const HANDLE h = handle(10);
    buffers_[h] = {COORD{cols, rows}, SMALL_RECT{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)}};
    return h;
  }
  void CloseBuffer(HANDLE h) override { record("CloseBuffer(" + name(h) + ")"); }
  bool SetActiveBuffer(HANDLE h) override {
    record("SetActiveBuffer(" + name(h) + ")");
    std::lock_guard lock(mu_);
    active_ = h;
    return true;
  }
  bool ShowCursor(HANDLE h, bool visible) override {
    record("ShowCursor(" + name(h) + "," + (visible ? "true" : "false") + ")");
    return true;
  }
  void Blank(HANDLE h, WORD) override { record("Blank(" + name(h) + ")"); }
  bool Write(HANDLE h, std::wstring_view text, DWORD* done) override {
    record("Write(" + name(h) + ")");
    std::lock_guard lock(mu_);
    writes_.emplace_back(text);
    written_ += text;
    *done = static_cast<DWORD>(text.size());
    return true;
  }
  bool WriteCells(HANDLE h, const CHAR_INFO*, COORD size, SMALL_RECT*) override {
    record("WriteCells(" + name(h) + "," + std::to_string(size.X) + "x" + std::to_string(size.Y) + ")");
    return true;
  }
  std::wstring Title() override {
    record("Title");
    return L"cmd";
  }
  void SetTitle(const std::wstring& t) override { record("SetTitle(" + base::ToUtf8(t) + ")"); }
  bool UnderWine() override {
    record("UnderWine");
    return wine;
  }
  std::wstring ClipboardText() override {
    record("ClipboardText");
    return clipboard;
  }

  Wait WaitInput(HANDLE, HANDLE stop, DWORD ms) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      {
        std::lock_guard lock(mu_);
        if (!input_.empty()) {
          between_ = false;
          return Wait::Input;
        }
      }
      if (WaitForSingleObject(stop, 1) == WAIT_OBJECT_0) return Wait::Stop;
      if (std::chrono::steady_clock::now() >= deadline) return Wait::Timeout;
    }
  }
  // A batch may take several reads; the next batch is not there yet.
  bool ReadInput(HANDLE, INPUT_RECORD* records, DWORD count, DWORD* read) override {
    std::lock_guard lock(mu_);
    *read = 0;
    if (input_.empty() || between_) return true;
    std::vector<INPUT_RECORD>& front = input_.front();
    while (*read < count && pos_ < front.size()) records[(*read)++] = front[pos_++];
    if (pos_ == front.size()) {
      input_.pop_front();
      pos_ = 0;
      between_ = true;
    }
    return true;
  }
  DWORD PendingInput(HANDLE) override {
    std::lock_guard lock(mu_);
    if (input_.empty() || between_) return 0;
    return static_cast<DWORD>(input_.front().size() - pos_);
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mu_);
    log_.push_back(std::move(call));
  }
  std::string name(HANDLE h) const { return h == in ? "in" : h == out ? "out" : "own"; }

  std::mutex mu_;
  std::map<HANDLE, Buffer> buffers_;
  HANDLE active_ = handle(2);
  std::vector<std::string> log_;
  std::vector<std::wstring> writes_;
  std::wstring written_;
  std::deque<std::vector<INPUT_RECORD>> input_;
  std::size_t pos_ = 0;
  bool between_ = false;
};

// What the terminal posts, gathered for the test.
class Inbox {
 public:
  std::function<void(InputEvent)> post() {
    return [this](InputEvent m) {
      std::lock_guard lock(mu_);
      msgs_.push_back(std::move(m));
      cv_.notify_all();
    };
  }
  // The first window size posted after the `skip` ones before it, waiting for it.
  std::optional<WindowSizeMsg> size(std::size_t skip = 0) { return waitFor<WindowSizeMsg>(skip); }
  std::optional<KeyMsg> key(std::size_t skip = 0) { return waitFor<KeyMsg>(skip); }

 private:
  template <class T>
  std::optional<T> waitFor(std::size_t skip) {
    std::unique_lock lock(mu_);
    std::optional<T> found;
    cv_.wait_for(lock, 5s, [&] {
      std::size_t seen = 0;
      for (const InputEvent& m : msgs_)
        if (const T* t = std::get_if<T>(&m); t && seen++ == skip) {
          found = *t;
          return true;
        }
      return false;
    });
    return found;
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<InputEvent> msgs_;
};

}  // namespace termui::detail::fakes
