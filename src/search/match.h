// Accent- and case-insensitive name matching.
//
// `fold` maps a text to the form in which every name comparison happens:
// lower case (base::LowerCase, the simple lower-case mapping), combining
// diacritical marks U+0300 to U+036F dropped, and the 27 accented Latin-1
// letters replaced by their base letter ("Canción" and "CANCIÓN" both fold to
// "cancion"). Nothing else is mapped: "ø" is not "o", and a letter that is
// lower case already stays itself ("ı" is not "i", "ς" is not "σ"). A
// Matcher holds a folded term: a plain term matches any part of a name, a
// term with `*`, `?` or `[` is a wildcard pattern that must cover the whole
// name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/error.h"

namespace search {

class Matcher {
 public:
  // Whether `name` (not folded) matches. Safe to call from many threads.
  bool Match(std::string_view name) const;
  // The same for a name already folded by `fold`.
  bool MatchFolded(std::string_view folded) const;

  const std::string& pattern() const { return pattern_; }
  bool glob() const { return glob_; }

 private:
  friend base::Result<std::shared_ptr<const Matcher>> NewMatcher(std::string_view term);
  Matcher(std::string pattern, bool glob) : pattern_(std::move(pattern)), glob_(glob) {}

  std::string pattern_;  // trimmed and folded; never empty
  bool glob_;            // pattern holds at least one of * ? [
};

using MatcherRef = std::shared_ptr<const Matcher>;

// "syntax error in pattern": the cause of every malformed-pattern error.
extern const base::Error ErrBadPattern;

// Compiles a term. Errors: "el término de búsqueda está vacío", or
// "patrón inválido %q: syntax error in pattern" for a malformed pattern.
base::Result<MatcherRef> NewMatcher(std::string_view term);

std::string fold(std::string_view text);

// Folds `text` into `out` (cleared first); lets hot paths reuse one buffer.
void foldInto(std::string_view text, std::string& out);

using FoldedSet = std::unordered_set<std::string>;

// The folded, trimmed names; null for an empty list, so callers can skip the
// membership test entirely.
std::shared_ptr<const FoldedSet> foldSet(const std::vector<std::string>& names);

}  // namespace search
