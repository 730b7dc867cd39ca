// Launching on Windows: CreateProcessW with a command line quoted by the
// rules CommandLineToArgvW undoes, the program found on PATH with PATHEXT
// (never in the current folder), batch files through the system's cmd.exe
// with cmd.exe quoting, and the clipboard as CF_UNICODETEXT.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/path.h"
#include "base/quote.h"
#include "base/utf16.h"
#include "launch/launch.h"
#include "launch/launch_internal.h"

namespace launch {

bool isAbsPath(std::string_view path) {
  using base::path::IsSeparator;
  // "\\server\share" and "C:\"; not "\x" or "C:x", which depend on the
  // current drive or its current folder.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
  return base::path::RootLength(path) == 3;
}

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
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text = n > 0 ? base::ToUtf8(std::wstring_view(buf, n)) : std::string();
  if (buf != nullptr) LocalFree(buf);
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
  const std::string list = getEnv("PATHEXT").value_or("");
  if (list.empty()) return {".com", ".exe", ".bat", ".cmd"};
  std::vector<std::string> exts;
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t end = list.find(';', from);
    if (end == std::string::npos) end = list.size();
    std::string e = list.substr(from, end - from);
    from = end + 1;
    if (e.empty()) continue;
    for (char& c : e)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (e[0] != '.') e.insert(e.begin(), '.');
    exts.push_back(std::move(e));
  }
  return exts;
}

// The entries of PATH: separated by ';', where a quoted part may hold ';'.
std::vector<std::string> pathDirs() {
  const std::string list = getEnv("PATH").value_or("");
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
  const DWORD a = GetFileAttributesW(base::ToSystemPath(path).c_str());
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

// Creates the process; on success the caller owns the handle of the process.
base::Result<HANDLE> createProcess(const Command& cmd) {
  std::optional<std::string> path = lookPath(cmd.Program);
  if (!path) return base::Fail(notFound(cmd.Program));
  std::string app = *path;
  std::string text;
  const bool batch = isBatchFile(app);
  if (batch) {
    base::Result<std::string> cmdExe = systemCmd();
    if (!cmdExe) return base::Fail(cmdExe.error());
    base::Result<std::string> line = batchCommandLine(*cmdExe, app, cmd);
    if (!line) return base::Fail(line.error());
    app = std::move(*cmdExe);
    text = std::move(*line);
  } else {
    text = commandLine(cmd);
  }
  std::wstring line = base::ToUtf16(text);  // CreateProcessW may write into it
  if (batch && line.size() > kCmdLineLimit)
    return base::Fail(startFailed(cmd.Program, reason(ERROR_FILENAME_EXCED_RANGE)));
  const std::wstring wideApp = base::ToUtf16(app);
  const std::wstring dir = base::ToUtf16(cmd.Dir);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // No handles are inherited: the program gets none of quelvo's streams.
  if (!CreateProcessW(wideApp.c_str(), line.data(), nullptr, nullptr, FALSE, cmd.Flags, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    const DWORD code = GetLastError();
    if (!cmd.Dir.empty() && entryKind(cmd.Dir) != EntryKind::Folder)
      return base::Fail(startFailed(cmd.Program, "carpeta de trabajo no válida: " + base::Quote(cmd.Dir)));
    return base::Fail(startFailed(cmd.Program, reason(code)));
  }
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

}  // namespace

std::optional<std::string> lookPath(const std::string& name, const AttributeReader& attributes) {
  if (name.empty()) return std::nullopt;
  const std::vector<std::string> exts = pathExts();
  if (name.find_first_of(":\\/") != std::string::npos) return findExecutable(name, exts, attributes);
  for (const std::string& dir : pathDirs()) {
    // Empty and relative entries would search the current folder.
    if (!isAbsPath(dir)) continue;
    if (std::optional<std::string> found = findExecutable(base::path::Join(dir, name), exts, attributes))
      return found;
  }
  return std::nullopt;
}

std::optional<std::string> lookPath(const std::string& name) { return lookPath(name, systemAttributes); }

base::Error start(const Command& cmd) {
  base::Result<HANDLE> process = createProcess(cmd);
  if (!process) return process.error();
  CloseHandle(*process);
  return {};
}

base::Result<std::uint32_t> startAndWait(const Command& cmd) {
  base::Result<HANDLE> process = createProcess(cmd);
  if (!process) return base::Fail(process.error());
  WaitForSingleObject(*process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(*process, &code);
  CloseHandle(*process);
  return code;
}

Command explorerCmd(const std::string& folder) { return Command{.Program = "explorer", .Args = {folder}}; }

Command showAppCmd(const std::string& dir, const std::string& exe) {
  if (exe.empty()) return explorerCmd(dir);
  // Explorer parses /select itself: the path goes in verbatim, in quotes.
  return Command{.Program = "explorer.exe", .Literal = "explorer.exe /select,\"" + exe + "\""};
}

Command notepadCmd(const std::string& file) { return Command{.Program = "notepad.exe", .Args = {file}}; }

std::optional<Command> terminalKindCmd(const std::string& kind, const std::string& folder) {
  if (kind == "wt") return Command{.Program = "wt.exe", .Args = {"-d", "."}, .Dir = folder};
  if (kind == "cmd") return Command{.Program = "cmd.exe", .Dir = folder, .Flags = kCreateNewConsole};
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
  if (std::optional<std::string> local = getEnv("LOCALAPPDATA"); local && !local->empty())
    candidates.push_back(Join(Join(Join(*local, "Programs"), "Microsoft VS Code"), "Code.exe"));
  if (std::optional<std::string> programs = getEnv("ProgramFiles"); programs && !programs->empty())
    candidates.push_back(Join(Join(*programs, "Microsoft VS Code"), "Code.exe"));
  for (const std::string& c : candidates)
    if (entryKind(c) == EntryKind::File) return c;
  return base::Fail(ErrVSCodeNotFound);
}

namespace {

base::Error clipboardError(const char* what) {
  return base::Error(std::string(what) + ": " + reason(GetLastError()));
}

// Another program may hold the clipboard for a moment (clipboard viewers
// open it on every change): try a few times before giving up.
bool openClipboard() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

base::Error CopyPath(const std::string& text) {
  const std::wstring wide = base::ToUtf16(text);
  const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);

  if (!openClipboard()) return clipboardError("no se pudo abrir el portapapeles");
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
