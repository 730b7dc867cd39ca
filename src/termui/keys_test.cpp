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
    EXPECT_FALSE(d.Timeout()) << testing::PrintToString(c.bytes);
  }
}

TEST(TermuiKeys, WaitsForSplitInputAndTimesOutALoneEsc) {
  KeyDecoder d;
  // A sequence and a character split across reads.
  EXPECT_EQ(names(d.Feed("\x1b")), "");
  EXPECT_EQ(d.Timeout(), kEscTimeout);
  EXPECT_EQ(names(d.Feed("[")), "");
  EXPECT_EQ(names(d.Feed("1;5")), "");
  EXPECT_EQ(names(d.Feed("C\xC3")), "ctrl+right");
  EXPECT_EQ(names(d.Feed("\xB1")), "'ñ'");
  // The Esc key: nothing follows in time.
  EXPECT_EQ(names(d.Feed("\x1b")), "");
  EXPECT_EQ(names(d.Flush()), "esc");
  EXPECT_FALSE(d.Timeout());
  // Half a sequence that never ends does not swallow later keys.
  d.Feed("\x1b[1;");
  EXPECT_EQ(names(d.Flush()), "esc");
  EXPECT_EQ(names(d.Feed("x")), "'x'");
  // A paste split across reads, its end marker too.
  EXPECT_EQ(names(d.Feed("\x1b[200~hola ")), "");
  EXPECT_EQ(d.Timeout(), kPasteTimeout);  // far longer than a key's
  EXPECT_EQ(names(d.Feed("mundo\x1b[20")), "");
  EXPECT_EQ(names(d.Feed("1~")), "'hola mundo'(paste)");
  EXPECT_FALSE(d.Timeout());
}

// A paste whose end never comes is taken as it stands once the input falls
// silent, and the keys after it are keys: Ctrl+C, q and Esc work again.
TEST(TermuiKeys, APasteWithoutItsEndEndsInSilence) {
  KeyDecoder d;
  EXPECT_EQ(names(d.Feed("\x1b[200~C:\\Users\r\nAna\x03q")), "");
  EXPECT_EQ(d.Timeout(), kPasteTimeout);
  EXPECT_EQ(names(d.Flush()), "'C:\\Users\nAna\x03q'(paste)");
  EXPECT_FALSE(d.Timeout());
  EXPECT_EQ(names(d.Feed("\x03q\x1b")), "ctrl+c,'q'");
  EXPECT_EQ(names(d.Flush()), "esc");
  // An end marker cut short by the silence is text, and what follows is keys.
  d.Feed("\x1b[200~ab\x1b[20");
  EXPECT_EQ(names(d.Flush()), "'ab\x1b[20'(paste)");
  EXPECT_EQ(names(d.Feed("x")), "'x'");
  // A paste with nothing in it, silent: nothing, and keys again.
  d.Feed("\x1b[200~");
  EXPECT_EQ(names(d.Flush()), "");
  EXPECT_EQ(names(d.Feed("\r")), "enter");
}

// A long paste reaches the program in pieces as it arrives, so the decoder
// holds at most a piece, whether or not the paste ever ends. Pieces keep
// characters and line breaks whole, and are the same however the bytes
// came; the end of the paste still ends it.
TEST(TermuiKeys, LongPastesComeInPieces) {
  struct Case {
    std::string text;    // pasted, between the markers
    std::string pieces;  // with pieces of 8 bytes
  } cases[] = {
      {"0123456789abcdefXYZ", "'01234567'(paste),'89abcdef'(paste),'XYZ'(paste)"},
      {"01234567", "'01234567'(paste)"},
      {"abcdefg\r\nhij", "'abcdefg\n'(paste),'hij'(paste)"},        // not between CR and LF
      {"abcdefg\xC3\xB1x", "'abcdefg'(paste),'\xC3\xB1x'(paste)"},  // nor inside ñ
      {"abcdef\xF0\x9F\x98\x80xyz", "'abcdef'(paste),'\xF0\x9F\x98\x80xyz'(paste)"},
  };
  for (const Case& c : cases) {
    const std::string bytes = "\x1b[200~" + c.text + "\x1b[201~" + "q";
    KeyDecoder whole(8), bytewise(8);
    EXPECT_EQ(names(whole.Feed(bytes)), c.pieces + ",'q'") << testing::PrintToString(c.text);
    std::vector<KeyMsg> keys;
    for (char b : bytes) {
      for (KeyMsg& k : bytewise.Feed(std::string(1, b))) keys.push_back(std::move(k));
      EXPECT_LE(bytewise.Held(), 8u + 6u);
    }
    EXPECT_EQ(names(keys), c.pieces + ",'q'") << testing::PrintToString(c.text);
  }

  // A paste that never ends, arriving without pause: pieces as it comes.
  KeyDecoder d(8);
  EXPECT_EQ(names(d.Feed("\x1b[200~" + std::string(30, 'a'))), "'aaaaaaaa'(paste),'aaaaaaaa'(paste),'aaaaaaaa'(paste)");
  EXPECT_LE(d.Held(), 14u);
  EXPECT_EQ(names(d.Flush()), "'aaaaaa'(paste)");

  // The real piece: a 1 MB paste is held 64 KB at a time.
  KeyDecoder big;
  std::size_t pasted = 0;
  for (KeyMsg& k : big.Feed("\x1b[200~" + std::string(1 << 20, 'x'))) pasted += k.text.size();
  EXPECT_LE(big.Held(), kPastePiece + 6);
  for (KeyMsg& k : big.Flush()) pasted += k.text.size();
  EXPECT_EQ(pasted, 1u << 20);
}

// Nor does a sequence whose parameters never end hold its bytes: past any
// key's length it is no key, and the input goes on.
TEST(TermuiKeys, ASequenceThatNeverEndsIsDropped) {
  KeyDecoder d;
  d.Feed("\x1b[" + std::string(31, ';'));
  EXPECT_EQ(d.Held(), 33u);  // a sequence still, waiting for its end
  const std::vector<KeyMsg> keys = d.Feed(std::string(1000, ';') + "x");
  EXPECT_LE(d.Held(), 40u);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back().text, "x");
  EXPECT_EQ(names(d.Feed("\x1b[A")), "up");
}

}  // namespace
}  // namespace termui::detail
