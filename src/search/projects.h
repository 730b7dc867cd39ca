// Project folders, recognised by marker files or folders directly inside them
// (go.mod, package.json, a .sln file, a .git folder...) and tagged with the
// kinds found, e.g. "Go, Rust".
#pragma once

#include <string>
#include <string_view>

#include "search/listing.h"

namespace search {

// Kind index (0..12) of an entry name lowered by base::LowerCase, or -1 for
// no marker.
int markerKind(std::string_view loweredName);

// The folder's project label, or empty when the listing holds no marker.
std::string detectProject(const Listing& listing, std::string& scratch);

}  // namespace search
