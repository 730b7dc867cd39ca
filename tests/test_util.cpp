#include "test_util.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace testutil {

fs::path U8Path(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string U8String(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path p = fs::temp_directory_path() /
               ("quelvo-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(p);
  path_ = U8String(fs::absolute(p).lexically_normal());
  while (path_.size() > 1 && (path_.back() == '/' || path_.back() == '\\')) path_.pop_back();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests make folders unreadable on purpose; give the rights back first.
  for (auto it = fs::recursive_directory_iterator(U8Path(path_), fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(U8Path(path_), ec);
}

std::string TempDir::at(std::string_view rel) const {
  std::string out = path_;
  out.push_back(kSep);
  for (char c : rel) out.push_back(c == '/' ? kSep : c);
  return out;
}

std::string TempDir::mkdir(std::string_view rel) const {
  const std::string p = at(rel);
  fs::create_directories(U8Path(p));
  return p;
}

std::string TempDir::write(std::string_view rel, std::string_view content) const {
  const std::string p = at(rel);
  fs::create_directories(U8Path(p).parent_path());
  std::ofstream f(U8Path(p), std::ios::binary);
  if (!f) throw std::runtime_error("cannot create " + p);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p;
}

}  // namespace testutil
