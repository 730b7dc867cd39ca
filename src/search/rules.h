// The tests a walk puts to every folder it meets, written once for the walker
// (walk.cpp) and for the verdict on single folders (verdict.h), so that a
// folder shown before the walk reaches it is one the walk reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/time.h"
#include "platform/files.h"
#include "search/listing.h"
#include "search/match.h"
#include "search/search.h"

namespace search {

// Reads `opts`, which must outlive it.
class Rules {
 public:
  explicit Rules(const Options& opts)
      : opts_(opts), exclude_(foldSet(opts.Exclude)), folds_(exclude_ || (opts.Matcher && !opts.Projects)) {}
  Rules(const Rules&) = delete;
  Rules& operator=(const Rules&) = delete;

  const Options& options() const { return opts_; }

  // Whether a listed entry is a folder the walk looks at: a folder, not
  // hidden unless hidden ones are included, not excluded. Folded names are
  // needed for the exclusions and, outside project mode, for the matcher:
  // then the name is folded once into `buffer` and `folded` points at it for
  // accepts; otherwise `folded` is null.
  bool admits(const EntryKind& kind, std::string_view name, std::string& buffer, const std::string*& folded) const {
    folded = nullptr;
    if (!kind.folder) return false;
    if (kind.hidden && !opts_.IncludeHidden) return false;
    if (folds_) {
      foldInto(name, buffer);
      if (exclude_ && exclude_->contains(buffer)) return false;
      folded = &buffer;
    }
    return true;
  }

  // Whether the folder at `path`, named `name`, is reported: its name
  // matches and its modification time lies in the period. `folded` is the
  // name already folded, when the caller has it; `listed` the modification
  // time from the parent's listing, where it gave one: then the folder is not
  // opened a second time for it.
  bool accepts(const std::string& path, std::string_view name, const std::string* folded, std::int64_t listed) const {
    if (opts_.Matcher && !(folded ? opts_.Matcher->MatchFolded(*folded) : opts_.Matcher->Match(name))) return false;
    if (!opts_.ModifiedAfter && !opts_.ModifiedBefore) return true;
    const base::Result<base::Time> t =
        listed != kUnknownTime ? base::Time(std::chrono::nanoseconds(listed)) : platform::ModTime(path);
    if (!t) return false;
    if (opts_.ModifiedAfter && *t < *opts_.ModifiedAfter) return false;
    if (opts_.ModifiedBefore) return *t < *opts_.ModifiedBefore;
    return true;
  }

 private:
  const Options& opts_;
  const std::shared_ptr<const FoldedSet> exclude_;  // null when nothing is excluded
  const bool folds_;                                // admits needs the folded name
};

}  // namespace search
