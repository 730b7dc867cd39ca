#include <gtest/gtest.h>
#include <utf8proc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "base/channel.h"
#include "base/error.h"
#include "base/quote.h"
#include "base/text.h"
#include "base/utf8.h"

namespace base {
namespace {

TEST(Error, IsFollowsTheCauseChainByIdentity) {
  static const Error kSentinel("periodo no válido");
  const Error wrapped = Error::Wrap("periodo no válido \"x\": usa hoy", kSentinel);
  const Error twice = Error::Wrap("outer: " + wrapped.message(), wrapped);
  EXPECT_TRUE(Is(kSentinel, kSentinel));
  EXPECT_TRUE(Is(wrapped, kSentinel));
  EXPECT_TRUE(Is(twice, kSentinel));
  EXPECT_FALSE(Is(Error("periodo no válido"), kSentinel));  // same text, other value
  EXPECT_FALSE(Is(Error(), kSentinel));
  EXPECT_EQ(twice.message(), "outer: periodo no válido \"x\": usa hoy");
}

TEST(Quote, EscapesLikeTheMessageFormats) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"tesis[", R"("tesis[")"},
      {"Canción", "\"Canción\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\there\n", R"("tab\there\n")"},
      {"\x1b[31m", R"("\x1b[31m")"},
      {"\x7f", R"("\x7f")"},
      {"\xff", R"("\xff")"},                    // invalid UTF-8 byte
      {"\xc2\xa0", R"("\u00a0")"},              // no-break space is not printable
      {"\xe2\x80\xae", R"("\u202e")"},          // right-to-left override
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},  // language tag (format character)
      {"日本", "\"日本\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(TerminalSafe, EscapesWhatCouldDriveTheTerminal) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"\x1b]0;pwned\x07", R"(\x1b]0;pwned\a)"},
      {"\x1b[2J", R"(\x1b[2J)"},
      {"a\nb\tc\r", R"(a\nb\tc\r)"},
      {std::string("\x00\x7f", 2), R"(\x00\x7f)"},
      {"\xc2\x9b"
       "31m",
       R"(\u009b31m)"},           // C1 CSI
      {"\xc2\x85", R"(\u0085)"},  // C1 next line
      {"abc\xe2\x80\xae"
       "gpj.exe",
       R"(abc\u202egpj.exe)"},  // right-to-left override
      {"\xe2\x81\xa6x\xe2\x81\xa9", R"(\u2066x\u2069)"},
      {"\xe2\x80\x8f", R"(\u200f)"},
      {"\xe2\x80\xa8", R"(\u2028)"},
      {"a\xef\xbb\xbf"
       "b\xe2\x81\xa0",
       R"(a\ufeffb\u2060)"},                    // invisible: BOM, word joiner
      {"x\xf3\xa0\x81\x81", R"(x\U000e0041)"},  // tag A
      {"bad\xff\xfe", R"(bad\xff\xfe)"},
      {"\xed\xa0\x80", R"(\xed\xa0\x80)"},
  };
  for (const Case& c : cases) {
    std::string scratch;
    EXPECT_EQ(TerminalSafe(c.in, scratch), c.want) << c.want;
  }

  // Ordinary names come back as the very same text, without a copy.
  for (std::string_view clean :
       {"D:\\docs\\tesis", "Canción", "日本語のフォルダ", "emoji 😀", "\"quoted\"", "",
        "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9\x85",  // Persian with ZWNJ
        "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"}) {                       // emoji with ZWJ
    std::string scratch;
    const std::string_view out = TerminalSafe(clean, scratch);
    EXPECT_EQ(out.data(), clean.data()) << clean;
    EXPECT_EQ(out.size(), clean.size());
    EXPECT_TRUE(scratch.empty());
  }
}

