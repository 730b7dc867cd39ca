// Helpers for tests that need real files or a changed environment: a
// temporary folder that removes itself, small builders for fixture trees,
// and guards that put back the environment and the current folder. Paths are
// UTF-8 strings, as everywhere in quelvo.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/path.h"

namespace testutil {

std::filesystem::path U8Path(std::string_view utf8);
std::string U8String(const std::filesystem::path& p);

// The platform's separator between a folder and an entry name.
inline constexpr char kSep = base::path::kSeparator;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Absolute path of the folder itself, without a trailing separator.
  const std::string& path() const { return path_; }
  // `rel` uses '/' between names; the result uses the platform's separator.
  std::string at(std::string_view rel) const;

  // Create folders (with parents) or a file with the given content below the
  // temporary folder; return the absolute path.
  std::string mkdir(std::string_view rel) const;
  std::string write(std::string_view rel, std::string_view content = {}) const;

 private:
  std::string path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadAll(const std::string& path);

// Removes a folder and everything below it, however deep.
void RemoveTree(const std::string& path);

// Platform facilities that not every test machine offers (Wine lacks some):
// each returns false when it could not be done, so the caller can skip.
bool MakeDirLink(const std::string& target, const std::string& link);
bool MakeFileLink(const std::string& target, const std::string& link);
bool SetHidden(const std::string& path);
bool SetModTime(const std::string& path, std::chrono::system_clock::time_point t);

// Depth of the deep-tree tests: well past 1,000 levels natively. Wine looks
// every path up component by component on the host, which makes a walk of
// such a tree take minutes; there the depth still goes far beyond MAX_PATH
// (long-path listing), while the stack room is proven by the native run.
inline constexpr int kDeepTreeLevels =
#ifdef _WIN32
    180;
#else
    1200;
#endif

// Creates `depth` nested folders named `name` below `root`; returns the
// deepest path. Works beyond the platform's classic path-length limits.
std::string MakeDeepTree(const std::string& root, int depth, const std::string& name = "d");

// Threads of this process right now (-1 when the platform cannot tell).
int ThreadCount();

// Sets (or, with nullopt, removes) one environment variable.
void SetEnv(const std::string& name, const std::optional<std::string>& value);

// Sets (or, with nullopt, removes) one variable for the guard's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Makes `dir` the current folder for the guard's lifetime.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path old_;
};

// The name of the variable that holds the home folder on this platform.
inline const char* HomeVar() {
#ifdef _WIN32
  return "USERPROFILE";
#else
  return "HOME";
#endif
}

}  // namespace testutil
