#include "search/projects.h"

#include <array>
#include <cstdint>

#include "base/text.h"

namespace search {

namespace {

constexpr std::array<std::string_view, 13> kProjectLabels = {
    "Go", "Rust", "Node.js", "Python", ".NET", "C/C++", "Java", "Kotlin", "PHP", "Ruby", "Flutter", "Unity", "Git"};
constexpr int kGitKind = 12;

struct Marker {
  std::string_view name;
  int kind;
};

constexpr Marker kMarkerNames[] = {
    {"go.mod", 0},   {"cargo.toml", 1},     {"package.json", 2},     {"pipfile", 3},
    {"setup.py", 3}, {"pyproject.toml", 3}, {"requirements.txt", 3}, {"cmakelists.txt", 5},
    {"pom.xml", 6},  {"build.gradle", 6},   {"build.gradle.kts", 7}, {"composer.json", 8},
    {"gemfile", 9},  {"pubspec.yaml", 10},  {"projectsettings", 11}, {".git", kGitKind},
};

constexpr Marker kMarkerExtensions[] = {{".sln", 4}, {".csproj", 4}, {".vcxproj", 5}};

}  // namespace

int markerKind(std::string_view n) {
  for (const Marker& m : kMarkerNames)
    if (n == m.name) return m.kind;
  const auto dot = n.find_last_of("./\\");
  if (dot == std::string_view::npos || n[dot] != '.') return -1;
  const std::string_view ext = n.substr(dot);
  for (const Marker& m : kMarkerExtensions)
    if (ext == m.name) return m.kind;
  return -1;
}

std::string detectProject(const Listing& listing, std::string& scratch) {
  std::uint32_t mask = 0;
  for (const DirEntry& e : listing.entries) {
    base::LowerCaseInto(listing.name(e), scratch);  // accents stay
    const int kind = markerKind(scratch);
    if (kind >= 0) mask |= 1u << kind;
  }
  if (mask == 0) return {};
  // Git is named only when it is the only kind found.
  if (mask != (1u << kGitKind)) mask &= ~(1u << kGitKind);
  std::string label;
  for (int i = 0; i < static_cast<int>(kProjectLabels.size()); ++i) {
    if (!(mask & (1u << i))) continue;
    if (!label.empty()) label += ", ";
    label += kProjectLabels[i];
  }
  return label;
}

}  // namespace search
