#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/utf16.h"
#include "pathutil/pathutil.h"
#include "pathutil/pathutil_internal.h"
#include "test_util.h"

namespace pathutil {
namespace {

TEST(PathutilResolveWindows, BareDriveIsItsRoot) {
  testutil::TempDir tmp;
  std::string sub = tmp.mkdir("sub");
  // With the current folder deep inside the drive, "C:" must still mean C:\.
  testutil::ScopedCwd cwd(sub);
  std::string drive = tmp.path().substr(0, 2);
  ASSERT_EQ(drive[1], ':');
  for (std::string in : {drive, " \"" + drive + "\" ", drive + "/", drive + "\\\\"}) {
    auto got = Resolve(in);
    ASSERT_TRUE(got.has_value()) << in << ": " << got.error().message();
    EXPECT_EQ(*got, drive + "\\") << in;
  }
  // A drive-relative path still goes against that drive's current folder.
  auto rel = Resolve(drive + "..");
  ASSERT_TRUE(rel.has_value()) << rel.error().message();
  EXPECT_EQ(*rel, tmp.path());
}

TEST(PathutilResolveWindows, SlashesBecomeBackslashes) {
  testutil::TempDir tmp;
  std::string sub = tmp.mkdir("a/b");
  std::string slashed = tmp.path() + "/a//b/";
  auto got = Resolve(slashed);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(*got, sub);
}

TEST(PathutilResolveWindows, Volumes) {
  EXPECT_EQ(rootOfVolume("D:"), "D:\\");
  EXPECT_EQ(rootOfVolume("\\\\servidor\\datos"), "\\\\servidor\\datos\\");
  EXPECT_EQ(rootOfVolume("//servidor/datos"), "//servidor/datos\\");
  EXPECT_EQ(rootOfVolume("\\\\servidor\\datos\\x"), "\\\\servidor\\datos\\x");
  EXPECT_EQ(rootOfVolume("D:x"), "D:x");
}

TEST(PathutilResolveWindows, EmbeddedNulIsAnInvalidPath) {
  std::string in = std::string("C:\\a\0b", 6);
  auto got = Resolve(in);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message().rfind("ruta inválida \"C:\\\\a\\x00b\": ", 0), 0u) << got.error().message();
}

TEST(PathutilResolveWindows, LongPath) {
  testutil::TempDir tmp;
  std::string rel;
  for (int i = 0; i < 30; ++i) rel += (i ? "/" : "") + std::string("carpeta-larga");
  std::string deep = tmp.at(rel);
  std::wstring w = L"\\\\?\\" + base::ToUtf16(tmp.path());
  for (int i = 0; i < 30; ++i) {
    w += L"\\carpeta-larga";
    ASSERT_TRUE(CreateDirectoryW(w.c_str(), nullptr));
  }
  ASSERT_GT(deep.size(), 260u);
  auto got = Resolve(deep);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(*got, deep);
}

}  // namespace
}  // namespace pathutil
