#include "search/match.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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
    EXPECT_TRUE(is(m.error(), ErrBadPattern)) << term;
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
