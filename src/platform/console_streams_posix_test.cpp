// What the standard output's writes come to on Linux: a full device, a
// closed pipe, a pipe made non-blocking by another program.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/console.h"

namespace platform {
namespace {

using Status = WriteResult::Status;

TEST(ConsoleWriteFailure, SpanishReasonsAndTheClosedPipe) {
  const struct {
    int code;
    Status status;
    std::string cause;
  } cases[] = {
      {EPIPE, Status::ReaderGone, ""},
      {ENOSPC, Status::Failed, "no queda espacio en el disco"},
      {EDQUOT, Status::Failed, "se ha superado la cuota de disco"},
      {EFBIG, Status::Failed, "el archivo ha alcanzado el tamaño máximo"},
      {EIO, Status::Failed, "error de entrada/salida"},
      {EBADF, Status::Failed, "no está abierta para escritura"},
  };
  for (const auto& c : cases) {
    const WriteResult r = WriteFailure(static_cast<unsigned long>(c.code));
    EXPECT_EQ(r.status, c.status) << c.code;
    EXPECT_EQ(r.cause.message(), c.cause) << c.code;
  }
  // Any other failure still says why, in the system's words.
  const WriteResult other = WriteFailure(EINVAL);
  EXPECT_EQ(other.status, Status::Failed);
  EXPECT_FALSE(other.cause.message().empty());
}

// Puts `fd` in place of the process's standard output while it lives. Test
// assertions wait until it is gone: they print on standard output.
class StdoutOn {
 public:
  explicit StdoutOn(int fd) : saved_((std::fflush(stdout), ::dup(STDOUT_FILENO))) { ::dup2(fd, STDOUT_FILENO); }
  ~StdoutOn() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(ConsoleStdOut, AFullDeviceFailsWithItsReason) {
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full on this machine";
  WriteResult r;
  {
    StdoutOn on(full);
    r = StdOut().WriteChecked("{\"path\":\"/x\"}\n");
  }
  ::close(full);
  EXPECT_EQ(r.status, Status::Failed);
  EXPECT_EQ(r.cause.message(), "no queda espacio en el disco");
}

TEST(ConsoleStdOut, AClosedPipeIsTheReaderGone) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  // SIGPIPE ignored, as main.cpp does: the write fails instead.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  WriteResult before, afterClose, nextWrite;
  {
    StdoutOn on(p[1]);
    before = StdOut().WriteChecked("a");
    // The reader ends after the write went into the pipe: the next write
    // finds it gone even when it has nothing to send (poll)...
    ::close(p[0]);
    afterClose = StdOut().WriteChecked("");
    // ...and one that sends fails with EPIPE.
    nextWrite = StdOut().WriteChecked("b");
  }
  ::close(p[1]);
  sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(before.status, Status::Written);
  EXPECT_EQ(afterClose.status, Status::ReaderGone);
  EXPECT_EQ(nextWrite.status, Status::ReaderGone);
}

// A parent that made the pipe non-blocking (some do, for their own end)
// must not cut the report short: the write waits for the reader instead.
TEST(ConsoleStdOut, ANonBlockingPipeWaitsForTheReader) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::fcntl(p[1], F_SETFL, ::fcntl(p[1], F_GETFL) | O_NONBLOCK), 0);
  const std::string text(1 << 20, 'x');  // far more than the pipe holds
  std::string got;
  std::thread reader([&] {
    char buf[65536];
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) {
      got.append(buf, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  WriteResult r;
  {
    StdoutOn on(p[1]);
    r = StdOut().WriteChecked(text);
  }
  ::close(p[1]);
  reader.join();
  ::close(p[0]);
  EXPECT_EQ(r.status, Status::Written);
  EXPECT_EQ(got.size(), text.size());
}

}  // namespace
}  // namespace platform
