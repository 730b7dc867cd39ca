// The console on Windows: key events from ReadConsoleInputW, Ctrl+C from the
// control handler as well, and two ways of drawing: VT sequences where the
// console interprets them, else a screen buffer of the program's own written
// cell by cell with WriteConsoleOutputW. Wine's console stores escape bytes
// as text while claiming VT support, so under Wine the cells are written.
// Text goes in and out through the wide-character calls only, so the
// console's code pages are never changed: a program killed half-way cannot
// leave the shell in another code page. Modes, the title and the active
// screen buffer are put back on every way out.
#include "termui/terminal_windows.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "base/thread.h"
#include "base/utf16.h"
#include "termui/cells_windows.h"
#include "termui/keys_windows.h"

namespace termui::detail {

namespace {

// Leaving: the alternate screen goes before the cursor is shown. Conhost
// keeps a cursor for each screen, so a cursor shown on the alternate screen
// goes away with it and the shell's stays hidden.
constexpr wchar_t kLeaveVT[] = L"\x1b[0m\x1b[?25h";
constexpr wchar_t kLeaveAltVT[] = L"\x1b[0m\x1b[?1049l\x1b[?25h";

// At most this many key events make one batch; a larger paste comes in pieces.
constexpr std::size_t kMaxBatch = 65536;

// What the control handler and the crash paths need to put the console back.
struct ConsoleState {
  ConsoleApi* api = nullptr;
  HANDLE in = nullptr, out = nullptr;
  HANDLE own = nullptr;  // the program's screen buffer (console-API drawing)
  DWORD inMode = 0, outMode = 0;
  std::wstring title;
  bool vt = false;
  bool repaint = false;  // the screen shows a buffer switch only where cells are written
  WORD attr = 0;         // the normal screen's colours
  std::atomic<bool> active{false};
  std::atomic<bool> alt{false};
  std::atomic<std::function<void(InputEvent)>*> post{nullptr};
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
};
ConsoleState gState;

void restoreConsole() {
  if (!gState.active.exchange(false)) return;
  ConsoleApi& api = *gState.api;
  if (gState.vt) WriteWide(api, gState.out, gState.alt.load() ? kLeaveAltVT : kLeaveVT);
  if (gState.own) {
    // Wine's terminal does not redraw the normal screen after the switch
    // back; it shows the program's screen until cells change. So the
    // program's screen is blanked first, in the normal screen's colours.
    if (gState.repaint) api.Blank(gState.own, gState.attr);
    api.SetActiveBuffer(gState.out);
  }
  api.SetMode(gState.in, gState.inMode);
  api.SetMode(gState.out, gState.outMode);
  api.SetTitle(gState.title);
}

BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    // Wine delivers Ctrl+C only here, whatever the input mode: the program
    // sees it as the key.
    if (auto* post = gState.post.load()) (*post)(KeyMsg{KeyType::CtrlC, ""});
    return TRUE;
  }
  restoreConsole();  // the window closes, the user logs off: the system ends us
  return FALSE;
}

