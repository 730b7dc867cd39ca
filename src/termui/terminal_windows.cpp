// The console on Windows: key events from ReadConsoleInputW, Ctrl+C from the
// control handler as well, and two ways of drawing: VT sequences where the
// console interprets them, else a screen buffer of the program's own written
// cell by cell with WriteConsoleOutputW. Wine's console stores escape bytes
// as text while claiming VT support, so under Wine the cells are written.
// Modes, code pages, the title and the active screen buffer are put back on
// every way out.
#include <windows.h>

#include <signal.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/utf16.h"
#include "termui/cells_windows.h"
#include "termui/keys_windows.h"
#include "termui/terminal.h"

namespace termui::detail {

namespace {

bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void writeConsole(HANDLE h, std::string_view utf8) {
  const std::wstring wide = base::ToUtf16(utf8);
  std::wstring_view rest(wide);
  while (!rest.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 16384));
    if (!WriteConsoleW(h, rest.data(), chunk, &written, nullptr) || written == 0) return;
    rest.remove_prefix(written);
  }
}

// What the control handler and the crash paths need to put the console back.
struct consoleState {
  HANDLE in = nullptr, out = nullptr;
  HANDLE own = nullptr;  // the program's screen buffer (console-API drawing)
  DWORD inMode = 0, outMode = 0;
  UINT cp = 0, outCp = 0;
  std::wstring title;
  bool vt = false;
  bool repaint = false;
  WORD attr = 0;  // the normal screen's colours  // the screen shows a buffer switch only where cells are written
  std::atomic<bool> active{false};
  std::atomic<bool> alt{false};
  std::atomic<std::function<void(Msg)>*> post{nullptr};
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
};
consoleState gState;

void restoreConsole() {
  if (!gState.active.exchange(false)) return;
  if (gState.vt) writeConsole(gState.out, gState.alt.load() ? "\x1b[0m\x1b[?25h\x1b[?1049l" : "\x1b[0m\x1b[?25h");
  if (gState.own) {
    if (gState.repaint) {
      // Wine's terminal does not redraw the normal screen after the switch
      // back; it shows the program's screen until cells change. So the
      // program's screen is blanked first, in the normal screen's colours.
      CONSOLE_SCREEN_BUFFER_INFO info{};
      if (GetConsoleScreenBufferInfo(gState.own, &info)) {
        const DWORD n = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        DWORD done = 0;
        FillConsoleOutputAttribute(gState.own, gState.attr, n, COORD{0, 0}, &done);
        FillConsoleOutputCharacterW(gState.own, L' ', n, COORD{0, 0}, &done);
      }
    }
    SetConsoleActiveScreenBuffer(gState.out);
  }
  SetConsoleMode(gState.in, gState.inMode);
  SetConsoleMode(gState.out, gState.outMode);
  if (gState.cp) SetConsoleCP(gState.cp);
  if (gState.outCp) SetConsoleOutputCP(gState.outCp);
  SetConsoleTitleW(gState.title.c_str());
}

BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    // Wine delivers Ctrl+C only here, whatever the input mode: the program
    // sees it as the key.
    if (auto* post = gState.post.load()) (*post)(KeyMsg{KeyType::CtrlC, "", false});
    return TRUE;
  }
  restoreConsole();  // the window closes, the user logs off: the system ends us
  return FALSE;
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* info) {
  restoreConsole();
  return gState.previousFilter ? gState.previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

extern "C" void onAbort(int) { restoreConsole(); }

class windowsTerminal final : public Terminal {
 public:
  ~windowsTerminal() override { Restore(); }

  base::Error open() {
    gState.in = GetStdHandle(STD_INPUT_HANDLE);
    gState.out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!GetConsoleMode(gState.in, &gState.inMode) || !GetConsoleMode(gState.out, &gState.outMode))
      return base::Error("la entrada o la salida estándar no es una consola");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(gState.out, &info)) return base::Error("no se pudo leer el estado de la consola");
    defaultAttr_ = info.wAttributes & 0xFF;
    gState.attr = defaultAttr_;
    gState.cp = GetConsoleCP();
    gState.outCp = GetConsoleOutputCP();
    wchar_t title[1024] = {};
    GetConsoleTitleW(title, 1024);
    gState.title = title;
    wine_ = underWine();
    gState.repaint = wine_;
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    gState.active.store(true);
    SetConsoleCtrlHandler(onControl, TRUE);
    gState.previousFilter = SetUnhandledExceptionFilter(onCrash);
    previousAbort_ = signal(SIGABRT, onAbort);

    // Keys as events: no line editing, no echo, Ctrl+C as a key where the
    // console allows it, window size events, no mouse selection.
    SetConsoleMode(gState.in, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    SetConsoleCP(CP_UTF8);
    SetConsoleOutputCP(CP_UTF8);

    gState.vt = !wine_ && SetConsoleMode(gState.out, gState.outMode | ENABLE_PROCESSED_OUTPUT |
                                                         ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                                         DISABLE_NEWLINE_AUTO_RETURN);
    if (gState.vt) {
      writeConsole(gState.out, "\x1b[?25l");
      return {};
    }
    gState.own = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (gState.own == INVALID_HANDLE_VALUE || gState.own == nullptr) {
      gState.own = nullptr;
      Restore();
      return base::Error("no se pudo crear la pantalla de la consola");
    }
    fitBuffer(windowSize(gState.out));
    CONSOLE_CURSOR_INFO cursor{1, FALSE};
    SetConsoleCursorInfo(gState.own, &cursor);
    SetConsoleActiveScreenBuffer(gState.own);
    return {};
  }

  WindowSizeMsg Size() override { return windowSize(gState.own ? gState.own : gState.out); }

  void StartInput(std::function<void(Msg)> post) override {
    post_ = std::move(post);
    gState.post.store(&post_);
    reader_ = std::thread([this] { readLoop(); });
  }

  void Draw(const Grid& grid, const View& view) override {
    if (!titleSet_ || view.title != title_) {
      SetConsoleTitleW(base::ToUtf16(SafeTitle(view.title)).c_str());
      title_ = view.title;
      titleSet_ = true;
    }
    if (gState.vt)
      drawVT(grid, view);
    else
      drawCells(grid);
    prev_ = grid;
  }

  void Restore() override {
    if (reader_.joinable()) {
      SetEvent(stop_);
      reader_.join();
    }
    gState.post.store(nullptr);
    restoreConsole();
    if (gState.own) {
      CloseHandle(gState.own);
      gState.own = nullptr;
    }
    if (gState.in) {
      SetConsoleCtrlHandler(onControl, FALSE);
      SetUnhandledExceptionFilter(gState.previousFilter);
      signal(SIGABRT, previousAbort_ ? previousAbort_ : SIG_DFL);
      gState.in = nullptr;
    }
    if (stop_) {
      CloseHandle(stop_);
      stop_ = nullptr;
    }
  }

 private:
  static WindowSizeMsg windowSize(HANDLE h) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(h, &info)) return {};
    const int w = info.srWindow.Right - info.srWindow.Left + 1;
    const int hgt = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (w <= 0 || hgt <= 0) return {};
    return {w, hgt};
  }

  // The program's buffer exactly as large as the window: no scroll bars.
  static void fitBuffer(WindowSizeMsg size) {
    const SHORT w = static_cast<SHORT>(size.width), h = static_cast<SHORT>(size.height);
    SMALL_RECT win{0, 0, static_cast<SHORT>(w - 1), static_cast<SHORT>(h - 1)};
    // The window must fit the buffer at each step, whichever shrinks.
    SetConsoleWindowInfo(gState.own, TRUE, &win);
    SetConsoleScreenBufferSize(gState.own, COORD{w, h});
    SetConsoleWindowInfo(gState.own, TRUE, &win);
  }

  void readLoop() {
    ConsoleKeyDecoder dec;
    HANDLE waits[2] = {gState.in, stop_};
    for (;;) {
      const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (r == WAIT_OBJECT_0 + 1) return;
      if (r != WAIT_OBJECT_0) {
        post_(TerminalLostMsg{base::Error("no se pudo leer la consola")});
        return;
      }
      INPUT_RECORD recs[64];
      DWORD n = 0;
      if (!ReadConsoleInputW(gState.in, recs, 64, &n)) {
        post_(TerminalLostMsg{base::Error("no se pudo leer la consola")});
        return;
      }
      for (DWORD i = 0; i < n; ++i) {
        if (recs[i].EventType == KEY_EVENT) {
          for (auto& k : dec.Feed(recs[i].Event.KeyEvent)) post_(std::move(k));
        } else if (recs[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
          const WindowSizeMsg size = windowSize(gState.own ? gState.own : gState.out);
          if (gState.own) fitBuffer(size);
          post_(size);
        }
      }
    }
  }

  void drawVT(const Grid& grid, const View& view) {
    std::string out;
    if (view.altScreen != gState.alt.load()) {
      out += view.altScreen ? "\x1b[?1049h" : "\x1b[?1049l";
      gState.alt.store(view.altScreen);
      prev_.reset();
    }
    out += DiffVT(prev_ ? &*prev_ : nullptr, grid);
    if (!out.empty()) writeConsole(gState.out, out);
  }

  // One WriteConsoleOutputW of the rectangle that holds every changed cell.
  void drawCells(const Grid& grid) {
    const CellRect r = ChangedRect(prev_ ? &*prev_ : nullptr, grid);
    if (r.empty()) return;
    const std::vector<CHAR_INFO> cells = ConsoleCells(grid, r, defaultAttr_, wine_);
    SMALL_RECT rect{static_cast<SHORT>(r.left), static_cast<SHORT>(r.top), static_cast<SHORT>(r.right),
                    static_cast<SHORT>(r.bottom)};
    const COORD size{static_cast<SHORT>(r.right - r.left + 1), static_cast<SHORT>(r.bottom - r.top + 1)};
    WriteConsoleOutputW(gState.own, cells.data(), size, COORD{0, 0}, &rect);
  }

  bool wine_ = false;
  WORD defaultAttr_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  HANDLE stop_ = nullptr;
  std::thread reader_;
  std::function<void(Msg)> post_;
  void (*previousAbort_)(int) = nullptr;
  std::optional<Grid> prev_;
  std::string title_;
  bool titleSet_ = false;
};

}  // namespace

base::Result<std::unique_ptr<Terminal>> OpenTerminal() {
  auto t = std::make_unique<windowsTerminal>();
  if (base::Error err = t->open(); !err.empty()) return base::Fail(err);
  return std::unique_ptr<Terminal>(std::move(t));
}

}  // namespace termui::detail
