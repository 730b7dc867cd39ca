// Whether a walk would report a given folder, decided without the walk: the
// folders on the way from the walk's root down to it are looked up one by
// one (search/probe.h) and put to the walk's own tests (search/rules.h), in
// the walk's order. The interactive mode asks it about the folders the user
// chose before, to show them before the walk reaches them.
//
// The answer is the walk's, as the disk stands now:
//  - the folder lies below the root, by the platform's rule for the same
//    folder (base::path::SameFolder), and is not the root;
//  - every folder on the way, the folder included, is a folder the walk
//    looks at (not hidden unless hidden ones are included, not excluded),
//    and every one above it is one the walk enters: it can be listed, it is
//    no link, no folder already met above it (a bind mount), not a reported
//    folder when reported folders are not entered, and in project mode no
//    project folder;
//  - the folder itself passes the name and period tests, and in project mode
//    is a project folder, with the same label.
// Only the folders on the way are looked up, never listed, except in project
// mode, where a project folder is known only from its listing: there each
// folder below the root on the way, and the folder itself, is listed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "search/search.h"

namespace search {

// The Result the walk with `opts` would send for the folder at `path`, spelt
// as the walk spells it (its root as given, then the names as the listings
// give them); none when the walk would not report it.
std::optional<Result> WouldReport(const Options& opts, const std::string& path);

// WouldReport for each of `paths`, in their order, each folder once (two
// spellings of one folder give the first one's result). Folders on the way
// that several paths share are looked up once. A cancelled token stops it
// between two look-ups, with what it has.
std::vector<Result> WouldReportAll(const base::CancelToken& token, const Options& opts,
                                   const std::vector<std::string>& paths);

}  // namespace search
