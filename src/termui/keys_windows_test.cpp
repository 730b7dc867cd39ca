// Console key events as Windows and Wine deliver them. Wine's console neither
// pastes as a burst, nor reports AltGr through ConPTY, nor lets Ctrl+V through
// as a key: those cases are the records that Windows Terminal, conhost and
// ConPTY send, fed to the decoder batch by batch, one batch per read of the
// console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf16.h"
#include "termui/keys_windows.h"

namespace termui::detail {
namespace {

using EventBatch = std::vector<KEY_EVENT_RECORD>;

KEY_EVENT_RECORD ev(WORD vk, wchar_t ch, DWORD state = 0, BOOL down = TRUE, WORD repeat = 1) {
  KEY_EVENT_RECORD r{};
  r.bKeyDown = down;
  r.wRepeatCount = repeat;
  r.wVirtualKeyCode = vk;
  r.uChar.UnicodeChar = ch;
  r.dwControlKeyState = state;
  return r;
}

// A key pressed and released, with its modifiers pressed around it in the
// order Windows synthesizes them (ConPTY for the text a terminal sends,
// conhost for the text it pastes).
void press(EventBatch& b, WORD vk, wchar_t ch, DWORD state = 0) {
  DWORD held = 0;
  auto mod = [&](WORD mvk, DWORD flag) {
    if (!(state & flag)) return;
    held |= flag;
    b.push_back(ev(mvk, 0, held));
  };
  mod(VK_SHIFT, SHIFT_PRESSED);
  mod(VK_CONTROL, LEFT_CTRL_PRESSED);
  mod(VK_MENU, LEFT_ALT_PRESSED);
  mod(VK_MENU, RIGHT_ALT_PRESSED);
  b.push_back(ev(vk, ch, state));
  b.push_back(ev(vk, ch, state, FALSE));
  if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))
    b.push_back(ev(VK_MENU, 0, state & ~(LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED), FALSE));
  if (state & LEFT_CTRL_PRESSED) b.push_back(ev(VK_CONTROL, 0, state & SHIFT_PRESSED, FALSE));
  if (state & SHIFT_PRESSED) b.push_back(ev(VK_SHIFT, 0, 0, FALSE));
}

// Text as Windows turns it into key events on a US keyboard: the keys that
// type it, Ctrl+Enter for a line feed, a key without a virtual key for a
// letter the keyboard lacks, Alt and the keypad for any other character (the
// character comes with Alt's release).
EventBatch typed(std::wstring_view text) {
  EventBatch b;
  for (wchar_t c : text) {
    if (c >= L'a' && c <= L'z') press(b, static_cast<WORD>(c - L'a' + 'A'), c);
    else if (c >= L'A' && c <= L'Z') press(b, static_cast<WORD>(c), c, SHIFT_PRESSED);
    else if (c >= L'0' && c <= L'9') press(b, static_cast<WORD>(c), c);
    else if (c == L' ') press(b, VK_SPACE, c);
    else if (c == L'\r') press(b, VK_RETURN, c);
    else if (c == L'\n') press(b, VK_RETURN, c, LEFT_CTRL_PRESSED);
    else if (c == L'\t') press(b, VK_TAB, c);
    else if (c == L'ñ' || c == L'á') press(b, 0, c);
    else {
      b.push_back(ev(VK_MENU, 0, LEFT_ALT_PRESSED));
      for (WORD digit : {VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD8}) {
        b.push_back(ev(digit, 0, LEFT_ALT_PRESSED));
        b.push_back(ev(digit, 0, LEFT_ALT_PRESSED, FALSE));
      }
      b.push_back(ev(VK_MENU, c, 0, FALSE));
    }
  }
  return b;
}

std::string names(const std::vector<KeyMsg>& keys) {
  std::string s;
  for (const auto& k : keys) {
    if (!s.empty()) s += ",";
    s += k.type == KeyType::Runes   ? "'" + k.text + "'"
         : k.type == KeyType::Paste ? "'" + k.text + "'(paste)"
                                    : k.Name();
  }
  return s;
}

std::string feed(ConsoleKeyDecoder& d, const std::vector<EventBatch>& batches) {
  std::string s;
  for (const EventBatch& b : batches) {
    const std::string keys = names(d.Feed(b));
    if (!s.empty() && !keys.empty()) s += ",";
    s += keys;
  }
  return s;
}

