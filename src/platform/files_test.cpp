#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/files.h"
#include "test_util.h"

namespace platform {
namespace {

using testutil::TempDir;

std::vector<std::string> names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(testutil::U8Path(dir))) {
    out.push_back(testutil::U8String(e.path().filename()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WriteFileAtomic, ReplacesTheWholeFileWithExactlyTheBytes) {
  TempDir tmp;
  const std::string path = tmp.write("lista.json", std::string(5000, 'x'));
  // No byte-order mark, no line break added or translated, NUL kept.
  const std::string data = std::string("a\r\nb\n\0c", 7) + "\xC3\xB1";
  ASSERT_TRUE(WriteFileAtomic(path, data).empty());
  EXPECT_EQ(testutil::ReadAll(path), data);
  ASSERT_TRUE(WriteFileAtomic(path, "").empty());
  EXPECT_EQ(testutil::ReadAll(path), "");
  // A new file, with a name that is not ASCII.
  const std::string other = tmp.at("canción.txt");
  ASSERT_TRUE(WriteFileAtomic(other, "ok").empty());
  EXPECT_EQ(testutil::ReadAll(other), "ok");
  EXPECT_EQ(names(tmp.path()), (std::vector<std::string>{"canción.txt", "lista.json"}));
}

TEST(WriteFileAtomic, AFailureLeavesNothingBehind) {
  TempDir tmp;
  // The rename cannot replace a folder: the temporary file was written and
  // must be gone again, the folder untouched.
  const std::string target = tmp.mkdir("ocupado");
  tmp.write("ocupado/dentro.txt", "viejo");
  base::Error err = WriteFileAtomic(target, "nuevo");
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(names(tmp.path()), std::vector<std::string>{"ocupado"});
  EXPECT_EQ(testutil::ReadAll(tmp.at("ocupado/dentro.txt")), "viejo");

  // No folder to put it in.
  err = WriteFileAtomic(tmp.at("falta/x.txt"), "nuevo");
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(names(tmp.path()), std::vector<std::string>{"ocupado"});
}

// The user knows the path they gave (--cd-file cd.txt), never the temporary
// file beside it: every failure names the target, as given.
TEST(WriteFileAtomic, ErrorsNameTheTargetNotTheTemporaryFile) {
  TempDir tmp;
  tmp.mkdir("ocupado");
  testutil::ScopedCwd cwd(tmp.path());
  struct {
    std::string path;
    const char* failing;
  } cases[] = {
      {tmp.at("falta/cd.txt"), "creating the temporary file"},
      {"falta/cd.txt", "creating it, by a relative path"},
      {tmp.at("ocupado"), "the rename onto a folder"},
      {"ocupado", "the rename, by a relative path"},
  };
  for (const auto& c : cases) {
    const base::Error err = WriteFileAtomic(c.path, "/home/ana");
    ASSERT_FALSE(err.empty()) << c.failing;
    EXPECT_TRUE(err.message().starts_with(c.path + ": ")) << c.failing << ": " << err.message();
    EXPECT_EQ(err.message().find(".tmp"), std::string::npos) << c.failing << ": " << err.message();
    EXPECT_GT(err.message().size(), c.path.size() + 2) << c.failing;
  }
  EXPECT_EQ(names(tmp.path()), std::vector<std::string>{"ocupado"});
}

#ifndef _WIN32
TEST(WriteFileAtomic, GivesTheAskedPermissions) {
  TempDir tmp;
  const std::string path = tmp.write("cd.txt", "viejo");
  ::chmod(path.c_str(), 0644);
  ASSERT_TRUE(WriteFileAtomic(path, "/home/ana", 0600).empty());
  struct ::stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}
#endif

// The no-replace mode creates a file only where there is none, and leaves an
// existing one exactly as it was.
TEST(WriteFileAtomic, KeepNeverReplaces) {
  TempDir tmp;
  const std::string path = tmp.at("config.toml");
  ASSERT_TRUE(WriteFileAtomic(path, "nuevo", 0644, IfExists::Keep).empty());
  EXPECT_EQ(testutil::ReadAll(path), "nuevo");
  const base::Error err = WriteFileAtomic(path, "otro", 0644, IfExists::Keep);
  EXPECT_TRUE(is(err, ErrExists)) << err.message();
  EXPECT_EQ(testutil::ReadAll(path), "nuevo");
  EXPECT_EQ(names(tmp.path()), std::vector<std::string>{"config.toml"});
}

TEST(MakeDirs, CreatesMissingParentsAndAcceptsExistingFolders) {
  TempDir tmp;
  const std::string deep = tmp.at("a/b/c");
  ASSERT_TRUE(MakeDirs(deep).empty());
  EXPECT_EQ(Stat(deep).kind, Kind::Folder);
  EXPECT_TRUE(MakeDirs(deep).empty());
  EXPECT_TRUE(MakeDirs(tmp.path()).empty());

  // A file where a folder should be.
  tmp.write("f", "x");
  base::Error err = MakeDirs(tmp.at("f/g"));
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.message().rfind(tmp.at("f"), 0), 0u) << err.message();
  EXPECT_FALSE(MakeDirs(tmp.at("f")).empty());
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(ReadBounded, ReadsUpToTheLimitAndRefusesFolders) {
  testutil::TempDir tmp;
  const std::string file = tmp.write("c.toml", "root = 'x'\n");
  auto got = ReadBounded(file, 11);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(*got, "root = 'x'\n");

  got = ReadBounded(file, 10);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "el archivo supera el tamaño máximo de 10 bytes");

  got = ReadBounded(tmp.path(), 1 << 20);
  ASSERT_FALSE(got.has_value());
  EXPECT_FALSE(got.error().message().empty());
  EXPECT_FALSE(ReadBounded(tmp.at("falta.toml"), 1 << 20).has_value());
}

}  // namespace
}  // namespace platform
