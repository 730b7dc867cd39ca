// Launching on Linux: xdg-open stands in for Explorer and Notepad, the
// configured terminal program, $TERMINAL or x-terminal-emulator for the
// terminals, and the clipboard is wl-copy, xclip or, without either, the
// terminal itself (OSC 52).
//
// Processes are started with a double fork: the intermediate child forks the
// program and exits at once, so quelvo waits only for that brief child and
// the program, adopted by init, never becomes a zombie of ours; no reaper
// thread or SIGCHLD disposition is needed, and no other module's waitpid is
// disturbed. The program runs in a session of its own (a Ctrl+C in quelvo's
// terminal does not reach it) with /dev/null as standard input and output.
// Whether the exec worked comes back through a close-on-exec pipe: it closes
// silently on success and carries the stage and errno on failure.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/quote.h"
#include "base/text.h"
#include "launch/launch.h"
#include "launch/launch_internal.h"
#include "pathutil/pathutil.h"
#include "platform/env.h"
#include "platform/files.h"

namespace launch {

namespace {

bool isExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> lookPath(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (!base::path::IsBareName(name)) {
    // The program starts in another folder: a relative path must not move.
    base::Result<std::string> abs = platform::AbsPath(name);
    if (!abs || !isExecutable(*abs)) return std::nullopt;
    return *abs;
  }
  const std::string path = platform::GetEnv("PATH").value_or("");
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t end = path.find(':', from);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(from, end - from);
    from = end + 1;
    // Empty and relative entries mean the current folder, which is never searched.
    if (!base::path::IsAbsolute(dir)) continue;
    const std::string candidate = base::path::Join(dir, name);
    if (isExecutable(candidate)) return candidate;
  }
  return std::nullopt;
}

Command explorerCmd(const std::string& folder) { return Command{.Program = "xdg-open", .Args = {folder}}; }

Command showAppCmd(const std::string& dir, const std::string& exe) {
  // No file manager can be told portably to select a file: open its folder.
  if (base::path::HasSeparator(exe)) return explorerCmd(std::string(base::path::Parent(exe)));
  return explorerCmd(dir);
}

Command systemEditorCmd(const std::string& file) { return Command{.Program = "xdg-open", .Args = {file}}; }

// The configured terminal is a program's name or path, started in the
// folder as $TERMINAL is. The Windows kinds, which a preferences file written
// for Windows may hold, name no terminal here: the default serves them.
std::optional<Command> terminalKindCmd(const std::string& kind, const std::string& folder) {
  for (std::string_view windowsKind : {"wt", "pwsh", "powershell", "cmd"}) {
    if (base::EqualFold(kind, windowsKind)) return std::nullopt;
  }
  return Command{.Program = pathutil::ExpandEnv(kind), .Dir = folder};
}

std::vector<Command> terminalCmds(const std::string& folder) {
  std::vector<Command> cmds;
  if (std::optional<std::string> t = platform::GetEnv("TERMINAL"); t && !t->empty())
    cmds.push_back(Command{.Program = *t, .Dir = folder});
  cmds.push_back(Command{.Program = "x-terminal-emulator", .Dir = folder});
  return cmds;
}

base::Result<std::string> findVSCode() {
  // On Linux the "code" command is the launcher itself.
  if (std::optional<std::string> code = lookPath("code")) return *code;
  return base::Fail(ErrVSCodeNotFound);
}

namespace {

std::string reason(int err) {
  switch (err) {
    case ENOENT: return "no existe";
    case EACCES:
    case EPERM: return "permiso denegado";
    case ENOEXEC: return "no es un programa ejecutable";
    case E2BIG: return "la línea de órdenes es demasiado larga";
    case ENOMEM: return "memoria insuficiente";
    default: return platform::SystemMessage(static_cast<unsigned long>(err));
  }
}

// What the child reports through the pipe when it fails.
enum Stage : int { kStageFork = 1, kStageDir = 2, kStageExec = 3 };
struct Report {
  int stage;
  int err;
};

// Everything a child needs, prepared before fork: between fork and exec a
// threaded program may only make async-signal-safe calls.
struct Prepared {
  Prepared(const std::string& programPath, const Command& cmd) : path(programPath) {
    args.push_back(cmd.Program);
    args.insert(args.end(), cmd.Args.begin(), cmd.Args.end());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    sigemptyset(&noSignals);
  }
  // argv points into args: a copy or a move would leave it dangling.
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  std::string path;
  std::vector<std::string> args;
  std::vector<char*> argv;
  sigset_t noSignals;
};

void report(int fd, int stage, int err) {
  Report r{stage, err};
  [[maybe_unused]] ssize_t n = write(fd, &r, sizeof r);
}

// The child's side. Signals quelvo blocks or handles (the terminal UI's) are
// put back to their defaults for the program.
[[noreturn]] void execChild(const Prepared& p, const char* dir, int in, int out, int reportFd) {
  setsid();
  sigprocmask(SIG_SETMASK, &p.noSignals, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH})
    sigaction(sig, &dfl, nullptr);
  if (dir != nullptr && chdir(dir) != 0) {
    report(reportFd, kStageDir, errno);
    _exit(127);
  }
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  execv(p.path.c_str(), p.argv.data());
  report(reportFd, kStageExec, errno);
  _exit(127);
}

// The child's report: empty when the program was executed.
base::Error readReport(int fd, const Command& cmd) {
  Report r{};
  ssize_t n;
  do n = read(fd, &r, sizeof r);
  while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof r)) return {};
  if (r.stage == kStageDir) return startFailed(cmd.Program, "carpeta de trabajo no válida: " + base::Quote(cmd.Dir));
  return startFailed(cmd.Program, reason(r.err));
}

int waitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace

base::Error start(const Command& cmd) {
  std::optional<std::string> path = lookPath(cmd.Program);
  if (!path) return notFound(cmd.Program);
  const Prepared p(*path, cmd);
  const char* dir = cmd.Dir.empty() ? nullptr : cmd.Dir.c_str();

  Fd devnull(open("/dev/null", O_RDWR | O_CLOEXEC));
  int fds[2];
  if (devnull.get() < 0 || pipe2(fds, O_CLOEXEC) != 0) return startFailed(cmd.Program, reason(errno));
  Fd readEnd(fds[0]), writeEnd(fds[1]);

  const pid_t child = fork();
  if (child < 0) return startFailed(cmd.Program, reason(errno));
  if (child == 0) {
    const pid_t program = fork();
    if (program < 0) report(writeEnd.get(), kStageFork, errno);
    if (program != 0) _exit(0);
    execChild(p, dir, devnull.get(), devnull.get(), writeEnd.get());
  }
  writeEnd.reset();
  waitChild(child);
  return readReport(readEnd.get(), cmd);
}

// ---- Clipboard

std::string osc52(std::string_view text) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "\x1b]52;c;";
  std::size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8) |
                       static_cast<unsigned char>(text[i + 2]);
    for (int shift : {18, 12, 6, 0}) out.push_back(digits[(v >> shift) & 63]);
  }
  if (const std::size_t rest = text.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(text[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(text[i + 1]) << 8;
    out.push_back(digits[(v >> 18) & 63]);
    out.push_back(digits[(v >> 12) & 63]);
    out.push_back(rest == 2 ? digits[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  out.push_back('\a');
  return out;
}

std::optional<Command> clipboardCmd() {
  auto set = [](const char* name) {
    std::optional<std::string> v = platform::GetEnv(name);
    return v && !v->empty();
  };
  if (set("WAYLAND_DISPLAY") && lookPath("wl-copy")) return Command{.Program = "wl-copy"};
  if (set("DISPLAY") && lookPath("xclip")) return Command{.Program = "xclip", .Args = {"-selection", "clipboard"}};
  return std::nullopt;
}

namespace {

// Runs a clipboard helper with `text` on its standard input and waits for it:
// wl-copy and xclip read the text, leave a server process of their own behind
// and end at once.
base::Error runWithInput(const Command& cmd, std::string_view text) {
  std::optional<std::string> path = lookPath(cmd.Program);
  if (!path) return notFound(cmd.Program);
  const Prepared p(*path, cmd);

  Fd devnull(open("/dev/null", O_RDWR | O_CLOEXEC));
  int fds[2], sv[2];
  if (devnull.get() < 0 || pipe2(fds, O_CLOEXEC) != 0) return startFailed(cmd.Program, reason(errno));
  Fd readEnd(fds[0]), writeEnd(fds[1]);
  // A socket rather than a pipe: send() with MSG_NOSIGNAL cannot raise
  // SIGPIPE in quelvo when the helper ends without reading.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return startFailed(cmd.Program, reason(errno));
  Fd ours(sv[0]), theirs(sv[1]);

  const pid_t child = fork();
  if (child < 0) return startFailed(cmd.Program, reason(errno));
  if (child == 0) execChild(p, nullptr, theirs.get(), devnull.get(), writeEnd.get());
  writeEnd.reset();
  theirs.reset();
  if (base::Error err = readReport(readEnd.get(), cmd); !err.empty()) {
    waitChild(child);
    return err;
  }
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = send(ours.get(), text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;  // the exit status tells what went wrong
    done += static_cast<std::size_t>(n);
  }
  ours.reset();
  const int status = waitChild(child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status))
    return base::Error(base::Quote(cmd.Program) + ": terminó con el código " + std::to_string(WEXITSTATUS(status)));
  return base::Error(base::Quote(cmd.Program) + ": terminó con la señal " + std::to_string(WTERMSIG(status)));
}

base::Error writeTerminal(std::string_view seq) {
  Fd tty(open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (tty.get() < 0) return base::Error("no hay terminal: " + reason(errno));
  for (std::size_t done = 0; done < seq.size();) {
    const ssize_t n = write(tty.get(), seq.data() + done, seq.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Error("no se pudo escribir en la terminal: " + reason(errno));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

base::Error CopyPath(const std::string& text) {
  std::optional<Command> helper = clipboardCmd();
  base::Error err = helper ? runWithInput(*helper, text) : writeTerminal(osc52(text));
  if (err.empty()) return {};
  return base::Error::Wrap("no se pudo escribir en el portapapeles: " + err.message(), err);
}

}  // namespace launch
