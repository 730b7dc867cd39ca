// The environment on Windows: GetEnvironmentVariableW, whose names already
// ignore case.
#include <windows.h>

#include "base/utf16.h"
#include "platform/env.h"
#include "platform/env_windows.h"

namespace platform {

std::optional<std::string> GetEnv(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::wstring wname = base::ToUtf16(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return base::ToUtf8(value);
    }
    value.resize(n);
  }
}

// The system compares environment names without regard to case already.
std::optional<std::string> GetEnvFold(std::string_view name) { return GetEnv(name); }

std::string HomeDir() { return GetEnv("USERPROFILE").value_or(""); }

base::Result<std::string> ConfigHome() {
  if (auto appdata = GetEnv("APPDATA"); appdata && !appdata->empty()) return *appdata;
  return base::Fail("%APPDATA% no está definida");
}

std::wstring ExpandEnvironment(const std::wstring& s) {
  const DWORD need = ExpandEnvironmentStringsW(s.c_str(), nullptr, 0);
  if (need == 0) return s;
  std::wstring out(need, L'\0');
  const DWORD got = ExpandEnvironmentStringsW(s.c_str(), out.data(), need);
  if (got == 0 || got > need) return s;
  out.resize(got - 1);
  return out;
}

}  // namespace platform
