#include "apps/apps_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "apps/apps_internal.h"
#include "apps/desktop.h"
#include "base/path.h"
#include "platform/files.h"

namespace apps {

namespace {

// A desktop entry is a few kilobytes, translations included.
constexpr std::size_t kMaxDesktopFile = 1 << 20;

bool statIs(const std::string& path, mode_t type) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

struct DesktopFile {
  std::string id;
  std::string path;
};

// Depth first, entries in name order; links to folders are not entered.
void listDesktopFiles(const std::string& dir, const std::string& idPrefix, std::vector<DesktopFile>& out) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::pair<std::string, bool>> entries;  // name, is folder
  while (const dirent* ent = ::readdir(d)) {
    const std::string name = ent->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(::dirfd(d), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      entries.emplace_back(name, true);
    } else if (name.size() > 8 && name.ends_with(".desktop")) {
      entries.emplace_back(name, false);
    }
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, folder] : entries) {
    if (folder) {
      listDesktopFiles(base::path::Join(dir, name), idPrefix + name + "-", out);
    } else {
      out.push_back({idPrefix + name, base::path::Join(dir, name)});
    }
  }
}

std::optional<App> fromDesktop(const DesktopEntry& e, const std::string& pathEnv) {
  std::string name = trimSpace(e.name);
  if (e.type != "Application" || e.noDisplay || e.hidden || name.empty()) return std::nullopt;
  App app{std::move(name), {}, resolveProgram(execProgram(e.exec), pathEnv), {}, {}};
  if (!app.Exe.empty()) {
    // A backslash is an ordinary character in a Linux name.
    app.Dir = std::string(base::path::Parent(app.Exe));
  } else if (std::string dir = cleanPath(e.path); base::path::IsAbsolute(dir) && statIs(dir, S_IFDIR)) {
    app.Dir = std::move(dir);
  } else {
    return std::nullopt;
  }
  return app;
}

}  // namespace

Probe diskProbe() {
  return Probe{
      [](const std::string& p) { return statIs(p, S_IFDIR); },
      [](const std::string& p) { return statIs(p, S_IFREG); },
  };
}

std::vector<std::string> applicationDirs(const EnvReader& env) {
  std::vector<std::string> dirs;
  auto add = [&](std::string_view base) {
    if (base::path::IsAbsolute(base)) dirs.push_back(base::path::Join(base, "applications"));
  };
  const char* dataHome = env("XDG_DATA_HOME");
  if (dataHome != nullptr && base::path::IsAbsolute(dataHome)) {
    add(dataHome);
  } else if (const char* home = env("HOME"); home != nullptr && base::path::IsAbsolute(home)) {
    add(base::path::Join(home, ".local/share"));
  }
  const char* dataDirs = env("XDG_DATA_DIRS");
  std::string_view list = dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share";
  while (true) {
    const auto colon = list.find(':');
    add(list.substr(0, colon));
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return dirs;
}

std::string resolveProgram(const std::string& program, const std::string& pathEnv) {
  if (program.empty()) return {};
  if (!base::path::IsBareName(program)) {
    return base::path::IsAbsolute(program) && statIs(program, S_IFREG) ? program : std::string();
  }
  std::string_view list = pathEnv;
  while (!list.empty()) {
    const auto colon = list.find(':');
    const std::string_view dir = list.substr(0, colon);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    if (!base::path::IsAbsolute(dir)) continue;  // never the current folder
    std::string candidate = base::path::Join(dir, program);
    if (statIs(candidate, S_IFREG) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::vector<App> desktopApps(const std::vector<std::string>& dirs, const std::string& pathEnv) {
  std::vector<App> list;
  std::unordered_set<std::string> ids;
  for (const auto& dir : dirs) {
    std::vector<DesktopFile> files;
    listDesktopFiles(dir, "", files);
    for (const auto& f : files) {
      if (!ids.insert(f.id).second) continue;
      // Never blocks on a FIFO or device named *.desktop; an unreadable entry is skipped.
      const auto text = platform::ReadBounded(f.path, kMaxDesktopFile);
      if (!text) continue;
      const auto Entry = parseDesktopEntry(*text);
      if (!Entry) continue;
      if (auto app = fromDesktop(*Entry, pathEnv)) list.push_back(std::move(*app));
    }
  }
  return list;
}

base::Result<std::vector<App>> Find(const NameFilter& filter) {
  const char* path = std::getenv("PATH");
  const auto dirs = applicationDirs([](const char* name) { return std::getenv(name); });
  return finish(desktopApps(dirs, path != nullptr ? path : ""), filter);
}

}  // namespace apps
