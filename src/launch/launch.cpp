// The launch operations and the rules they share on every platform: Windows
// command-line quoting, the editor's choice of program and folder, and the
// terminal fallbacks. Creating processes and finding programs is in
// launch_windows.cpp / launch_posix.cpp.
#include "launch/launch.h"

#include <cstddef>

#include "base/path.h"
#include "base/quote.h"
#include "base/text.h"
#include "launch/launch_internal.h"
#include "pathutil/pathutil.h"
#include "platform/files.h"

namespace launch {

const base::Error ErrNotFound("programa no encontrado");
const base::Error ErrVSCodeNotFound("no se encontró Visual Studio Code");
const base::Error ErrUnsafeArgument("no se puede pasar con seguridad a un archivo por lotes");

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

namespace {

// Put before a percent sign, it makes the sign plain for cmd.exe's
// expansion of %NAME%, which quotes do not stop: that expansion reads
// "%%cd:~,%" as a percent sign kept as it is (no name between the two
// signs) and then "%cd:~,%", a substring of length zero of the current
// folder (a variable that is always defined), which gives nothing. Every
// percent sign of the text is followed by one of these, so no text between
// two signs is ever read as a variable's name.
constexpr std::string_view kEmptyExpansion = "%%cd:~,";

}  // namespace

bool isBatchFile(std::string_view program) {
  // Windows ignores trailing dots and spaces of a name: "x.cmd." is x.cmd.
  while (!program.empty() && (program.back() == '.' || program.back() == ' ')) program.remove_suffix(1);
  if (program.size() < 4 || program[program.size() - 4] != '.') return false;
  std::string ext(program.substr(program.size() - 3));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == "cmd" || ext == "bat";
}

std::optional<std::string> batchQuote(std::string_view text) {
  for (char c : text)
    if (c == '"' || (static_cast<unsigned char>(c) < 0x20 && c != '\t')) return std::nullopt;
  std::string out = "\"";
  std::size_t slashes = 0;
  for (char c : text) {
    slashes = c == '\\' ? slashes + 1 : 0;
    if (c == '%') out += kEmptyExpansion;
    out.push_back(c);
  }
  out.append(slashes, '\\');
  out.push_back('"');
  return out;
}

base::Result<std::string> batchCommandLine(const std::string& cmdExe, const std::string& script, const Command& cmd) {
  auto refuse = [&](std::string_view what) {
    return base::Fail(base::Error::Wrap(
        base::Quote(cmd.Program) + ": " + std::string(what) + " " + ErrUnsafeArgument.message(), ErrUnsafeArgument));
  };
  if (cmd.Literal) return refuse("una línea de órdenes literal");
  std::optional<std::string> quoted = batchQuote(script);
  if (!quoted) return refuse("la ruta " + base::Quote(script));
  std::string inner = std::move(*quoted);
  for (const std::string& arg : cmd.Args) {
    quoted = batchQuote(arg);
    if (!quoted) return refuse("el argumento " + base::Quote(arg));
    inner.push_back(' ');
    inner += *quoted;
  }
  // /s: cmd.exe drops the first and the last quote of what follows /c and
  // runs the rest; /d: no AutoRun commands from the registry; /e:on and
  // /v:off: the same parsing whatever the registry sets as default.
  return quoteArg(cmdExe) + " /d /e:on /v:off /s /c \"" + inner + "\"";
}

EntryKind entryKind(const std::string& path) {
  switch (platform::Stat(path).kind) {
    case platform::Kind::Folder: return EntryKind::Folder;
    case platform::Kind::Other: return EntryKind::File;
    default: return EntryKind::Missing;
  }
}

namespace {

bool isCode(const std::string& editor) { return base::EqualFold(editor, "code"); }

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
    cmd.Dir = base::path::Parent(path);
    cmd.Args = {std::string(base::path::BaseName(path))};
  } else {
    cmd.Dir = path;
    cmd.Args = {"."};
  }

  std::string program = pathutil::ExpandEnv(editor);
  // A relative path is meant from where quelvo runs, not from the folder
  // being opened; a bare name is found on PATH when starting.
  if (!base::path::IsAbsolute(program) && base::path::HasSeparator(program)) {
    base::Result<std::string> abs = platform::AbsPath(program);
    if (!abs) {
      return base::Fail(
          base::Error::Wrap("ruta inválida " + base::Quote(program) + ": " + abs.error().message(), abs.error()));
    }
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

namespace {

base::Error startOne(const Command& cmd) { return start(cmd); }

}  // namespace

base::Error TerminalWith(const std::string& kind, const std::string& folder) {
  return terminalWith(kind, folder, startOne);
}

base::Error Terminal(const std::string& folder) { return terminal(folder, startOne); }

base::Error SystemEditor(const std::string& file) { return start(systemEditorCmd(file)); }

}  // namespace launch
