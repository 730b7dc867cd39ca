// The system's locations on Linux: the home folder, the XDG user folders for
// the desktop, documents and downloads, and the mount points of local disks.
#include <array>
#include <string>

#include "base/path.h"
#include "platform/env.h"
#include "platform/files.h"
#include "tui/locations.h"

namespace tui {
namespace {

constexpr std::size_t kUserDirsLimit = 64 << 10;
constexpr std::size_t kMountsLimit = 4 << 20;

std::string_view trimBlank(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The folder of one user-dirs.dirs value: "$HOME/..." or an absolute path,
// double-quoted, with backslash escapes. Empty for any other form, and for
// "$HOME/..." without a home folder.
std::string userDirValue(std::string_view value, const std::string& home) {
  std::string text;
  if (!value.empty() && value.front() == '"') {
    std::size_t i = 1;
    for (; i < value.size() && value[i] != '"'; ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      text += value[i];
    }
    if (i == value.size()) return {};  // no closing quote
  } else {
    text = std::string(value);
  }
  constexpr std::string_view kHome = "$HOME";
  if (text.starts_with(kHome) && (text.size() == kHome.size() || base::path::IsSeparator(text[kHome.size()]))) {
    if (home.empty()) return {};
    return home + text.substr(kHome.size());
  }
  if (base::path::IsAbsolute(text)) return text;
  return {};
}

// Mount-table fields write space, tab, line feed and backslash as \ooo.
std::string unescapeMount(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const char a = s[i + 1], b = s[i + 2], c = s[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// A disk of this machine: a file system on a block device (or a ZFS dataset),
// not a memory, kernel, network or read-only image file system.
bool isLocalDisk(std::string_view source, std::string_view type) {
  static constexpr std::array<std::string_view, 8> kNotDisks = {"squashfs", "iso9660", "udf",   "erofs",
                                                                "cramfs",   "overlay", "tmpfs", "ramfs"};
  for (std::string_view t : kNotDisks) {
    if (type == t) return false;
  }
  if (type == "zfs") return true;
  return source.starts_with("/dev/") && !source.starts_with("/dev/loop");
}

bool isBootArea(std::string_view point) { return point == "/boot" || point.starts_with("/boot/"); }

}  // namespace

std::vector<Location> userLocations(const std::string& home, std::string_view userDirs) {
  struct Wanted {
    std::string_view var;
    std::string_view fallback;  // below home, when the file does not name it
    std::string_view name;      // shown in the form
  };
  static constexpr std::array<Wanted, 3> kWanted = {{
      {"XDG_DESKTOP_DIR", "Desktop", "Escritorio"},
      {"XDG_DOCUMENTS_DIR", "Documents", "Documentos"},
      {"XDG_DOWNLOAD_DIR", "Downloads", "Descargas"},
  }};
  std::array<std::optional<std::string>, 3> found;
  while (!userDirs.empty()) {
    std::size_t nl = userDirs.find('\n');
    std::string_view line = trimBlank(userDirs.substr(0, nl));
    userDirs.remove_prefix(nl == std::string_view::npos ? userDirs.size() : nl + 1);
    if (line.empty() || line.front() == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = trimBlank(line.substr(0, eq));
    for (std::size_t i = 0; i < kWanted.size(); ++i) {
      // The last assignment counts, as in a shell.
      if (name == kWanted[i].var) found[i] = userDirValue(trimBlank(line.substr(eq + 1)), home);
    }
  }

  std::vector<Location> out;
  out.push_back(home.empty() ? Location{} : Location{"Carpeta personal", home});
  for (std::size_t i = 0; i < kWanted.size(); ++i) {
    std::string path = found[i]       ? *found[i]
                       : home.empty() ? std::string()
                                      : base::path::Join(home, kWanted[i].fallback);
    if (path.empty()) {
      out.push_back({});
    } else {
      out.push_back({std::string(kWanted[i].name), std::move(path)});
    }
  }
  return out;
}

std::vector<Location> mountLocations(std::string_view mounts) {
  std::vector<Location> out;
  while (!mounts.empty()) {
    std::size_t nl = mounts.find('\n');
    std::string_view line = mounts.substr(0, nl);
    mounts.remove_prefix(nl == std::string_view::npos ? mounts.size() : nl + 1);
    // source, mount point, type, options, two numbers; separated by spaces.
    std::array<std::string_view, 3> Field;
    std::size_t n = 0;
    for (std::size_t pos = 0; n < Field.size() && pos < line.size();) {
      std::size_t start = line.find_first_not_of(" \t", pos);
      if (start == std::string_view::npos) break;
      std::size_t end = line.find_first_of(" \t", start);
      if (end == std::string_view::npos) end = line.size();
      Field[n++] = line.substr(start, end - start);
      pos = end;
    }
    if (n < Field.size()) continue;
    const std::string source = unescapeMount(Field[0]);
    const std::string point = unescapeMount(Field[1]);
    if (!base::path::IsAbsolute(point) || isBootArea(point)) continue;
    if (!isLocalDisk(source, Field[2])) continue;
    out.push_back({"Punto de montaje " + point, point});
  }
  return out;
}

PlatformLists platformLocations() {
  const std::string home = platform::HomeDir();
  std::string userDirs;
  if (auto configDir = platform::ConfigHome()) {
    userDirs = platform::ReadBounded(base::path::Join(*configDir, "user-dirs.dirs"), kUserDirsLimit).value_or("");
  }
  const std::string mounts = platform::ReadBounded("/proc/self/mounts", kMountsLimit).value_or("");
  return {userLocations(home, userDirs), mountLocations(mounts)};
}

}  // namespace tui
