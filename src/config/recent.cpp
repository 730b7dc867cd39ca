#include "config/recent.h"

#include <nlohmann/json.hpp>
#include <utf8proc.h>

#include "base/path.h"
#include "base/utf8.h"
#include "config/config.h"
#include "pathutil/sys.h"

namespace config {
namespace {

// Twenty long paths with every character escaped stay far below this; a
// bigger file is not ours and is ignored rather than read.
constexpr std::size_t kRecentFileLimit = 4 << 20;

bool equalRune(char32_t a, char32_t b) {
  if (a == b) return true;
  const auto la = utf8proc_tolower(static_cast<utf8proc_int32_t>(a));
  const auto lb = utf8proc_tolower(static_cast<utf8proc_int32_t>(b));
  if (la == lb) return true;
  // Forms that only meet in upper case (the long s and s, for instance).
  return utf8proc_toupper(static_cast<utf8proc_int32_t>(a)) == utf8proc_toupper(static_cast<utf8proc_int32_t>(b));
}

// Equal under simple case folding, character by character; bytes that are
// not UTF-8 must match exactly.
bool equalFold(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const base::Rune ra = base::DecodeRune(a, i), rb = base::DecodeRune(b, j);
    if (!ra.valid || !rb.valid) {
      if (ra.valid != rb.valid || a[i] != b[j]) return false;
    } else if (!equalRune(ra.cp, rb.cp)) {
      return false;
    }
    i += ra.size;
    j += rb.size;
  }
  return i == a.size() && j == b.size();
}

std::vector<std::string> readRecent() {
  auto path = RecentPath();
  if (!path) return {};
  auto text = pathutil::sys::readFile(*path, kRecentFileLimit);
  if (!text) return {};
  return decodeRecent(*text);
}

}  // namespace

std::string encodeRecent(const std::vector<std::string>& paths) {
  const nlohmann::json list = paths;
  // Outside the strings the indented text holds only brackets, commas,
  // spaces and line feeds, so these characters can be escaped afterwards.
  const std::string plain = list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(plain.size() + 16);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    if (c == '&') {
      out += "\\u0026";
    } else if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '\xE2' && i + 2 < plain.size() && plain[i + 1] == '\x80' &&
               (plain[i + 2] == '\xA8' || plain[i + 2] == '\xA9')) {
      out += plain[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  out += '\n';
  return out;
}

std::vector<std::string> decodeRecent(const std::string& text) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_array()) return {};
  std::vector<std::string> out;
  out.reserve(doc.size());
  for (const auto& item : doc) {
    if (!item.is_string()) return {};
    out.push_back(item.get<std::string>());
  }
  return out;
}

base::Result<std::string> RecentPath() {
  auto config = Path();
  if (!config) return base::Fail(config.error());
  return base::path::Join(base::path::Parent(*config), "recientes.json");
}

std::vector<std::string> LoadRecent(std::int64_t limit) {
  std::vector<std::string> out;
  if (limit <= 0) return out;
  const pathutil::sys::QuietDrives quiet;  // a stored folder may be on an empty card reader
  for (std::string& p : readRecent()) {
    // Folders that went away stay in the file; they are only not offered.
    if (pathutil::sys::stat(p).kind != pathutil::sys::Kind::Folder) continue;
    out.push_back(std::move(p));
    if (static_cast<std::int64_t>(out.size()) >= limit) break;
  }
  return out;
}

base::Error AddRecent(const std::string& path) {
  auto file = RecentPath();
  if (!file) return file.error();
  std::vector<std::string> list{path};
  for (std::string& old : readRecent()) {
    if (list.size() >= kRecentMax) break;
    if (!equalFold(old, path)) list.push_back(std::move(old));
  }
  const std::string_view dir = base::path::Parent(*file);
  if (!dir.empty()) {
    if (base::Error e = pathutil::sys::makeDirs(std::string(dir)); !e.empty()) return e;
  }
  return pathutil::sys::writeFileAtomic(*file, encodeRecent(list), 0644);
}

}  // namespace config
