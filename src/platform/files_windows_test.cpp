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
      {"//srv/share/a/../b", L"\\\\?\\UNC\\srv\\share\\b"},
      {"\\\\srv\\share\\..\\x", L"\\\\?\\UNC\\srv\\share\\x"},  // never above the share
  };
  for (const Case& c : cases) EXPECT_TRUE(SystemPath(c.in) == c.want) << c.in;
  // A relative path is made absolute against the current folder.
  testutil::TempDir tmp;
  testutil::ScopedCwd cwd(tmp.path());
  EXPECT_TRUE(SystemPath("rel\\x") == L"\\\\?\\" + base::ToUtf16(tmp.path()) + L"\\rel\\x");
  // A device name is the system's own path, taken as it is.
  EXPECT_TRUE(SystemPath("NUL") == L"\\\\.\\NUL");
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

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace platform {
namespace {

// What "keeps its mode" means on Windows: a replaced file hands on its
// hidden and system attributes, and its access list where it has one of its
// own; a read-only one is not replaced at all.
TEST(WriteFileAtomicWindows, AReplacedFileKeepsItsAttributes) {
  testutil::TempDir tmp;
  const std::string path = tmp.write("recientes.json", "viejo");
  const std::wstring w = SystemPath(path);
  ASSERT_TRUE(SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  if ((GetFileAttributesW(w.c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0) {
    GTEST_SKIP() << "this file system keeps no hidden attribute (Wine without extended attributes)";
  }
  ASSERT_TRUE(WriteFileAtomic(path, "nuevo").empty());
  EXPECT_EQ(testutil::ReadAll(path), "nuevo");
  EXPECT_EQ(GetFileAttributesW(w.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

  ASSERT_TRUE(SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WriteFileAtomic(path, "otro").empty());
  EXPECT_EQ(testutil::ReadAll(path), "nuevo");
  EXPECT_EQ(entries(tmp.path()), 1u);
  SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The access list of a file, in the system's own notation (SDDL).
std::wstring daclOf(const std::string& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  std::wstring name = SystemPath(path);
  if (GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                            &sd) != ERROR_SUCCESS) {
    return L"?";
  }
  wchar_t* text = nullptr;
  std::wstring out = L"?";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                           nullptr)) {
    out = text;
    LocalFree(text);
  }
  LocalFree(sd);
  return out;
}

bool setDacl(const std::string& path, const wchar_t* sddl, bool isProtected) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
  std::wstring name = SystemPath(path);
  const DWORD flags = DACL_SECURITY_INFORMATION |
                      (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
  const bool ok =
      SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, flags, nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
  LocalFree(sd);
  return ok;
}

// A list the user made private (inheritance off, only themselves) stays so;
// an entry added on the file itself survives beside what the folder hands
// down. A new file in the same folder inherits what the old one did, so a
// list with nothing of its own is left to that.
TEST(WriteFileAtomicWindows, AReplacedFileKeepsAnAccessListOfItsOwn) {
  testutil::TempDir tmp;
  const std::string fresh = tmp.write("nuevo.txt", "x");
  const std::string path = tmp.write("recientes.json", "viejo");
  const wchar_t* own = L"D:P(A;;FA;;;BA)(A;;FR;;;WD)";
  if (!setDacl(path, own, true) || daclOf(path).find(L"D:P") != 0) {
    // Wine makes each file's list from its Unix permissions and keeps none
    // that is set; the copy is then never needed (the lists are the same).
    GTEST_SKIP() << "this system keeps no access list set on a file (Wine)";
  }
  const std::wstring before = daclOf(path);
  ASSERT_TRUE(WriteFileAtomic(path, "nuevo").empty());
  EXPECT_EQ(testutil::ReadAll(path), "nuevo");
  EXPECT_TRUE(daclOf(path) == before) << base::ToUtf8(daclOf(path)) << " != " << base::ToUtf8(before);

  // Inherited again, with one entry of its own (Everyone may read).
  ASSERT_TRUE(setDacl(path, L"D:(A;;FR;;;WD)", false));
  const std::wstring mixed = daclOf(path);
  ASSERT_EQ(mixed.find(L"D:P"), std::wstring::npos) << base::ToUtf8(mixed);
  ASSERT_TRUE(WriteFileAtomic(path, "otro").empty());
  const std::wstring after = daclOf(path);
  EXPECT_EQ(after.find(L"D:P"), std::wstring::npos) << base::ToUtf8(after);
  EXPECT_NE(after.find(L"(A;;FR;;;WD)"), std::wstring::npos) << base::ToUtf8(after);
  EXPECT_TRUE(daclOf(fresh) != after);
  EXPECT_EQ(entries(tmp.path()), 2u);
}

// Below the system call that Wine ignores: the entries a replaced file hands
// on are those set on it, in their order, without those its folder handed
// down (which the folder gives the new file again).
TEST(WriteFileAtomicWindows, OnlyAnAccessListsOwnEntriesAreHandedOn) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:(A;;FA;;;SY)(A;ID;FR;;;WD)(D;;FW;;;BG)(A;OICIID;FA;;;BA)", SDDL_REVISION_1, &sd, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
  std::vector<DWORD> buffer;
  PACL own = OwnEntries(dacl, buffer);
  ASSERT_NE(own, nullptr);
  SECURITY_DESCRIPTOR out;
  ASSERT_TRUE(InitializeSecurityDescriptor(&out, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&out, TRUE, own, FALSE));
  wchar_t* text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(&out, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                   &text, nullptr));
  EXPECT_TRUE(std::wstring(text) == L"D:(A;;FA;;;SY)(D;;FW;;;BG)") << base::ToUtf8(text);
  LocalFree(text);
  LocalFree(sd);
}

}  // namespace
}  // namespace platform
