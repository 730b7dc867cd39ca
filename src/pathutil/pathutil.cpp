// Resolve and ExpandEnv. What the system knows (the environment, the current
// folder, metadata) comes from the platform layer.
#include "pathutil/pathutil.h"

#include <optional>
#include <string>

#include "base/path.h"
#include "base/quote.h"
#include "base/text.h"
#include "pathutil/pathutil_internal.h"
#include "platform/env.h"
#include "platform/files.h"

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

std::string ExpandEnv(std::string_view s) {
  std::string out;
  std::size_t done = 0;
  for (auto ref = findRef(s, 0); ref; ref = findRef(s, ref->end)) {
    std::string_view name = s.substr(ref->begin + 1, ref->end - ref->begin - 2);
    std::optional<std::string> value = platform::GetEnvFold(name);
    if (!value) continue;
    out.append(s.substr(done, ref->begin - done));
    out += *value;
    done = ref->end;
  }
  out.append(s.substr(done));
  return out;
}

std::string DefaultRoot() {
#ifdef _WIN32
  return "%USERPROFILE%";
#else
  return "~";
#endif
}

std::string rootOfVolume(std::string s) {
  if (!s.empty() && base::path::RootLength(s) == s.size() && !base::path::IsSeparator(s.back())) {
    s += base::path::kSeparator;
  }
  return s;
}

std::string expandHome(std::string_view s) {
  if (s.empty() || s[0] != '~') return std::string(s);
  if (s.size() > 1 && !base::path::IsSeparator(s[1])) return std::string(s);
  std::string home = platform::HomeDir();
  if (home.empty()) return std::string(s);
  return home + std::string(s.substr(1));
}

base::Result<std::string> Resolve(std::string_view path) {
  std::string_view t = base::TrimSpace(path);
  while (!t.empty() && isQuote(t.front())) t.remove_prefix(1);
  while (!t.empty() && isQuote(t.back())) t.remove_suffix(1);
  if (t.empty()) return base::Fail("la ruta está vacía");

  std::string s = expandHome(ExpandEnv(t));
  s = rootOfVolume(std::move(s));

  base::Result<std::string> abs = platform::AbsPath(s);
  if (!abs) {
    return base::Fail(
        base::Error::Wrap("ruta inválida " + base::Quote(path) + ": " + abs.error().message(), abs.error()));
  }
  const std::string& a = *abs;

  platform::StatResult st = platform::Stat(a);
  switch (st.kind) {
    case platform::Kind::Folder: return a;
    case platform::Kind::Other: return base::Fail("la ruta no es una carpeta: " + a);
    case platform::Kind::Missing:
      // Only now is a leftover %NAME% the likely culprit: a folder really
      // named %NOMBRE% exists and is accepted above.
      if (auto ref = findRef(s, 0)) {
        return base::Fail("variable de entorno no definida: " + s.substr(ref->begin, ref->end - ref->begin));
      }
      return base::Fail("la ruta no existe: " + a);
    case platform::Kind::Failed: break;
  }
  return base::Fail(base::Error::Wrap("no se puede acceder a " + a + ": " + st.cause.message(), st.cause));
}

}  // namespace pathutil