TEST(Utf8, DecodesInvalidBytesOneAtATime) {
  const std::string s =
      "a\xe2\x82"
      "b\xf0\x9f\x98\x80";
  std::u32string got;
  for (std::size_t i = 0; i < s.size();) {
    Rune r = DecodeRune(s, i);
    got.push_back(r.cp);
    i += r.size;
  }
  EXPECT_EQ(got, (std::u32string{U'a', 0xFFFD, 0xFFFD, U'b', 0x1F600}));
  EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));  // surrogate
  EXPECT_TRUE(IsValidUtf8("Ærø"));
}

TEST(TrimSpace, AsciiAndUnicodeSpaces) {
  EXPECT_EQ(TrimSpace(" \t\u00a0a b\u3000\r\n\u0085"), "a b");
  EXPECT_EQ(TrimSpace("\u2003\u2028"), "");
  EXPECT_EQ(TrimSpace("ñ"), "ñ");
  EXPECT_EQ(TrimSpace(" \xff "), "\xff");        // invalid bytes are never space
  EXPECT_EQ(TrimSpace("\u200b x"), "\u200b x");  // zero-width space is a format character
}

TEST(Capitalize, FirstCharacterOnly) {
  EXPECT_EQ(Capitalize(""), "");
  EXPECT_EQ(Capitalize("proyectos en"), "Proyectos en");
  EXPECT_EQ(Capitalize("ñu"), "Ñu");
  EXPECT_EQ(Capitalize("\"tesis\""), "\"tesis\"");
  const std::string invalid = std::string("\xFF") + "ab";
  EXPECT_EQ(Capitalize(invalid), invalid);  // no character to raise
}

TEST(FoldCase, SimpleFoldingCharacterByCharacter) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"ÁRBOL Canción", "árbol canción"},
      {"\xC5\xBF"
       "S\xE2\x84\xAA",
       "ssk"},                                       // long s, S, Kelvin sign
      {"\xE1\xBA\x9E\xC3\x9F", "\xC3\x9F\xC3\x9F"},  // capital sharp s folds to ß, ß stays
      {"\xCE\xA3\xCF\x82", "\xCF\x83\xCF\x83"},      // Σ and final ς fold to σ
      {"A\xFF"
       "B",
       "a\xFF"
       "b"},  // an invalid byte stays
  };
  for (const auto& c : cases) EXPECT_EQ(FoldCase(c.in), c.want) << c.in;
}

TEST(EqualFold, FoldsLikeFoldCaseWithoutBuilding) {
  struct {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"Ubicacion", "uBICACION", true},
      {"Canción", "CANCIÓN", true},
      {"\xC5\xBF", "S", true},  // the long s folds like s
      {"stra\xC3\x9F"
       "e",
       "STRASSE", false},        // one character for one
      {"a\xFF", "A\xFF", true},  // an invalid byte equals the same byte
      {"a\xFF", "a\xFE", false},
      {"a\xFF", "a\xEF\xBF\xBD", false},  // and never U+FFFD
      {"ab", "a", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualFold(c.a, c.b), c.equal) << c.a << " | " << c.b;
    EXPECT_EQ(EqualFold(c.a, c.b), FoldCase(c.a) == FoldCase(c.b)) << c.a << " | " << c.b;
  }
}

std::string utf8(char32_t cp) {
  std::string s;
  AppendRune(s, cp);
  return s;
}

