// Paths as text: the separator of the platform, joining a folder and a name,
// and taking a path apart into its folder and its last name. Lexical only:
// nothing here asks the file system. On Windows both '\' and '/' separate
// names; on Linux only '/' does, so a backslash is an ordinary character of a
// name there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base::path {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
constexpr bool IsSeparator(char c) noexcept { return c == '\\' || c == '/'; }
#else
inline constexpr char kSeparator = '/';
constexpr bool IsSeparator(char c) noexcept { return c == '/'; }
#endif

// The length of the root that starts `path`: "/" on Linux; "C:\", "C:",
// "\\server\share\" or "\\?\C:\" on Windows; 0 for a relative path.
std::size_t RootLength(std::string_view path) noexcept;

// `name` appended to `dir` with one separator between them; none is added
// when `dir` is empty or already ends in a separator.
void Append(std::string& dir, std::string_view name);
std::string Join(std::string_view dir, std::string_view name);

// The last name of `path`, trailing separators ignored ("a/b/" gives "b").
// A root alone gives the root; an empty path gives "".
std::string_view BaseName(std::string_view path) noexcept;

// The folder that holds `path`, without a trailing separator except at a
// root ("/a" gives "/", "C:\a" gives "C:\"); a root gives itself; a single
// relative name gives "".
std::string_view Parent(std::string_view path) noexcept;

}  // namespace base::path
