#include "apps/apps_windows.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <memory>

#include "apps/lnk.h"
#include "base/path.h"
#include "base/text.h"
#include "base/utf16.h"
#include "pathutil/pathutil.h"
#include "platform/env_windows.h"
#include "platform/files.h"
#include "platform/files_windows.h"

namespace apps {

namespace {

// Closes a registry key when it goes out of scope.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (h_ != nullptr) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  LSTATUS open(HKEY root, const std::wstring& path, REGSAM rights) {
    return RegOpenKeyExW(root, path.c_str(), 0, rights, &h_);
  }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (ok()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

constexpr const wchar_t* kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const wchar_t* kUninstall32 = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const wchar_t* kAppPaths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr const wchar_t* kAppPaths32 = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths";

bool equalsNoCase(std::wstring_view a, const wchar_t* b) {
  return a.size() == std::wcslen(b) &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

bool isDefined(const std::wstring& name) {
  SetLastError(ERROR_SUCCESS);
  return GetEnvironmentVariableW(name.c_str(), nullptr, 0) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

bool hasLnkExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && base::FoldCase(name.substr(dot)) == ".lnk";
}

// The whole file when it holds at most kMaxLnkSize bytes.
bool readLnkFile(const std::string& path, std::string& out) {
  Handle f(CreateFileW(platform::SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) return false;
  out.assign(kMaxLnkSize + 1, '\0');  // one more: a file that grew since the listing is refused
  std::size_t have = 0;
  while (have < out.size()) {
    DWORD n = 0;
    if (!ReadFile(f.get(), out.data() + have, static_cast<DWORD>(out.size() - have), &n, nullptr)) return false;
    if (n == 0) break;
    have += n;
  }
  if (have > kMaxLnkSize) return false;
  out.resize(have);
  return true;
}

struct Listed {
  std::string name;
  DWORD attributes;
  DWORD reparseTag;  // when attributes hold FILE_ATTRIBUTE_REPARSE_POINT
  std::uint64_t size;
};

// The entries of one folder in name order; none when it cannot be listed.
std::vector<Listed> listFolder(const std::string& folder) {
  std::vector<Listed> items;
  WIN32_FIND_DATAW fd;
  const std::wstring pattern = platform::SystemPath(folder) + L"\\*";
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return items;
  do {
    const std::wstring_view name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    items.push_back({base::ToUtf8(name), fd.dwFileAttributes, fd.dwReserved0,
                     (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow});
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(items.begin(), items.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
  return items;
}

// A shortcut whose bytes lie elsewhere: a link to a file that may be on a
// share that does not answer, or a file that must be fetched before it can
// be read (cloud and offline storage). Either can wait on the network for as
// long as the network does; no shortcut is worth that.
bool elsewhere(const Listed& it) {
  // FILE_ATTRIBUTE_RECALL_ON_OPEN and _ON_DATA_ACCESS, which MinGW's headers lack.
  constexpr DWORD kRecallOnOpen = 0x00040000, kRecallOnDataAccess = 0x00400000;
  constexpr DWORD kFetched = FILE_ATTRIBUTE_OFFLINE | kRecallOnOpen | kRecallOnDataAccess;
  if ((it.attributes & kFetched) != 0) return true;
  return (it.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && it.reparseTag == IO_REPARSE_TAG_SYMLINK;
}

// Depth first with an explicit stack: a deep tree costs heap, not the
// caller's stack (Find also runs on background threads).
void walkShortcuts(const std::string& root, const LinkResolver& resolve, std::vector<Shortcut>& out) {
  struct Level {
    std::string folder;
    std::vector<Listed> items;
    std::size_t next = 0;
  };
  std::vector<Level> stack;
  stack.push_back({root, listFolder(root)});
  std::string data;
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.next == top.items.size()) {
      stack.pop_back();
      continue;
    }
    const Listed it = top.items[top.next++];
    std::string path = base::path::Join(top.folder, it.name);
    if ((it.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // Links and junctions to folders are not entered.
      if ((it.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        std::vector<Listed> items = listFolder(path);
        stack.push_back({std::move(path), std::move(items)});
      }
      continue;
    }
    if (!hasLnkExtension(it.name) || it.size > kMaxLnkSize || elsewhere(it)) continue;
    if (!readLnkFile(path, data)) continue;
    std::string target = shortcutTarget(data, resolve);
    if (target.empty()) continue;
    out.push_back({trimSpace(std::string_view(it.name).substr(0, it.name.rfind('.'))), std::move(target)});
  }
}

bool attributesOf(const std::string& path, DWORD& attributes, DWORD& type) {
  // Opening follows links; FILE_FLAG_BACKUP_SEMANTICS lets folders open too.
  // In the literal \\?\ form a name such as COM1 or LPT1 is a file's, never
  // the device's (opening a Bluetooth serial port waits for its far end).
  Handle h(CreateFileW(platform::SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info)) return false;
  attributes = info.dwFileAttributes;
  type = GetFileType(h.get());
  return true;
}

}  // namespace

DiskCalls systemDiskCalls() {
  return DiskCalls{
      .driveType =
          [](char letter) {
            const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
            return static_cast<unsigned>(GetDriveTypeW(root));
          },
      .attributes = attributesOf,
  };
}

Probe diskProbe(DiskCalls calls) {
  // The types of A: to Z:, asked on first use; -1 until then. Shared by the
  // probe's two tests, which one list uses from one thread.
  auto types = std::make_shared<std::array<int, 26>>();
  types->fill(-1);
  auto local = [calls, types](const std::string& p) {
    // Paths come here as usable() let them through: network and device
    // paths (\\...) are gone, so anything but a drive path is refused.
    const char letter = base::path::DriveLetter(p);
    if (letter == 0) return false;
    int& type = (*types)[static_cast<std::size_t>(letter - 'A')];
    if (type < 0) type = static_cast<int>(calls.driveType(letter));
    return type != DRIVE_REMOTE && type != DRIVE_NO_ROOT_DIR;
  };
  auto kind = [calls, local](const std::string& p, bool folder) {
    DWORD attributes, type;
    if (!local(p) || !calls.attributes(p, attributes, type)) return false;
    if (folder) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && type == FILE_TYPE_DISK;
  };
  return Probe{
      [kind](const std::string& p) { return kind(p, true); },
      [kind](const std::string& p) { return kind(p, false); },
  };
}

Probe diskProbe() { return diskProbe(systemDiskCalls()); }

const std::vector<Source>& uninstallSources() {
  static const std::vector<Source> sources = {
      {HKEY_LOCAL_MACHINE, kUninstall}, {HKEY_LOCAL_MACHINE, kUninstall32, true}, {HKEY_CURRENT_USER, kUninstall}};
  return sources;
}

const std::vector<Source>& appPathSources() {
  static const std::vector<Source> sources = {
      {HKEY_LOCAL_MACHINE, kAppPaths}, {HKEY_LOCAL_MACHINE, kAppPaths32, true}, {HKEY_CURRENT_USER, kAppPaths}};
  return sources;
}

std::wstring for32BitView(std::wstring_view text) {
  // The system's expansion reads "%NAME%" for a defined NAME; at a "%" that
  // does not begin one it keeps the sign and goes on from the next
  // character.
  std::wstring out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find(L'%', i);
    if (open == std::wstring_view::npos) break;
    out.append(text, i, open - i);
    const std::size_t close = text.find(L'%', open + 1);
    if (close == std::wstring_view::npos) {
      i = open;
      break;
    }
    const std::wstring_view name = text.substr(open + 1, close - open - 1);
    if (equalsNoCase(name, L"ProgramFiles")) {
      out += L"%ProgramFiles(x86)%";
    } else if (equalsNoCase(name, L"CommonProgramFiles")) {
      out += L"%CommonProgramFiles(x86)%";
    } else if (!name.empty() && isDefined(std::wstring(name))) {
      out.append(text, open, close - open + 1);
    } else {
      out.push_back(L'%');
      i = open + 1;
      continue;
    }
    i = close + 1;
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

std::string stringValue(HKEY key, const wchar_t* name, bool view32) {
  DWORD type = 0, size = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    const LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got);
    if (rc == ERROR_MORE_DATA) continue;  // the value grew in between
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    buf.resize(got / sizeof(wchar_t));
    // A stored string may or may not carry its terminator.
    const auto end = buf.find(L'\0');
    if (end != std::wstring::npos) buf.resize(end);
    if (type == REG_SZ) return base::ToUtf8(buf);
    return base::ToUtf8(platform::ExpandEnvironment(view32 ? for32BitView(buf) : buf));
  }
  return {};
}

bool isHidden(HKEY key) {
  DWORD type = 0;
  std::uint64_t number = 0;
  DWORD size = sizeof number;
  if (RegQueryValueExW(key, L"SystemComponent", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) ==
      ERROR_SUCCESS) {
    const bool integer = (type == REG_DWORD && size == 4) || (type == REG_QWORD && size == 8);
    if (integer && number == 1) return true;  // the unused high bytes stay 0 for a DWORD
  }
  if (!stringValue(key, L"ParentKeyName").empty()) return true;
  const std::string release = stringValue(key, L"ReleaseType");
  return release == "Hotfix" || release == "Update" || release == "Security Update" || release == "Service Pack";
}

bool readEntry(HKEY root, const std::wstring& path, Entry& out, bool view32) {
  Key key;
  if (key.open(root, path, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
  auto value = [&](const wchar_t* name) { return stringValue(key.get(), name, view32); };
  out = Entry{
      value(L"DisplayName"), value(L"InstallLocation"), value(L"DisplayIcon"), value(L"UninstallString"),
      value(L"Publisher"),   value(L"DisplayVersion"),  isHidden(key.get()),
  };
  return true;
}

base::Result<std::vector<std::wstring>> subKeys(HKEY root, const std::wstring& path) {
  Key key;
  if (const LSTATUS rc = key.open(root, path, KEY_ENUMERATE_SUB_KEYS); rc != ERROR_SUCCESS) {
    return base::Fail(platform::SystemError(static_cast<DWORD>(rc)));
  }
  std::vector<std::wstring> names;
  wchar_t name[256];  // a key name has at most 255 characters
  for (DWORD i = 0;; ++i) {
    DWORD len = static_cast<DWORD>(std::size(name));
    const LSTATUS rc = RegEnumKeyExW(key.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return base::Fail(platform::SystemError(static_cast<DWORD>(rc)));
    names.emplace_back(name, len);
  }
  return names;
}

std::string defaultValue(HKEY root, const std::wstring& path, bool view32) {
  Key key;
  if (key.open(root, path, KEY_QUERY_VALUE) != ERROR_SUCCESS) return {};
  return stringValue(key.get(), L"", view32);
}

base::Result<std::vector<Entry>> readUninstall(const std::vector<Source>& sources) {
  std::vector<Entry> entries;
  base::Error last;
  bool listed = false;
  for (const auto& src : sources) {
    auto names = subKeys(src.root, src.path);
    if (!names) {
      last = names.error();
      continue;
    }
    listed = true;
    for (const auto& name : *names) {
      Entry e;
      if (readEntry(src.root, src.path + L"\\" + name, e, src.view32)) entries.push_back(std::move(e));
    }
  }
  if (!listed) {
    const std::string cause = last.empty() ? std::string("sin fuentes") : last.message();
    return base::Fail(base::Error::Wrap("no se pudo leer la lista de programas instalados: " + cause, last));
  }
  return entries;
}

std::vector<std::string> readAppPaths(const std::vector<Source>& sources) {
  std::vector<std::string> out;
  for (const auto& src : sources) {
    auto names = subKeys(src.root, src.path);
    if (!names) continue;
    for (const auto& name : *names) {
      std::string value = defaultValue(src.root, src.path + L"\\" + name, src.view32);
      if (!value.empty()) out.push_back(std::move(value));
    }
  }
  return out;
}

std::vector<Shortcut> readShortcuts(const std::string& folder, const LinkResolver& resolve) {
  std::vector<Shortcut> out;
  walkShortcuts(folder, resolve, out);
  return out;
}

std::vector<Shortcut> readStartMenu() {
  std::vector<Shortcut> out;
  const LinkResolver resolve = systemResolver();
  for (const KNOWNFOLDERID* id : {&FOLDERID_CommonPrograms, &FOLDERID_Programs}) {
    wchar_t* path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(*id, 0, nullptr, &path);
    if (SUCCEEDED(hr) && path != nullptr) walkShortcuts(base::ToUtf8(path), resolve, out);
    CoTaskMemFree(path);
  }
  return out;
}

unsigned systemAnsiCodePage() {
  static const unsigned page = [] {
    // The registry holds the code page the system runs with (65001 when
    // "UTF-8 for worldwide language support" is on); the locale's default
    // serves when it cannot be read.
    wchar_t text[16] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, LR"(SYSTEM\CurrentControlSet\Control\Nls\CodePage)", L"ACP", RRF_RT_REG_SZ,
                     nullptr, text, &size) == ERROR_SUCCESS) {
      const unsigned long n = std::wcstoul(text, nullptr, 10);
      if (n > 0 && n < 65536 && IsValidCodePage(static_cast<UINT>(n))) return static_cast<unsigned>(n);
    }
    DWORD n = 0;
    if (GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                        reinterpret_cast<LPWSTR>(&n), sizeof n / sizeof(wchar_t)) > 0 &&
        n != 0 && IsValidCodePage(n))
      return static_cast<unsigned>(n);
    return 1252u;
  }();
  return page;
}

std::string decodeAnsi(std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return {};
  const int n = static_cast<int>(bytes.size());
  const int need = MultiByteToWideChar(codePage, 0, bytes.data(), n, nullptr, 0);
  if (need <= 0) return latin1(bytes);
  std::wstring wide(static_cast<std::size_t>(need), L'\0');
  if (MultiByteToWideChar(codePage, 0, bytes.data(), n, wide.data(), need) != need) return latin1(bytes);
  return base::ToUtf8(wide);
}

namespace {

// The two functions of msi.dll that resolve a descriptor. The library is
// loaded on the first advertised shortcut (most machines list none, and it
// pulls in much) and stays loaded.
struct InstallerApi {
  using DecomposeFn = UINT(WINAPI*)(LPCWSTR, LPWSTR, LPWSTR, LPWSTR, DWORD*);
  using ComponentPathFn = int(WINAPI*)(LPCWSTR, LPCWSTR, LPWSTR, DWORD*);  // returns an INSTALLSTATE
  DecomposeFn decompose = nullptr;
  ComponentPathFn componentPath = nullptr;
};

template <typename Fn>
Fn procAddress(HMODULE module, const char* name) {
  // Through void(*)(), the one function type every other converts from
  // without a warning.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const InstallerApi& installer() {
  static const InstallerApi api = [] {
    InstallerApi a;
    if (HMODULE msi = LoadLibraryExW(L"msi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
      a.decompose = procAddress<InstallerApi::DecomposeFn>(msi, "MsiDecomposeDescriptorW");
      a.componentPath = procAddress<InstallerApi::ComponentPathFn>(msi, "MsiGetComponentPathW");
    }
    return a;
  }();
  return api;
}

constexpr int kInstallStateLocal = 3;      // INSTALLSTATE_LOCAL
constexpr int kInstallStateMoreData = -3;  // INSTALLSTATE_MOREDATA

}  // namespace

std::string installedPath(const std::string& descriptor) {
  const InstallerApi& msi = installer();
  if (msi.decompose == nullptr || msi.componentPath == nullptr || descriptor.empty()) return {};
  // Product and component codes are GUIDs in braces (38 characters); a
  // feature name has at most 38 characters.
  wchar_t product[39] = {}, feature[39] = {}, component[39] = {};
  DWORD used = 0;
  if (msi.decompose(base::ToUtf16(descriptor).c_str(), product, feature, component, &used) != ERROR_SUCCESS) return {};
  // A descriptor without a component names a feature only: no file.
  if (component[0] == L'\0') return {};
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD size = static_cast<DWORD>(path.size());
    const int state = msi.componentPath(product, component, path.data(), &size);
    if (state == kInstallStateMoreData) {
      path.assign(size + 1, L'\0');
      continue;
    }
    // Only a component installed on this machine is a file here; one run
    // from its source or merely advertised is not.
    if (state != kInstallStateLocal) return {};
    path.resize(std::min<std::size_t>(size, path.size()));
    if (const auto nul = path.find(L'\0'); nul != std::wstring::npos) path.resize(nul);
    return base::ToUtf8(path);
  }
  return {};
}

LinkResolver systemResolver() {
  const unsigned page = systemAnsiCodePage();
  return LinkResolver{
      .ansi = [page](std::string_view bytes) { return decodeAnsi(bytes, page); },
      .installed = installedPath,
  };
}

std::string shortcutTarget(std::string_view data, const LinkResolver& resolve) {
  // The shell starts an advertised shortcut through the installer, whatever
  // else it holds (its ID list usually names an icon in the installer's
  // cache).
  if (const std::string descriptor = darwinDescriptor(data, resolve.ansi); !descriptor.empty()) {
    if (std::string path = resolve.installed(descriptor); !path.empty()) return path;
  }
  if (const std::string stored = lnkTarget(data, resolve.ansi); !stored.empty()) return pathutil::ExpandEnv(stored);
  return idListTarget(data, resolve.ansi);
}

base::Result<std::vector<App>> Find(const NameFilter& filter) {
  auto entries = readUninstall(uninstallSources());
  if (!entries) return base::Fail(entries.error());
  return build(*entries, readAppPaths(appPathSources()), readStartMenu(), filter, diskProbe());
}

}  // namespace apps
