// The full-screen terminal on a fake console that records every call. Wine
// forces the console-API back end, reports no resize of a legacy console
// window and pastes no burst of keys, so what real Windows does is played
// here: the VT back end's way in and out, a legacy console's window that
// cannot grow past its buffer and whose shrinking is never reported, a paste
// larger than one read, Ctrl+V with the clipboard. What stays untested is the
// real conhost drawing these calls.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/utf16.h"
#include "platform/console_windows.h"
#include "termui/fake_console_windows_test.h"
#include "termui/terminal_windows.h"

namespace termui::detail {
namespace {

using namespace std::chrono_literals;
using fakes::FakeConsole;
using fakes::handle;
using fakes::hex;
using fakes::Inbox;

INPUT_RECORD keyRecord(WORD vk, wchar_t ch, DWORD state = 0, BOOL down = TRUE) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

std::vector<std::string> after(const std::vector<std::string>& log, std::size_t from) {
  return {log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end()};
}

// Windows 10 and later: VT sequences on the console's own alternate screen.
// On the way out the alternate screen is left before the cursor is shown
// (conhost keeps a cursor for each screen), and the console's code pages are
// never touched: these are all the calls the terminal makes, and text goes
// through the wide-character calls alone.
TEST(TermuiWindowsTerminal, VTBackEndInAndOut) {
  FakeConsole con;
  auto term = OpenConsoleTerminal(con, 1h);
  ASSERT_TRUE(term) << term.error().message();
  Inbox box;
  (*term)->StartInput(box.post());
  const std::size_t opened = con.log().size();
  (*term)->Draw(Grid::FromText("hola", 80, 24), View{"hola", "quelvo", true});
  const std::size_t drawn = con.log().size();
  (*term)->Restore();
  (*term)->Restore();  // a second time does nothing

  const std::vector<std::string> log = con.log();
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(opened)),
            (std::vector<std::string>{"StdHandle(in)", "StdHandle(out)", "GetMode(in)", "GetMode(out)", "Title",
                                      "UnderWine", "SetMode(in,0x88)", "SetMode(out,0xf)", "Write(out)"}));
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(opened),
                                     log.begin() + static_cast<std::ptrdiff_t>(drawn)),
            (std::vector<std::string>{"SetTitle(quelvo)", "Write(out)"}));
  EXPECT_EQ(after(log, drawn), (std::vector<std::string>{"Write(out)", "SetMode(in," + hex(con.inMode) + ")",
                                                         "SetMode(out,0x3)", "SetTitle(cmd)"}));

  const std::vector<std::wstring> w = con.writes();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0], L"\x1b[?25l");
  EXPECT_EQ(w[1].rfind(L"\x1b[?1049h", 0), 0u);
  EXPECT_EQ(w[2], L"\x1b[0m\x1b[?1049l\x1b[?25h");
}

// A legacy console (the console-API back end on real Windows): the window
// cannot grow past the buffer, so the program's buffer is as large as the
// largest window; a window that shrinks over it sends no event, so the size
// is polled.
TEST(TermuiWindowsTerminal, LegacyConsoleFollowsTheWindow) {
  FakeConsole con;
  con.vt = false;
  auto term = OpenConsoleTerminal(con, 20ms);
  ASSERT_TRUE(term) << term.error().message();
  std::vector<std::string> log = con.log();
  EXPECT_EQ(after(log, 7),
            (std::vector<std::string>{"SetMode(out,0xf)", "NewBuffer", "SetBufferSize(own,200x60)",
                                      "SetWindow(own,0,0,79,23)", "ShowCursor(own,false)", "SetActiveBuffer(own)"}));
  EXPECT_EQ((*term)->Size().width, 80);
  EXPECT_EQ((*term)->Size().height, 24);
  Inbox box;
  (*term)->StartInput(box.post());

  con.userResize(120, 40);  // larger than the window was at the start
  auto s = box.size(0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 120);
  EXPECT_EQ(s->height, 40);
  con.userResize(60, 20);
  s = box.size(1);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 60);
  EXPECT_EQ(s->height, 20);

  // The user scrolls the buffer: the window goes back where the program draws.
  con.userScroll(30);
  for (int i = 0; i < 500 && con.bufferOf(con.active()).window.Top != 0; ++i) Sleep(10);
  EXPECT_EQ(con.bufferOf(con.active()).window.Top, 0);
  EXPECT_EQ(con.bufferOf(con.active()).window.Bottom, 19);

  // A smaller font allows a larger window: the buffer grows with it.
  con.setLargest(COORD{250, 80});
  for (int i = 0; i < 500 && con.bufferOf(con.active()).size.X != 250; ++i) Sleep(10);
  EXPECT_EQ(con.bufferOf(con.active()).size.X, 250);
  EXPECT_EQ(con.bufferOf(con.active()).size.Y, 80);

  const std::size_t before = con.log().size();
  (*term)->Restore();
  EXPECT_EQ(after(con.log(), before),
            (std::vector<std::string>{"SetActiveBuffer(out)", "SetMode(in," + hex(con.inMode) + ")", "SetMode(out,0x3)",
                                      "SetTitle(cmd)", "CloseBuffer(own)"}));
}

