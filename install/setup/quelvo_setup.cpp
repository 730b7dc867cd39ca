// quelvo-setup: the work of install.cmd, which calls it as
//
//   quelvo-setup.exe FOLDER [/uninstall]
//
// FOLDER is install.cmd's own folder: a release package (quelvo.exe and
// shell\ beside it) or the repository's install folder (the program in
// ..\build\windows). Batch cannot do this work faithfully: `reg query` piped
// into `for /f` passes through the console's code page and through cmd's
// expansion of `!`, `^` and `%`, `copy` keeps the downloaded-file mark, and
// a running program cannot be overwritten. So the registry is read and
// written as UTF-16 through its API, files are copied by their main stream
// only, and a program in use is renamed aside.
//
// What it does, for the current user:
//  - files: quelvo.exe, qv.exe (a hard link to quelvo.exe, else a copy),
//    qcd.cmd and quelvo.ps1 into %LOCALAPPDATA%\Programs\quelvo;
//  - PATH: that folder joins HKCU\Environment Path once, keeping the value's
//    type and every other byte;
//  - PowerShell: one marked line in the 5.1 and 7 profiles of the Documents
//    folder, for each PowerShell whose execution policy lets scripts run.
// Uninstalling takes each of these away again.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.h"
#include "base/utf16.h"
#include "platform/console.h"
#include "platform/env_windows.h"
#include "platform/files.h"

namespace {

// ---------------------------------------------------------------- text

bool sameText(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring inQuotes(std::wstring_view path) { return L"\"" + std::wstring(path) + L"\""; }

// ---------------------------------------------------------------- output

// The program's own console streams: a console gets UTF-16 through
// WriteConsoleW, pipes and files get UTF-8.
void say(std::wstring_view line) { platform::StdOut().Write(base::ToUtf8(line) + "\r\n"); }
void tell(std::wstring_view line) { platform::StdErr().Write(base::ToUtf8(line) + "\r\n"); }

// Windows' own words for an error code, in the user's language.
std::wstring systemMessage(DWORD code) {
  std::wstring text = base::ToUtf16(platform::SystemMessage(code));
  if (text.empty()) text = L"error " + std::to_wstring(code);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  if (!text.empty()) text[0] = wchar_t(towlower(text[0]));
  return text;
}

// ---------------------------------------------------------------- files

// Paths are joined and taken apart by the program's own rules (base/path.h),
// on their UTF-8 form.
std::wstring join(std::wstring_view dir, std::wstring_view name) {
  return base::ToUtf16(base::path::Join(base::ToUtf8(dir), base::ToUtf8(name)));
}

std::wstring parentOf(std::wstring_view path) { return base::ToUtf16(base::path::Parent(base::ToUtf8(path))); }

std::wstring fullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring out(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
  out.resize(n);
  return out;
}

bool isFile(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isDir(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The file's main stream only: an alternate stream such as the
// downloaded-file mark (Zone.Identifier) is never read, so never copied.
std::optional<std::string> readFile(const std::wstring& path, DWORD* error = nullptr) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return std::nullopt;
  }
  std::string data;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) data.append(buf, got);
  CloseHandle(h);
  return data;
}

DWORD writeFile(const std::wstring& path, std::string_view data) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD done = 0;
  BOOL ok = WriteFile(h, data.data(), DWORD(data.size()), &done, nullptr) && done == data.size();
  DWORD error = ok ? 0 : GetLastError();
  if (!CloseHandle(h) && ok) error = GetLastError();
  if (error) DeleteFileW(path.c_str());
  return error;
}

DWORD makeDirs(const std::wstring& path) {
  if (isDir(path)) return 0;
  std::wstring parent = parentOf(path);  // a root is its own parent
  if (!parent.empty() && parent != path) {
    if (DWORD e = makeDirs(parent)) return e;
  }
  if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  return GetLastError();
}

