// Assembly of the application list: every candidate path is cleaned, tested
// against the disk once per list, and the three sources are merged so that a
// program found in several of them is listed once. Paths compare by the
// platform's folder key (base::path::FolderKey: on Windows either separator
// and any letter case) and nothing else: no ".." resolution, no short names.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <unordered_set>

#include "apps/apps_internal.h"
#include "base/path.h"
#include "base/text.h"
#include "pathutil/pathutil.h"

namespace apps {

namespace {

// A decimal integer with an optional sign that fits 64 bits (an icon index).
bool isInteger(std::string_view s) {
  const bool plus = !s.empty() && s[0] == '+';
  if (plus) s.remove_prefix(1);
  const std::size_t digits = !plus && !s.empty() && s[0] == '-' ? 1 : 0;
  if (s.size() == digits || s.find_first_not_of("0123456789", digits) != std::string_view::npos) {
    return false;
  }
  std::int64_t v;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

// The offset of ".exe" in any letter case. Only ASCII letters are folded, so
// the offset is one of `s` itself: lower-casing the whole text would shift it
// after letters whose lower case has another length (İ, Ⱥ).
std::size_t findExe(std::string_view s) {
  for (std::size_t i = 0; i + 4 <= s.size(); ++i) {
    if (s[i] == '.' && (s[i + 1] | 0x20) == 'e' && (s[i + 2] | 0x20) == 'x' && (s[i + 3] | 0x20) == 'e') return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string trimSpace(std::string_view s) { return std::string(base::TrimSpace(s)); }

bool rejected(std::string_view path) {
  constexpr char sep = base::path::kSeparator;
  const std::string key = base::path::FolderKey(path);
  if (key.size() <= 2 || base::path::IsUnc(key)) return true;
  const std::string slashed = key + sep;
  if (key[1] == ':' && std::string_view(slashed).substr(2).starts_with(std::string{sep} + "windows" + sep)) {
    return true;
  }
  return slashed.find(std::string{sep} + "package cache" + sep) != std::string::npos;
}

bool usable(std::string_view path) { return base::path::IsAbsolute(path) && !rejected(path); }

bool isDir(const Probe& probe, const std::string& path) { return usable(path) && probe.isDir(path); }

bool isFile(const Probe& probe, const std::string& path) { return usable(path) && probe.isFile(path); }

bool isExe(std::string_view path) {
  const std::string_view name = base::path::BaseName(path);
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && base::FoldCase(name.substr(dot)) == ".exe";
}

bool isUninstaller(std::string_view path) {
  const std::string name = base::LowerCase(base::path::BaseName(path));
  return name.starts_with("unins") || name.find("uninstall") != std::string::npos;
}

bool within(std::string_view path, std::string_view folder) {
  return base::path::FolderKey(path).starts_with(base::path::FolderKey(folder) + base::path::kSeparator);
}

std::string cleanPath(std::string_view text) {
  std::string s = trimSpace(text);
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == '"') ++b;
  while (e > b && s[e - 1] == '"') --e;
  s = trimSpace(std::string_view(s).substr(b, e - b));
  return std::string(base::path::TrimTrailingSeparators(s));  // a root keeps its own
}

std::optional<std::string> quoted(std::string_view text) {
  if (text.empty() || text[0] != '"') return std::nullopt;
  const auto close = text.find('"', 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(1, close - 1));
}

std::string iconFile(std::string_view text) {
  std::string s = trimSpace(text);
  if (auto q = quoted(s)) return cleanPath(*q);
  const auto comma = s.rfind(',');
  if (comma != std::string::npos && isInteger(trimSpace(std::string_view(s).substr(comma + 1)))) {
    s.resize(comma);
  }
  return cleanPath(s);
}

std::string commandExe(std::string_view text) {
  const std::string s = trimSpace(text);
  if (auto q = quoted(s)) return cleanPath(*q);
  if (!s.empty() && s[0] == '"') return {};
  const auto at = findExe(s);
  if (at == std::string::npos) return {};
  return cleanPath(std::string_view(s).substr(0, at + 4));
}

std::string baseName(std::string_view path) { return std::string(base::path::BaseName(path)); }

std::string exeName(std::string_view path) {
  std::string name = baseName(path);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string dirOf(std::string_view path) { return std::string(base::path::Parent(path)); }

std::vector<std::string> existingExes(const std::vector<std::string>& paths, const Probe& probe) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto& raw : paths) {
    std::string p = cleanPath(raw);
    const std::string key = base::path::FolderKey(p);
    if (seen.contains(key) || !isExe(p) || !isFile(probe, p)) continue;
    seen.insert(key);
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<Shortcut> existingLinks(const std::vector<Shortcut>& links, const Probe& probe) {
  std::vector<Shortcut> out;
  std::unordered_set<std::string> seen;
  for (const auto& link : links) {
    std::string target = cleanPath(link.target);
    const std::string key = base::path::FolderKey(target);
    if (seen.contains(key) || !isExe(target) || isUninstaller(target) || !isFile(probe, target)) {
      continue;
    }
    seen.insert(key);
    out.push_back({link.name, std::move(target)});
  }
  return out;
}

std::string mainExe(const Entry& e, const std::string& registeredDir, const Probe& probe) {
  std::string icon = iconFile(e.displayIcon);
  if (!isExe(icon) || isUninstaller(icon) || !isFile(probe, icon)) return {};
  if (!registeredDir.empty() && !within(icon, registeredDir)) return {};
  return icon;
}

std::string fallbackDir(const Entry& e, const Probe& probe) {
  const std::string icon = iconFile(e.displayIcon);
  if (isFile(probe, icon)) return dirOf(icon);
  const std::string cmd = commandExe(e.uninstall);
  if (isFile(probe, cmd)) return dirOf(cmd);
  return {};
}

std::optional<App> fromEntry(const Entry& e, const Probe& probe) {
  std::string name = trimSpace(e.name);
  if (e.hidden || name.empty()) return std::nullopt;
  std::string registered = cleanPath(e.installLocation);
  if (!isDir(probe, registered)) registered.clear();
  std::string exe = mainExe(e, registered, probe);
  std::string dir;
  if (!exe.empty()) {
    dir = dirOf(exe);
  } else if (!registered.empty()) {
    dir = registered;
  } else {
    dir = fallbackDir(e, probe);
  }
  if (dir.empty()) return std::nullopt;
  return App{std::move(name), std::move(dir), std::move(exe), trimSpace(e.publisher), trimSpace(e.version)};
}

void withAppPath(App& app, const std::vector<std::string>& exes) {
  if (!app.Exe.empty()) return;
  const std::string* found = nullptr;
  for (const auto& exe : exes) {
    if (!within(exe, app.Dir)) continue;
    if (found != nullptr) return;  // more than one: no telling which is the main one
    found = &exe;
  }
  if (found == nullptr) return;
  app.Exe = *found;
  app.Dir = dirOf(*found);
}

bool accepts(const App& app, const NameFilter& filter) {
  if (!filter) return true;
  if (filter(app.Name)) return true;
  // The program's own name by this platform's separators (on Linux a
  // backslash belongs to the name).
  if (app.Exe.empty()) return false;
  std::string name(base::path::BaseName(app.Exe));
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return filter(name);
}

std::vector<App> finish(std::vector<App> list, const NameFilter& filter) {
  struct Keyed {
    std::string name, dir;
    App app;
  };
  std::vector<Keyed> kept;
  std::unordered_set<std::string> identities;
  for (auto& app : list) {
    std::string name = base::LowerCase(app.Name);
    std::string dir = base::path::FolderKey(app.Dir);
    std::string identity = name + "|" + dir;
    if (identities.contains(identity) || !accepts(app, filter)) continue;
    identities.insert(std::move(identity));
    kept.push_back({std::move(name), std::move(dir), std::move(app)});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
    if (a.name != b.name) return a.name < b.name;  // std::string compares bytes as unsigned
    return a.dir < b.dir;
  });
  std::vector<App> out;
  out.reserve(kept.size());
  for (auto& k : kept) out.push_back(std::move(k.app));
  return out;
}

std::vector<App> build(const std::vector<Entry>& entries, const std::vector<std::string>& appPaths,
                       const std::vector<Shortcut>& links, const NameFilter& filter, const Probe& probe) {
  const std::vector<std::string> appExes = existingExes(appPaths, probe);
  const std::vector<Shortcut> kept = existingLinks(links, probe);
  std::vector<std::string> candidates = appExes;
  for (const auto& link : kept) candidates.push_back(link.target);
  const std::vector<std::string> known = existingExes(candidates, probe);

  std::vector<App> list;
  std::unordered_set<std::string> taken;
  for (const auto& e : entries) {
    auto app = fromEntry(e, probe);
    if (!app) continue;
    if (app->Exe.empty()) withAppPath(*app, appExes);
    if (app->Exe.empty()) withAppPath(*app, known);
    if (!app->Exe.empty()) taken.insert(base::path::FolderKey(app->Exe));
    list.push_back(std::move(*app));
  }
  for (const auto& link : kept) {
    std::string key = base::path::FolderKey(link.target);
    if (taken.contains(key)) continue;
    taken.insert(std::move(key));
    list.push_back(App{link.name, dirOf(link.target), link.target, {}, {}});
  }
  // fromAppPaths: executables that nothing above claimed.
  for (const auto& exe : appExes) {
    if (taken.contains(base::path::FolderKey(exe))) continue;
    list.push_back(App{exeName(exe), dirOf(exe), exe, {}, {}});
  }
  return finish(std::move(list), filter);
}

}  // namespace apps