// Single events, each read on its own.
TEST(TermuiConsoleKeys, DecodesKeyEvents) {
  struct Case {
    std::vector<KEY_EVENT_RECORD> evs;
    std::string keys;
  } cases[] = {
      {{ev('A', L'a')}, "'a'"},
      {{ev(0, L'ñ')}, "'ñ'"},           // accented letters under Wine: no virtual key
      {{ev('A', L'a', 0, FALSE)}, ""},  // releases are no keys
      {{ev(VK_RETURN, L'\r'), ev(VK_TAB, L'\t'), ev(VK_TAB, L'\t', SHIFT_PRESSED)}, "enter,tab,shift+tab"},
      {{ev(VK_BACK, 8), ev(VK_DELETE, 0), ev(VK_ESCAPE, 0x1b)}, "backspace,delete,esc"},
      {{ev(VK_UP, 0), ev(VK_DOWN, 0), ev(VK_LEFT, 0), ev(VK_RIGHT, 0, ENHANCED_KEY)}, "up,down,left,right"},
      {{ev(VK_LEFT, 0, LEFT_CTRL_PRESSED), ev(VK_RIGHT, 0, RIGHT_CTRL_PRESSED)}, "ctrl+left,ctrl+right"},
      {{ev(VK_HOME, 0), ev(VK_END, 0), ev(VK_PRIOR, 0), ev(VK_NEXT, 0)}, "home,end,pgup,pgdown"},
      {{ev('C', 3, LEFT_CTRL_PRESSED)}, "ctrl+c"},
      {{ev('A', 1, RIGHT_CTRL_PRESSED)}, "ctrl+a"},
      {{ev(VK_SHIFT, 0, SHIFT_PRESSED), ev(VK_CONTROL, 0, LEFT_CTRL_PRESSED)}, ""},
      // An emoji arrives as two events, one per surrogate.
      {{ev(0, 0xD83D), ev(0, 0xDE00)}, "'\U0001F600'"},
      {{ev(0, 0xDE00)}, ""},  // a lone second half
      {{ev('X', L'x', 0, TRUE, 3)}, "'x','x','x'"},
      // Alt+0241 on the keypad: the character comes with Alt's release.
      {{ev(VK_NUMPAD0, 0, LEFT_ALT_PRESSED), ev(VK_MENU, L'ñ', 0, FALSE)}, "'ñ'"},
      {{ev(VK_MENU, 0xD83D, 0, FALSE), ev(VK_MENU, 0xDE00, 0, FALSE)}, "'\U0001F600'"},
      {{ev(VK_F5, 0)}, "f5"},
      {{ev('X', L'x', LEFT_ALT_PRESSED)}, "alt+x"},
      // Ctrl+Alt with no character to type stays a combination.
      {{ev('A', 1, LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED)}, "ctrl+a"},
  };
  for (const auto& c : cases) {
    ConsoleKeyDecoder d;
    std::vector<EventBatch> one;
    for (const auto& e : c.evs) one.push_back({e});
    EXPECT_EQ(feed(d, one), c.keys) << c.keys;
  }
}

// What AltGr types on Spanish, French and German keyboards is text, however
// the console reports AltGr: right Alt with left Ctrl (conhost), left Ctrl
// with left Alt (ConPTY: VS Code's terminal and others), or right Alt alone.
TEST(TermuiConsoleKeys, AltGrCharactersAreText) {
  struct Key {
    const char* layout;
    WORD vk;
    wchar_t ch;
  } keys[] = {
      {"es", '2', L'@'},       {"es", '3', L'#'},         {"es", VK_OEM_5, L'\\'},   {"es", '1', L'|'},
      {"es", 'E', L'€'},       {"es", VK_OEM_1, L'['},    {"es", VK_OEM_PLUS, L']'}, {"es", VK_OEM_7, L'{'},
      {"es", VK_OEM_2, L'}'},  {"es", '4', L'~'},         {"fr", '0', L'@'},         {"fr", '3', L'#'},
      {"fr", '8', L'\\'},      {"fr", '6', L'|'},         {"fr", '5', L'['},         {"fr", VK_OEM_4, L']'},
      {"fr", '4', L'{'},       {"fr", VK_OEM_PLUS, L'}'}, {"fr", '2', L'~'},         {"de", 'Q', L'@'},
      {"de", VK_OEM_4, L'\\'}, {"de", VK_OEM_102, L'|'},  {"de", 'E', L'€'},         {"de", '8', L'['},
      {"de", '9', L']'},       {"de", '7', L'{'},         {"de", '0', L'}'},         {"de", VK_OEM_PLUS, L'~'},
  };
  const DWORD reports[] = {RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED,
                           RIGHT_ALT_PRESSED};
  for (const Key& k : keys) {
    const std::string want = "'" + base::ToUtf8(std::wstring(1, k.ch)) + "'";
    for (DWORD state : reports) {
      ConsoleKeyDecoder d;
      EventBatch b;
      press(b, k.vk, k.ch, state);
      EXPECT_EQ(names(d.Feed(b)), want) << k.layout << " vk " << k.vk << " state " << state;
    }
  }
}

