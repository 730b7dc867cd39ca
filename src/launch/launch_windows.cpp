// Launching on Windows: CreateProcessW with a command line quoted by the
// rules CommandLineToArgvW undoes, the program found on PATH with PATHEXT
// (never in the current folder), and the clipboard as CF_UNICODETEXT.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/quote.h"
#include "base/utf16.h"
#include "launch/launch.h"
#include "launch/launch_internal.h"

namespace launch {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAbsPath(std::string_view path) {
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return true;  // UNC
  const bool letter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path[1] == ':' && isSeparator(path[2]);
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

std::optional<std::string> findExecutable(const std::string& file, const std::vector<std::string>& exts) {
  if (hasExt(file) && entryKind(file) == EntryKind::File) return file;
  for (const std::string& e : exts)
    if (entryKind(file + e) == EntryKind::File) return file + e;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> lookPath(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const std::vector<std::string> exts = pathExts();
  if (name.find_first_of(":\\/") != std::string::npos) return findExecutable(name, exts);
  for (const std::string& dir : pathDirs()) {
    // Empty and relative entries would search the current folder.
    if (!isAbsPath(dir)) continue;
    if (std::optional<std::string> found = findExecutable(joinPath(dir, name, '\\'), exts)) return found;
  }
  return std::nullopt;
}

base::Error start(const Command& cmd) {
  std::optional<std::string> path = lookPath(cmd.Program);
  if (!path) return notFound(cmd.Program);
  const std::wstring app = base::ToUtf16(*path);
  std::wstring line = base::ToUtf16(commandLine(cmd));  // CreateProcessW may write into it
  const std::wstring dir = base::ToUtf16(cmd.Dir);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // No handles are inherited: the program gets none of quelvo's streams.
  if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, cmd.Flags, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    const DWORD code = GetLastError();
    if (!cmd.Dir.empty() && entryKind(cmd.Dir) != EntryKind::Folder)
      return startFailed(cmd.Program, "carpeta de trabajo no válida: " + base::Quote(cmd.Dir));
    return startFailed(cmd.Program, reason(code));
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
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
  if (std::optional<std::string> script = lookPath("code"))
    candidates.push_back(joinPath(dirOf(dirOf(*script)), "Code.exe", '\\'));
  if (std::optional<std::string> local = getEnv("LOCALAPPDATA"); local && !local->empty())
    candidates.push_back(joinPath(joinPath(joinPath(*local, "Programs", '\\'), "Microsoft VS Code", '\\'), "Code.exe", '\\'));
  if (std::optional<std::string> programs = getEnv("ProgramFiles"); programs && !programs->empty())
    candidates.push_back(joinPath(joinPath(*programs, "Microsoft VS Code", '\\'), "Code.exe", '\\'));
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
