#include "config/recent.h"

#include <nlohmann/json.hpp>

#include "base/path.h"
#include "base/quote.h"
#include "base/utf8.h"
#include "config/config.h"
#include "config/config_internal.h"
#include "platform/files.h"

namespace config {
namespace {

// Twenty long paths with every character escaped stay far below this; a
// bigger file is not ours and is ignored rather than read.
constexpr std::size_t kRecentFileLimit = 4 << 20;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape at text[i], or -1 when there is none.
long escapedUnit(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int h = hexValue(text[k]);
    if (h < 0) return -1;
    unit = unit * 16 + h;
  }
  return unit;
}

// `text` with what the JSON parser would refuse, although the list is
// readable, replaced by U+FFFD: bytes that are not UTF-8 (a path edited by
// hand in a legacy code page) and escapes of lone surrogates. One such entry
// must not cost the user the whole list. Everything else is left to the
// parser, which still rejects a text that is not an array of strings.
std::string sanitise(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool inString = false;
  for (std::size_t i = 0; i < text.size();) {
    const base::Rune r = base::DecodeRune(text, i);
    if (!r.valid) {
      out += kReplacement;
      i += r.size;
      continue;
    }
    const char c = text[i];
    if (c == '"') inString = !inString;
    if (!inString || c != '\\') {
      out.append(text, i, r.size);
      i += r.size;
      continue;
    }
    const long unit = escapedUnit(text, i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long low = escapedUnit(text, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.append(text, i, 12);
        i += 12;
      } else {
        out += "\\ufffd";
        i += 6;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\ufffd";
      i += 6;
    } else {
      // Any other escape goes through whole, so that an escaped quote or
      // backslash never ends the string here.
      std::size_t n = 6;
      if (unit < 0) n = i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0x80 ? 2 : 1;
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

std::vector<std::string> readRecent() {
  auto path = RecentPath();
  if (!path) return {};
  auto text = platform::ReadBounded(*path, kRecentFileLimit);
  if (!text) return {};
  return decodeRecent(*text);
}

}  // namespace

std::string encodeRecent(const std::vector<std::string>& paths) {
  // The indented layout of a JSON encoder: one string a line.
  if (paths.empty()) return "[]\n";
  std::string out = "[\n";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    out += "  ";
    base::AppendJsonString(out, paths[i]);
    out += i + 1 < paths.size() ? ",\n" : "\n";
  }
  out += "]\n";
  return out;
}

std::vector<std::string> decodeRecent(const std::string& text) {
  const nlohmann::json doc = nlohmann::json::parse(sanitise(text), nullptr, /*allow_exceptions=*/false);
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
  const platform::QuietDrives quiet;  // a stored folder may be on an empty card reader
  for (std::string& p : readRecent()) {
    // Folders that went away stay in the file; they are only not offered.
    if (platform::Stat(p).kind != platform::Kind::Folder) continue;
    out.push_back(std::move(p));
    if (static_cast<std::int64_t>(out.size()) >= limit) break;
  }
  return out;
}

std::vector<std::string> StoredRecent(std::int64_t limit) {
  if (limit <= 0) return {};
  std::vector<std::string> list = readRecent();
  // A list written by hand may be longer than ours ever are.
  if (list.size() > kRecentMax) list.resize(kRecentMax);
  return list;
}

std::vector<std::string> RecentAfterChoosing(const std::vector<std::string>& list, const std::string& path) {
  // The same folder by the platform's rule for letter case; a trailing
  // separator or a slash for a backslash still makes another entry.
  const std::string key = base::path::CaseKey(path);
  std::vector<std::string> after{path};
  for (const std::string& old : list) {
    if (after.size() >= kRecentMax) break;
    if (base::path::CaseKey(old) != key) after.push_back(old);
  }
  return after;
}

base::Error AddRecent(const std::string& path) {
  auto file = RecentPath();
  if (!file) return file.error();
  const std::vector<std::string> list = RecentAfterChoosing(readRecent(), path);
  const std::string_view dir = base::path::Parent(*file);
  if (!dir.empty()) {
    if (base::Error e = platform::MakeDirs(std::string(dir)); !e.empty()) return e;
  }
  return platform::WriteFileAtomic(*file, encodeRecent(list));
}

}  // namespace config