// Set-aside copies of programs that were running when they were replaced
// end in ".old"; they go as soon as nothing runs them any more. Returns the
// ones that are still in use.
std::vector<std::wstring> removeSetAside(const std::wstring& dir) {
  std::vector<std::wstring> left;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(join(dir, L"*.old").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return left;
  do {
    std::wstring path = join(dir, found.cFileName);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !DeleteFileW(path.c_str())) left.push_back(path);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return left;
}

// Moves `from` onto `target`. A running program cannot be replaced or
// deleted, but it can be renamed: then the old one goes aside, to the first
// free "<name>.old" or "<name>.N.old", and is removed on a later run.
// Returns 0 or the error; *aside names the file set aside.
DWORD replaceFile(const std::wstring& from, const std::wstring& target, std::wstring* aside) {
  if (MoveFileExW(from.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  DWORD error = GetLastError();
  if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return error;
  for (int n = 1; n < 100; n++) {
    std::wstring name = n == 1 ? target + L".old" : target + L"." + std::to_wstring(n) + L".old";
    if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    if (!MoveFileExW(target.c_str(), name.c_str(), 0)) return GetLastError();
    if (!MoveFileExW(from.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      error = GetLastError();
      MoveFileExW(name.c_str(), target.c_str(), 0);
      return error;
    }
    *aside = name;
    return 0;
  }
  return error;
}

// ---------------------------------------------------------------- registry

struct RegValue {
  bool exists = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

RegValue readValue(HKEY root, const wchar_t* subkey, const wchar_t* name) {
  RegValue v;
  HKEY key;
  if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return v;
  DWORD size = 0;
  LONG rc = ERROR_MORE_DATA;
  while (rc == ERROR_MORE_DATA) {
    v.data.resize(size);
    rc = RegQueryValueExW(key, name, nullptr, &v.type, size ? v.data.data() : nullptr, &size);
    if (rc == ERROR_SUCCESS && size > v.data.size()) rc = ERROR_MORE_DATA;
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return {};
  v.data.resize(size);
  v.exists = true;
  return v;
}

// A text value without its closing NULs; *nuls counts them, so that the
// value can be written back with exactly the bytes it had.
std::wstring textOf(const RegValue& v, size_t* nuls = nullptr) {
  std::wstring text(v.data.size() / 2, L'\0');
  if (!text.empty()) memcpy(text.data(), v.data.data(), text.size() * 2);
  size_t n = 0;
  while (!text.empty() && text.back() == L'\0') text.pop_back(), n++;
  if (nuls) *nuls = n;
  return text;
}

std::optional<std::wstring> regString(HKEY root, const wchar_t* subkey, const wchar_t* name) {
  RegValue v = readValue(root, subkey, name);
  if (!v.exists || (v.type != REG_SZ && v.type != REG_EXPAND_SZ)) return std::nullopt;
  return textOf(v);
}

std::optional<DWORD> regDword(HKEY root, const wchar_t* subkey, const wchar_t* name) {
  RegValue v = readValue(root, subkey, name);
  if (!v.exists || v.type != REG_DWORD || v.data.size() != 4) return std::nullopt;
  DWORD d;
  memcpy(&d, v.data.data(), 4);
  return d;
}

// ---------------------------------------------------------------- PATH

constexpr const wchar_t* kEnvKey = L"Environment";

// One entry of a PATH value: where it starts and how long it is. A
// semicolon inside double quotes belongs to its entry.
struct Span {
  size_t start, length;
};

std::vector<Span> pathEntries(std::wstring_view value) {
  std::vector<Span> out;
  size_t start = 0;
  bool inQuotes = false;
  for (size_t i = 0; i <= value.size(); i++) {
    if (i < value.size() && value[i] == L'"') inQuotes = !inQuotes;
    if (i == value.size() || (value[i] == L';' && !inQuotes)) {
      out.push_back({start, i - start});
      start = i + 1;
    }
  }
  return out;
}

// Whether a PATH entry names the folder, as written or once its %VARS% are
// expanded, with or without quotes and a closing backslash.
bool namesFolder(std::wstring_view entry, std::wstring_view folder) {
  auto unquoted = [](std::wstring s) {
    if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') s = s.substr(1, s.size() - 2);
    return s;
  };
  const std::string want = base::ToUtf8(unquoted(std::wstring(folder)));
  const std::wstring raw = unquoted(std::wstring(entry));
  if (raw.empty()) return false;
  return base::path::SameFolder(base::ToUtf8(raw), want) ||
         base::path::SameFolder(base::ToUtf8(unquoted(platform::ExpandEnvironment(raw))), want);
}

// The value with the folder appended, or nullopt when it is there already.
// A value that ends in ";" gets the folder followed by ";", so that removing
// the folder with the separator after it gives back the same text.
std::optional<std::wstring> withFolder(const std::wstring& value, const std::wstring& folder) {
  for (Span s : pathEntries(value))
    if (namesFolder(std::wstring_view(value).substr(s.start, s.length), folder)) return std::nullopt;
  if (value.empty()) return folder;
  if (value.back() == L';') return value + folder + L";";
  return value + L";" + folder;
}

// The value without the folder, or nullopt when it was not there. Each
// entry goes with the separator after it, or the one before it when last.
std::optional<std::wstring> withoutFolder(const std::wstring& value, const std::wstring& folder) {
  std::vector<Span> entries = pathEntries(value);
  std::wstring out;
  bool found = false;
  size_t keptTo = 0;  // value[keptTo..] is still to be copied
  for (size_t i = 0; i < entries.size(); i++) {
    Span s = entries[i];
    if (!namesFolder(std::wstring_view(value).substr(s.start, s.length), folder)) continue;
    found = true;
    size_t from = s.start, to = s.start + s.length;
    if (to < value.size()) {
      to++;  // the separator after it
    } else if (from > keptTo) {
      from--;  // the last entry: the separator before it
    } else if (!out.empty() && out.back() == L';') {
      out.pop_back();
    }
    out.append(value, keptTo, from - keptTo);
    keptTo = to;
  }
  if (!found) return std::nullopt;
  out.append(value, keptTo, std::wstring::npos);
  return out;
}

// Tells running programs, Explorer first, that the user's environment
// changed, so that consoles opened from now on see the new PATH.
void broadcastEnvironment() {
  DWORD_PTR result;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG,
                      5000, &result);
}

// Adds (or removes) the folder in the user's PATH. Returns false after
// telling the user what failed.
bool changeUserPath(const std::wstring& folder, bool add) {
  HKEY key;
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kEnvKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                            nullptr);
  if (rc != ERROR_SUCCESS) {
    tell(L"error: no se pudo abrir el PATH del usuario: " + systemMessage(DWORD(rc)));
    return false;
  }
  RegValue v = readValue(HKEY_CURRENT_USER, kEnvKey, L"Path");
  if (v.exists && v.type != REG_SZ && v.type != REG_EXPAND_SZ) {
    RegCloseKey(key);
    tell(L"error: el PATH del usuario no es un texto; añade a mano la carpeta " + inQuotes(folder));
    return false;
  }
  size_t nuls = 1;
  std::wstring value = v.exists ? textOf(v, &nuls) : std::wstring();
  DWORD type = v.exists ? v.type : REG_EXPAND_SZ;
  std::optional<std::wstring> changed = add ? withFolder(value, folder) : withoutFolder(value, folder);
  if (!changed) {
    RegCloseKey(key);
    return true;
  }
  if (changed->empty()) {
    rc = RegDeleteValueW(key, L"Path");
  } else {
    std::wstring data = *changed + std::wstring(nuls, L'\0');
    rc = RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE*>(data.data()),
                        DWORD(data.size() * sizeof(wchar_t)));
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    tell(L"error: no se pudo escribir el PATH del usuario: " + systemMessage(DWORD(rc)));
    return false;
  }
  say((add ? L"añadido al PATH del usuario: " : L"quitado del PATH del usuario: ") + inQuotes(folder));
  broadcastEnvironment();
  return true;
}

// ---------------------------------------------------------------- execution policy

// Where PowerShell's execution policy lets a profile and quelvo.ps1 run.
// Neither is signed; neither carries the downloaded-file mark.
bool policyRunsScripts(std::wstring_view policy) {
  return sameText(policy, L"RemoteSigned") || sameText(policy, L"Unrestricted") || sameText(policy, L"Bypass");
}

struct Policy {
  std::wstring name;
  bool fromGroupPolicy = false;
};

// The "Turn on Script Execution" group policy under one key, machine first.
std::optional<Policy> groupPolicy(const wchar_t* subkey) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    std::optional<DWORD> enabled = regDword(root, subkey, L"EnableScripts");
    if (!enabled) continue;
    if (*enabled == 0) return Policy{L"Restricted", true};
    if (auto p = regString(root, subkey, L"ExecutionPolicy"); p && !p->empty()) return Policy{*p, true};
  }
  return std::nullopt;
}

bool usable(const std::optional<std::wstring>& p) { return p && !p->empty() && !sameText(*p, L"Undefined"); }

bool isServer() {
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof want;
  want.wProductType = VER_NT_WORKSTATION;
  DWORDLONG mask = VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL);
  return !VerifyVersionInfoW(&want, VER_PRODUCT_TYPE, mask);
}

