// Commands, the text input and the spinner, driven as Update drives them.
#include <gtest/gtest.h>

#include <chrono>
#include <variant>

#include "termui/spinner.h"
#include "termui/style.h"
#include "termui/termui.h"
#include "termui/textinput.h"

namespace termui {
namespace {

using namespace std::chrono_literals;

KeyMsg key(KeyType t, std::string text = {}) { return KeyMsg{t, std::move(text)}; }
KeyMsg runes(std::string text) { return key(KeyType::Runes, std::move(text)); }

// The one message a command answers with.
template <class M>
M only(const Cmd<M>& cmd) {
  auto out = cmd.Run();
  EXPECT_EQ(out.msgs.size(), 1u);
  return out.msgs.at(0);
}

// A program's messages: the framework's, a widget's and one of its own.
struct Own {
  int n = 0;
};
using Msg = std::variant<KeyMsg, WindowSizeMsg, BlinkMsg, Own>;

// A program whose messages cannot hold a key is no program; a widget's
// command is a program's only when the program's message holds the widget's.
struct NoKeys {
  using Msg = std::variant<WindowSizeMsg>;
  Cmd<Msg> Init() const;
  std::pair<NoKeys, Cmd<Msg>> Update(const Msg&) const;
  termui::View View() const;
};
struct Keys : NoKeys {
  using Msg = std::variant<KeyMsg, WindowSizeMsg>;
  Cmd<Msg> Init() const;
  std::pair<Keys, Cmd<Msg>> Update(const Msg&) const;
};
static_assert(!termui::Model<NoKeys>);
static_assert(termui::Model<Keys>);
static_assert(std::is_convertible_v<Cmd<BlinkMsg>, Cmd<Msg>>);
static_assert(!std::is_convertible_v<Cmd<SpinnerTickMsg>, Cmd<Msg>>);

TEST(TermuiCmd, BatchQuitTickAndRun) {
  EXPECT_FALSE(Cmd<Msg>());
  EXPECT_FALSE(Batch<Msg>({}));
  EXPECT_FALSE(Batch<Msg>({Cmd<Msg>(), Cmd<Msg>()}));
  Cmd<Msg> one([] { return Own{7}; });
  EXPECT_EQ(std::get<Own>(only(Batch<Msg>({Cmd<Msg>(), one}))).n, 7);
  // A batch runs its commands in order in tests; a quit among them ends the program.
  const auto both = Batch<Msg>({one, Quit(), Cmd<Msg>([] { return Own{8}; })}).Run();
  ASSERT_EQ(both.msgs.size(), 2u);
  EXPECT_EQ(std::get<Own>(both.msgs[1]).n, 8);
  EXPECT_TRUE(both.quit);
  EXPECT_FALSE(one.Run().quit);
  // A tick runs at once in tests, with the current time.
  const auto before = std::chrono::steady_clock::now();
  auto t = only(Tick(1h, [](std::chrono::steady_clock::time_point at) { return at; }));
  EXPECT_GE(t, before);
  // A widget's commands, a batch and a timer among them, answer with the
  // program's message.
  const Cmd<Msg> blink = Batch<BlinkMsg>({TextInput::Blink(), Tick(1h, [](auto) { return BlinkMsg{3, 4}; })});
  const auto blinks = blink.Run();
  ASSERT_EQ(blinks.msgs.size(), 2u);
  EXPECT_EQ(std::get<BlinkMsg>(blinks.msgs[0]).id, 0);
  EXPECT_EQ(std::get<BlinkMsg>(blinks.msgs[1]).tag, 4);
  // A stream's messages as it sends them, then its last answer; a widget's
  // stream answers with the program's message too.
  const Cmd<Msg> stream = Stream<BlinkMsg>([](const Send<BlinkMsg>& send) {
    send(BlinkMsg{1, 1});
    send(BlinkMsg{1, 2});
    return BlinkMsg{1, 3};
  });
  const auto streamed = stream.Run();
  ASSERT_EQ(streamed.msgs.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::get<BlinkMsg>(streamed.msgs[i]).tag, i + 1);
}

TEST(TermuiKey, Names) {
  EXPECT_EQ(runes("ñ").Name(), "ñ");
  EXPECT_EQ(runes(" ").Name(), " ");
  EXPECT_EQ(key(KeyType::ShiftTab).Name(), "shift+tab");
  EXPECT_EQ(key(KeyType::CtrlC).Name(), "ctrl+c");
  EXPECT_EQ(key(KeyType::PgDown).Name(), "pgdown");
  EXPECT_EQ(key(KeyType::Other, "ctrl+a").Name(), "ctrl+a");
}

TextInput focusedInput() {
  TextInput in;
  in.Focus();
  return in;
}

TEST(TermuiTextInput, EditsAtTheCursor) {
  TextInput in = focusedInput();
  for (const char* s : {"c", "a", "n", "c", "i", "ó", "n"}) in.Update(runes(s));
  EXPECT_EQ(in.Value(), "canción");
  EXPECT_EQ(in.Cursor(), 7);
  in.Update(key(KeyType::Home));
  in.Update(key(KeyType::Delete));
  in.Update(runes("C"));
  EXPECT_EQ(in.Value(), "Canción");
  in.Update(key(KeyType::End));
  in.Update(key(KeyType::Left));
  in.Update(key(KeyType::Backspace));  // removes the whole "ó"
  EXPECT_EQ(in.Value(), "Cancin");
  EXPECT_EQ(in.Cursor(), 5);
  // Backspace at the start and Delete at the end change nothing.
  in.Update(key(KeyType::End));
  in.Update(key(KeyType::Delete));
  in.SetCursor(0);
  in.Update(key(KeyType::Backspace));
  EXPECT_EQ(in.Value(), "Cancin");
  // A combining accent typed after a letter joins it.
  in.SetValue("e");
  in.CursorEnd();
  in.Update(runes("\u0301"));
  EXPECT_EQ(in.Cursor(), 1);
}

TEST(TermuiTextInput, WordMovesPasteAndLimit) {
  TextInput in = focusedInput();
  in.charLimit = 10;
  KeyMsg paste = key(KeyType::Paste, "uno  dos\r\ntres\x1b[31m!");
  in.Update(paste);
  EXPECT_EQ(in.Value(), "uno  dostr");  // controls dropped, cut at the limit
  in.Update(key(KeyType::CtrlLeft));
  EXPECT_EQ(in.Cursor(), 5);
  in.Update(key(KeyType::CtrlLeft));
  EXPECT_EQ(in.Cursor(), 0);
  in.Update(key(KeyType::CtrlRight));
  EXPECT_EQ(in.Cursor(), 3);
  in.Update(key(KeyType::CtrlRight));
  EXPECT_EQ(in.Cursor(), 10);
  in.Update(runes("x"));
  EXPECT_EQ(in.Value(), "uno  dostr");
  in.charLimit = 3;
  in.SetValue("abcdef");
  EXPECT_EQ(in.Value(), "abc");
  EXPECT_EQ(in.Cursor(), 3);
  // Blurred, keys do nothing.
  in.Blur();
  in.Update(runes("z"));
  EXPECT_EQ(in.Value(), "abc");
}

TEST(TermuiTextInput, ViewScrollsToKeepTheCursorInSight) {
  TextInput in = focusedInput();
  in.width = 5;
  in.SetValue("abcdefgh");
  in.CursorEnd();
  // Four characters and the cursor cell at the end.
  EXPECT_EQ(StripStyles(in.View()), "efgh ");
  in.Update(key(KeyType::Left));
  in.Update(key(KeyType::Left));
  // The end cell is no longer needed: the text fills the width.
  EXPECT_EQ(StripStyles(in.View()), "defgh");
  in.Update(key(KeyType::Left));
  EXPECT_EQ(StripStyles(in.View()), "defgh");  // the window stays while the cursor is inside
  in.Update(key(KeyType::Home));
  EXPECT_EQ(StripStyles(in.View()), "abcde");
  in.Update(key(KeyType::End));
  in.Update(key(KeyType::Backspace));
  in.Update(key(KeyType::Backspace));
  in.Update(key(KeyType::Backspace));
  in.Update(key(KeyType::Backspace));
  EXPECT_EQ(StripStyles(in.View()), "abcd ");
  // The cursor is drawn reversed on the character under it.
  in.SetCursor(1);
  EXPECT_EQ(in.View(), "a\x1b[7mb\x1b[0mcd");
  in.width = 3;  // narrowed by a window resize
  EXPECT_EQ(Width(in.View()), 3);
}

TEST(TermuiTextInput, PlaceholderAndBlink) {
  TextInput in = focusedInput();
  in.placeholder = "nombre";
  in.placeholderStyle = Style().Foreground(8);
  EXPECT_EQ(in.View(), "\x1b[7mn\x1b[0m\x1b[90mombre\x1b[0m");

  Cmd<BlinkMsg> start = in.Update(only(TextInput::Blink()));
  ASSERT_TRUE(start);
  BlinkMsg tick = only(start);
  Cmd<BlinkMsg> next = in.Update(tick);
  ASSERT_TRUE(next);
  EXPECT_EQ(in.View(), "\x1b[90mnombre\x1b[0m");  // cursor off
  // A second chain replaces the first: the old chain's ticks stop.
  Cmd<BlinkMsg> restart = in.Update(only(TextInput::Blink()));
  EXPECT_FALSE(in.Update(only(next)));
  EXPECT_TRUE(in.Update(only(restart)));
  // Another input ignores this one's ticks.
  TextInput other = focusedInput();
  EXPECT_FALSE(other.Update(only(restart)));
  // Typing lights the cursor again.
  in.Update(runes("a"));
  EXPECT_EQ(in.View(), "a\x1b[7m \x1b[0m");
  // Blurred, the chain goes on with the cursor off; focused again, it blinks.
  Cmd<BlinkMsg> chain = in.Update(only(TextInput::Blink()));
  in.Blur();
  chain = in.Update(only(chain));
  ASSERT_TRUE(chain);
  EXPECT_EQ(in.View(), "a");
  in.Focus();
  EXPECT_EQ(in.View(), "a\x1b[7m \x1b[0m");
  in.Update(only(chain));
  EXPECT_EQ(in.View(), "a");
}

TEST(TermuiSpinner, AdvancesOnItsOwnTicksOnly) {
  Spinner sp({"|", "/", "-", "\\"}, 100ms, Style().Bold());
  EXPECT_EQ(sp.View(), "\x1b[1m|\x1b[0m");
  Cmd<SpinnerTickMsg> first = sp.Tick();
  SpinnerTickMsg tick = only(first);
  Cmd<SpinnerTickMsg> next = sp.Update(tick);
  ASSERT_TRUE(next);
  EXPECT_EQ(StripStyles(sp.View()), "/");
  // The same tick again (a duplicate chain) is dropped.
  EXPECT_FALSE(sp.Update(tick));
  Spinner other({"a", "b"}, 100ms, Style());
  EXPECT_FALSE(other.Update(only(next)));
  for (int i = 0; i < 3; ++i) next = sp.Update(only(next));
  EXPECT_EQ(StripStyles(sp.View()), "|");
}

}  // namespace
}  // namespace termui
