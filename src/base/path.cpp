#include "base/path.h"

#include <vector>

#include "base/text.h"

namespace base::path {

namespace {

#ifdef _WIN32
bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\", "\\.\pipe\": the
// prefix up to and including the separator after its second name.
std::size_t uncRootLength(std::string_view p) {
  std::size_t i = 2;
  if (IsDevicePath(p)) {
    i = 4;
    if (p.size() >= i + 2 && isDriveLetter(p[i]) && p[i + 1] == ':') {
      return p.size() > i + 2 && IsSeparator(p[i + 2]) ? i + 3 : i + 2;
    }
    if (p.size() >= i + 4 && (p[i] == 'U' || p[i] == 'u') && (p[i + 1] == 'N' || p[i + 1] == 'n') &&
        (p[i + 2] == 'C' || p[i + 2] == 'c') && IsSeparator(p[i + 3])) {
      i += 4;
    } else {
      while (i < p.size() && !IsSeparator(p[i])) ++i;  // the device name
      return i < p.size() ? i + 1 : i;
    }
  }
  for (int names = 0; names < 2; ++names) {
    while (i < p.size() && !IsSeparator(p[i])) ++i;
    if (i < p.size()) ++i;
  }
  return i;
}
#endif

}  // namespace

bool HasSeparator(std::string_view s) noexcept {
  for (char c : s)
    if (IsSeparator(c)) return true;
  return false;
}

std::size_t RootLength(std::string_view p) noexcept {
#ifdef _WIN32
  if (IsUnc(p)) return uncRootLength(p);
  if (p.size() >= 2 && isDriveLetter(p[0]) && p[1] == ':') return p.size() > 2 && IsSeparator(p[2]) ? 3 : 2;
  return !p.empty() && IsSeparator(p[0]) ? 1 : 0;
#else
  return !p.empty() && p[0] == '/' ? 1 : 0;
#endif
}

char DriveLetter(std::string_view p) noexcept {
#ifdef _WIN32
  if (p.size() >= 2 && isDriveLetter(p[0]) && p[1] == ':') return static_cast<char>(p[0] & ~0x20);
#else
  (void)p;
#endif
  return 0;
}

bool IsUnc(std::string_view p) noexcept { return p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1]); }

bool IsDevicePath(std::string_view p) noexcept {
#ifdef _WIN32
  return p.size() >= 4 && IsUnc(p) && (p[2] == '?' || p[2] == '.') && IsSeparator(p[3]);
#else
  (void)p;
  return false;
#endif
}

bool IsAbsolute(std::string_view p) noexcept {
#ifdef _WIN32
  return IsUnc(p) || (p.size() >= 3 && isDriveLetter(p[0]) && p[1] == ':' && IsSeparator(p[2]));
#else
  return !p.empty() && p[0] == '/';
#endif
}

bool IsBareName(std::string_view name) noexcept {
#ifdef _WIN32
  if (name.find(':') != std::string_view::npos) return false;
#endif
  return !HasSeparator(name);
}

std::string_view TrimTrailingSeparators(std::string_view p) noexcept {
  const std::size_t root = RootLength(p);
  std::size_t end = p.size();
  while (end > root && IsSeparator(p[end - 1])) --end;
  return p.substr(0, end);
}

void Append(std::string& dir, std::string_view name) {
  if (!dir.empty() && !IsSeparator(dir.back())) dir.push_back(kSeparator);
  dir.append(name);
}

std::string Join(std::string_view dir, std::string_view name) {
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out.append(dir);
  Append(out, name);
  return out;
}

std::string_view BaseName(std::string_view p) noexcept {
  const std::size_t root = RootLength(p);
  std::size_t end = TrimTrailingSeparators(p).size();
  if (end == root) return p.substr(0, root);
  std::size_t start = end;
  while (start > root && !IsSeparator(p[start - 1])) --start;
  return p.substr(start, end - start);
}

std::string_view Parent(std::string_view p) noexcept {
  const std::size_t root = RootLength(p);
  std::size_t end = TrimTrailingSeparators(p).size();
  while (end > root && !IsSeparator(p[end - 1])) --end;  // the last name
  while (end > root && IsSeparator(p[end - 1])) --end;   // its separators
  return p.substr(0, end);
}

std::string Clean(std::string_view volume, std::string_view rest, std::string_view seps, char sep) {
  bool rooted = !rest.empty() && seps.find(rest[0]) != std::string_view::npos;
  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i < rest.size();) {
    std::size_t j = rest.find_first_of(seps, i);
    if (j == std::string_view::npos) j = rest.size();
    std::string_view name = rest.substr(i, j - i);
    i = j + 1;
    if (name.empty() || name == ".") continue;
    if (name != "..") {
      parts.push_back(name);
    } else if (!parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!rooted) {
      parts.push_back(name);
    }
  }
  std::string out(volume);
  if (rooted) out += sep;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += sep;
    out += parts[k];
  }
  if (out.empty()) out = ".";
  return out;
}

std::string CaseKey(std::string_view path) {
#ifdef _WIN32
  return FoldCase(path);
#else
  return std::string(path);
#endif
}

std::string FolderKey(std::string_view path) {
  while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  std::string key = CaseKey(path);
#ifdef _WIN32
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
#endif
  return key;
}

bool SameFolder(std::string_view a, std::string_view b) { return FolderKey(a) == FolderKey(b); }

}  // namespace base::path
