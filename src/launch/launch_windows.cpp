// Launching on Windows: CreateProcessW with a command line quoted by the
// rules CommandLineToArgvW undoes, the program found on PATH with PATHEXT
// (never in the current folder) or else in the App Paths keys, batch files
// through the system's cmd.exe with cmd.exe quoting, console programs in a
// console of their own, and the clipboard as CF_UNICODETEXT.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/path.h"
#include "base/quote.h"
#include "base/text.h"
#include "base/utf16.h"
#include "launch/launch.h"
#include "launch/launch_internal.h"
#include "platform/env.h"
#include "platform/env_windows.h"
#include "platform/files.h"
#include "platform/files_windows.h"

namespace launch {

namespace {

constexpr DWORD kErrorElevationRequired = 740;  // not in every SDK's headers

// The reason Windows gives for `code`, in the program's language for the
// cases a user meets.
std::string reason(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "no existe";
    case ERROR_ACCESS_DENIED: return "permiso denegado";
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH: return "no es un programa ejecutable";
    case kErrorElevationRequired: return "requiere permisos de administrador";
    case ERROR_FILENAME_EXCED_RANGE: return "la línea de órdenes es demasiado larga";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "memoria insuficiente";
    default: break;
  }
  std::string text = platform::SystemMessage(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) return "error del sistema " + std::to_string(code);
  return text;
}

}  // namespace

namespace {

// The extensions that make a name a program, in PATHEXT order, lower case and
// with their dot.
std::vector<std::string> pathExts() {
  const std::string list = platform::GetEnv("PATHEXT").value_or("");
  if (list.empty()) return {".com", ".exe", ".bat", ".cmd"};
  std::vector<std::string> exts;
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t end = list.find(';', from);
    if (end == std::string::npos) end = list.size();
    std::string e = list.substr(from, end - from);
    from = end + 1;
    if (e.empty()) continue;
    e = base::LowerCase(e);
    if (e[0] != '.') e.insert(e.begin(), '.');
    exts.push_back(std::move(e));
  }
  return exts;
}

// The entries of PATH: separated by ';', where a quoted part may hold ';'.
std::vector<std::string> pathDirs() {
  const std::string list = platform::GetEnv("PATH").value_or("");
  std::vector<std::string> dirs;
  std::string cur;
  bool quoted = false;
  for (char c : list) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      dirs.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  dirs.push_back(std::move(cur));
  return dirs;
}

bool hasExt(const std::string& file) {
  const std::size_t i = file.find_last_of(":\\/.");
  return i != std::string::npos && file[i] == '.';
}

