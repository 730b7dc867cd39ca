// A search described once: the term as typed, what is searched and the
// modification period, validated and compiled by New.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/time.h"
#include "period/period.h"
#include "search/match.h"
#include "search/search.h"

namespace query {

enum class Kind { Folders, Projects, Apps };

extern const base::Error ErrNothingToSearch;  // "no hay nada que buscar"
extern const base::Error ErrAppsByDate;       // "las apps no se pueden filtrar por fecha de modificación"

// Where and how a walk of the query goes, beyond the query itself. The command
// line and the interactive mode fill it alike, so their walks cannot drift apart.
struct Scope {
  std::string Root;                  // resolved, absolute
  bool Hidden = false;               // enter and report hidden and system folders
  std::vector<std::string> Exclude;  // names neither reported nor entered
  bool Prune = false;                // do not enter a reported folder (with sizes: nothing counted twice)
};

struct Query {
  std::string Term;  // exactly as received
  query::Kind Kind = query::Kind::Folders;
  period::Range Period;
  search::MatcherRef Matcher;  // null exactly when Term is empty

  std::string Describe() const;
  std::string Found(std::int64_t count) const;
  bool Match(std::string_view name) const;
  // The walk's settings: the matcher, kind and period of the query with the
  // scope; Workers stays the walker's default.
  search::Options Options(Scope scope) const;
};

base::Result<Query> New(std::string_view term, Kind kind, std::string_view period_text, base::Time now);

}  // namespace query
