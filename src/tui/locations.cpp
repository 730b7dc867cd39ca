#include "tui/locations.h"

#include <unordered_set>

#include "base/path.h"
#include "pathutil/pathutil.h"
#include "platform/files.h"

namespace tui {
std::string recentName(std::string_view path) {
  std::string_view name = base::path::BaseName(path);
  if (name.empty() || base::path::RootLength(name) == name.size()) name = path;  // a root: shown whole
  return "Reciente: " + std::string(name);
}

std::vector<Location> buildLocations(const std::vector<config::Location>& configured,
                                     const std::vector<std::string>& recent, const LocationProbes& probes) {
  PlatformLists platform = probes.platform();
  std::vector<Location> candidates;
  for (const config::Location& loc : configured) {
    if (auto path = probes.resolve(loc.Path)) candidates.push_back({loc.Name, *path});
  }
  candidates.insert(candidates.end(), platform.user.begin(), platform.user.end());
  if (auto cwd = probes.workingDir()) candidates.push_back({"Carpeta actual", *cwd});
  for (const std::string& path : recent) candidates.push_back({recentName(path), path});
  candidates.insert(candidates.end(), platform.system.begin(), platform.system.end());

  // The first occurrence of a folder wins: a configured location hides the
  // standard folder or drive it names, under the user's own name. Folders
  // are the same by the platform's rule (FolderKey): on Linux, names that
  // differ in case are different folders.
  std::vector<Location> out;
  std::unordered_set<std::string> taken;
  for (Location& c : candidates) {
    if (c.Path.empty()) continue;
    std::string key = base::path::FolderKey(c.Path);
    if (taken.contains(key) || !probes.isFolder(c.Path)) continue;
    taken.insert(std::move(key));
    out.push_back(std::move(c));
  }
  return out;
}

LocationProbes systemProbes() {
  LocationProbes p;
  p.platform = platformLocations;
  p.workingDir = []() -> std::optional<std::string> {
    auto cwd = platform::AbsPath(".");
    if (!cwd) return std::nullopt;
    return *cwd;
  };
  p.resolve = [](const std::string& path) -> std::optional<std::string> {
    auto resolved = pathutil::Resolve(path);
    if (!resolved) return std::nullopt;
    return *resolved;
  };
  p.isFolder = [](const std::string& path) { return platform::Stat(path).kind == platform::Kind::Folder; };
  return p;
}

std::vector<Location> defaultLocations(const std::vector<config::Location>& configured,
                                       const std::vector<std::string>& recent) {
  // Drives are probed here, before the first frame: one without a medium
  // must fail at once rather than ask the user.
  const platform::QuietDrives quiet;
  return buildLocations(configured, recent, systemProbes());
}

}  // namespace tui
