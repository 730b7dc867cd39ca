// The terminal on Linux: termios raw mode, key bytes from standard input,
// TIOCGWINSZ and SIGWINCH for the size, VT sequences for the output. The
// terminal is put back on every way out: a normal end, an error, SIGTERM,
// SIGHUP and SIGQUIT, and the signals of a crash on any thread, a stack
// overflow included (the handler runs on the thread's crash stack, see
// base::ReserveCrashStack). A stop from outside (SIGTSTP) puts it back too,
// and the program takes it again, with a whole new frame, once continued.
// A signal that was ignored when the program started stays ignored.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>

#include "base/thread.h"
#include "termui/keys.h"
#include "termui/terminal.h"

namespace termui::detail {

namespace {

// Entering: the window title saved, the cursor hidden, bracketed paste on.
// The alternate screen is the frame's to ask for (Draw).
constexpr char kEnter[] = "\x1b[22;0t\x1b[?25l\x1b[?2004h";
// Leaving: plain style, no bracketed paste, the normal screen, the cursor
// shown and the saved window title back. The cursor is shown after leaving
// the alternate screen: terminals that keep a cursor for each screen (the
// Windows console behind WSL or ssh) would otherwise show it on the screen
// that goes away.
constexpr char kLeave[] = "\x1b[0m\x1b[?2004l\x1b[?25h\x1b[23;0t";
constexpr char kLeaveAlt[] = "\x1b[0m\x1b[?2004l\x1b[?1049l\x1b[?25h\x1b[23;0t";

// Signals that others send to end the program: caught only when they were
// not ignored at the start (nohup, trap "" HUP), as then they end nothing.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
// The signals of a crash: always caught, since a fault ends the process
// whatever its disposition; one of them sent by another process while it was
// ignored at the start is still ignored.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Signals the input thread answers: a new size, an interrupt sent by kill(1)
// (Ctrl+C itself arrives as a byte), a stop from outside and the continue.
// Each is caught unless it was ignored at the start, but for the size.
constexpr int kWakeSignals[] = {SIGWINCH, SIGINT, SIGTSTP, SIGCONT};

// What a signal handler needs to put the terminal back: plain data only.
struct RestoreState {
  int in = -1, out = -1;
  struct termios saved {};
  std::atomic<bool> active{false};  // the terminal is the program's (raw, entered)
  std::atomic<bool> alt{false};     // on the alternate screen
  std::atomic<int> wake{-1};        // the input thread's pipe
  struct sigaction previous[NSIG] {};
  bool ignored[NSIG] = {};  // at the start
  bool caught[NSIG] = {};
};
RestoreState gState;

void writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restoreTerminal() {
  if (!gState.active.exchange(false)) return;
  if (gState.alt.load()) writeAll(gState.out, kLeaveAlt, sizeof kLeaveAlt - 1);
  else writeAll(gState.out, kLeave, sizeof kLeave - 1);
  ::tcsetattr(gState.in, TCSAFLUSH, &gState.saved);
}

bool isFault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP; }

extern "C" void onFatalSignal(int sig, siginfo_t* info, void*) {
  // Sent by another process (kill, not the kernel and not our own abort()).
  const bool fromOutside = info->si_code <= 0 && info->si_pid != ::getpid();
  if (gState.ignored[sig] && fromOutside) return;
  restoreTerminal();
  // Then the signal does what it would have done without us: the handler
  // before ours (a sanitizer's report), or the default, which ends the
  // process and dumps core.
  struct sigaction before = gState.previous[sig];
  if (gState.ignored[sig]) {
    before.sa_handler = SIG_DFL;
    before.sa_flags = 0;
  }
  sigaction(sig, &before, nullptr);
  // A fault happens again when the instruction runs again on return, now
  // with its own address for the handler or the core; any other signal is
  // sent again, and arrives on return (it is blocked until then).
  if (isFault(sig) && info->si_code > 0) return;
  raise(sig);
}

extern "C" void onWakeSignal(int sig) {
  const int saved = errno;
  const char c = sig == SIGWINCH ? 'w' : sig == SIGINT ? 'i' : sig == SIGTSTP ? 's' : 'c';
  if (const int fd = gState.wake.load(); fd >= 0) (void)!::write(fd, &c, 1);
  errno = saved;
}

void catchSignal(int sig, const struct sigaction& action) {
  sigaction(sig, nullptr, &gState.previous[sig]);
  gState.ignored[sig] = gState.previous[sig].sa_handler == SIG_IGN;
  sigaction(sig, &action, nullptr);
  gState.caught[sig] = true;
}

WindowSizeMsg sizeOf(int fd) {
  struct winsize ws {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) return {ws.ws_col, ws.ws_row};
  return {};
}

class PosixTerminal final : public Terminal {
 public:
  ~PosixTerminal() override { Restore(); }

