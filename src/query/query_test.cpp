#include "query/query.h"

#include <gtest/gtest.h>

#include <string>

namespace query {
namespace {

Query mustNew(std::string_view term, Kind kind, std::string_view period_text) {
  auto q = New(term, kind, period_text, base::Now());
  EXPECT_TRUE(q.has_value()) << term << " / " << period_text << ": " << (q ? "" : q.error().message());
  return q.value_or(Query{});
}

TEST(Query, NewChecksInOrder) {
  const base::Time now = base::Now();
  auto nothing = New("", Kind::Folders, "", now);
  ASSERT_FALSE(nothing.has_value());
  EXPECT_TRUE(Is(nothing.error(), ErrNothingToSearch));
  EXPECT_EQ(nothing.error().message(), "no hay nada que buscar");

  // Apps by date is refused before the term is looked at.
  for (const char* term : {"", "chrome", "tesis["}) {
    auto apps = New(term, Kind::Apps, "hoy", now);
    ASSERT_FALSE(apps.has_value()) << term;
    EXPECT_TRUE(Is(apps.error(), ErrAppsByDate)) << term;
    EXPECT_EQ(apps.error().message(), "las apps no se pueden filtrar por fecha de modificación");
  }

  auto spaces = New("   ", Kind::Folders, "", now);
  ASSERT_FALSE(spaces.has_value());
  EXPECT_EQ(spaces.error().message(), "el término de búsqueda está vacío");

  // The term is compiled before the period is parsed.
  auto pattern = New("tesis[", Kind::Folders, "pasado", now);
  ASSERT_FALSE(pattern.has_value());
  EXPECT_TRUE(Is(pattern.error(), search::ErrBadPattern));

  auto when = New("tesis", Kind::Folders, "pasado", now);
  ASSERT_FALSE(when.has_value());
  EXPECT_TRUE(Is(when.error(), period::ErrInvalidPeriod));
  EXPECT_EQ(when.error().message().rfind("periodo no válido \"pasado\": usa hoy", 0), 0u);
}

TEST(Query, EmptyTermMatchesEverything) {
  for (auto [kind, period_text] : {std::pair{Kind::Projects, ""}, {Kind::Apps, ""}, {Kind::Folders, "hoy"}}) {
    Query q = mustNew("", kind, period_text);
    EXPECT_EQ(q.Matcher, nullptr);
    EXPECT_TRUE(q.Match("cualquier cosa"));
  }
}

TEST(Query, KeepsTheTermAsTypedAndMatchesFolded) {
  Query q = mustNew("  Canción ", Kind::Folders, "");
  EXPECT_EQ(q.Term, "  Canción ");
  ASSERT_NE(q.Matcher, nullptr);
  EXPECT_EQ(q.Matcher->pattern(), "cancion");
  EXPECT_TRUE(q.Match("MI CANCION"));
  EXPECT_FALSE(q.Match("canto"));
  EXPECT_EQ(q.Describe(), "\"  Canción \"");
}

TEST(Query, Describe) {
  struct Case {
    Kind kind;
    const char* term;
    const char* period;
    const char* want;
  } cases[] = {
      {Kind::Folders, "informe", "", "\"informe\""},
      {Kind::Folders, "", "hoy", "carpetas modificadas hoy"},
      {Kind::Folders, "informe", "semana", "carpetas \"informe\" modificadas en los últimos 7 días"},
      {Kind::Projects, "", "", "proyectos"},
      {Kind::Projects, "web", "ayer", "proyectos \"web\" modificados ayer"},
      {Kind::Apps, "chrome", "", "apps \"chrome\""},
      {Kind::Apps, "", "", "apps"},
      {Kind::Projects, "", "2026-09-01", "proyectos modificados desde el 01/09/2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(mustNew(c.term, c.kind, c.period).Describe(), c.want) << c.want;
}

TEST(Query, Found) {
  struct Case {
    Kind kind;
    std::int64_t count;
    const char* want;
  } cases[] = {
      {Kind::Folders, 1, "1 carpeta encontrada"},          {Kind::Folders, 0, "0 carpetas encontradas"},
      {Kind::Folders, 1234, "1,234 carpetas encontradas"}, {Kind::Projects, 1, "1 proyecto encontrado"},
      {Kind::Projects, 2, "2 proyectos encontrados"},      {Kind::Apps, 1, "1 app encontrada"},
      {Kind::Apps, 1000000, "1,000,000 apps encontradas"},
  };
  for (const Case& c : cases) {
    Query q;
    q.Kind = c.kind;
    EXPECT_EQ(q.Found(c.count), c.want);
  }
}

TEST(Query, OptionsCarryTheQueryAndTheScope) {
  Query q = mustNew("web", Kind::Projects, "ayer");
  search::Options opts =
      q.Options({.Root = "/raiz", .Hidden = true, .Exclude = {"node_modules", "venv"}, .Prune = true});
  EXPECT_EQ(opts.Root, "/raiz");
  EXPECT_EQ(opts.Matcher, q.Matcher);
  EXPECT_TRUE(opts.IncludeHidden);
  EXPECT_TRUE(opts.Projects);
  ASSERT_TRUE(opts.ModifiedAfter && opts.ModifiedBefore);
  EXPECT_EQ(opts.ModifiedAfter, q.Period.After);
  EXPECT_EQ(opts.ModifiedBefore, q.Period.Before);
  EXPECT_TRUE(opts.Prune);
  EXPECT_EQ(opts.Exclude, (std::vector<std::string>{"node_modules", "venv"}));
  EXPECT_LE(opts.Workers, 0);

  search::Options plain = mustNew("x", Kind::Folders, "").Options({.Root = "/"});
  EXPECT_FALSE(plain.Projects);
  EXPECT_FALSE(plain.IncludeHidden);
  EXPECT_FALSE(plain.Prune);
  EXPECT_TRUE(plain.Exclude.empty());
  EXPECT_FALSE(plain.ModifiedAfter || plain.ModifiedBefore);
}

}  // namespace
}  // namespace query
