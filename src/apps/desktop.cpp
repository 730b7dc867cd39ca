#include "apps/desktop.h"

#include <vector>

namespace apps {

namespace {

std::string_view trimBlank(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The escapes of the string value types.
std::string unescapeValue(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out.push_back(v[i]);
      continue;
    }
    switch (v[++i]) {
      case 's': out.push_back(' '); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      default:
        out.push_back('\\');
        out.push_back(v[i]);
        break;  // kept for the Exec quoting
    }
  }
  return out;
}

// Splits an Exec value into its words; none when a quote is never closed.
std::optional<std::vector<std::string>> execWords(std::string_view exec) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word)), word.clear(), inWord = false;
      continue;
    }
    inWord = true;
    if (c != '"') {
      word.push_back(c);
      continue;
    }
    // Inside double quotes a backslash escapes ", `, $ and \ ; quoted text
    // never holds field codes, so a quoted % stays literal (kept as %%).
    for (++i;; ++i) {
      if (i >= exec.size()) return std::nullopt;
      const char q = exec[i];
      if (q == '"') break;
      if (q == '\\' && i + 1 < exec.size() && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
        word.push_back(exec[++i]);
      } else if (q == '%') {
        word += "%%";
      } else {
        word.push_back(q);
      }
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

// Removes field codes from one word: %% is a percent sign, any other % and
// the letter after it go.
std::string dropFieldCodes(std::string_view w) {
  std::string out;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] != '%') {
      out.push_back(w[i]);
    } else if (i + 1 < w.size() && w[i + 1] == '%') {
      out.push_back('%');
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text) {
  DesktopEntry e;
  bool inGroup = false, found = false;
  bool seenType = false, seenName = false, seenExec = false, seenPath = false, seenNoDisplay = false,
       seenHidden = false;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = trimBlank(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inGroup = line == "[Desktop Entry]" && !found;
      found = found || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trimBlank(line.substr(0, eq));
    const std::string value = unescapeValue(trimBlank(line.substr(eq + 1)));
    auto take = [&](bool& seen, std::string& field) {
      if (!seen) field = value, seen = true;
    };
    auto takeBool = [&](bool& seen, bool& field) {
      if (!seen) field = value == "true", seen = true;
    };
    if (key == "Type") take(seenType, e.type);
    else if (key == "Name") take(seenName, e.name);
    else if (key == "Exec") take(seenExec, e.exec);
    else if (key == "Path") take(seenPath, e.path);
    else if (key == "NoDisplay") takeBool(seenNoDisplay, e.noDisplay);
    else if (key == "Hidden") takeBool(seenHidden, e.hidden);
  }
  if (!found) return std::nullopt;
  return e;
}

std::string execProgram(std::string_view exec) {
  const auto words = execWords(exec);
  if (!words || words->empty()) return {};
  return dropFieldCodes((*words)[0]);
}

}  // namespace apps