  base::Error open() {
    gState.in = STDIN_FILENO;
    gState.out = STDOUT_FILENO;
    if (::isatty(gState.in) != 1 || ::isatty(gState.out) != 1)
      return base::Error("la entrada o la salida estándar no es una terminal");
    if (::tcgetattr(gState.in, &gState.saved) != 0)
      return base::Error(std::string("no se pudo leer el modo de la terminal: ") + std::strerror(errno));
    if (::pipe(pipe_) != 0) return base::Error(std::string("no se pudo crear una tubería: ") + std::strerror(errno));
    for (int fd : pipe_) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (int fd : pipe_) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    gState.wake = pipe_[1];

    raw_ = gState.saved;
    raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_.c_cflag |= CS8;
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;

    // The handlers first, so no signal finds the terminal raw without one.
    // The loop runs on this thread: it gets a crash stack like the others.
    base::ReserveCrashStack();
    struct sigaction fatal {};
    fatal.sa_sigaction = onFatalSignal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int sig : kCrashSignals) catchSignal(sig, fatal);
    for (int sig : kEndSignals)
      if (!ignoredNow(sig)) catchSignal(sig, fatal);
    struct sigaction wake {};
    wake.sa_handler = onWakeSignal;
    sigemptyset(&wake.sa_mask);
    wake.sa_flags = SA_RESTART | SA_ONSTACK;
    for (int sig : kWakeSignals)
      if (sig == SIGWINCH || !ignoredNow(sig)) catchSignal(sig, wake);

    if (base::Error err = enter(); !err.empty()) {
      Restore();
      return err;
    }
    return {};
  }

  WindowSizeMsg Size() override { return sizeOf(gState.out); }

  void StartInput(std::function<void(InputEvent)> post) override {
    reader_ = base::Thread([this, post = std::move(post)] { readLoop(post); });
  }

  void Draw(const Grid& grid, const View& view) override {
    // One frame at a time, and none while the terminal is handed back for a stop.
    std::lock_guard lock(output_);
    if (repaint_.exchange(false)) {
      prev_.reset();
      titleSet_ = false;
    }
    std::string out;
    if (view.altScreen != gState.alt.load()) {
      out += view.altScreen ? "\x1b[?1049h" : "\x1b[?1049l";
      gState.alt.store(view.altScreen);
      prev_.reset();
    }
    if (!titleSet_ || view.title != title_) {
      out += "\x1b]0;" + SafeTitle(view.title) + "\a";
      title_ = view.title;
      titleSet_ = true;
    }
    out += DiffVT(prev_ ? &*prev_ : nullptr, grid);
    prev_ = grid;
    if (out.empty()) return;
    // Terminals that know synchronized output show the frame at once.
    out = "\x1b[?2026h" + out + "\x1b[?2026l";
    writeAll(gState.out, out.data(), out.size());
  }

