// The launch operations and the rules they share on every platform: Windows
// command-line quoting, the editor's choice of program and folder, and the
// terminal fallbacks. Creating processes and finding programs is in
// launch_windows.cpp / launch_posix.cpp.
#include "launch/launch.h"

#include <cstddef>

#include "base/quote.h"
#include "launch/launch_internal.h"
#include "pathutil/pathutil.h"
#include "pathutil/sys.h"

namespace launch {

const base::Error ErrNotFound("programa no encontrado");
const base::Error ErrVSCodeNotFound("no se encontró Visual Studio Code");

base::Error notFound(const std::string& program) {
  return base::Error::Wrap(base::Quote(program) + ": " + ErrNotFound.message(), ErrNotFound);
}

base::Error startFailed(const std::string& program, const std::string& reason) {
  return base::Error(base::Quote(program) + ": " + reason);
}

std::string quoteArg(std::string_view arg) {
  if (arg.empty()) return "\"\"";
  const bool quoted = arg.find_first_of(" \t") != std::string_view::npos;
  if (!quoted && arg.find('"') == std::string_view::npos) return std::string(arg);

  std::string out;
  if (quoted) out.push_back('"');
  std::size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
    } else {
      // Backslashes are literal unless a quote follows them.
      if (c == '"') out.append(slashes + 1, '\\');
      slashes = 0;
    }
    out.push_back(c);
  }
  if (quoted) {
    // The closing quote must not be taken as escaped.
    out.append(slashes, '\\');
    out.push_back('"');
  }
  return out;
}

std::string commandLine(const Command& cmd) {
  if (cmd.Literal) return *cmd.Literal;
  std::string line = quoteArg(cmd.Program);
  for (const std::string& arg : cmd.Args) {
    line.push_back(' ');
    line += quoteArg(arg);
  }
  return line;
}

// The environment, metadata and full paths are read as pathutil reads them.

std::optional<std::string> getEnv(const std::string& name) { return pathutil::sys::getEnv(name); }

EntryKind entryKind(const std::string& path) {
  switch (pathutil::sys::stat(path).kind) {
    case pathutil::sys::Kind::Folder: return EntryKind::Folder;
    case pathutil::sys::Kind::Other: return EntryKind::File;
    default: return EntryKind::Missing;
  }
}

base::Result<std::string> absPath(const std::string& path) {
  base::Result<std::string> abs = pathutil::sys::absPath(path);
  if (!abs) return base::Fail(base::Error::Wrap("ruta inválida " + base::Quote(path) + ": " + abs.error().message(), abs.error()));
  return abs;
}

std::string dirOf(const std::string& path) {
  std::size_t i = path.size();
  while (i > 0 && !isSeparator(path[i - 1])) --i;
  if (i == 0) return ".";
  std::size_t end = i - 1;  // the last separator
  while (end > 0 && isSeparator(path[end - 1])) --end;
  if (end == 0) return path.substr(0, 1);                    // "/x"
  if (end == 2 && path[1] == ':') return path.substr(0, 3);  // "C:\x"
  return path.substr(0, end);
}

std::string baseOf(const std::string& path) {
  std::size_t i = path.size();
  while (i > 0 && !isSeparator(path[i - 1])) --i;
  return path.substr(i);
}

std::string joinPath(const std::string& dir, const std::string& name, char sep) {
  if (dir.empty()) return name;
  if (isSeparator(dir.back())) return dir + name;
  return dir + sep + name;
}

namespace {

bool isCode(const std::string& editor) {
  static constexpr std::string_view code = "code";
  if (editor.size() != code.size()) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = editor[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != code[i]) return false;
  }
  return true;
}

bool hasSeparator(std::string_view s) {
  for (char c : s)
    if (isSeparator(c)) return true;
  return false;
}

}  // namespace

base::Result<Command> editorCmd(const std::string& editor, const std::string& path) {
  if (editor.empty() || isCode(editor)) {
    base::Result<std::string> code = findVSCode();
    if (!code) return base::Fail(code.error());
    return Command{.Program = *code, .Args = {path}};
  }

  // Other editors open "." in the folder, or the file's name in its folder,
  // so that their own file tree shows the right place.
  Command cmd;
  if (entryKind(path) == EntryKind::File) {
    cmd.Dir = dirOf(path);
    cmd.Args = {baseOf(path)};
  } else {
    cmd.Dir = path;
    cmd.Args = {"."};
  }

  std::string program = pathutil::ExpandEnv(editor);
  // A relative path is meant from where quelvo runs, not from the folder
  // being opened; a bare name is found on PATH when starting.
  if (!isAbsPath(program) && hasSeparator(program)) {
    base::Result<std::string> abs = absPath(program);
    if (!abs) return base::Fail(abs.error());
    program = *abs;
  }
  cmd.Program = std::move(program);
  return cmd;
}

base::Error terminal(const std::string& folder, const Starter& run) {
  base::Error err;
  for (const Command& cmd : terminalCmds(folder)) {
    err = run(cmd);
    if (err.empty()) return {};
  }
  return err;
}

base::Error terminalWith(const std::string& kind, const std::string& folder, const Starter& run) {
  if (kind.empty()) return terminal(folder, run);
  if (std::optional<Command> cmd = terminalKindCmd(kind, folder)) {
    // A configured terminal that is not installed falls back silently.
    if (run(*cmd).empty()) return {};
  }
  return terminal(folder, run);
}

base::Error Explorer(const std::string& folder) { return start(explorerCmd(folder)); }

base::Error ShowApp(const std::string& dir, const std::string& exe) { return start(showAppCmd(dir, exe)); }

base::Error Editor(const std::string& editor, const std::string& path) {
  base::Result<Command> cmd = editorCmd(editor, path);
  if (!cmd) return cmd.error();
  return start(*cmd);
}

base::Error TerminalWith(const std::string& kind, const std::string& folder) {
  return terminalWith(kind, folder, start);
}

base::Error Terminal(const std::string& folder) { return terminal(folder, start); }

base::Error Notepad(const std::string& file) { return start(notepadCmd(file)); }

}  // namespace launch
