#include "search/match.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/utf8.h"

namespace search {
namespace {

TEST(Fold, CaseAndAccents) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Canción", "cancion"},
      {"CANCIÓN", "cancion"},
      {"cancio\u0301n", "cancion"},  // combining acute accent dropped
      {"Ærø", "ærø"},
      {"ÁÀÂÄÃÅáàâäãå", "aaaaaaaaaaaa"},
      {"ÉÈÊËéèêë", "eeeeeeee"},
      {"ÍÌÎÏíìîï", "iiiiiiii"},
      {"ÓÒÔÖÕóòôöõ", "oooooooooo"},
      {"ÚÙÛÜúùûü", "uuuuuuuu"},
      {"ÑñÇçÝýÿŸ", "nnccyyyy"},
      {"ßœŒðÐþÞØ÷×", "ßœœððþþø÷×"},  // lower-cased, never mapped to a base letter
      {"ĀŁŻ", "āłż"},                // outside Latin-1: lower case only
      {"ΑΒΓ Δ", "αβγ δ"},
      {"\u212a\u212b", "ka"},  // Kelvin and Ångström signs lower to k and å
      {"Mi Carpeta_2024.bak", "mi carpeta_2024.bak"},
      {"", ""},
      {"A\xff"
       "B",
       "a\xff"
       "b"},  // bytes that are not UTF-8 stay as they are
      {"É\xc3", "e\xc3"},
      {"\xed\xa0\x80X", "\xed\xa0\x80x"},  // an encoded surrogate is not UTF-8 either
  };
  for (const Case& c : cases) EXPECT_EQ(fold(c.in), c.want) << c.in;
}

// Lower case is all that is done to letters: a letter that is lower case
// already keeps its form, and a combining mark is dropped, never mapped.
TEST(Fold, LowerCaseOnlyNeverCaseFolding) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"\u0131spanak", "\u0131spanak"},                          // ıspanak: the dotless ı is not i
      {"\u0130SPANAK", "ispanak"},                               // İ lowers to i
      {"\u03bf\u03b4\u03bf\u03c2", "\u03bf\u03b4\u03bf\u03c2"},  // οδος: the final ς stays
      {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c3"},  // ΟΔΟΣ
      {"\u017f \u00b5 \u03d0\u03d1\u03d5\u03d6\u03f0\u03f1\u03f5 \u1e9b \u1fbe",
       "\u017f \u00b5 \u03d0\u03d1\u03d5\u03d6\u03f0\u03f1\u03f5 \u1e9b \u1fbe"},  // ſ µ ϐϑϕϖϰϱϵ ẛ ι
      {"\u1c80\u1c81\u1c82\u1c83\u1c84\u1c85\u1c86\u1c87\u1c88",
       "\u1c80\u1c81\u1c82\u1c83\u1c84\u1c85\u1c86\u1c87\u1c88"},  // the old Cyrillic letter forms
      {"x\u0345x", "xx"},    // the combining ypogegrammeni is a combining mark like the others
      {"\u1e9e", "\u00df"},  // ẞ lowers to ß
      {"\u1f88", "\u1f80"},  // ᾈ lowers to ᾀ, one character
      {"\u13a0", "\uab70"},  // Cherokee lowers to its small letter
      {"\u00c1\u0131", "a\u0131"},
  };
  for (const Case& c : cases) EXPECT_EQ(fold(c.in), c.want) << c.in;
}

