// Project folders, recognised by marker files or folders directly inside them
// (go.mod, package.json, a .sln file, a .git folder...) and tagged with the
// kinds found, e.g. "Go, Rust".
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "search/listing.h"

namespace search {

// One kind of project: the label it is listed under and the entries that
// mark it, either by their whole name or by their extension (the part from
// the last full stop), both as base::LowerCase gives them. A marker may be a
// file or a folder. Unused slots are null (GCC 12 cannot read a table of
// partly filled std::string_view arrays in a constant expression).
struct ProjectKind {
  std::string_view label;
  std::array<const char*, 4> names;
  std::array<const char*, 2> extensions;
  // Listed only when no other kind is found: a .git folder inside a Node.js
  // project adds nothing to "Node.js".
  bool onlyAlone = false;
};

// Every kind, in the order their labels are listed. A new kind of project is
// one row here.
inline constexpr ProjectKind kProjectKinds[] = {
    {.label = "Go", .names = {"go.mod"}},
    {.label = "Rust", .names = {"cargo.toml"}},
    {.label = "Node.js", .names = {"package.json"}},
    {.label = "Python", .names = {"pipfile", "setup.py", "pyproject.toml", "requirements.txt"}},
    {.label = ".NET", .extensions = {".sln", ".csproj"}},
    {.label = "C/C++", .names = {"cmakelists.txt"}, .extensions = {".vcxproj"}},
    {.label = "Java", .names = {"pom.xml", "build.gradle"}},
    {.label = "Kotlin", .names = {"build.gradle.kts"}},
    {.label = "PHP", .names = {"composer.json"}},
    {.label = "Ruby", .names = {"gemfile"}},
    {.label = "Flutter", .names = {"pubspec.yaml"}},
    {.label = "Unity", .names = {"projectsettings"}},
    {.label = "Git", .names = {".git"}, .onlyAlone = true},
};
inline constexpr std::size_t kProjectKindCount = std::size(kProjectKinds);

// The row of kProjectKinds that an entry name (lowered by base::LowerCase)
// marks: a whole name first, else its extension; -1 for no marker.
int markerKind(std::string_view loweredName);

// The folder's project label, or empty when the listing holds no marker.
// `scratch` is the caller's buffer for the lowered names.
std::string detectProject(const Listing& listing, std::string& scratch);

}  // namespace search