// Windows PowerShell 5.1: group policy, then the current user's and the
// machine's setting in the registry; unset, Restricted on client Windows
// and RemoteSigned on servers.
Policy windowsPowerShellPolicy() {
  if (auto p = groupPolicy(L"SOFTWARE\\Policies\\Microsoft\\Windows\\PowerShell")) return *p;
  const wchar_t* shell = L"SOFTWARE\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell";
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    if (auto p = regString(root, shell, L"ExecutionPolicy"); usable(p)) return {*p};
  return {isServer() ? L"RemoteSigned" : L"Restricted"};
}

// The execution policy set in one powershell.config.json, if any.
std::optional<std::wstring> configPolicy(const std::wstring& file) {
  std::optional<std::string> text = readFile(file);
  if (!text) return std::nullopt;
  if (text->starts_with("\xEF\xBB\xBF")) text->erase(0, 3);
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false, true);
  if (!doc.is_object()) return std::nullopt;
  auto it = doc.find("Microsoft.PowerShell:ExecutionPolicy");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  return base::ToUtf16(it->get<std::string>());
}

// The folders of the installed PowerShell 7 versions (each one's $PSHOME).
std::vector<std::wstring> powerShell7Homes() {
  std::vector<std::wstring> homes;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\PowerShellCore\\InstalledVersions", 0,
                    KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    wchar_t name[256];
    for (DWORD i = 0;; i++) {
      DWORD len = 256;
      if (RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (auto home = regString(key, name, L"InstallLocation"); home && !home->empty()) homes.push_back(*home);
    }
    RegCloseKey(key);
  }
  wchar_t programs[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"ProgramFiles", programs, MAX_PATH);
  if (n > 0 && n < MAX_PATH) homes.push_back(join(programs, L"PowerShell\\7"));
  return homes;
}

