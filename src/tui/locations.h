// The locations that the search form offers, built once at start: the
// user's own locations, the user's standard folders, the current folder, the
// recently chosen folders, and the system folders and drives, in that order,
// each folder once and only when it exists.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

namespace tui {

// One entry of the location selector.
struct Location {
  std::string Name;  // shown in the form
  std::string Path;  // absolute folder path

  bool operator==(const Location&) const = default;
};

// The list for the form: `configured` from the preferences, `recent` as
// LoadRecent gives it. Never fails; may be empty.
std::vector<Location> defaultLocations(const std::vector<config::Location>& configured,
                                       const std::vector<std::string>& recent);

// What the system offers. `user`: the profile, desktop, documents and
// downloads folders, in that order, an entry with empty name and path for
// each that cannot be found. `system`: the system folders, then the local
// drives (on Linux, the mount points of local disks).
struct PlatformLists {
  std::vector<Location> user;
  std::vector<Location> system;
};
PlatformLists platformLocations();

// The outside world as defaultLocations sees it, replaceable in tests.
struct LocationProbes {
  std::function<PlatformLists()> platform;
  std::function<std::optional<std::string>()> workingDir;                 // unset when unreadable
  std::function<std::optional<std::string>(const std::string&)> resolve;  // a configured path; unset on error
  std::function<bool(const std::string&)> isFolder;
};
LocationProbes systemProbes();

// defaultLocations with the given probes.
std::vector<Location> buildLocations(const std::vector<config::Location>& configured,
                                     const std::vector<std::string>& recent, const LocationProbes& probes);

// The name of a recent folder: "Reciente: " and its last name, or the whole
// path for a root such as C:\ or /.
std::string recentName(std::string_view path);

#ifdef _WIN32
// The drive entries for the logical-drive bit mask `mask`, asking `driveType`
// (GetDriveTypeW's answer for a root such as "D:\") about each letter.
std::vector<Location> driveLocations(std::uint32_t mask, const std::function<unsigned(const std::string&)>& driveType);
#else
// The user's folders from the home folder and the text of user-dirs.dirs
// (empty when there is none).
std::vector<Location> userLocations(const std::string& home, std::string_view userDirs);

// The mount points of local disks in a mount table's text
// (/proc/self/mounts), in table order, named "Punto de montaje " and the
// point.
std::vector<Location> mountLocations(std::string_view mounts);
#endif

}  // namespace tui