// An exception no one handles, on any thread, a stack overflow included
// (the threads keep room for this, see base::ReserveCrashStack). The
// console goes back first; then the exception takes its course (the
// previous filter, then the system's report), which ends the process.
LONG WINAPI onCrash(EXCEPTION_POINTERS* info) {
  restoreConsole();
  return gState.previousFilter ? gState.previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

extern "C" void onAbort(int) { restoreConsole(); }

SHORT toShort(int v) { return static_cast<SHORT>(std::clamp(v, 1, 0x7FFF)); }

WindowSizeMsg sizeOf(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  const int w = info.srWindow.Right - info.srWindow.Left + 1;
  const int h = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (w <= 0 || h <= 0) return {};
  return {w, h};
}

class WindowsTerminal final : public Terminal {
 public:
  WindowsTerminal(ConsoleApi& api, std::chrono::milliseconds sizePoll) : api_(api), poll_(sizePoll) {}
  ~WindowsTerminal() override { Restore(); }

  base::Error open() {
    gState.api = &api_;
    gState.in = api_.StdHandle(STD_INPUT_HANDLE);
    gState.out = api_.StdHandle(STD_OUTPUT_HANDLE);
    gState.own = nullptr;
    gState.vt = false;
    gState.alt.store(false);
    if (!api_.GetMode(gState.in, &gState.inMode) || !api_.GetMode(gState.out, &gState.outMode))
      return base::Error("la entrada o la salida estándar no es una consola");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!api_.BufferInfo(gState.out, &info)) return base::Error("no se pudo leer el estado de la consola");
    defaultAttr_ = info.wAttributes & 0xFF;
    gState.attr = defaultAttr_;
    gState.title = api_.Title();
    wine_ = api_.UnderWine();
    gState.repaint = wine_;
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    gState.active.store(true);
    // The loop runs on this thread: like every thread of the program it
    // keeps room for the crash filter after a stack overflow.
    base::ReserveCrashStack();
    SetConsoleCtrlHandler(onControl, TRUE);
    gState.previousFilter = SetUnhandledExceptionFilter(onCrash);
    previousAbort_ = signal(SIGABRT, onAbort);
    handlersSet_ = true;

    // Keys as events: no line editing, no echo, Ctrl+C and Ctrl+V as keys
    // where the console allows it, window size events, no mouse selection.
    api_.SetMode(gState.in, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);

    gState.vt =
        !wine_ && api_.SetMode(gState.out, gState.outMode | ENABLE_PROCESSED_OUTPUT |
                                               ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
    if (gState.vt) {
      WriteWide(api_, gState.out, L"\x1b[?25l");
      return {};
    }
    gState.own = api_.NewBuffer();
    if (gState.own == nullptr) {
      Restore();
      return base::Error("no se pudo crear la pantalla de la consola");
    }
    fitWindow(sizeOf(info));
    api_.ShowCursor(gState.own, false);
    api_.SetActiveBuffer(gState.own);
    return {};
  }

  WindowSizeMsg Size() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!api_.BufferInfo(gState.own ? gState.own : gState.out, &info)) return {};
    return sizeOf(info);
  }

  void StartInput(std::function<void(InputEvent)> post) override {
    post_ = std::move(post);
    last_ = Size();
    gState.post.store(&post_);
    reader_ = base::Thread([this] { readLoop(); });
  }

  void Draw(const Grid& grid, const View& view) override {
    if (!titleSet_ || view.title != title_) {
      api_.SetTitle(base::ToUtf16(SafeTitle(view.title)));
      title_ = view.title;
      titleSet_ = true;
    }
    if (gState.vt) drawVT(grid, view);
    else drawCells(grid);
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
      api_.CloseBuffer(gState.own);
      gState.own = nullptr;
    }
    if (handlersSet_) {
      SetConsoleCtrlHandler(onControl, FALSE);
      SetUnhandledExceptionFilter(gState.previousFilter);
      signal(SIGABRT, previousAbort_ ? previousAbort_ : SIG_DFL);
      handlersSet_ = false;
    }
    if (stop_) {
      CloseHandle(stop_);
      stop_ = nullptr;
    }
  }

 private:
  // A legacy console's window cannot grow past its buffer, so the program's
  // buffer is as large as the largest window the screen allows, and the
  // window of `size` sits at its top left corner, where the program draws.
  void fitWindow(WindowSizeMsg size) {
    const COORD largest = api_.LargestWindow(gState.own);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!api_.BufferInfo(gState.own, &info)) info.dwSize = COORD{0, 0};
    const COORD want{toShort(std::max({int{largest.X}, int{info.dwSize.X}, size.width})),
                     toShort(std::max({int{largest.Y}, int{info.dwSize.Y}, size.height}))};
    if (want.X != info.dwSize.X || want.Y != info.dwSize.Y) api_.SetBufferSize(gState.own, want);
    api_.SetWindow(gState.own, SMALL_RECT{0, 0, static_cast<SHORT>(toShort(size.width) - 1),
                                          static_cast<SHORT>(toShort(size.height) - 1)});
  }

  // Reports the window's size when it changed. On the program's buffer the
  // window also goes back to the top left corner if the user scrolled it, and
  // the buffer grows if a larger window became possible (another font, a
  // larger screen).
  void checkSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!api_.BufferInfo(gState.own ? gState.own : gState.out, &info)) return;
    const WindowSizeMsg size = sizeOf(info);
    if (gState.own) {
      const COORD largest = api_.LargestWindow(gState.own);
      if (info.srWindow.Left != 0 || info.srWindow.Top != 0 || largest.X > info.dwSize.X || largest.Y > info.dwSize.Y)
        fitWindow(size);
    }
    if (size.width != last_.width || size.height != last_.height) {
      last_ = size;
      post_(size);
    }
  }

  void readLoop() {
    ConsoleKeyDecoder dec([this] { return api_.ClipboardText(); });
    std::vector<INPUT_RECORD> recs(512);
    std::vector<KEY_EVENT_RECORD> keys;
    auto lastCheck = std::chrono::steady_clock::now();
    for (;;) {
      const ConsoleApi::Wait r = api_.WaitInput(gState.in, stop_, static_cast<DWORD>(poll_.count()));
      if (r == ConsoleApi::Wait::Stop) return;
      if (r == ConsoleApi::Wait::Failed) {
        post_(TerminalLostMsg{base::Error("no se pudo leer la consola")});
        return;
      }
      bool check = r == ConsoleApi::Wait::Timeout;
      if (r == ConsoleApi::Wait::Input) {
        // All the console holds now is one batch: a paste is a burst of key
        // events that may be more than one read.
        keys.clear();
        do {
          DWORD n = 0;
          if (!api_.ReadInput(gState.in, recs.data(), static_cast<DWORD>(recs.size()), &n)) {
            post_(TerminalLostMsg{base::Error("no se pudo leer la consola")});
            return;
          }
          if (n == 0) break;
          for (DWORD i = 0; i < n; ++i) {
            switch (recs[i].EventType) {
              case KEY_EVENT: keys.push_back(recs[i].Event.KeyEvent); break;
              case WINDOW_BUFFER_SIZE_EVENT:
              case FOCUS_EVENT: check = true; break;
              default: break;
            }
          }
        } while (keys.size() < kMaxBatch && api_.PendingInput(gState.in) > 0);
        for (auto& k : dec.Feed(keys)) post_(std::move(k));
      }
      const auto now = std::chrono::steady_clock::now();
      if (check || now - lastCheck >= poll_) {
        lastCheck = now;
        checkSize();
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
    if (!out.empty()) WriteWide(api_, gState.out, base::ToUtf16(out));
  }

  // One WriteConsoleOutputW of the rectangle that holds every changed cell.
  void drawCells(const Grid& grid) {
    const CellRect r = ChangedRect(prev_ ? &*prev_ : nullptr, grid);
    if (r.empty()) return;
    const std::vector<CHAR_INFO> cells = ConsoleCells(grid, r, defaultAttr_, wine_);
    SMALL_RECT rect{static_cast<SHORT>(r.left), static_cast<SHORT>(r.top), static_cast<SHORT>(r.right),
                    static_cast<SHORT>(r.bottom)};
    const COORD size{static_cast<SHORT>(r.right - r.left + 1), static_cast<SHORT>(r.bottom - r.top + 1)};
    api_.WriteCells(gState.own, cells.data(), size, &rect);
  }

  ConsoleApi& api_;
  std::chrono::milliseconds poll_;
  bool wine_ = false;
  WORD defaultAttr_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  HANDLE stop_ = nullptr;
  base::Thread reader_;
  std::function<void(InputEvent)> post_;
  WindowSizeMsg last_;
  bool handlersSet_ = false;
  void (*previousAbort_)(int) = nullptr;
  std::optional<Grid> prev_;
  std::string title_;
  bool titleSet_ = false;
};

}  // namespace

base::Result<std::unique_ptr<Terminal>> OpenConsoleTerminal(ConsoleApi& api, std::chrono::milliseconds sizePoll) {
  auto t = std::make_unique<WindowsTerminal>(api, sizePoll);
  if (base::Error err = t->open(); !err.empty()) return base::Fail(err);
  return std::unique_ptr<Terminal>(std::move(t));
}

base::Result<std::unique_ptr<Terminal>> OpenTerminal() { return OpenConsoleTerminal(RealConsole()); }

}  // namespace termui::detail
