// Helpers for tests that need real files: a temporary folder that removes
// itself, and small builders for fixture trees. Paths are UTF-8 strings, as
// everywhere in quelvo.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testutil {

std::filesystem::path U8Path(std::string_view utf8);
std::string U8String(const std::filesystem::path& p);

// The platform's separator between a folder and an entry name.
inline constexpr char kSep =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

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

}  // namespace testutil
