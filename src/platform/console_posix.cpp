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
#include "platform/files.h"

namespace platform {

namespace {

// The reader of the descriptor's pipe has ended (POLLERR; SIGPIPE is
// ignored, see main.cpp, so the write fails instead of ending the process),
// or its terminal or socket has hung up (POLLHUP).
bool readerGone(int fd) {
  pollfd p{fd, 0, 0};
  if (::poll(&p, 1, 0) != 1) return false;
  return (p.revents & (POLLERR | POLLHUP)) != 0;
}

class FileStream final : public Stream {
 public:
  FileStream(int fd, StdFile which) : fd_(fd), which_(which) {}

  void Write(std::string_view utf8) override { (void)WriteChecked(utf8); }

  WriteResult WriteChecked(std::string_view utf8) override {
    // A short write is resumed.
    while (!utf8.empty()) {
      const ssize_t n = ::write(fd_, utf8.data(), utf8.size());
      if (n > 0) {
        utf8.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      const int code = n == 0 ? EIO : errno;
      if (code == EINTR) continue;
      if (code == EAGAIN || code == EWOULDBLOCK) {
        // A descriptor that another program made non-blocking: wait until
        // the reader takes some, as a blocking write would.
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      if (readerGone(fd_)) return {WriteResult::Status::ReaderGone, {}};
      return WriteFailure(static_cast<unsigned long>(code));
    }
    // The write went into the pipe's buffer, but its reader may be gone
    // already: then nothing more needs to be written.
    if (readerGone(fd_)) return {WriteResult::Status::ReaderGone, {}};
    return {};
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

bool IsInteractive(const Stream& s) {
  const int fd = fdOf(s.file());
  return fd >= 0 && ::isatty(fd) == 1 && ::isatty(STDIN_FILENO) == 1;
}

bool EnableANSI(StdFile file) {
  // Terminals on Linux take escape sequences as they are.
  const int fd = fdOf(file);
  return fd >= 0 && ::isatty(fd) == 1;
}

WriteResult WriteFailure(unsigned long code) {
  const char* why = nullptr;
  switch (code) {
    case EPIPE: return {WriteResult::Status::ReaderGone, {}};
    case ENOSPC: why = "no queda espacio en el disco"; break;
    case EDQUOT: why = "se ha superado la cuota de disco"; break;
    case EFBIG: why = "el archivo ha alcanzado el tamaño máximo"; break;
    case EIO: why = "error de entrada/salida"; break;
    case EBADF: why = "no está abierta para escritura"; break;
    case EROFS: why = "el sistema de archivos es de solo lectura"; break;
    case EACCES:
    case EPERM: why = "permiso denegado"; break;
    case ENXIO:
    case ENODEV: why = "el dispositivo no está disponible"; break;
    default: break;
  }
  if (why != nullptr) return {WriteResult::Status::Failed, base::Error(why)};
  return {WriteResult::Status::Failed, SystemError(code)};
}

bool SupportsColor(const Stream& s) {
  if (std::getenv("NO_COLOR") != nullptr) return false;
  if (s.file() == StdFile::None) return false;
  return EnableANSI(s.file());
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