// The letters where lower case and case folding part: a letter that is
// lower case already keeps its form when lowered, while folding joins it to
// its partner; a combining mark is lowered to itself.
TEST(CaseRules, LowerCaseAndFoldingPartWhereTheDataSays) {
  struct Case {
    char32_t cp, lower, folded;
  } cases[] = {
      {U'A', U'a', U'a'},        // ASCII
      {0x0131, 0x0131, 0x0131},  // dotless ı: only the Turkic rules join it to I
      {0x0130, U'i', 0x0130},    // İ lowers to i but does not fold to it
      {0x03C2, 0x03C2, 0x03C3},  // ς
      {0x017F, 0x017F, U's'},    // ſ
      {0x00B5, 0x00B5, 0x03BC},  // micro sign µ to μ
      {0x03D0, 0x03D0, 0x03B2},  // ϐ β
      {0x03D1, 0x03D1, 0x03B8},  // ϑ θ
      {0x03D5, 0x03D5, 0x03C6},  // ϕ φ
      {0x03D6, 0x03D6, 0x03C0},  // ϖ π
      {0x03F0, 0x03F0, 0x03BA},  // ϰ κ
      {0x03F1, 0x03F1, 0x03C1},  // ϱ ρ
      {0x03F5, 0x03F5, 0x03B5},  // ϵ ε
      {0x1E9B, 0x1E9B, 0x1E61},  // ẛ ṡ
      {0x1FBE, 0x1FBE, 0x03B9},  // ι
      {0x0345, 0x0345, 0x03B9},  // combining ypogegrammeni
      {0x1C80, 0x1C80, 0x0432},  // the old Cyrillic letter forms: в
      {0x1C81, 0x1C81, 0x0434},  // д
      {0x1C82, 0x1C82, 0x043E},  // о
      {0x1C83, 0x1C83, 0x0441},  // с
      {0x1C84, 0x1C84, 0x0442},  // т
      {0x1C85, 0x1C85, 0x0442},  // т
      {0x1C86, 0x1C86, 0x044A},  // ъ
      {0x1C87, 0x1C87, 0x0463},  // ѣ
      {0x1C88, 0x1C88, 0xA64B},  // ꙋ
      {0x03A3, 0x03C3, 0x03C3},  // Σ
      {0x212A, U'k', U'k'},      // Kelvin sign
      {0x1E9E, 0x00DF, 0x00DF},  // ẞ
      {0x00DF, 0x00DF, 0x00DF},  // ß folds fully to ss, simply to itself
      {0x1F88, 0x1F80, 0x1F80},  // ᾈ: simply to ᾀ, not to the two characters of its full folding
      {0x1FB3, 0x1FB3, 0x1FB3},  // ᾳ
      {0x13A0, 0xAB70, 0x13A0},  // Cherokee folds to the capital
      {0xAB70, 0xAB70, 0x13A0},  // and its small letter too
      {0x023A, 0x2C65, 0x2C65},  // Ⱥ to ⱥ, one byte longer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LowerRune(c.cp), c.lower) << std::hex << static_cast<unsigned>(c.cp);
    EXPECT_EQ(FoldRune(c.cp), c.folded) << std::hex << static_cast<unsigned>(c.cp);
    const std::string name = "Ab" + utf8(c.cp) + "Z";
    EXPECT_EQ(LowerCase(name), "ab" + utf8(c.lower) + "z") << name;
    EXPECT_EQ(FoldCase(name), "ab" + utf8(c.folded) + "z") << name;
  }
  EXPECT_FALSE(EqualFold("\xC4\xB1spanak", "ispanak"));                                            // ıspanak
  EXPECT_FALSE(EqualFold("\xC4\xB0SPANAK", "ispanak"));                                            // İSPANAK
  EXPECT_TRUE(EqualFold("\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"));  // οδος, ΟΔΟΣ
}

