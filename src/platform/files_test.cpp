#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "base/thread.h"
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
// A new file gets the mode asked for (through the umask); a file that is
// replaced keeps its own, never wider than asked: a list made private stays
// private, and what the program keeps private stays so.
TEST(WriteFileAtomic, ANewFileGetsTheAskedModeAReplacedOneKeepsItsOwn) {
  TempDir tmp;
  const mode_t umask = ::umask(022);
  auto modeOf = [](const std::string& path) {
    struct ::stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  for (unsigned asked : {0600u, 0644u}) {
    const std::string path = tmp.at("nuevo" + std::to_string(asked));
    ASSERT_TRUE(WriteFileAtomic(path, "x", asked).empty());
    EXPECT_EQ(modeOf(path), asked);
  }
  struct {
    mode_t old;
    unsigned asked;
    mode_t kept;
  } cases[] = {{0600, 0644, 0600}, {0640, 0644, 0640}, {0444, 0644, 0444},
               {0666, 0644, 0644}, {0644, 0600, 0600}, {04755, 0644, 0644}};
  for (const auto& c : cases) {
    const std::string path = tmp.write("lista.json", "viejo");
    ASSERT_EQ(::chmod(path.c_str(), c.old), 0);
    ASSERT_TRUE(WriteFileAtomic(path, "nuevo", c.asked).empty()) << std::oct << c.old;
    EXPECT_EQ(modeOf(path), c.kept) << std::oct << c.old;
    EXPECT_EQ(testutil::ReadAll(path), "nuevo");
    ASSERT_EQ(::unlink(path.c_str()), 0);
  }
  ::umask(umask);
}
#endif

// The temporary file takes the target's name and more: where that is longer
// than the file system takes, a shorter one stands in, so every name it
// takes can be written; and one left behind by another writer is neither
// used nor touched.
TEST(WriteFileAtomic, EveryNameTheFileSystemTakesCanBeWritten) {
  TempDir tmp;
  for (std::size_t length : {240u, 250u, 255u}) {
    const std::string name(length, 'n');
    const std::string path = tmp.at(name);
    base::Error err = WriteFileAtomic(path, "/home/ana", 0600);
    ASSERT_TRUE(err.empty()) << length << ": " << err.message();
    err = WriteFileAtomic(path, "/home/ana/dev");
    ASSERT_TRUE(err.empty()) << length << ": " << err.message();
    EXPECT_EQ(testutil::ReadAll(path), "/home/ana/dev");
    EXPECT_EQ(names(tmp.path()), std::vector<std::string>{name}) << length;
    std::filesystem::remove(testutil::U8Path(path));
  }
  // One more than any file system takes: the target's own error, and
  // nothing left behind.
  const base::Error err = WriteFileAtomic(tmp.at(std::string(256, 'n')), "x");
  EXPECT_FALSE(err.empty());
  EXPECT_TRUE(names(tmp.path()).empty());

  const std::string path = tmp.write("recientes.json", "viejo");
  tmp.write("recientes.json.tmp", "de otro");
  ASSERT_TRUE(WriteFileAtomic(path, "nuevo").empty());
  EXPECT_EQ(testutil::ReadAll(path), "nuevo");
  EXPECT_EQ(testutil::ReadAll(tmp.at("recientes.json.tmp")), "de otro");
  EXPECT_EQ(names(tmp.path()), (std::vector<std::string>{"recientes.json", "recientes.json.tmp"}));
}

// Writers at the same moment never share a temporary file, the long name's
// short stand-in included: each rename puts one whole text in place, and
// nothing is left beside it.
TEST(WriteFileAtomic, WritersAtTheSameTimeEachWriteAWholeFile) {
  TempDir tmp;
  const std::string path = tmp.at(std::string(250, 'c'));
  std::vector<std::string> texts;
  for (int i = 0; i < 8; ++i) texts.push_back(std::string(4096 + i, static_cast<char>('a' + i)));
  std::vector<base::Thread> writers;
  std::atomic<int> failed{0};
  for (const std::string& text : texts) {
    writers.emplace_back(
        [&, text] {
          for (int k = 0; k < 20; ++k) failed += WriteFileAtomic(path, text).empty() ? 0 : 1;
        },
        1u << 20);
  }
  for (base::Thread& w : writers) w.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_NE(std::find(texts.begin(), texts.end(), testutil::ReadAll(path)), texts.end());
  EXPECT_EQ(names(tmp.path()), std::vector<std::string>{std::string(250, 'c')});
}

// The no-replace mode creates a file only where there is none, and leaves an
// existing one exactly as it was.
TEST(WriteFileAtomic, KeepNeverReplaces) {
  TempDir tmp;
  const std::string path = tmp.at("config.toml");
  ASSERT_TRUE(WriteFileAtomic(path, "nuevo", 0644, IfExists::Keep).empty());
  EXPECT_EQ(testutil::ReadAll(path), "nuevo");
  const base::Error err = WriteFileAtomic(path, "otro", 0644, IfExists::Keep);
  EXPECT_TRUE(Is(err, ErrExists)) << err.message();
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
