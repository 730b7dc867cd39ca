// The console on Windows: UTF-16 writes to a real console, UTF-8 bytes to
// pipes and files, what their failures mean, GetConsoleMode as the test for
// "is a console" (_isatty also says yes for NUL), and the console's
// Ctrl+C/Ctrl+Break notification.
#include "platform/console_windows.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>

#include "base/utf16.h"
#include "base/utf8.h"
#include "platform/console.h"
#include "platform/files.h"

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

  void Write(std::string_view utf8) override { (void)WriteChecked(utf8); }

  WriteResult WriteChecked(std::string_view utf8) override {
    HANDLE h = handleOf(which_);
    // A process started without this standard file (a service, a program
    // started detached) has nowhere to write: its text goes nowhere, as to NUL.
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return {};
    if (isConsole(h)) return writeConsole(h, utf8);
    return WriteFileBytes(utf8, [h](std::string_view piece, DWORD* written) -> DWORD {
      return WriteFile(h, piece.data(), static_cast<DWORD>(piece.size()), written, nullptr) ? ERROR_SUCCESS
                                                                                            : GetLastError();
    });
  }
  StdFile file() const override { return which_; }

 private:
  // A buffered writer may cut a character in two between writes: its first
  // bytes wait in pending_ for the rest, so the console never shows U+FFFD for
  // a character that was whole.
  WriteResult writeConsole(HANDLE h, std::string_view utf8) {
    std::string text = std::move(pending_);
    pending_.clear();
    text.append(utf8);
    const std::size_t tail = base::IncompleteTail(text);
    pending_.assign(text, text.size() - tail, tail);
    text.resize(text.size() - tail);
    if (text.empty()) return {};

    DWORD code = ERROR_SUCCESS;
    const bool ok = WriteConsoleText(base::ToUtf16(text), [h, &code](std::wstring_view piece, DWORD* written) {
      if (WriteConsoleW(h, piece.data(), static_cast<DWORD>(piece.size()), written, nullptr)) return true;
      code = GetLastError();
      return false;
    });
    if (ok) return {};
    return WriteFailure(code == ERROR_SUCCESS ? ERROR_WRITE_FAULT : code);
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

bool WriteConsoleText(std::wstring_view text, const ConsoleWriter& write) {
  while (!text.empty()) {
    std::size_t n = std::min(text.size(), kConsoleWriteChunk);
    if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    if (!write(text.substr(0, n), &written) || written == 0) return false;
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
  return true;
}

WriteResult WriteFileBytes(std::string_view bytes, const FileWriter& write) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    const DWORD code = write(bytes.substr(0, chunk), &written);
    if (code != ERROR_SUCCESS) return WriteFailure(code);
    // Success without a byte written (a pipe in the old non-blocking mode
    // that is full): retrying could spin for ever.
    if (written == 0) return WriteFailure(ERROR_WRITE_FAULT);
    bytes.remove_prefix(std::min<std::size_t>(written, bytes.size()));
  }
  return {};
}

namespace {
constexpr DWORD kErrorDiskQuotaExceeded = 1295;  // missing from MinGW-w64's winerror.h
}  // namespace

WriteResult WriteFailure(unsigned long code) {
  const char* why = nullptr;
  switch (code) {
    // A pipe whose reader has ended: "the pipe is being closed", "the pipe
    // has been ended", "no process is on the other end of the pipe".
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED: return {WriteResult::Status::ReaderGone, {}};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: why = "no queda espacio en el disco"; break;
    case kErrorDiskQuotaExceeded: why = "se ha superado la cuota de disco"; break;
    case ERROR_FILE_TOO_LARGE: why = "el archivo ha alcanzado el tamaño máximo"; break;
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE: why = "error de entrada/salida"; break;
    case ERROR_INVALID_HANDLE: why = "no está abierta para escritura"; break;
    case ERROR_WRITE_PROTECT: why = "el disco está protegido contra escritura"; break;
    case ERROR_ACCESS_DENIED: why = "permiso denegado"; break;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST: why = "el dispositivo no está disponible"; break;
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR: why = "se perdió la conexión de red"; break;
    default: break;
  }
  if (why != nullptr) return {WriteResult::Status::Failed, base::Error(why)};
  // The system's sentence, without its full stop: it ends the error's line.
  std::string text = SystemError(code).message();
  if (text.ends_with('.')) text.pop_back();
  return {WriteResult::Status::Failed, base::Error(std::move(text))};
}

bool IsInteractive(const Stream& s) {
  if (s.file() == StdFile::None) return false;
  return isConsole(handleOf(s.file())) && isConsole(GetStdHandle(STD_INPUT_HANDLE));
}

bool EnableANSI(StdFile file) {
  HANDLE h = handleOf(file);
  DWORD mode = 0;
  if (!isConsole(h, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  // Left on at exit: the console's own programs switch it as they need.
  return SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool SupportsColor(const Stream& s) {
  // NO_COLOR counts even when empty, so ask for presence, not for a value.
  SetLastError(ERROR_SUCCESS);
  wchar_t probe[1];
  if (GetEnvironmentVariableW(L"NO_COLOR", probe, 1) != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND) return false;
  if (s.file() == StdFile::None) return false;
  return EnableANSI(s.file());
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