// PowerShell 7: group policy (its own, or Windows PowerShell's when it says
// so), then the current user's powershell.config.json, then the one in each
// installation's folder; unset, RemoteSigned.
Policy powerShell7Policy(const std::wstring& documents) {
  const wchar_t* core = L"SOFTWARE\\Policies\\Microsoft\\PowerShellCore";
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    if (regDword(root, core, L"UseWindowsPowerShellPolicySetting").value_or(0) == 1) {
      if (auto p = groupPolicy(L"SOFTWARE\\Policies\\Microsoft\\Windows\\PowerShell")) return *p;
    }
  }
  if (auto p = groupPolicy(core)) return *p;
  if (auto p = configPolicy(join(documents, L"PowerShell\\powershell.config.json")); usable(p)) return {*p};
  // Of several installations, one that refuses scripts decides: it would
  // show an error at every start.
  std::optional<Policy> machine;
  for (const std::wstring& home : powerShell7Homes()) {
    auto p = configPolicy(join(home, L"powershell.config.json"));
    if (!usable(p)) continue;
    if (!machine || !policyRunsScripts(*p)) machine = Policy{*p};
  }
  if (machine) return *machine;
  return {L"RemoteSigned"};
}

// ---------------------------------------------------------------- profiles

const std::string kMark = "# quelvo: qcd y qv";
const std::string kProfileLine =
    "if (Test-Path -LiteralPath \"$env:LOCALAPPDATA\\Programs\\quelvo\\quelvo.ps1\") "
    "{ . \"$env:LOCALAPPDATA\\Programs\\quelvo\\quelvo.ps1\" }  " +
    kMark;

