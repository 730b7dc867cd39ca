// What the standard output's writes come to on Windows. Wine shows a full
// device (its /dev/full gives ERROR_DISK_FULL, see the end-to-end tests) and
// closed pipes; the other failures Windows gives (a full handle, a quota, a
// lost network share) are fed here below WriteFile, with the codes that
// Windows returns for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/console_windows.h"

namespace platform {
namespace {

using Status = WriteResult::Status;

TEST(ConsoleWriteFailure, SpanishReasonsAndTheClosedPipe) {
  const struct {
    DWORD code;
    Status status;
    std::string cause;
  } cases[] = {
      {ERROR_NO_DATA, Status::ReaderGone, ""},  // the pipe is being closed
      {ERROR_BROKEN_PIPE, Status::ReaderGone, ""},
      {ERROR_PIPE_NOT_CONNECTED, Status::ReaderGone, ""},
      {ERROR_DISK_FULL, Status::Failed, "no queda espacio en el disco"},
      {ERROR_HANDLE_DISK_FULL, Status::Failed, "no queda espacio en el disco"},
      {1295, Status::Failed, "se ha superado la cuota de disco"},  // ERROR_DISK_QUOTA_EXCEEDED
      {ERROR_FILE_TOO_LARGE, Status::Failed, "el archivo ha alcanzado el tamaño máximo"},
      {ERROR_WRITE_FAULT, Status::Failed, "error de entrada/salida"},
      {ERROR_IO_DEVICE, Status::Failed, "error de entrada/salida"},
      {ERROR_NETNAME_DELETED, Status::Failed, "se perdió la conexión de red"},
      {ERROR_INVALID_HANDLE, Status::Failed, "no está abierta para escritura"},
  };
  for (const auto& c : cases) {
    const WriteResult r = WriteFailure(c.code);
    EXPECT_EQ(r.status, c.status) << c.code;
    EXPECT_EQ(r.cause.message(), c.cause) << c.code;
  }
  // Any other failure still says why, in the system's words.
  const WriteResult other = WriteFailure(ERROR_INVALID_PARAMETER);
  EXPECT_EQ(other.status, Status::Failed);
  EXPECT_FALSE(other.cause.message().empty());
}

// Stands for WriteFile: takes at most `step` bytes a call, and answers the
// call numbered `failAt` (from 0) with `code`.
struct FakeFile {
  std::size_t step;
  int failAt;
  DWORD code;
  std::string got;
  int calls = 0;
  FileWriter writer() {
    return [this](std::string_view piece, DWORD* written) -> DWORD {
      if (calls++ == failAt) return code;
      const std::size_t n = std::min(piece.size(), step);
      got.append(piece.substr(0, n));
      *written = static_cast<DWORD>(n);
      return ERROR_SUCCESS;
    };
  }
};

TEST(ConsoleFileBytes, ShortWritesResumeAndTheFirstFailureEnds) {
  const std::string text(3000, 'x');
  FakeFile ok{1000, -1, 0};
  EXPECT_TRUE(WriteFileBytes(text, ok.writer()).written());
  EXPECT_EQ(ok.got, text);

  FakeFile full{1000, 2, ERROR_DISK_FULL};  // the disk fills on the third write
  const WriteResult r = WriteFileBytes(text, full.writer());
  EXPECT_EQ(r.status, Status::Failed);
  EXPECT_EQ(r.cause.message(), "no queda espacio en el disco");
  EXPECT_EQ(full.got.size(), 2000u);
  EXPECT_EQ(full.calls, 3);

  FakeFile pipe{1000, 1, ERROR_NO_DATA};
  EXPECT_EQ(WriteFileBytes(text, pipe.writer()).status, Status::ReaderGone);

  // Success without a byte written cannot go on for ever.
  FakeFile stuck{0, -1, 0};
  EXPECT_EQ(WriteFileBytes(text, stuck.writer()).status, Status::Failed);
  EXPECT_EQ(stuck.calls, 1);
}

// Puts `h` in place of the process's standard output while it lives.
class StdoutOn {
 public:
  explicit StdoutOn(HANDLE h) : saved_(GetStdHandle(STD_OUTPUT_HANDLE)) { SetStdHandle(STD_OUTPUT_HANDLE, h); }
  ~StdoutOn() { SetStdHandle(STD_OUTPUT_HANDLE, saved_); }

 private:
  HANDLE saved_;
};

// The real WriteFile on a pipe whose reader has gone.
TEST(ConsoleStdOut, AClosedPipeIsTheReaderGone) {
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  WriteResult before, after;
  {
    StdoutOn on(write);
    before = StdOut().WriteChecked("a");
    CloseHandle(read);
    after = StdOut().WriteChecked("b");
  }
  CloseHandle(write);
  EXPECT_EQ(before.status, Status::Written);
  EXPECT_EQ(after.status, Status::ReaderGone);
}

}  // namespace
}  // namespace platform
