// The console on Linux: standard files as UTF-8 bytes, isatty for "is a
// terminal", poll for a reader that is gone, and SIGINT as the interrupt.
#include <errno.h>
#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/console.h"

namespace platform {

namespace {

class FileStream final : public Stream {
 public:
  FileStream(int fd, StdFile which) : fd_(fd), which_(which) {}

  void Write(std::string_view utf8) override {
    // Write errors are ignored by every caller; a short write is resumed.
    while (!utf8.empty()) {
      const ssize_t n = ::write(fd_, utf8.data(), utf8.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      utf8.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  StdFile file() const override { return which_; }

 private:
  int fd_;
  StdFile which_;
};

int fdOf(StdFile file) {
  switch (file) {
    case StdFile::Output: return STDOUT_FILENO;
    case StdFile::Error: return STDERR_FILENO;
    case StdFile::None: break;
  }
  return -1;
}

}  // namespace

Stream& StdOut() {
  static FileStream s(STDOUT_FILENO, StdFile::Output);
  return s;
}

Stream& StdErr() {
  static FileStream s(STDERR_FILENO, StdFile::Error);
  return s;
}

bool isInteractive(const Stream& s) {
  const int fd = fdOf(s.file());
  return fd >= 0 && ::isatty(fd) == 1 && ::isatty(STDIN_FILENO) == 1;
}

bool enableANSI(StdFile file) {
  // Terminals on Linux take escape sequences as they are.
  const int fd = fdOf(file);
  return fd >= 0 && ::isatty(fd) == 1;
}

// SIGPIPE is ignored (main.cpp), so a write to a pipe without a reader fails
// instead of ending the process; poll then reports POLLERR on the pipe
// (POLLHUP on a hung-up terminal or socket, POLLNVAL on a closed
// descriptor), whatever the stream did with the write's own error.
bool writeReachesReader(Stream& s, std::string_view text) {
  s.Write(text);
  const int fd = fdOf(s.file());
  if (fd < 0) return true;
  pollfd p{fd, 0, 0};
  if (::poll(&p, 1, 0) != 1) return true;
  return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

bool supportsColor(const Stream& s) {
  if (std::getenv("NO_COLOR") != nullptr) return false;
  if (s.file() == StdFile::None) return false;
  return enableANSI(s.file());
}

// ---- Interrupt capture ------------------------------------------------------
//
// A signal handler may do almost nothing; cancelling a token runs callbacks
// that take locks. So the handler only posts a semaphore, and a watcher thread
// of the capture calls onInterrupt. One capture exists at a time, so its
// state is the process's.

namespace {

sem_t gInterrupts;

struct CaptureState {
  std::function<void()> onInterrupt;
  struct sigaction previous {};
  std::atomic<bool> stopping{false};
  std::thread watcher;
};
CaptureState* gCapture = nullptr;

extern "C" void onSigint(int) {
  const int saved = errno;
  sem_post(&gInterrupts);
  errno = saved;
}

}  // namespace

InterruptCapture::InterruptCapture(std::function<void()> onInterrupt) {
  gCapture = new CaptureState{};
  gCapture->onInterrupt = std::move(onInterrupt);
  sem_init(&gInterrupts, 0, 0);
  gCapture->watcher = std::thread([state = gCapture] {
    for (;;) {
      if (sem_wait(&gInterrupts) != 0) continue;  // EINTR
      if (state->stopping.load()) return;
      state->onInterrupt();
    }
  });
  struct sigaction sa {};
  sa.sa_handler = onSigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &gCapture->previous);
}

InterruptCapture::~InterruptCapture() {
  sigaction(SIGINT, &gCapture->previous, nullptr);
  gCapture->stopping.store(true);
  sem_post(&gInterrupts);
  gCapture->watcher.join();
  sem_destroy(&gInterrupts);
  delete gCapture;
  gCapture = nullptr;
}

}  // namespace platform
