// Paths as text: the separator of the platform, joining a folder and a name,
// taking a path apart into its folder and its last name, and when two paths
// name the same folder. Lexical only: nothing here asks the file system. On
// Windows both '\' and '/' separate names and letter case does not count; on
// Linux only '/' separates, so a backslash is an ordinary character of a name
// there, and names that differ in case are different names.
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

// Whether `s` holds a separator.
bool HasSeparator(std::string_view s) noexcept;

// The length of the root that starts `path`: "/" on Linux; "C:\", "C:",
// "\\server\share\" or "\\?\C:\" on Windows; 0 for a relative path.
std::size_t RootLength(std::string_view path) noexcept;

// The drive that `path` begins with, as an upper-case letter ("c:\x" and
// "C:" give 'C'); 0 for any other path, and always on Linux, which has no
// drives.
char DriveLetter(std::string_view path) noexcept;

// Whether `path` begins with two separators: on Windows a network share or
// a path in a namespace of the system's own ("\\server\share", "\\?\C:\",
// "\\.\pipe\x"), on Linux a root whose meaning the system defines.
bool IsUnc(std::string_view path) noexcept;

// Whether `path` is in a namespace of the system's own, which the system
// takes literally: "\\?\..." or "\\.\..." (either separator) on Windows;
// never on Linux.
bool IsDevicePath(std::string_view path) noexcept;

// Whether `path` names one place whatever the current folder (and, on
// Windows, the current drive): "/x" on Linux; "C:\x" and IsUnc paths on
// Windows, while "\x" (the current drive's root) and "C:x" (drive C's current
// folder) are relative.
bool IsAbsolute(std::string_view path) noexcept;

// Whether `name` is a bare name, which a caller looks up (a program on PATH)
// rather than takes as a path: no separator, and on Windows no colon either
// ("C:x" is x in drive C's current folder).
bool IsBareName(std::string_view name) noexcept;

// `path` without its trailing separators, except those of a root ("/",
// "C:\", "\\server\share\" stay as they are).
std::string_view TrimTrailingSeparators(std::string_view path) noexcept;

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

// `volume` followed by `rest` cleaned lexically: empty and "." names dropped,
// ".." taking back the name before it (at the root it is dropped), names
// joined by `sep`. Any character of `seps` separates names in `rest`. An
// empty result is ".".
std::string Clean(std::string_view volume, std::string_view rest, std::string_view seps, char sep);

// `path` under the platform's rule for letter case: folded by simple case
// folding (FoldCase) on Windows, where the file systems ignore case;
// unchanged on Linux. Two paths with the same key are spelt alike for the
// system.
std::string CaseKey(std::string_view path);

// The key that names one folder once: CaseKey of `path` without its trailing
// separators, and on Windows with every '/' written as '\' ("C:\Users\Ana\",
// "c:/users/ana" and "c:\users\ana" share one on Windows; "/datos/Work" and
// "/datos/work" do not on Linux). A root loses its separator too: "/" gives
// "", "C:\" gives "c:".
std::string FolderKey(std::string_view path);

// Whether `a` and `b` name the same folder by FolderKey.
bool SameFolder(std::string_view a, std::string_view b);

}  // namespace base::path
