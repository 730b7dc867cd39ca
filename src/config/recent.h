// The folders the user chose lately in the interactive mode, kept in
// "recientes.json" beside the configuration file: a JSON array of paths,
// most recent first, without duplicates, at most 20. The file is the only
// state; it is read whole and replaced whole, never left half-written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace config {

// How many folders the file keeps, whatever the preferences offer.
inline constexpr std::size_t kRecentMax = 20;

// The path of the recent-folders file: "recientes.json" in the folder of
// Path(); Path()'s error when that fails.
base::Result<std::string> RecentPath();

// At most `limit` stored folders that exist now, most recent first. Never
// fails: a missing, unreadable or malformed file gives an empty list, and a
// limit of 0 or less reads nothing.
std::vector<std::string> LoadRecent(std::int64_t limit);

// Every stored folder, at most 20, most recent first, whether it exists or
// not (nothing is looked up): what the interactive mode shows first when a
// search would report it. None when `limit`, the number the form offers, is
// 0 or less: the list is switched off. Never fails, as LoadRecent.
std::vector<std::string> StoredRecent(std::int64_t limit);

// The list once `path` is chosen: `path` at the front, unchanged, any entry
// equal to it by the platform's rule dropped (base::path::CaseKey: without
// regard to case on Windows, exactly on Linux), the first 20 kept.
std::vector<std::string> RecentAfterChoosing(const std::vector<std::string>& list, const std::string& path);

// Stores the list after choosing `path` (RecentAfterChoosing). The path is
// stored whether or not it exists. Creates the file's folder when needed.
base::Error AddRecent(const std::string& path);

}  // namespace config