bool isUtf16(std::string_view bytes) { return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"); }

bool hasUtf16Mark(std::string_view bytes) {
  std::wstring text(bytes.size() / 2, L'\0');
  if (!text.empty()) memcpy(text.data(), bytes.data(), text.size() * 2);
  return text.find(base::ToUtf16(kMark)) != std::wstring::npos;
}

// The profile's text without its marked lines. A marked line goes with its
// line break; text that another tool joined onto it after the mark stays,
// as a line of its own. *exact tells whether the only marked line was
// exactly `line`.
std::string withoutMarkedLines(std::string_view text, std::string_view line, bool* exact) {
  std::string out;
  int marked = 0, same = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view whole = text.substr(pos, next - pos);
    std::string_view content = whole;
    if (content.ends_with('\n')) content.remove_suffix(1);
    if (content.ends_with('\r')) content.remove_suffix(1);
    size_t at = content.find(kMark);
    if (at == std::string_view::npos) {
      out.append(whole);
    } else {
      marked++;
      if (content == line) same++;
      std::string_view rest = content.substr(at + kMark.size());
      if (!rest.empty()) {
        out.append(rest);
        out.append(whole.substr(content.size()));
      }
    }
    pos = next;
  }
  if (exact) *exact = marked == 1 && same == 1;
  return out;
}

// Writes a profile through a file beside it, so that it is never left
// half-written.
DWORD saveProfile(const std::wstring& path, std::string_view text) {
  std::wstring temp = path + L".quelvo-tmp";
  if (DWORD e = writeFile(temp, text)) return e;
  if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD e = GetLastError();
    DeleteFileW(temp.c_str());
    return e;
  }
  return 0;
}

void manualLine(const std::wstring& path, std::wstring_view why) {
  tell(L"aviso: " + inQuotes(path) + L" " + std::wstring(why) + L"; añade a mano esta línea:");
  tell(L"  " + base::ToUtf16(kProfileLine));
}

bool addProfileLine(const std::wstring& path) {
  DWORD error = 0;
  std::optional<std::string> text = readFile(path, &error);
  if (!text && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    tell(L"error: no se pudo leer " + inQuotes(path) + L": " + systemMessage(error));
    manualLine(path, L"no se pudo cambiar");
    return false;
  }
  std::string body = text.value_or("");
  if (isUtf16(body)) {
    // A line appended in another encoding would break the file.
    if (!hasUtf16Mark(body)) manualLine(path, L"está guardado en UTF-16");
    return true;
  }
  bool exact = false;
  body = withoutMarkedLines(body, kProfileLine, &exact);
  if (exact) return true;
  if (!body.empty() && body.back() != '\n') body += "\r\n";
  body += kProfileLine + "\r\n";
  if (DWORD e = makeDirs(parentOf(path))) error = e;
  else error = saveProfile(path, body);
  if (error) {
    tell(L"error: no se pudo escribir " + inQuotes(path) + L": " + systemMessage(error));
    manualLine(path, L"no se pudo cambiar");
    return false;
  }
  say(L"añadido a " + inQuotes(path));
  return true;
}

// Removes the marked line; a profile left empty goes, and so does its
// folder when nothing else is in it.
bool removeProfileLine(const std::wstring& path) {
  std::optional<std::string> text = readFile(path);
  if (!text || text->find(kMark) == std::string::npos) {
    if (text && isUtf16(*text) && hasUtf16Mark(*text))
      tell(L"aviso: " + inQuotes(path) + L" está guardado en UTF-16; quita a mano la línea de quelvo");
    return true;
  }
  std::string body = withoutMarkedLines(*text, kProfileLine, nullptr);
  DWORD error = 0;
  if (body.empty()) {
    if (!DeleteFileW(path.c_str())) error = GetLastError();
    else RemoveDirectoryW(parentOf(path).c_str());
  } else {
    error = saveProfile(path, body);
  }
  if (error) {
    tell(L"error: no se pudo quitar la línea de quelvo de " + inQuotes(path) + L": " + systemMessage(error));
    return false;
  }
  say(L"quitado de " + inQuotes(path));
  return true;
}

std::optional<std::wstring> documentsFolder() {
  wchar_t* p = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DONT_VERIFY, nullptr, &p))) {
    CoTaskMemFree(p);
    return std::nullopt;
  }
  std::wstring out = p;
  CoTaskMemFree(p);
  return out;
}

