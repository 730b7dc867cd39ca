// The environment on Linux: getenv, and environ for names in another case.
#include <cstdlib>

#include "base/path.h"
#include "base/text.h"
#include "platform/env.h"

extern char** environ;

namespace platform {

std::optional<std::string> GetEnv(std::string_view name) {
  if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) return std::nullopt;
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> GetEnvFold(std::string_view name) {
  if (auto v = GetEnv(name)) return v;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    if (base::EqualFold(entry.substr(0, eq), name)) return std::string(entry.substr(eq + 1));
  }
  return std::nullopt;
}

std::string HomeDir() { return GetEnv("HOME").value_or(""); }

base::Result<std::string> ConfigHome() {
  if (auto xdg = GetEnv("XDG_CONFIG_HOME"); xdg && base::path::IsAbsolute(*xdg)) return *xdg;
  if (std::string home = HomeDir(); !home.empty()) return base::path::Join(home, ".config");
  return base::Fail("ni XDG_CONFIG_HOME ni HOME están definidas");
}

}  // namespace platform
