#include "platform/files_windows.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf16.h"
#include "platform/files.h"
#include "test_util.h"

namespace platform {
namespace {

// One rule for every path: the literal \\?\ form, cleaned lexically, and
// never cut at MAX_PATH.
TEST(SystemPath, EveryPathInTheLiteralLongForm) {
  const std::string tail(250, 'x');
  const std::wstring wtail(tail.begin(), tail.end());
  struct Case {
    std::string in;
    std::wstring want;
  } cases[] = {
      {"C:\\Users", L"\\\\?\\C:\\Users"},
      {"C:/Users/Ana/", L"\\\\?\\C:\\Users\\Ana\\"},
      {"C:\\a\\.\\b\\..\\c\\\\d", L"\\\\?\\C:\\a\\c\\d"},
      {"C:\\twin.\\twin ", L"\\\\?\\C:\\twin.\\twin "},  // names kept as they are
      {"C:/" + tail, L"\\\\?\\C:\\" + wtail},
      {"\\\\srv\\share\\" + tail, L"\\\\?\\UNC\\srv\\share\\" + wtail},
      {"\\\\?\\C:\\" + tail, L"\\\\?\\C:\\" + wtail},
      {"\\\\.\\C:\\" + tail, L"\\\\.\\C:\\" + wtail},
  };
  for (const Case& c : cases) EXPECT_TRUE(SystemPath(c.in) == c.want) << c.in;
  // A relative path is made absolute against the current folder.
  testutil::TempDir tmp;
  testutil::ScopedCwd cwd(tmp.path());
  EXPECT_TRUE(SystemPath("rel\\x") == L"\\\\?\\" + base::ToUtf16(tmp.path()) + L"\\rel\\x");
}

TEST(AbsPathWindows, CleansLexically) {
  // The full-path conversion is lexical: no network access happens here.
  auto unc = AbsPath("\\\\servidor\\datos\\a\\..\\b\\\\c\\");
  ASSERT_TRUE(unc.has_value()) << unc.error().message();
  EXPECT_EQ(*unc, "\\\\servidor\\datos\\b\\c");
  auto root = AbsPath("\\\\servidor\\datos\\");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(*root, "\\\\servidor\\datos\\");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(ReadFileWindows, DevicesAreRefusedWithoutReading) {
  for (const char* path : {"NUL", "\\\\.\\NUL", "CONIN$"}) {
    auto got = ReadBounded(path, 1 << 20);
    EXPECT_FALSE(got.has_value()) << path;
  }
}

}  // namespace
}  // namespace platform

#include <chrono>

#include "base/thread.h"

namespace platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::size_t entries(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(testutil::U8Path(dir))) ++n;
  return n;
}

// Another program reading the file, without delete sharing, as a sync agent
// or a second instance would. Wine enforces the sharing rules on a rename as
// Windows does (the rename fails with ERROR_ACCESS_DENIED), so this is the
// real system call failing, not a stand-in.
HANDLE holdWithoutDeleteSharing(const std::string& path) {
  return CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(WriteFileAtomicWindows, WaitsForABriefHoldOnTheTarget) {
  testutil::TempDir tmp;
  const std::string path = tmp.write("recientes.json", "viejo");
  HANDLE h = holdWithoutDeleteSharing(path);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const std::wstring probe = SystemPath(tmp.write("sonda", "x"));
  if (MoveFileExW(probe.c_str(), SystemPath(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    CloseHandle(h);
    GTEST_SKIP() << "this system replaces a file held without delete sharing; the retry is left to "
                    "RetriesOnlyWhatAMomentCanMend";
  }
  DeleteFileW(probe.c_str());

  const auto start = steady_clock::now();
  base::Thread release(
      [h] {
        Sleep(300);
        CloseHandle(h);
      },
      1u << 20);
  const base::Error err = WriteFileAtomic(path, "nuevo");
  release.join();
  EXPECT_TRUE(err.empty()) << err.message();
  EXPECT_GE(steady_clock::now() - start, milliseconds(250));
  EXPECT_EQ(testutil::ReadAll(path), "nuevo");
  EXPECT_EQ(entries(tmp.path()), 1u);
}

TEST(WriteFileAtomicWindows, GivesUpAfterAboutASecond) {
  testutil::TempDir tmp;
  const std::string path = tmp.write("cd.txt", "viejo");
  HANDLE h = holdWithoutDeleteSharing(path);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const auto start = steady_clock::now();
  const base::Error err = WriteFileAtomic(path, "nuevo");
  const auto waited = steady_clock::now() - start;
  CloseHandle(h);
  ASSERT_FALSE(err.empty());
  EXPECT_TRUE(err.message().starts_with(path + ": ")) << err.message();
  EXPECT_GE(waited, milliseconds(900));
  EXPECT_LT(waited, milliseconds(5000));
  EXPECT_EQ(testutil::ReadAll(path), "viejo");
  EXPECT_EQ(entries(tmp.path()), 1u);

  // A folder in the file's place is refused for good: no waiting.
  const std::string folder = tmp.mkdir("carpeta");
  const auto again = steady_clock::now();
  EXPECT_FALSE(WriteFileAtomic(folder, "nuevo").empty());
  EXPECT_LT(steady_clock::now() - again, milliseconds(500));
}

// What Wine never produces: a rename that fails with the sharing or lock
// violation of an antivirus scanning the new file, or that fails for good.
// The stand-in fails `failures` times with `code`, then renames.
struct FlakyMove {
  static inline int failures = 0;
  static inline DWORD code = 0;
  static inline int calls = 0;
  static BOOL WINAPI move(LPCWSTR from, LPCWSTR to, DWORD flags) {
    ++calls;
    if (failures > 0) {
      --failures;
      SetLastError(code);
      return FALSE;
    }
    return MoveFileExW(from, to, flags);
  }
};

TEST(WriteFileAtomicWindows, RetriesOnlyWhatAMomentCanMend) {
  struct Restore {
    ~Restore() { moveFileEx = MoveFileExW; }
  } restore;
  moveFileEx = FlakyMove::move;
  struct {
    DWORD code;
    int failures;
    bool written;
    int calls;
  } cases[] = {
      {ERROR_SHARING_VIOLATION, 4, true, 5}, {ERROR_LOCK_VIOLATION, 4, true, 5}, {ERROR_ACCESS_DENIED, 4, true, 5},
      {ERROR_PATH_NOT_FOUND, 1, false, 1},   {ERROR_DISK_FULL, 1, false, 1},
  };
  for (const auto& c : cases) {
    testutil::TempDir tmp;
    const std::string path = tmp.write("recientes.json", "viejo");
    FlakyMove::code = c.code;
    FlakyMove::failures = c.failures;
    FlakyMove::calls = 0;
    const base::Error err = WriteFileAtomic(path, "nuevo");
    EXPECT_EQ(err.empty(), c.written) << c.code << ": " << err.message();
    EXPECT_EQ(FlakyMove::calls, c.calls) << c.code;
    EXPECT_EQ(testutil::ReadAll(path), c.written ? "nuevo" : "viejo") << c.code;
    EXPECT_EQ(entries(tmp.path()), 1u) << c.code;
  }
}

}  // namespace
}  // namespace platform