// Every code point against the Unicode data of the library: the lower case
// is the simple lower-case mapping; the folding is the data's one-character
// folding, and where the full folding has several characters, the character
// itself or the one partner with the same full folding (ẞ and ß).
TEST(CaseRules, EveryCodePointFollowsTheUnicodeData) {
  auto fullFold = [](char32_t cp) {
    utf8proc_int32_t out[4];
    int boundclass = 0;
    const auto n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), out, 4, UTF8PROC_CASEFOLD, &boundclass);
    return std::vector<utf8proc_int32_t>(out, out + std::max<utf8proc_ssize_t>(n, 0));
  };
  std::vector<std::string> wrong;
  auto check = [&](bool ok, const char* rule, char32_t cp) {
    if (ok || wrong.size() >= 20) return;
    char hex[16];
    std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(cp));
    wrong.push_back(rule + std::string(hex));
  };
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const char32_t lower = LowerRune(cp);
    check(lower == static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))), "lower", cp);
    const char32_t folded = FoldRune(cp);
    const auto full = fullFold(cp);
    if (full.size() == 1) {
      check(folded == static_cast<char32_t>(full[0]), "fold", cp);
    } else {
      check(folded == cp || (FoldRune(folded) == folded && fullFold(folded) == full), "fold", cp);
    }
    if (lower != cp || folded != cp) {
      const std::string s = utf8(cp);
      check(LowerCase(s) == utf8(lower), "LowerCase", cp);
      check(FoldCase(s) == utf8(folded), "FoldCase", cp);
    }
  }
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST(Utf8, SequenceLengthOfEveryLeadByte) {
  for (int b = 0; b < 256; ++b) {
    const std::size_t want = b < 0x80 ? 1 : b < 0xC2 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 0;
    EXPECT_EQ(SequenceLength(static_cast<unsigned char>(b)), want) << b;
  }
}

TEST(Utf8, IncompleteTailIsWhatAWriterHoldsBack) {
  const struct {
    std::string_view s;
    std::size_t want;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"a\xC3", 1},              // "ó" cut after its lead byte
      {"a\xC3\xB3", 0},          // "ó" whole
      {"a\xE2\x82", 2},          // "€" cut after two of three bytes
      {"a\xF0\x9F\x98", 3},      // an emoji cut after three of four
      {"a\xF0\x9F\x98\x80", 0},  // the emoji whole
      {"a\x80", 0},              // a stray continuation byte: sent on
      {"a\xFF", 0},              // a byte that begins nothing: sent on
      {"\x80\x80\x80", 0},       // no lead byte within reach
  };
  for (const auto& c : cases) EXPECT_EQ(IncompleteTail(c.s), c.want) << testing::PrintToString(std::string(c.s));
}

TEST(JsonString, EscapesLikeTheScriptsExpect) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"<b>&", R"("\u003cb\u003e\u0026")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1b\x1f", 4), R"("\u0000\u0001\u001b\u001f")"},
      // Legal in JSON strings, but a script may print them raw: the same
      // escapes as in the text report, decoded to the very same text.
      {"\x7f", R"("\u007f")"},
      {"\xc2\x9b"
       "31m",
       R"("\u009b31m")"},  // C1 CSI
      {"abc\xe2\x80\xae"
       "gpj.exe",
       R"("abc\u202egpj.exe")"},                            // right-to-left override
      {"\xe2\x81\xa6x\xe2\x81\xa9", R"("\u2066x\u2069")"},  // isolates
      {"a\xe2\x80\x8b"
       "b",
       R"("a\u200bb")"},                          // zero width space
      {"\xf3\xa0\x81\x81", R"("\udb40\udc41")"},  // tag A: a surrogate pair
      // Joiners and variation selectors belong to ordinary names.
      {"\xe2\x80\x8c\xe2\x80\x8d\xef\xb8\x8f", "\"\xe2\x80\x8c\xe2\x80\x8d\xef\xb8\x8f\""},
      {"Canción 日本 😀", "\"Canción 日本 😀\""},
      {"\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")"},
      {"a\xff"
       "b",
       R"("a\ufffdb")"},                            // invalid byte
      {"\xe2\x82", R"("\ufffd\ufffd")"},            // cut sequence: one per byte
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},  // encoded surrogate
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},         // a real U+FFFD stays as it is
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonString(out, c.in);
    EXPECT_EQ(out, c.want) << c.in;
  }
}

