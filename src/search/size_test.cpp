#include <gtest/gtest.h>

#include "search/size.h"
#include "test_util.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace search {
namespace {

using testutil::TempDir;

}  // namespace
void PrintTo(const SizeInfo& s, std::ostream* os) {
  *os << "{" << s.Bytes << " bytes, " << s.Files << " files, " << s.Denied << " denied}";
}
namespace {

TEST(Size, CountsFilesOfTheWholeSubtreeIncludingHiddenOnes) {
  TempDir t;
  t.write("m/a.txt", std::string(1000, 'a'));
  t.write("m/sub/b.bin", std::string(2500, 'b'));
  t.write("m/sub/deeper/c", "");
  t.write("m/.oculta/d", std::string(7, 'd'));
  t.mkdir("m/vacía");
  t.mkdir("empty");
  EXPECT_EQ(Size({}, t.at("m")), (SizeInfo{3507, 4, 0}));
  EXPECT_EQ(Size({}, t.at("empty")), (SizeInfo{0, 0, 0}));
  EXPECT_EQ(Size({}, t.at("missing")), (SizeInfo{0, 0, 1}));
}

TEST(Size, LinksAddNothing) {
  TempDir t;
  t.write("big/blob", std::string(100000, 'x'));
  t.write("m/own", "12345");
  if (!testutil::MakeDirLink(t.at("big"), t.at("m/to-big")))
    GTEST_SKIP() << "this system can create neither directory symlinks nor junctions (Wine lacks both)";
  const bool fileLink = testutil::MakeFileLink(t.at("big/blob"), t.at("m/blob-link"));
  (void)fileLink;
  EXPECT_EQ(Size({}, t.at("m")), (SizeInfo{5, 1, 0}));
}

TEST(Size, SizerKeepsAddOrderAndIndependentResults) {
  TempDir t;
  t.write("a/x", "123");
  t.write("b/y/z", "1234567");
  auto sizer = NewSizer({});
  EXPECT_TRUE(NewSizer({})->Wait().empty());
  sizer->Add(t.at("b"));
  sizer->Add(t.at("a"));
  sizer->Add(t.at("b"));
  const auto got = sizer->Wait();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (SizeInfo{7, 1, 0}));
  EXPECT_EQ(got[1], (SizeInfo{3, 1, 0}));
  EXPECT_EQ(got[2], got[0]);
}

TEST(Size, CancelledMeasurementReturnsWhatWasCounted) {
  TempDir t;
  t.write("a/x", "123");
  base::CancelSource src;
  src.cancel();
  EXPECT_EQ(Size(src.token(), t.at("a")), (SizeInfo{0, 0, 0}));
}

TEST(Size, DroppingASizerEndsEveryThreadOfIt) {
  TempDir t;
  for (int i = 0; i < 200; ++i) t.mkdir("a" + std::to_string(i % 10) + "/b" + std::to_string(i));
  const int before = testutil::ThreadCount();
  for (int i = 0; i < 10; ++i) {
    auto sizer = NewSizer({});
    sizer->Add(t.path());
    if (i % 2) sizer->Wait();
  }
  if (before > 0) {
    EXPECT_EQ(testutil::ThreadCount(), before);
  }
}

TEST(Size, DeepTreeBeyondThePathLimitIsMeasuredToTheBottom) {
  TempDir t;
  testutil::MakeDeepTree(t.path(), testutil::kDeepTreeLevels, "aaaaaa");
  EXPECT_EQ(Size({}, t.path()), (SizeInfo{0, 0, 0}));
}

#ifndef _WIN32
TEST(Size, UnreadableSubfoldersAreCountedDenied) {
  TempDir t;
  t.write("m/ok/f", "1234");
  t.write("m/cerrada/g", "12");
  chmod(t.at("m/cerrada").c_str(), 0);
  const bool root = geteuid() == 0;
  if (root && seteuid(65534) != 0) GTEST_SKIP() << "cannot drop privileges";
  const SizeInfo got = Size({}, t.at("m"));
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_EQ(got, (SizeInfo{4, 1, 1}));
}
#endif

}  // namespace
}  // namespace search