TEST(TermuiConsoleKeys, PastesABurstOfKeyEvents) {
  struct Case {
    const char* what;
    std::vector<EventBatch> batches;
    std::string keys;
  } cases[] = {
      // Typing: each key a read of its own, however fast.
      {"typing", {typed(L"a"), typed(L"B"), typed(L"\r")}, "'a','B',enter"},
      {"a key and Enter read together", {typed(L"x\r")}, "'x',enter"},
      // Windows Terminal pastes through ConPTY (which has turned CR LF into
      // CR): the whole text in one burst; CR and TAB are text.
      {"Windows Terminal", {typed(L"Uno\tdos\rtres ñá€")}, "'Uno\tdos\ntres ñá€'(paste)"},
      // conhost's own paste: a Unix line feed comes as Ctrl+Enter; a CR LF
      // whose LF reached the console as well is one line break.
      {"conhost", {typed(L"a\nb")}, "'a\nb'(paste)"},
      {"CR LF", {typed(L"a\r\nb\r\rc")}, "'a\nb\n\nc'(paste)"},
      // Enter and Tab after the text: typed ahead before the program read
      // them (or a paste that ends in a line break), they stay keys.
      {"typed ahead", {typed(L"alfa\r")}, "'alfa'(paste),enter"},
      {"a line with its CR LF", {typed(L"dos\r\n")}, "'dos'(paste),enter"},
      {"a term and Tab", {typed(L"Canción\t")}, "'Canción'(paste),tab"},
      // Keys that no paste holds stay keys, in their place.
      {"a paste and an arrow",
       {[] {
         EventBatch b = typed(L"ab");
         b.push_back(ev(VK_UP, 0));
         return b;
       }()},
       "'ab'(paste),up"},
      {"AltGr inside a paste",
       {[] {
         EventBatch b = typed(L"a");
         press(b, '2', L'@', LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED);
         press(b, 'Q', L'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED);
         return b;
       }()},
       "'a@@'(paste)"},
  };
  for (const auto& c : cases) {
    ConsoleKeyDecoder d;
    EXPECT_EQ(feed(d, c.batches), c.keys) << c.what;
  }
}

// Ctrl+V and Shift+Insert reach the program as keys when processed input is
// off (conhost pastes itself only in processed mode): the clipboard's text
// is the paste.
TEST(TermuiConsoleKeys, CtrlVAndShiftInsertPasteTheClipboard) {
  std::wstring clip = L"línea 1\r\nlínea 2\ttab\r";
  int reads = 0;
  ConsoleKeyDecoder d([&] {
    ++reads;
    return clip;
  });
  EventBatch ctrlV, shiftIns, ctrlAltV;
  press(ctrlV, 'V', 0x16, LEFT_CTRL_PRESSED);
  press(shiftIns, VK_INSERT, 0, SHIFT_PRESSED | ENHANCED_KEY);
  press(ctrlAltV, 'V', 0, LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED);
  EXPECT_EQ(feed(d, {ctrlV}), "'línea 1\nlínea 2\ttab\n'(paste)");
  EXPECT_EQ(feed(d, {shiftIns}), "'línea 1\nlínea 2\ttab\n'(paste)");
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(feed(d, {ctrlAltV}), "");
  EXPECT_EQ(reads, 2);
  clip = L"";
  EXPECT_EQ(feed(d, {ctrlV}), "");  // nothing to paste
  clip = std::wstring(L"fin\0oculto", 10);
  EXPECT_EQ(feed(d, {ctrlV}), "'fin'(paste)");

  ConsoleKeyDecoder none;  // no clipboard reader: the keys do nothing
  EXPECT_EQ(feed(none, {ctrlV}), "");
}

}  // namespace
}  // namespace termui::detail
