// The terminal on Linux: termios raw mode, key bytes from standard input,
// TIOCGWINSZ and SIGWINCH for the size, VT sequences for the output. The
// terminal is put back on every way out: a normal end, an error, SIGTERM,
// SIGHUP and the signals of a crash.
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
#include <optional>
#include <thread>

#include "termui/keys.h"
#include "termui/terminal.h"

namespace termui::detail {

namespace {

constexpr char kEnter[] = "\x1b[22;0t\x1b[?25l\x1b[?2004h";
// Leaving: plain style, no bracketed paste, the normal screen, the cursor
// shown and the saved window title back. The cursor is shown after leaving
// the alternate screen: terminals that keep a cursor for each screen (the
// Windows console behind WSL or ssh) would otherwise show it on the screen
// that goes away.
constexpr char kLeave[] = "\x1b[0m\x1b[?2004l\x1b[?25h\x1b[23;0t";
constexpr char kLeaveAlt[] = "\x1b[0m\x1b[?2004l\x1b[?1049l\x1b[?25h\x1b[23;0t";

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What a signal handler needs to put the terminal back: plain data only.
struct RestoreState {
  int in = -1, out = -1;
  struct termios saved {};
  std::atomic<bool> active{false};
  std::atomic<bool> alt{false};
  int wake = -1;  // the input thread's pipe
  struct sigaction previous[NSIG] {};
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

extern "C" void onFatalSignal(int sig) {
  restoreTerminal();
  // Then the signal does what it did before: end the process (or dump core).
  sigaction(sig, &gState.previous[sig], nullptr);
  raise(sig);
}

extern "C" void onWakeSignal(int sig) {
  const int saved = errno;
  const char c = sig == SIGWINCH ? 'w' : 'i';
  if (gState.wake >= 0) (void)!::write(gState.wake, &c, 1);
  errno = saved;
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

    struct termios raw = gState.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    // The handlers first, so no signal finds the terminal raw without one.
    struct sigaction fatal {};
    fatal.sa_handler = onFatalSignal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND;
    for (int sig : kFatalSignals) sigaction(sig, &fatal, &gState.previous[sig]);
    struct sigaction wake {};
    wake.sa_handler = onWakeSignal;
    sigemptyset(&wake.sa_mask);
    wake.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &wake, &gState.previous[SIGWINCH]);
    // An interrupt sent by kill(1) is Ctrl+C too (the key itself arrives as a byte).
    sigaction(SIGINT, &wake, &gState.previous[SIGINT]);
    signalsSet_ = true;

    gState.active.store(true);
    if (::tcsetattr(gState.in, TCSAFLUSH, &raw) != 0) {
      const base::Error err(std::string("no se pudo poner la terminal en modo directo: ") + std::strerror(errno));
      Restore();
      return err;
    }
    writeAll(gState.out, kEnter, sizeof kEnter - 1);
    return {};
  }

  WindowSizeMsg Size() override { return sizeOf(gState.out); }

  void StartInput(std::function<void(Msg)> post) override {
    reader_ = std::thread([this, post = std::move(post)] { readLoop(post); });
  }

  void Draw(const Grid& grid, const View& view) override {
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
    if (signalsSet_) {
      for (int sig : kFatalSignals) sigaction(sig, &gState.previous[sig], nullptr);
      sigaction(SIGWINCH, &gState.previous[SIGWINCH], nullptr);
      sigaction(SIGINT, &gState.previous[SIGINT], nullptr);
      signalsSet_ = false;
    }
    gState.wake = -1;
    for (int& fd : pipe_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

 private:
  void readLoop(const std::function<void(Msg)>& post) {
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
  std::thread reader_;
  bool signalsSet_ = false;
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
