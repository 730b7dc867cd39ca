// Resolve and ExpandEnv: the rules shared by every platform. What differs
// (volumes, absolute paths, metadata, the environment) is behind sys.h.
#include "pathutil/pathutil.h"

#include <optional>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/quote.h"
#include "base/text.h"
#include "base/utf8.h"
#include "pathutil/sys.h"

namespace pathutil {
namespace {

// The white space that ends a %NAME% reference: tab, line feed, form feed,
// carriage return and space (not the vertical tab).
bool isRefSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The first %NAME% reference in s at or after `from`: [begin, end) of the
// whole match, percent signs included. References never overlap: the next
// search starts after the closing percent sign.
struct Ref {
  std::size_t begin, end;
};
std::optional<Ref> findRef(std::string_view s, std::size_t from) {
  for (std::size_t i = s.find('%', from); i != std::string_view::npos; i = s.find('%', i + 1)) {
    std::size_t j = i + 1;
    while (j < s.size() && s[j] != '%' && !isRefSpace(s[j])) ++j;
    if (j < s.size() && s[j] == '%' && j > i + 1) return Ref{i, j + 1};
  }
  return std::nullopt;
}

bool isQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

const base::Error sys::kNotAFile("no es un archivo normal");

base::Error sys::tooLarge(std::size_t limit) {
  return base::Error("el archivo supera el tamaño máximo de " + std::to_string(limit) + " bytes");
}

std::string sys::cleanPath(std::string_view volume, std::string_view rest, std::string_view seps, char sep) {
  bool rooted = !rest.empty() && seps.find(rest[0]) != std::string_view::npos;
  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i < rest.size();) {
    std::size_t j = rest.find_first_of(seps, i);
    if (j == std::string_view::npos) j = rest.size();
    std::string_view name = rest.substr(i, j - i);
    i = j + 1;
    if (name.empty() || name == ".") continue;
    if (name != "..") {
      parts.push_back(name);
    } else if (!parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!rooted) {
      parts.push_back(name);
    }
  }
  std::string out(volume);
  if (rooted) out += sep;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += sep;
    out += parts[k];
  }
  if (out.empty()) out = ".";
  return out;
}

std::string ExpandEnv(std::string_view s) {
  std::string out;
  std::size_t done = 0;
  for (auto ref = findRef(s, 0); ref; ref = findRef(s, ref->end)) {
    std::string_view name = s.substr(ref->begin + 1, ref->end - ref->begin - 2);
    std::optional<std::string> value = sys::getEnvFold(name);
    if (!value) continue;
    out.append(s.substr(done, ref->begin - done));
    out += *value;
    done = ref->end;
  }
  out.append(s.substr(done));
  return out;
}

std::string expandHome(std::string_view s) {
  if (s.empty() || s[0] != '~') return std::string(s);
  if (s.size() > 1 && !base::path::IsSeparator(s[1])) return std::string(s);
  std::string home = sys::homeDir();
  if (home.empty()) return std::string(s);
  return home + std::string(s.substr(1));
}

base::Result<std::string> Resolve(std::string_view path) {
  std::string_view t = base::TrimSpace(path);
  while (!t.empty() && isQuote(t.front())) t.remove_prefix(1);
  while (!t.empty() && isQuote(t.back())) t.remove_suffix(1);
  if (t.empty()) return base::Fail("la ruta está vacía");

  std::string s = expandHome(ExpandEnv(t));
  s = sys::rootOfVolume(std::move(s));

  base::Result<std::string> abs = sys::absPath(s);
  if (!abs) {
    return base::Fail(base::Error::Wrap(
        "ruta inválida " + base::Quote(path) + ": " + abs.error().message(), abs.error()));
  }
  const std::string& a = *abs;

  sys::Stat st = sys::stat(a);
  switch (st.kind) {
    case sys::Kind::Folder:
      return a;
    case sys::Kind::Other:
      return base::Fail("la ruta no es una carpeta: " + a);
    case sys::Kind::Missing:
      // Only now is a leftover %NAME% the likely culprit: a folder really
      // named %NOMBRE% exists and is accepted above.
      if (auto ref = findRef(s, 0)) {
        return base::Fail("variable de entorno no definida: " + s.substr(ref->begin, ref->end - ref->begin));
      }
      return base::Fail("la ruta no existe: " + a);
    case sys::Kind::Failed:
      break;
  }
  return base::Fail(base::Error::Wrap("no se puede acceder a " + a + ": " + st.cause.message(), st.cause));
}

}  // namespace pathutil
