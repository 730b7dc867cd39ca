// The Win32 console calls of the full-screen mode behind one interface: the
// real console, or in tests a fake that records every call and plays what
// real consoles do where Wine's console differs (resizing a legacy console,
// pasting, AltGr through ConPTY). The full-screen terminal makes no console
// call outside this interface.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace termui::detail {

class ConsoleApi {
 public:
  virtual ~ConsoleApi() = default;

  virtual HANDLE StdHandle(DWORD which) = 0;
  virtual bool GetMode(HANDLE h, DWORD* mode) = 0;
  virtual bool SetMode(HANDLE h, DWORD mode) = 0;
  virtual bool BufferInfo(HANDLE h, CONSOLE_SCREEN_BUFFER_INFO* info) = 0;
  // The largest window the console could show for the buffer's font and the screen.
  virtual COORD LargestWindow(HANDLE h) = 0;
  virtual bool SetBufferSize(HANDLE h, COORD size) = 0;
  // Places the window on the buffer (absolute coordinates).
  virtual bool SetWindow(HANDLE h, const SMALL_RECT& window) = 0;
  // A new screen buffer (the console's alternate screen); null on failure.
  virtual HANDLE NewBuffer() = 0;
  virtual void CloseBuffer(HANDLE h) = 0;
  virtual bool SetActiveBuffer(HANDLE h) = 0;
  virtual bool ShowCursor(HANDLE h, bool visible) = 0;
  // Fills the whole buffer with blanks in `attr`.
  virtual void Blank(HANDLE h, WORD attr) = 0;
  virtual bool Write(HANDLE h, std::wstring_view text, DWORD* written) = 0;
  virtual bool WriteCells(HANDLE h, const CHAR_INFO* cells, COORD size, SMALL_RECT* rect) = 0;
  virtual std::wstring Title() = 0;
  virtual void SetTitle(const std::wstring& title) = 0;

  enum class Wait { Input, Stop, Timeout, Failed };
  // Waits up to `ms` for input on `in` or for the event `stop`.
  virtual Wait WaitInput(HANDLE in, HANDLE stop, DWORD ms) = 0;
  virtual bool ReadInput(HANDLE in, INPUT_RECORD* records, DWORD count, DWORD* read) = 0;
  // Input records waiting to be read.
  virtual DWORD PendingInput(HANDLE in) = 0;
  // The clipboard's text (CF_UNICODETEXT); empty when there is none.
  virtual std::wstring ClipboardText() = 0;
  // Wine's console stores escape sequences as text while it claims to
  // interpret them.
  virtual bool UnderWine() = 0;
};

ConsoleApi& RealConsole();

// Writes `text` to the console as the standard streams do
// (platform::WriteConsoleText).
void WriteWide(ConsoleApi& api, HANDLE h, std::wstring_view text);

}  // namespace termui::detail