// One rule for the terminal: the text report and JSON escape the very same
// code points, and each is one that Quote escapes as unprintable too.
TEST(JsonString, EscapesWhatTheTextReportEscapes) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string s;
    AppendRune(s, cp);
    std::string scratch, json;
    const bool text = TerminalSafe(s, scratch) != s;
    AppendJsonString(json, s);
    const bool jsonRule = cp < 0x20 || cp == '"' || cp == '\\' || cp == '<' || cp == '>' || cp == '&';
    const bool escaped = json != "\"" + s + "\"";
    ASSERT_EQ(text, UnsafeRune(cp)) << std::hex << static_cast<unsigned>(cp);
    ASSERT_EQ(escaped, UnsafeRune(cp) || jsonRule) << std::hex << static_cast<unsigned>(cp);
    ASSERT_FALSE(UnsafeRune(cp) && IsPrintable(cp)) << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(Cancel, ACallbackRunsOnceAndNeverOnceDropped) {
  CancelSource src;
  int early = 0, late = 0, dropped = 0;
  {
    OnCancel never(CancelToken(), [&] { ++dropped; });  // a token that is never cancelled
    OnCancel gone(src.token(), [&] { ++dropped; });
  }
  OnCancel before(src.token(), [&] { ++early; });
  src.cancel();
  src.cancel();
  EXPECT_TRUE(src.token().cancelled());
  OnCancel after(src.token(), [&] { ++late; });  // already cancelled: runs at once
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 1);
  EXPECT_EQ(dropped, 0);
}

// Once dropped, a callback is not running anywhere: what it refers to may go.
TEST(Cancel, DroppingACallbackWaitsForItsRunElsewhere) {
  CancelSource src;
  std::atomic<bool> started{false}, finished{false};
  std::optional<OnCancel> cb;
  cb.emplace(src.token(), [&] {
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    finished = true;
  });
  std::thread canceller([&] { src.cancel(); });
  while (!started) std::this_thread::yield();
  cb.reset();
  EXPECT_TRUE(finished.load());
  canceller.join();
}

// Many senders blocked on a full queue, cancelled from another thread, again
// and again: each gives up and none is left waiting.
TEST(Cancel, EverySenderBlockedOnAFullQueueGivesUp) {
  for (int round = 0; round < 25; ++round) {
    Channel<int> ch(1);
    CancelSource src;
    ASSERT_TRUE(ch.send(0, src.token()));
    std::atomic<int> gaveUp{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i) {
      senders.emplace_back([&] {
        if (!ch.send(1, src.token())) ++gaveUp;
      });
    }
    std::thread canceller([&] { src.cancel(); });
    canceller.join();
    for (std::thread& t : senders) t.join();
    ASSERT_EQ(gaveUp.load(), 8) << round;
  }
}

TEST(Channel, SendGivesUpWhenCancelledWhileFull) {
  Channel<int> ch(1);
  CancelSource src;
  ASSERT_TRUE(ch.send(1, src.token()));
  std::atomic<bool> returned{false};
  bool sent = true;
  std::thread sender([&] {
    sent = ch.send(2, src.token());
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load());
  src.cancel();
  sender.join();
  EXPECT_FALSE(sent);
  EXPECT_FALSE(ch.send(3, src.token()));  // already cancelled: never blocks
  ch.close();
  EXPECT_EQ(ch.recv(), 1);
  EXPECT_EQ(ch.recv(), std::nullopt);
}

// The walk's workers learn whether a send waited (for room or for the lock).
TEST(Channel, SendSaysWhetherItWaited) {
  Channel<int> ch(1);
  CancelSource src;
  bool waited = false;
  ASSERT_TRUE(ch.send(1, src.token(), &waited));
  EXPECT_FALSE(waited);
  std::thread sender([&] { EXPECT_TRUE(ch.send(2, src.token(), &waited)); });
  // Time for the sender to reach the full queue, also on a busy machine
  // (20 ms was too short under Wine with other builds running).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ch.recv(), 1);
  sender.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(ch.recv(), 2);
}

// A gathering reader still gets a lone value once its linger has passed, and
// learns of the end at once.
TEST(Channel, GatheringReceiveDeliversFewValuesAndTheEnd) {
  Channel<int> ch(64);
  CancelSource src;
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ch.send(7, src.token());
  });
  EXPECT_EQ(ch.recvGathering(32, std::chrono::milliseconds(20)), 7);
  sender.join();
  std::thread closer([&] { ch.close(); });
  EXPECT_EQ(ch.recvGathering(32, std::chrono::hours(1)), std::nullopt);
  closer.join();
}