struct Edition {
  const wchar_t* name;     // as the user knows it
  const wchar_t* profile;  // below Documents
};
constexpr Edition kWindowsPowerShell{L"Windows PowerShell", L"WindowsPowerShell\\profile.ps1"};
constexpr Edition kPowerShell7{L"PowerShell 7", L"PowerShell\\profile.ps1"};

// Adds the profile line where the execution policy lets it run. Where it
// does not, the profile is not touched (a line there would fail at every
// start), an earlier line is taken away, and the user learns the one
// command that allows scripts; the policy itself is never changed here.
bool setUpProfile(const Edition& e, const Policy& policy, const std::wstring& documents) {
  std::wstring path = join(documents, e.profile);
  if (policyRunsScripts(policy.name)) return addProfileLine(path);
  bool ok = removeProfileLine(path);
  std::wstring name = e.name;
  if (policy.fromGroupPolicy) {
    tell(L"aviso: una directiva de grupo de este equipo no deja ejecutar scripts en " + name + L" (" + policy.name +
         L"), así que qcd y qv no se cargan en él; quien administra el equipo puede cambiarla.");
  } else {
    tell(L"aviso: " + name + L" no deja ejecutar scripts (directiva de ejecución " + policy.name +
         L"), así que qcd y qv aún no se cargan en él.");
    tell(L"Para permitirlo, ejecuta en " + name + L":");
    tell(L"  Set-ExecutionPolicy -Scope CurrentUser RemoteSigned");
    tell(L"y vuelve a ejecutar install.cmd para completar la instalación.");
  }
  return ok;
}

// ---------------------------------------------------------------- install and uninstall

struct Setup {
  std::wstring source;   // install.cmd's folder
  std::wstring program;  // quelvo.exe to install
  std::wstring dest;     // %LOCALAPPDATA%\Programs\quelvo
};

// Moves the freshly written `temp` onto `target` and says so.
bool place(const std::wstring& temp, const std::wstring& target, DWORD error) {
  std::wstring aside;
  if (!error) error = replaceFile(temp, target, &aside);
  if (error) {
    DeleteFileW(temp.c_str());
    tell(L"error: no se pudo instalar " + inQuotes(target) + L": " + systemMessage(error));
    return false;
  }
  say(L"instalado: " + inQuotes(target));
  if (!aside.empty())
    say(L"la versión anterior estaba en uso: queda como " + inQuotes(aside) +
        L" y se borrará la próxima vez que se ejecute install.cmd");
  return true;
}

// Puts `bytes` at `target` unless they are there already.
bool installBytes(std::string_view bytes, const std::wstring& target) {
  if (std::optional<std::string> have = readFile(target); have && *have == bytes) return true;
  std::wstring temp = target + L".new";
  return place(temp, target, writeFile(temp, bytes));
}

// qv.exe is quelvo.exe under another name: a hard link where the file
// system has them, else a copy.
bool installShortName(const std::wstring& program, std::string_view bytes, const std::wstring& target) {
  if (std::optional<std::string> have = readFile(target); have && *have == bytes) return true;
  std::wstring temp = target + L".new";
  DeleteFileW(temp.c_str());
  return place(temp, target, CreateHardLinkW(temp.c_str(), program.c_str(), nullptr) ? 0 : writeFile(temp, bytes));
}

const wchar_t* const kInUse =
    L" (¿está en uso? Cierra las consolas que lo estén ejecutando y vuelve a ejecutar install.cmd /uninstall)";

bool removeFile(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  if (!DeleteFileW(path.c_str())) {
    DWORD error = GetLastError();
    tell(L"error: no se pudo borrar " + inQuotes(path) + L": " + systemMessage(error) +
         (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? kInUse : L""));
    return false;
  }
  say(L"borrado: " + inQuotes(path));
  return true;
}

