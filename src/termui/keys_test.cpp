// The terminal's key bytes, as tmux, xterm and the Linux console send them.
#include <gtest/gtest.h>

#include "termui/keys.h"

namespace termui::detail {
namespace {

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

TEST(TermuiKeys, DecodesCompleteInput) {
  struct Case {
    std::string bytes;
    std::string keys;
  } cases[] = {
      {"a", "'a'"},
      {"ñé", "'ñ','é'"},
      {"\xF0\x9F\x98\x80", "'\U0001F600'"},
      {" ", "' '"},
      {"\r", "enter"},
      {"\n", "enter"},
      {"\t", "tab"},
      {"\x1b[Z", "shift+tab"},
      {"\x7f", "backspace"},
      {"\x08", "backspace"},
      {"\x03", "ctrl+c"},
      {"\x01", "ctrl+a"},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "up,down,right,left"},
      {"\x1bOA\x1bOD", "up,left"},  // application cursor mode
      {"\x1b[1;5C\x1b[1;5D", "ctrl+right,ctrl+left"},
      {"\x1bOc\x1bOd", "ctrl+right,ctrl+left"},  // rxvt
      {"\x1b"
       "b\x1b"
       "f",
       "ctrl+left,ctrl+right"},  // Alt+B, Alt+F
      {"\x1b[H\x1b[1~\x1b[7~\x1bOH", "home,home,home,home"},
      {"\x1b[F\x1b[4~\x1b[8~\x1bOF", "end,end,end,end"},
      {"\x1b[5~\x1b[6~\x1b[3~", "pgup,pgdown,delete"},
      {"\x1b[1;2H", "home"},
      {"\x1bOP\x1b[15~", "f1,f5"},
      {"\x1b[I\x1b[O", ""},  // focus reports are no keys
      {"\x1b\x1b[A", "esc,up"},
      {"\x1b[200~uno\r\ndos\x1b[201~", "'uno\ndos'(paste)"},
      {"\x1b[200~\x1b[A\x03\x1b[201~x", "'\x1b[A\x03'(paste),'x'"},  // pasted bytes are text, not keys
      {"a\xff"
       "b",
       "'a','b'"},  // stray bytes dropped
      // Numbers too long for any key are no key (4294967301 wraps to 5, PgUp,
      // in an int), and the input goes on after them.
      {"\x1b[4294967301~x", "'x'"},
      {"\x1b[99999999999999999999999999~\x1b[5~", "pgup"},
      {"\x1b[1;4294967301C", ""},
      {"\x1b[000005~\x1b[00005~", "pgup"},  // five digits at most
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    EXPECT_EQ(names(d.Feed(c.bytes)), c.keys) << testing::PrintToString(c.bytes);
    EXPECT_FALSE(d.Pending()) << testing::PrintToString(c.bytes);
  }
}

TEST(TermuiKeys, WaitsForSplitInputAndTimesOutALoneEsc) {
  KeyDecoder d;
  // A sequence and a character split across reads.
  EXPECT_EQ(names(d.Feed("\x1b")), "");
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(names(d.Feed("[")), "");
  EXPECT_EQ(names(d.Feed("1;5")), "");
  EXPECT_EQ(names(d.Feed("C\xC3")), "ctrl+right");
  EXPECT_EQ(names(d.Feed("\xB1")), "'ñ'");
  // The Esc key: nothing follows in time.
  EXPECT_EQ(names(d.Feed("\x1b")), "");
  EXPECT_EQ(names(d.Flush()), "esc");
  EXPECT_FALSE(d.Pending());
  // Half a sequence that never ends does not swallow later keys.
  d.Feed("\x1b[1;");
  EXPECT_EQ(names(d.Flush()), "esc");
  EXPECT_EQ(names(d.Feed("x")), "'x'");
  // A paste split across reads, its end marker too.
  EXPECT_EQ(names(d.Feed("\x1b[200~hola ")), "");
  EXPECT_FALSE(d.Pending());  // a paste waits without a timeout
  EXPECT_EQ(names(d.Flush()), "");
  EXPECT_EQ(names(d.Feed("mundo\x1b[20")), "");
  EXPECT_EQ(names(d.Feed("1~")), "'hola mundo'(paste)");
}

}  // namespace
}  // namespace termui::detail