// A batch larger than the queue waits for room part way and arrives whole
// and in order; taking all empties the queue at once.
TEST(Channel, SendAllAndTakeAllKeepOrder) {
  Channel<int> ch(2);
  CancelSource src;
  std::vector<int> batch{1, 2, 3, 4, 5};
  bool waited = false;
  std::thread sender([&] {
    EXPECT_TRUE(ch.sendAll(batch, src.token(), &waited));
    ch.close();
  });
  std::vector<int> got;
  while (auto v = ch.recv()) {
    got.push_back(*v);
    ch.takeAll(got);
  }
  sender.join();
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(waited);
}

// A reader that takes runs: what is queued up to its limit, after waiting
// for enough of it or for its deadline, and the end together with the last
// values.
TEST(Channel, ReceivingIntoTakesRunsUpToTheLimit) {
  using namespace std::chrono;
  Channel<int> ch(8);
  CancelSource src;
  std::vector<int> in{1, 2, 3};
  ASSERT_TRUE(ch.sendAll(in, src.token()));
  std::vector<int> out;
  // Fewer queued than it waits for: the deadline passes, and they are taken.
  const auto began = steady_clock::now();
  EXPECT_TRUE(ch.recvInto(out, 100, 5, began + milliseconds(30)));
  EXPECT_GE(steady_clock::now() - began, milliseconds(30));
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));
  // Never beyond the limit; a reader already at it takes nothing.
  in = {4, 5, 6};
  ASSERT_TRUE(ch.sendAll(in, src.token()));
  EXPECT_TRUE(ch.recvInto(out, 5, 1));
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(ch.recvInto(out, 5, 1));
  EXPECT_EQ(out.size(), 5u);
  // The end comes with the last values, and again after them.
  ch.close();
  out.clear();
  EXPECT_FALSE(ch.recvInto(out, 100, 50));
  EXPECT_EQ(out, (std::vector<int>{6}));
  EXPECT_FALSE(ch.recvInto(out, 100, 1));
  EXPECT_EQ(out.size(), 1u);
}

// A reader waiting for more than the queue holds is woken once the queue is
// full, not left waiting while the senders wait for room; with many senders
// it gets everything, each sender's values in order.
TEST(Channel, ReceivingIntoDrainsAFullQueueFromManySenders) {
  Channel<int> ch(4);
  CancelSource src;
  constexpr int kSenders = 8, kEach = 500;
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&ch, &src, s] {
      for (int i = 0; i < kEach; i += 5) {
        std::vector<int> run;
        for (int j = i; j < i + 5; ++j) run.push_back(s * kEach + j);
        ASSERT_TRUE(ch.sendAll(run, src.token()));
      }
    });
  }
  std::thread closer([&] {
    for (std::thread& t : senders) t.join();
    ch.close();
  });
  std::vector<int> got;
  // No deadline: only a full queue or the end can wake this reader.
  while (ch.recvInto(got, got.size() + 1000, 1000)) {
  }
  closer.join();
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kSenders * kEach));
  std::vector<int> next(kSenders);
  for (int s = 0; s < kSenders; ++s) next[s] = s * kEach;
  for (int v : got) EXPECT_EQ(v, next[v / kEach]++) << "sender " << v / kEach;
}

TEST(Channel, DeliversEverythingBeforeReportingClosed) {
  Channel<int> ch(4);
  CancelSource src;
  std::thread producer([&] {
    for (int i = 0; i < 100; ++i) ch.send(i, src.token());
    ch.close();
  });
  int sum = 0, n = 0;
  while (auto v = ch.recv()) sum += *v, ++n;
  producer.join();
  EXPECT_EQ(n, 100);
  EXPECT_EQ(sum, 4950);
  bool closed = false;
  EXPECT_EQ(ch.tryRecv(&closed), std::nullopt);
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace base
