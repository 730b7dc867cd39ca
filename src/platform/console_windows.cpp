// The console on Windows: UTF-16 writes to a real console, UTF-8 bytes to
// pipes and files, GetConsoleMode as the test for "is a console" (_isatty
// also says yes for NUL), and the console's Ctrl+C/Ctrl+Break notification.
#include "platform/console_windows.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>

#include "base/utf16.h"
#include "base/utf8.h"
#include "platform/console.h"

namespace platform {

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

class FileStream final : public Stream {
 public:
  explicit FileStream(StdFile which) : which_(which) {}

  void Write(std::string_view utf8) override {
    HANDLE h = handleOf(which_);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    if (isConsole(h)) writeConsole(h, utf8);
    else writeBytes(h, utf8);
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
    const std::size_t tail = base::IncompleteTail(text);
    pending_.assign(text, text.size() - tail, tail);
    text.resize(text.size() - tail);
    if (text.empty()) return;

    WriteConsoleText(base::ToUtf16(text), [h](std::wstring_view piece, DWORD* written) {
      return WriteConsoleW(h, piece.data(), static_cast<DWORD>(piece.size()), written, nullptr) != 0;
    });
  }

  StdFile which_;
  std::string pending_;
};

}  // namespace

Stream& StdOut() {
  static FileStream s(StdFile::Output);
  return s;
}

Stream& StdErr() {
  static FileStream s(StdFile::Error);
  return s;
}

void WriteConsoleText(std::wstring_view text, const ConsoleWriter& write) {
  while (!text.empty()) {
    std::size_t n = std::min(text.size(), kConsoleWriteChunk);
    if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    if (!write(text.substr(0, n), &written) || written == 0) return;
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
}

// A write to a pipe whose reader has ended fails with ERROR_NO_DATA ("the
// pipe is being closed") or ERROR_BROKEN_PIPE; the standard streams return
// right after a failed write, so the thread's last error still tells.
bool writeReachesReader(Stream& s, std::string_view text) {
  if (s.file() == StdFile::None) {
    s.Write(text);
    return true;
  }
  SetLastError(ERROR_SUCCESS);
  s.Write(text);
  const DWORD code = GetLastError();
  return code != ERROR_NO_DATA && code != ERROR_BROKEN_PIPE;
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
  if (GetEnvironmentVariableW(L"NO_COLOR", probe, 1) != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND) return false;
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

}  // namespace platform