  void Restore() override {
    if (reader_.joinable()) {
      const char q = 'q';
      (void)!::write(pipe_[1], &q, 1);
      reader_.join();
    }
    restoreTerminal();
    for (int sig = 1; sig < NSIG; ++sig) {
      if (!gState.caught[sig]) continue;
      sigaction(sig, &gState.previous[sig], nullptr);
      gState.caught[sig] = false;
    }
    gState.wake = -1;
    for (int& fd : pipe_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

 private:
  static bool ignoredNow(int sig) {
    struct sigaction current {};
    return sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
  }

  // Raw mode and the program's terminal settings; the next frame is drawn
  // whole.
  base::Error enter() {
    gState.active.store(true);
    if (::tcsetattr(gState.in, TCSAFLUSH, &raw_) != 0)
      return base::Error(std::string("no se pudo poner la terminal en modo directo: ") + std::strerror(errno));
    writeAll(gState.out, kEnter, sizeof kEnter - 1);
    repaint_.store(true);
    return {};
  }

  // A stop from outside: the terminal goes back to the shell as it was, the
  // process stops as the signal would have stopped it, and once continued
  // the terminal is the program's again.
  void stop() {
    std::lock_guard lock(output_);
    restoreTerminal();
    gState.alt.store(false);  // the next frame asks for it again
    struct sigaction dfl {};
    struct sigaction mine {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    raise(SIGTSTP);  // returns once continued
    sigaction(SIGTSTP, &mine, nullptr);
    (void)enter();  // a failure leaves the terminal as the shell has it: keys still come
  }

  // Continued after a stop the program did not see (SIGSTOP): the shell may
  // have changed the modes and written over the screen.
  void resume() {
    std::lock_guard lock(output_);
    if (!gState.active.load()) return;
    ::tcsetattr(gState.in, TCSAFLUSH, &raw_);
    repaint_.store(true);
  }

  void readLoop(const std::function<void(InputEvent)>& post) {
    using Clock = std::chrono::steady_clock;
    KeyDecoder dec;
    auto postKeys = [&post](std::vector<KeyMsg> keys) {
      for (auto& k : keys) post(std::move(k));
    };
    // The decoder's waits (for the rest of a key, for the end of a paste)
    // count from the last byte read: other wake-ups do not stretch them.
    Clock::time_point lastByte = Clock::now();
    for (;;) {
      int timeout = -1;
      if (const auto wait = dec.Timeout()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(lastByte + *wait - Clock::now());
        timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
      }
      struct pollfd fds[2] = {{gState.in, POLLIN, 0}, {pipe_[0], POLLIN, 0}};
      const int r = ::poll(fds, 2, timeout);
      if (r < 0) {
        if (errno == EINTR) continue;
        post(TerminalLostMsg{base::Error(std::string("no se pudo leer la terminal: ") + std::strerror(errno))});
        return;
      }
      if (const auto wait = dec.Timeout(); wait && Clock::now() >= lastByte + *wait) {
        postKeys(dec.Flush());
        continue;
      }
      if (fds[1].revents & POLLIN) {
        char cmds[64];
        const ssize_t n = ::read(pipe_[0], cmds, sizeof cmds);
        for (ssize_t i = 0; i < n; ++i) {
          if (cmds[i] == 'q') return;
          if (cmds[i] == 'w') post(Size());
          if (cmds[i] == 'i') post(KeyMsg{KeyType::CtrlC, ""});
          if (cmds[i] == 's') stop();
          if (cmds[i] == 's' || cmds[i] == 'c') {
            if (cmds[i] == 'c') resume();
            post(Size());  // a whole new frame, at the size the window has now
          }
        }
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[4096];
        const ssize_t n = ::read(gState.in, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
          post(TerminalLostMsg{base::Error("la terminal se ha cerrado")});
          return;
        }
        lastByte = Clock::now();
        postKeys(dec.Feed(std::string_view(buf, static_cast<std::size_t>(n))));
      }
    }
  }

  int pipe_[2] = {-1, -1};
  struct termios raw_ {};
  base::Thread reader_;
  std::mutex output_;
  std::atomic<bool> repaint_{false};
  std::optional<Grid> prev_;
  std::string title_;
  bool titleSet_ = false;
};

}  // namespace

base::Result<std::unique_ptr<Terminal>> OpenTerminal() {
  auto t = std::make_unique<PosixTerminal>();
  if (base::Error err = t->open(); !err.empty()) return base::Fail(err);
  return std::unique_ptr<Terminal>(std::move(t));
}

}  // namespace termui::detail
