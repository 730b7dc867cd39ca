#include "query/query.h"

#include <utility>

#include "humanize/humanize.h"

namespace query {

const base::Error ErrNothingToSearch("no hay nada que buscar");
const base::Error ErrAppsByDate("las apps no se pueden filtrar por fecha de modificación");

base::Result<Query> New(std::string_view term, Kind kind, std::string_view period_text, base::Time now) {
  // The order of the checks decides which error a user sees first.
  if (term.empty() && kind == Kind::Folders && period_text.empty()) return base::Fail(ErrNothingToSearch);
  if (kind == Kind::Apps && !period_text.empty()) return base::Fail(ErrAppsByDate);

  Query q;
  q.Term = std::string(term);
  q.Kind = kind;
  if (!term.empty()) {
    auto matcher = search::NewMatcher(term);
    if (!matcher) return base::Fail(matcher.error());
    q.Matcher = std::move(*matcher);
  }
  if (!period_text.empty()) {
    auto range = period::Parse(period_text, now);
    if (!range) return base::Fail(range.error());
    q.Period = std::move(*range);
  }
  return q;
}

std::string Query::Describe() const {
  std::string out;
  auto word = [&out](std::string_view w) {
    if (!out.empty()) out += ' ';
    out += w;
  };
  if (Kind == Kind::Projects) {
    word("proyectos");
  } else if (Kind == Kind::Apps) {
    word("apps");
  } else if (Term.empty() || !Period.Label.empty()) {
    word("carpetas");
  }
  if (!Term.empty()) word("\"" + Term + "\"");
  if (!Period.Label.empty()) {
    word(Kind == Kind::Projects ? "modificados" : "modificadas");
    word(Period.Label);
  }
  return out;
}

std::string Query::Found(std::int64_t count) const {
  switch (Kind) {
    case Kind::Projects: return humanize::Count(count, "proyecto encontrado", "proyectos encontrados");
    case Kind::Apps: return humanize::Count(count, "app encontrada", "apps encontradas");
    default: return humanize::Count(count, "carpeta encontrada", "carpetas encontradas");
  }
}

bool Query::Match(std::string_view name) const { return !Matcher || Matcher->Match(name); }

search::Options Query::Options(Scope scope) const {
  search::Options opts;
  opts.Root = std::move(scope.Root);
  opts.Matcher = Matcher;
  opts.IncludeHidden = scope.Hidden;
  opts.Projects = Kind == Kind::Projects;
  opts.ModifiedAfter = Period.After;
  opts.ModifiedBefore = Period.Before;
  opts.Prune = scope.Prune;
  opts.Exclude = std::move(scope.Exclude);
  return opts;
}

}  // namespace query