// Every code point, alone and after an ASCII letter (the two paths of the
// fold), against the simple lower-case mapping of the Unicode data followed
// by the accent table and the dropping of combining marks.
TEST(Fold, EveryCodePointIsLoweredThenStrippedOfItsAccent) {
  const struct {
    char base;
    std::u32string_view letters;
  } table[] = {{'a', U"áàâäãå"}, {'e', U"éèêë"}, {'i', U"íìîï"}, {'o', U"óòôöõ"},
               {'u', U"úùûü"},   {'n', U"ñ"},    {'c', U"ç"},    {'y', U"ýÿ"}};
  std::map<char32_t, char> accents;
  for (const auto& row : table) {
    for (const char32_t l : row.letters) accents[l] = row.base;
  }
  ASSERT_EQ(accents.size(), 27u);
  std::vector<std::string> wrong;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const auto lower = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
    std::string want;
    if (auto a = accents.find(lower); a != accents.end()) {
      want = a->second;
    } else if (lower < 0x300 || lower > 0x36F) {
      base::AppendRune(want, lower);
    }
    std::string in;
    base::AppendRune(in, cp);
    if ((fold(in) != want || fold("X" + in) != "x" + want) && wrong.size() < 20) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      wrong.push_back(hex);
    }
  }
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST(Fold, IntoReusesTheBuffer) {
  std::string out = "previous content that is long";
  foldInto("ÁRBOL", out);
  EXPECT_EQ(out, "arbol");
  foldInto("XY", out);
  EXPECT_EQ(out, "xy");
}

TEST(Fold, SetIsNullWhenEmptyAndHoldsTrimmedFoldedNames) {
  EXPECT_EQ(foldSet({}), nullptr);
  auto set = foldSet({" Node_Modules ", "Tésis", "\tBUILD\n"});
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(*set, (FoldedSet{"node_modules", "tesis", "build"}));
}

bool matches(const char* term, const char* name) {
  auto m = NewMatcher(term);
  EXPECT_TRUE(m.has_value()) << term;
  return m.has_value() && (*m)->Match(name);
}