int install(const Setup& s) {
  std::wstring shell = join(s.source, L"shell");
  std::vector<std::wstring> scripts = {L"qcd.cmd", L"quelvo.ps1"};
  for (const std::wstring& name : scripts) {
    if (!isFile(join(shell, name))) {
      tell(L"error: falta " + inQuotes(join(shell, name)));
      return 2;
    }
  }
  std::optional<std::string> program = readFile(s.program);
  if (!program) {
    tell(L"error: no se pudo leer " + inQuotes(s.program));
    return 2;
  }
  if (DWORD e = makeDirs(s.dest)) {
    tell(L"error: no se pudo crear " + inQuotes(s.dest) + L": " + systemMessage(e));
    return 1;
  }
  removeSetAside(s.dest);
  bool ok = installBytes(*program, join(s.dest, L"quelvo.exe"));
  ok = ok && installShortName(join(s.dest, L"quelvo.exe"), *program, join(s.dest, L"qv.exe"));
  for (const std::wstring& name : scripts) {
    std::optional<std::string> bytes = readFile(join(shell, name));
    ok = bytes && installBytes(*bytes, join(s.dest, name)) && ok;
  }
  // qv used to be a batch file, which re-parsed its arguments.
  ok = removeFile(join(s.dest, L"qv.cmd")) && ok;
  if (!ok) return 1;

  ok = changeUserPath(s.dest, true);
  if (std::optional<std::wstring> documents = documentsFolder()) {
    ok = setUpProfile(kWindowsPowerShell, windowsPowerShellPolicy(), *documents) && ok;
    ok = setUpProfile(kPowerShell7, powerShell7Policy(*documents), *documents) && ok;
  } else {
    tell(L"error: no se encuentra la carpeta Documentos; qcd y qv no se añaden a PowerShell");
    ok = false;
  }
  if (!ok) return 1;
  say(L"quelvo está instalado en " + inQuotes(s.dest) + L". Abre una consola nueva para usar qcd y qv.");
  return 0;
}

int uninstall(const Setup& s) {
  bool ok = changeUserPath(s.dest, false);
  if (std::optional<std::wstring> documents = documentsFolder()) {
    ok = removeProfileLine(join(*documents, kWindowsPowerShell.profile)) && ok;
    ok = removeProfileLine(join(*documents, kPowerShell7.profile)) && ok;
  }
  for (const wchar_t* name : {L"quelvo.exe", L"qv.exe", L"qcd.cmd", L"quelvo.ps1", L"qv.cmd"})
    ok = removeFile(join(s.dest, name)) && ok;
  for (const std::wstring& left : removeSetAside(s.dest)) {
    tell(L"error: no se pudo borrar " + inQuotes(left) + kInUse);
    ok = false;
  }
  RemoveDirectoryW(s.dest.c_str());
  if (!ok) return 1;
  say(L"quelvo desinstalado.");
  return 0;
}

void usage(bool toError) {
  auto out = toError ? tell : say;
  out(L"uso: install.cmd [/uninstall]");
  if (!toError) {
    out(L"Instala quelvo con qcd y qv para el usuario actual en \"%LOCALAPPDATA%\\Programs\\quelvo\"");
    out(L"y lo quita con /uninstall.");
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    tell(L"uso: quelvo-setup.exe CARPETA [/uninstall] (lo ejecuta install.cmd)");
    return 2;
  }
  Setup s;
  s.source = fullPath(argv[1]);
  bool remove = false;
  for (int i = 2; i < argc; i++) {
    std::wstring_view a = argv[i];
    if (sameText(a, L"/uninstall") || sameText(a, L"--uninstall")) {
      remove = true;
    } else if (a == L"/?" || sameText(a, L"/h") || sameText(a, L"-h") || sameText(a, L"--help")) {
      usage(false);
      return 0;
    } else {
      tell(L"error: opción desconocida: " + inQuotes(a));
      usage(true);
      return 2;
    }
  }
  wchar_t local[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    tell(L"error: LOCALAPPDATA no está definida");
    return 2;
  }
  s.dest = join(local, L"Programs\\quelvo");
  if (remove) return uninstall(s);

  // The program beside install.cmd in a release package, else the build in
  // the repository it belongs to.
  for (const wchar_t* rel : {L"quelvo.exe", L"..\\build\\windows\\quelvo.exe"}) {
    std::wstring p = fullPath(join(s.source, rel));
    if (isFile(p)) {
      s.program = p;
      break;
    }
  }
  if (s.program.empty()) {
    tell(L"error: no se encuentra quelvo.exe junto a " + inQuotes(s.source) + L" ni en ..\\build\\windows");
    return 2;
  }
  return install(s);
}