// A program file: anything but a folder, a reparse point included without
// following it.
bool isProgramFile(const AttributeReader& attributes, const std::string& path) {
  const std::optional<std::uint32_t> a = attributes(path);
  return a && (*a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> findExecutable(const std::string& file, const std::vector<std::string>& exts,
                                          const AttributeReader& attributes) {
  if (hasExt(file) && isProgramFile(attributes, file)) return file;
  for (const std::string& e : exts)
    if (isProgramFile(attributes, file + e)) return file + e;
  return std::nullopt;
}

std::optional<std::uint32_t> systemAttributes(const std::string& path) {
  const DWORD a = GetFileAttributesW(platform::SystemPath(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return a;
}

// cmd.exe of the system folder, never one found on PATH or in the working
// folder.
base::Result<std::string> systemCmd() {
  wchar_t buf[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return base::Fail(startFailed("cmd.exe", reason(GetLastError())));
  return base::path::Join(base::ToUtf8(std::wstring_view(buf, n)), "cmd.exe");
}

// cmd.exe reads at most this many characters of a command.
constexpr std::size_t kCmdLineLimit = 8191;

constexpr std::uint16_t kConsoleSubsystem = 3;  // IMAGE_SUBSYSTEM_WINDOWS_CUI

// The console flags of a program the description leaves them to. A batch
// file runs in cmd.exe with a console nobody sees: the shims of editors
// (cursor.cmd, codium.cmd) only start the real program. A console program
// (nvim, micro, hx) gets a console window of its own: sharing quelvo's, it
// would read the same keys and draw over the full-screen mode. A program
// whose header cannot be read (an app-execution alias cannot be opened) is
// treated as a console program: the flag does nothing to a windowed one,
// which never gets a console.
std::uint32_t consoleFlags(const std::string& application, bool batch) {
  if (batch) return kCreateNoWindow;
  const std::optional<std::uint16_t> subsystem = peSubsystem(application);
  if (subsystem && *subsystem != kConsoleSubsystem) return 0;
  return kCreateNewConsole;
}

// Creates the process of `spec`; on success the caller owns the handle of
// the process.
base::Result<HANDLE> createProcess(const ProcessSpec& spec) {
  std::wstring line = base::ToUtf16(spec.Line);  // CreateProcessW may write into it
  const std::wstring app = base::ToUtf16(spec.Application);
  const std::wstring dir = base::ToUtf16(spec.Dir);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // No handles are inherited: the program gets none of quelvo's streams.
  if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, spec.Flags, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    const DWORD code = GetLastError();
    if (!spec.Dir.empty() && entryKind(spec.Dir) != EntryKind::Folder)
      return base::Fail(startFailed(spec.Program, "carpeta de trabajo no válida: " + base::Quote(spec.Dir)));
    return base::Fail(startFailed(spec.Program, reason(code)));
  }
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

base::Error createAndRelease(const ProcessSpec& spec) {
  base::Result<HANDLE> process = createProcess(spec);
  if (!process) return process.error();
  CloseHandle(*process);
  return {};
}

}  // namespace

std::optional<std::string> lookPath(const std::string& name, const AttributeReader& attributes) {
  if (name.empty()) return std::nullopt;
  const std::vector<std::string> exts = pathExts();
  if (!base::path::IsBareName(name)) return findExecutable(name, exts, attributes);
  for (const std::string& dir : pathDirs()) {
    // Empty and relative entries would search the current folder.
    if (!base::path::IsAbsolute(dir)) continue;
    if (std::optional<std::string> found = findExecutable(base::path::Join(dir, name), exts, attributes)) return found;
  }
  return std::nullopt;
}

std::optional<std::string> lookPath(const std::string& name) { return lookPath(name, systemAttributes); }

namespace {

constexpr const char* kAppPaths = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths)";

// The default value of a key as text: REG_SZ as it is, REG_EXPAND_SZ
// expanded; none for a missing key or value, or another type.
std::optional<std::wstring> defaultString(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::wstring> value;
  for (int attempt = 0; attempt < 4 && !value; ++attempt) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    if (type != REG_SZ && type != REG_EXPAND_SZ) break;
    std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    const LSTATUS rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got);
    if (rc == ERROR_MORE_DATA) continue;  // the value grew in between
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) break;
    buf.resize(got / sizeof(wchar_t));
    if (const auto nul = buf.find(L'\0'); nul != std::wstring::npos) buf.resize(nul);
    value = type == REG_EXPAND_SZ ? platform::ExpandEnvironment(buf) : buf;
  }
  RegCloseKey(key);
  return value;
}

// A registered path as a path: spaces around it and the quotes that may
// enclose it removed.
std::string unquote(std::string s) {
  auto trim = [](std::string& t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    t.erase(0, i);
  };
  trim(s);
  if (!s.empty() && s[0] == '"') {
    const std::size_t close = s.find('"', 1);
    s = s.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    trim(s);
  }
  return s;
}

}  // namespace

std::vector<RegistryKey> appPathsKeys() { return {{Hive::CurrentUser, kAppPaths}, {Hive::LocalMachine, kAppPaths}}; }

