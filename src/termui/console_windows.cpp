// The console on Windows: UTF-16 writes to a real console, UTF-8 bytes to
// pipes and files, GetConsoleMode as the test for "is a console" (_isatty
// also says yes for NUL), and the console's Ctrl+C/Ctrl+Break notification.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>

#include "base/utf16.h"
#include "base/utf8.h"
#include "termui/console.h"
#include "termui/console_api_windows.h"

namespace termui {

namespace {

HANDLE handleOf(StdFile file) {
  switch (file) {
    case StdFile::Output: return GetStdHandle(STD_OUTPUT_HANDLE);
    case StdFile::Error: return GetStdHandle(STD_ERROR_HANDLE);
    case StdFile::None: break;
  }
  return INVALID_HANDLE_VALUE;
}

bool isConsole(HANDLE h, DWORD* mode = nullptr) {
  DWORD m = 0;
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &m)) return false;
  if (mode) *mode = m;
  return true;
}

// Bytes at the end of `s` that start a UTF-8 sequence not yet complete.
std::size_t incompleteTail(std::string_view s) {
  const std::size_t n = s.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char c = static_cast<unsigned char>(s[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t need = base::SequenceLength(c);  // 0 for a byte that starts nothing: sent on
    return need > back ? back : 0;
  }
  return 0;
}

class fileStream final : public Stream {
 public:
  explicit fileStream(StdFile which) : which_(which) {}

  void Write(std::string_view utf8) override {
    HANDLE h = handleOf(which_);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    if (isConsole(h))
      writeConsole(h, utf8);
    else
      writeBytes(h, utf8);
  }
  StdFile file() const override { return which_; }

 private:
  static void writeBytes(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
      if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return;
      bytes.remove_prefix(written);
    }
  }

  // A buffered writer may cut a character in two between writes: its first
  // bytes wait in pending_ for the rest, so the console never shows U+FFFD for
  // a character that was whole.
  void writeConsole(HANDLE h, std::string_view utf8) {
    std::string text = std::move(pending_);
    pending_.clear();
    text.append(utf8);
    const std::size_t tail = incompleteTail(text);
    pending_.assign(text, text.size() - tail, tail);
    text.resize(text.size() - tail);
    if (text.empty()) return;

    detail::WriteWide(detail::RealConsole(), h, base::ToUtf16(text));
  }

  StdFile which_;
  std::string pending_;
};

}  // namespace

Stream& StdOut() {
  static fileStream s(StdFile::Output);
  return s;
}

Stream& StdErr() {
  static fileStream s(StdFile::Error);
  return s;
}

bool isInteractive(const Stream& s) {
  if (s.file() == StdFile::None) return false;
  return isConsole(handleOf(s.file())) && isConsole(GetStdHandle(STD_INPUT_HANDLE));
}

bool enableANSI(StdFile file) {
  HANDLE h = handleOf(file);
  DWORD mode = 0;
  if (!isConsole(h, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  // Left on at exit: the console's own programs switch it as they need.
  return SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool supportsColor(const Stream& s) {
  // NO_COLOR counts even when empty, so ask for presence, not for a value.
  SetLastError(ERROR_SUCCESS);
  wchar_t probe[1];
  if (GetEnvironmentVariableW(L"NO_COLOR", probe, 1) != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND)
    return false;
  if (s.file() == StdFile::None) return false;
  return enableANSI(s.file());
}

// ---- Interrupt capture ------------------------------------------------------
//
// The system calls the handler on a thread of its own; cancelling a token is
// safe from there. One capture exists at a time.

namespace {

std::atomic<std::function<void()>*> gOnInterrupt{nullptr};
std::atomic<int> gHandlersRunning{0};

BOOL WINAPI onCtrl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // close, logoff: the default
  gHandlersRunning.fetch_add(1);
  if (auto* f = gOnInterrupt.load()) (*f)();
  gHandlersRunning.fetch_sub(1);
  return TRUE;
}

}  // namespace

InterruptCapture::InterruptCapture(std::function<void()> onInterrupt) {
  gOnInterrupt.store(new std::function<void()>(std::move(onInterrupt)));
  SetConsoleCtrlHandler(onCtrl, TRUE);
}

InterruptCapture::~InterruptCapture() {
  SetConsoleCtrlHandler(onCtrl, FALSE);
  // A handler that already took the function finishes before it is freed; a
  // later one finds nothing to call.
  std::function<void()>* f = gOnInterrupt.exchange(nullptr);
  while (gHandlersRunning.load() != 0) Sleep(1);
  delete f;
}

}  // namespace termui