TEST(Match, PlainTermsAndPatterns) {
  struct Case {
    const char* term;
    const char* name;
    bool want;
  } cases[] = {
      {"tesis", "Tesis", true},
      {"tesis", "Tesis 2024", true},
      {"tesis", "Mi tesis", true},
      {"tesis*", "Tesis", true},
      {"tesis*", "Tesis 2024", true},
      {"tesis*", "Mi tesis", false},
      {"cancion", "Mi Canción favorita", true},
      {"  CANCIÓN ", "canción", true},
      {"ECOLE", "École", true},
      {"o", "ø", false},
      {"ae", "æ", false},
      {"?", "é", true},
      {"?", "a", true},
      {"?", "ab", false},
      {"??", "日本", true},
      {"[a-c]*", "Álbum", true},
      {"[a-c]*", "Dato", false},
      {"[é]", "E", true},
      {"[^a]", "b", true},
      {"[^a]", "á", false},
      {"[^a-c]", "d", true},
      {"[ab-dx]", "c", true},
      {"[ab-dx]", "x", true},
      {"[ab-dx]", "e", false},
      {"[α-ω]", "Λ", true},
      {"a]b-c", "A]B-C", true},  // `]` and `-` outside a class are plain characters
      {"a\\*", "a\\xyz", true},  // no escape character
      {"a\\*", "a*", false},
      {"*", "", true},  // a run of no characters
      {"*x*", "xx", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*.bak", "copia.BAK", true},
      {"*.bak", "copia.bak.old", false},
      {"a*", "a", true},
      {"?a*", "ba", true},
      // Names that are not UTF-8 still match character by character.
      {"?", "\xff", true},
      {"a?c",
       "a\xff"
       "c",
       true},
      {"a*", "a\xff\xfe", true},
      {"b",
       "a\xff"
       "b",
       true},
      {"[^a]", "\xff", true},
  };
  for (const Case& c : cases) EXPECT_EQ(matches(c.term, c.name), c.want) << c.term << " ~ " << c.name;
}

// Names that lower case keeps apart stay apart, in plain terms, patterns
// and the exclusion set alike.
TEST(Match, LettersLowerCaseAlreadyKeepTheirForm) {
  struct Case {
    const char* term;
    const char* name;
    bool want;
  } cases[] = {
      {"\u0131spanak", "\u0131spanak", true},  // ıspanak
      {"ispanak", "\u0131spanak", false},
      {"ISPANAK", "\u0131spanak", false},
      {"ispanak", "\u0130SPANAK", true},  // İSPANAK
      {"\u0131spanak", "\u0130SPANAK", false},
      {"[^a-z]*", "\u0131spanak", true},
      {"[^a-z]*", "\u0130spanak", false},
      {"?spanak", "\u0131spanak", true},
      {"\u03bf\u03b4\u03bf\u03c3", "\u03bf\u03b4\u03bf\u03c2", false},  // οδοσ ~ οδος
      {"\u03bf\u03b4\u03bf\u03c3", "\u039f\u0394\u039f\u03a3", true},   // οδοσ ~ ΟΔΟΣ
      {"*\u03c2", "\u03bf\u03b4\u03bf\u03c2", true},
      {"xx", "x\u0345x", true},
      {"x?x", "x\u0345x", false},
      {"s", "\u017f", false},       // ſ
      {"\u03bc", "\u00b5", false},  // μ ~ µ
  };
  for (const Case& c : cases) EXPECT_EQ(matches(c.term, c.name), c.want) << c.term << " ~ " << c.name;

  auto excluded = foldSet({"\u0131spanak", "\u039f\u0394\u039f\u03a3"});
  ASSERT_NE(excluded, nullptr);
  EXPECT_TRUE(excluded->contains(fold("\u0131SPANAK")));
  EXPECT_FALSE(excluded->contains(fold("ispanak")));
  EXPECT_FALSE(excluded->contains(fold("\u0130spanak")));
  EXPECT_TRUE(excluded->contains(fold("\u03bf\u03b4\u03bf\u03c3")));
  EXPECT_FALSE(excluded->contains(fold("\u03bf\u03b4\u03bf\u03c2")));
}

TEST(Match, KeepsTheFoldedPatternAndKnowsWhenItIsAGlob) {
  auto plain = NewMatcher("  Canción \t");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ((*plain)->pattern(), "cancion");
  EXPECT_FALSE((*plain)->glob());
  for (const char* term : {"Tesis*", "a?", "[ab]"}) {
    auto m = NewMatcher(term);
    ASSERT_TRUE(m.has_value()) << term;
    EXPECT_TRUE((*m)->glob()) << term;
  }
}

TEST(Match, RejectsEmptyTerms) {
  for (const char* term : {"", " ", "\t\n", "\u00a0\u3000"}) {
    auto m = NewMatcher(term);
    ASSERT_FALSE(m.has_value()) << term;
    EXPECT_EQ(m.error().message(), "el término de búsqueda está vacío");
  }
}

TEST(Match, RejectsMalformedPatternsAnywhere) {
  for (const char* term :
       {"[", "[]", "[]]", "[^]", "a[b", "[a-]", "[-a]", "[a-c-e]", "[a-z", "[^", "x*[", "abc*?[z", "*[]*", "[a]*[b"}) {
    auto m = NewMatcher(term);
    ASSERT_FALSE(m.has_value()) << term;
    EXPECT_TRUE(Is(m.error(), ErrBadPattern)) << term;
    EXPECT_EQ(m.error().message(), "patrón inválido \"" + std::string(term) + "\": syntax error in pattern");
  }
  // The message quotes the term as typed, before trimming and folding.
  auto m = NewMatcher(" Tesis[\t");
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error().message(), "patrón inválido \" Tesis[\\t\": syntax error in pattern");
}

// Many stars against a long name that almost matches: a matcher that
// backtracks over every star would take years here.
TEST(Match, ManyStarsStayFast) {
  auto m = NewMatcher("*a*a*a*a*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(m.has_value());
  const std::string name(10000, 'a');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE((*m)->Match(name));
  EXPECT_TRUE((*m)->Match(name + "b"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Match, SharedAcrossThreads) {
  auto m = NewMatcher("canción*");
  ASSERT_TRUE(m.has_value());
  const MatcherRef matcher = *m;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const std::string n = std::to_string(i + t);
        if (!matcher->Match("CANCIÓN " + n) || matcher->Match("mi canción " + n)) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace search