std::optional<std::string> appPath(const std::string& name, const std::vector<RegistryKey>& keys,
                                   const AttributeReader& attributes) {
  if (name.empty() || !base::path::IsBareName(name)) return std::nullopt;
  const std::string file = hasExt(name) ? name : name + ".exe";
  for (const RegistryKey& k : keys) {
    const HKEY root = k.hive == Hive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const std::optional<std::wstring> value = defaultString(root, base::ToUtf16(k.path + "\\" + file));
    if (!value) continue;
    // A stale registration (the program removed) does not hide an older one.
    const std::string path = unquote(base::ToUtf8(*value));
    if (base::path::IsAbsolute(path) && isProgramFile(attributes, path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> findProgram(const std::string& name) {
  if (std::optional<std::string> found = lookPath(name)) return found;
  return appPath(name, appPathsKeys(), systemAttributes);
}

std::optional<std::uint16_t> peSubsystem(const std::string& path) {
  HANDLE f = CreateFileW(platform::SystemPath(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  auto readAt = [f](std::uint32_t offset, void* buf, DWORD n) {
    OVERLAPPED at{};
    at.Offset = offset;
    DWORD got = 0;
    return ReadFile(f, buf, n, &got, &at) && got == n;
  };
  std::optional<std::uint16_t> subsystem;
  // The DOS header's "MZ" and e_lfanew; there the "PE\0\0" signature, the
  // 20-byte file header and the optional header, whose Subsystem field lies
  // at the same offset (68) in PE32 and PE32+ images.
  unsigned char dos[64];
  if (readAt(0, dos, sizeof dos) && dos[0] == 'M' && dos[1] == 'Z') {
    std::uint32_t pe = 0;
    std::memcpy(&pe, dos + 0x3C, 4);
    unsigned char nt[24 + 70];
    if (pe < 0x10000000 && readAt(pe, nt, sizeof nt) && std::memcmp(nt, "PE\0\0", 4) == 0) {
      std::uint16_t optionalSize = 0, value = 0;
      std::memcpy(&optionalSize, nt + 20, 2);
      std::memcpy(&value, nt + 24 + 68, 2);
      if (optionalSize >= 70) subsystem = value;
    }
  }
  CloseHandle(f);
  return subsystem;
}

base::Result<ProcessSpec> processSpec(const Command& cmd) {
  std::optional<std::string> path = findProgram(cmd.Program);
  if (!path) return base::Fail(notFound(cmd.Program));
  ProcessSpec spec{.Program = cmd.Program, .Application = *path, .Dir = cmd.Dir};
  const bool batch = isBatchFile(spec.Application);
  if (batch) {
    base::Result<std::string> cmdExe = systemCmd();
    if (!cmdExe) return base::Fail(cmdExe.error());
    base::Result<std::string> line = batchCommandLine(*cmdExe, spec.Application, cmd);
    if (!line) return base::Fail(line.error());
    if (base::ToUtf16(*line).size() > kCmdLineLimit)
      return base::Fail(startFailed(cmd.Program, reason(ERROR_FILENAME_EXCED_RANGE)));
    spec.Line = std::move(*line);
    spec.Flags = cmd.Flags ? *cmd.Flags : consoleFlags(spec.Application, true);
    spec.Application = std::move(*cmdExe);
  } else {
    spec.Line = commandLine(cmd);
    spec.Flags = cmd.Flags ? *cmd.Flags : consoleFlags(spec.Application, false);
  }
  // quelvo turns off the system's error boxes for itself; a child must not
  // inherit that.
  spec.Flags |= kCreateDefaultErrorMode;
  return spec;
}

base::Error start(const Command& cmd, const ProcessCreator& create) {
  base::Result<ProcessSpec> spec = processSpec(cmd);
  if (!spec) return spec.error();
  return create(*spec);
}

base::Error start(const Command& cmd) { return start(cmd, createAndRelease); }

base::Result<std::uint32_t> startAndWait(const Command& cmd) {
  base::Result<ProcessSpec> spec = processSpec(cmd);
  if (!spec) return base::Fail(spec.error());
  base::Result<HANDLE> process = createProcess(*spec);
  if (!process) return base::Fail(process.error());
  WaitForSingleObject(*process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(*process, &code);
  CloseHandle(*process);
  return code;
}

// Explorer reads its command line itself and splits it at commas too:
// C:\Users\Smith,John unquoted would open another place. So the folder
// always goes in quotes, verbatim (a folder name holds no quote, and
// Explorer takes no backslash before the closing quote as an escape).
Command explorerCmd(const std::string& folder) {
  return Command{.Program = "explorer", .Literal = "explorer \"" + folder + "\""};
}

Command showAppCmd(const std::string& dir, const std::string& exe) {
  if (exe.empty()) return explorerCmd(dir);
  // Explorer parses /select itself: the path goes in verbatim, in quotes.
  return Command{.Program = "explorer.exe", .Literal = "explorer.exe /select,\"" + exe + "\""};
}

Command systemEditorCmd(const std::string& file) { return Command{.Program = "notepad.exe", .Args = {file}}; }

namespace {

std::string windowsFolder() {
  wchar_t buf[MAX_PATH];
  const UINT n = GetSystemWindowsDirectoryW(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return base::ToUtf8(std::wstring_view(buf, n));
}

}  // namespace

std::optional<Command> terminalKindCmd(const std::string& kind, const std::string& folder) {
  if (kind == "wt") return Command{.Program = "wt.exe", .Args = {"-d", "."}, .Dir = folder, .Flags = 0u};
  if (kind == "cmd") {
    // cmd.exe cannot start in a network folder (it falls back to the
    // Windows folder); pushd maps a drive letter to it and goes there. The
    // folder is quoted as for a batch file (cmd.exe would otherwise act on
    // & ( ) ^ and %NAME% in it); /v:off keeps "!" plain and /e:on lets the
    // quoting's escape of "%" work. The AutoRun commands still run: this is
    // the user's own interactive shell.
    if (base::path::IsUnc(folder)) {
      if (std::optional<std::string> quoted = batchQuote(folder))
        return Command{.Program = "cmd.exe",
                       .Dir = windowsFolder(),
                       .Flags = kCreateNewConsole,
                       .Literal = "cmd.exe /e:on /v:off /k pushd " + *quoted};
    }
    return Command{.Program = "cmd.exe", .Dir = folder, .Flags = kCreateNewConsole};
  }
  return Command{.Program = kind + ".exe", .Args = {"-NoLogo"}, .Dir = folder, .Flags = kCreateNewConsole};
}

std::vector<Command> terminalCmds(const std::string& folder) {
  std::vector<Command> cmds;
  for (const char* shell : {"pwsh.exe", "powershell.exe"})
    cmds.push_back(Command{.Program = shell, .Args = {"-NoLogo"}, .Dir = folder, .Flags = kCreateNewConsole});
  return cmds;
}

base::Result<std::string> findVSCode() {
  std::vector<std::string> candidates;
  // The "code" command is a script in the installation's bin folder; the
  // program is one folder up. The script itself is never started.
  using base::path::Join;
  using base::path::Parent;
  if (std::optional<std::string> script = lookPath("code"))
    candidates.push_back(Join(Parent(Parent(*script)), "Code.exe"));
  if (std::optional<std::string> local = platform::GetEnv("LOCALAPPDATA"); local && !local->empty())
    candidates.push_back(Join(Join(Join(*local, "Programs"), "Microsoft VS Code"), "Code.exe"));
  if (std::optional<std::string> programs = platform::GetEnv("ProgramFiles"); programs && !programs->empty())
    candidates.push_back(Join(Join(*programs, "Microsoft VS Code"), "Code.exe"));
  for (const std::string& c : candidates)
    if (entryKind(c) == EntryKind::File) return c;
  return base::Fail(ErrVSCodeNotFound);
}

namespace {

base::Error clipboardError(const char* what) { return base::Error(std::string(what) + ": " + reason(GetLastError())); }

}  // namespace

// Another program may hold the clipboard for a moment (clipboard viewers and
// history managers open it on every change, remote-desktop clients sync it):
// keep trying for a while before giving up.
bool openClipboard(void* owner, const ClipboardOpener& open) {
  const auto deadline = std::chrono::steady_clock::now() + kClipboardPatience;
  for (;;) {
    if (open(owner)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
}

namespace {

// A message-only window: it owns the clipboard while quelvo writes to it
// and is never shown.
struct WindowDestroyer {
  void operator()(HWND w) const { DestroyWindow(w); }
};
using OwnerWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

OwnerWindow newOwnerWindow() {
  return OwnerWindow(CreateWindowExW(0, L"STATIC", L"quelvo", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr));
}

}  // namespace

base::Error CopyPath(const std::string& text) {
  const std::wstring wide = base::ToUtf16(text);
  const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);

  const OwnerWindow owner = newOwnerWindow();
  if (owner == nullptr) return clipboardError("no se pudo abrir el portapapeles");
  const bool opened = openClipboard(owner.get(), [](void* w) { return OpenClipboard(static_cast<HWND>(w)) != FALSE; });
  if (!opened) return clipboardError("no se pudo abrir el portapapeles");
  // Closed before the owner window goes.
  struct Closer {
    ~Closer() { CloseClipboard(); }
  } closer;
  if (!EmptyClipboard()) return clipboardError("no se pudo vaciar el portapapeles");

  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (mem == nullptr) return clipboardError("no se pudo reservar memoria para el portapapeles");
  void* dst = GlobalLock(mem);
  if (dst == nullptr) {
    base::Error err = clipboardError("no se pudo reservar memoria para el portapapeles");
    GlobalFree(mem);
    return err;
  }
  std::memcpy(dst, wide.c_str(), bytes);
  GlobalUnlock(mem);
  // On success the clipboard owns the memory; on failure it is still ours.
  if (SetClipboardData(CF_UNICODETEXT, mem) == nullptr) {
    base::Error err = clipboardError("no se pudo escribir en el portapapeles");
    GlobalFree(mem);
    return err;
  }
  return {};
}

}  // namespace launch