// A focus event (the user comes back from resizing) reads the size at once.
TEST(TermuiWindowsTerminal, FocusEventReadsTheSize) {
  FakeConsole con;
  con.vt = false;
  auto term = OpenConsoleTerminal(con, 1h);
  ASSERT_TRUE(term);
  Inbox box;
  (*term)->StartInput(box.post());
  con.userResize(100, 30);
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  focus.Event.FocusEvent.bSetFocus = TRUE;
  con.send({focus});
  const auto s = box.size();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 100);
  EXPECT_EQ(s->height, 30);
  (*term)->Restore();
}

// Everything the console holds is one batch, however many reads it takes; a
// key pressed afterwards is a key. Ctrl+V pastes the clipboard.
TEST(TermuiWindowsTerminal, ReadsPastesWhole) {
  FakeConsole con;
  con.clipboard = L"C:\\Users\\Ana\r\n";
  auto term = OpenConsoleTerminal(con, 1h);
  ASSERT_TRUE(term);
  Inbox box;
  (*term)->StartInput(box.post());

  std::vector<INPUT_RECORD> paste;
  std::string want;
  for (int i = 0; i < 701; ++i) {  // line breaks inside, text at the end
    const wchar_t c = i % 50 == 49 ? L'\r' : static_cast<wchar_t>(L'a' + i % 26);
    const WORD vk = c == L'\r' ? VK_RETURN : static_cast<WORD>('A' + i % 26);
    paste.push_back(keyRecord(vk, c));
    paste.push_back(keyRecord(vk, c, 0, FALSE));
    want += c == L'\r' ? '\n' : static_cast<char>(c);
  }
  con.send(paste);
  auto k = box.key(0);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->type, KeyType::Paste);
  EXPECT_EQ(k->text, want);

  con.send({keyRecord(VK_RETURN, L'\r'), keyRecord(VK_RETURN, L'\r', 0, FALSE)});
  k = box.key(1);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->type, KeyType::Enter);

  con.send({keyRecord(VK_CONTROL, 0, LEFT_CTRL_PRESSED), keyRecord('V', 0x16, LEFT_CTRL_PRESSED)});
  k = box.key(2);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->type, KeyType::Paste);
  EXPECT_EQ(k->text, "C:\\Users\\Ana\n");
  (*term)->Restore();
}

// Long text goes out in pieces the console takes, never cut inside a
// surrogate pair: each piece would show half a character as U+FFFD.
TEST(TermuiWindowsTerminal, WritesNeverSplitASurrogatePair) {
  for (std::size_t at :
       {platform::kConsoleWriteChunk - 1, platform::kConsoleWriteChunk - 2, 2 * platform::kConsoleWriteChunk - 1}) {
    FakeConsole con;
    std::wstring text(at, L'a');
    text += L"\xD83D\xDE00";  // U+1F600
    text += std::wstring(platform::kConsoleWriteChunk, L'b');
    WriteWide(con, con.out, text);
    EXPECT_EQ(con.written(), text);
    for (const std::wstring& piece : con.writes()) {
      ASSERT_FALSE(piece.empty());
      EXPECT_LE(piece.size(), platform::kConsoleWriteChunk);
      EXPECT_FALSE(piece.back() >= 0xD800 && piece.back() <= 0xDBFF) << "a piece ends in half a pair at " << at;
      EXPECT_FALSE(piece.front() >= 0xDC00 && piece.front() <= 0xDFFF) << "a piece starts with half a pair";
    }
  }
}

// The real clipboard reader, under Wine: the text another program put there
// (through a window of its own, as Windows requires of a writer).
TEST(TermuiWindowsConsole, ReadsTheClipboardsText) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  const std::wstring text = L"C:\\Users\\Ana\r\n\U0001F600 ñ";
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(mem), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(mem);
  const bool set = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
  CloseClipboard();
  if (!set) {
    GlobalFree(mem);
    DestroyWindow(owner);
    GTEST_SKIP() << "this Wine keeps no clipboard";
  }
  EXPECT_EQ(RealConsole().ClipboardText(), text);
  OpenClipboard(owner);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(RealConsole().ClipboardText(), L"");
  DestroyWindow(owner);
}

}  // namespace
}  // namespace termui::detail
