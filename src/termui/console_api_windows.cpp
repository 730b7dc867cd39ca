#include "termui/console_api_windows.h"

#include <algorithm>
#include <cwchar>

#include "platform/console_windows.h"

namespace termui::detail {

namespace {

class Win32Console final : public ConsoleApi {
 public:
  HANDLE StdHandle(DWORD which) override { return GetStdHandle(which); }
  bool GetMode(HANDLE h, DWORD* mode) override { return GetConsoleMode(h, mode) != 0; }
  bool SetMode(HANDLE h, DWORD mode) override { return SetConsoleMode(h, mode) != 0; }
  bool BufferInfo(HANDLE h, CONSOLE_SCREEN_BUFFER_INFO* info) override {
    return GetConsoleScreenBufferInfo(h, info) != 0;
  }
  COORD LargestWindow(HANDLE h) override { return GetLargestConsoleWindowSize(h); }
  bool SetBufferSize(HANDLE h, COORD size) override { return SetConsoleScreenBufferSize(h, size) != 0; }
  bool SetWindow(HANDLE h, const SMALL_RECT& window) override { return SetConsoleWindowInfo(h, TRUE, &window) != 0; }
  HANDLE NewBuffer() override {
    HANDLE h = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         CONSOLE_TEXTMODE_BUFFER, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
  }
  void CloseBuffer(HANDLE h) override { CloseHandle(h); }
  bool SetActiveBuffer(HANDLE h) override { return SetConsoleActiveScreenBuffer(h) != 0; }
  bool ShowCursor(HANDLE h, bool visible) override {
    CONSOLE_CURSOR_INFO cursor{};
    if (!GetConsoleCursorInfo(h, &cursor)) cursor.dwSize = 25;
    cursor.bVisible = visible ? TRUE : FALSE;
    return SetConsoleCursorInfo(h, &cursor) != 0;
  }
  void Blank(HANDLE h, WORD attr) override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(h, &info)) return;
    const DWORD n = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputAttribute(h, attr, n, COORD{0, 0}, &done);
    FillConsoleOutputCharacterW(h, L' ', n, COORD{0, 0}, &done);
  }
  bool Write(HANDLE h, std::wstring_view text, DWORD* written) override {
    return WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), written, nullptr) != 0;
  }
  bool WriteCells(HANDLE h, const CHAR_INFO* cells, COORD size, SMALL_RECT* rect) override {
    return WriteConsoleOutputW(h, cells, size, COORD{0, 0}, rect) != 0;
  }
  std::wstring Title() override {
    wchar_t title[1024] = {};
    GetConsoleTitleW(title, 1024);
    return title;
  }
  void SetTitle(const std::wstring& title) override { SetConsoleTitleW(title.c_str()); }

  Wait WaitInput(HANDLE in, HANDLE stop, DWORD ms) override {
    HANDLE waits[2] = {in, stop};
    switch (WaitForMultipleObjects(2, waits, FALSE, ms)) {
      case WAIT_OBJECT_0: return Wait::Input;
      case WAIT_OBJECT_0 + 1: return Wait::Stop;
      case WAIT_TIMEOUT: return Wait::Timeout;
      default: return Wait::Failed;
    }
  }
  bool ReadInput(HANDLE in, INPUT_RECORD* records, DWORD count, DWORD* read) override {
    return ReadConsoleInputW(in, records, count, read) != 0;
  }
  DWORD PendingInput(HANDLE in) override {
    DWORD n = 0;
    return GetNumberOfConsoleInputEvents(in, &n) ? n : 0;
  }

  std::wstring ClipboardText() override {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return {};
    // Another program may hold the clipboard for a moment (clipboard
    // managers read every change): try for about a second.
    bool open = false;
    for (int i = 0; i < 50 && !(open = OpenClipboard(nullptr)); ++i) Sleep(20);
    if (!open) return {};
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
        // The text ends at its NUL, which a damaged block may lack.
        text.assign(p, wcsnlen(p, GlobalSize(data) / sizeof(wchar_t)));
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return text;
  }

  bool UnderWine() override {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }
};

}  // namespace

ConsoleApi& RealConsole() {
  static Win32Console api;
  return api;
}

void WriteWide(ConsoleApi& api, HANDLE h, std::wstring_view text) {
  platform::WriteConsoleText(
      text, [&api, h](std::wstring_view piece, DWORD* written) { return api.Write(h, piece, written); });
}

}  // namespace termui::detail
