#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "pathutil/pathutil.h"
#include "test_util.h"

namespace pathutil {
namespace {

TEST(PathutilResolvePosix, RootAndDoubledSlashes) {
  for (const char* in : {"/", "//", "/./", "/.."}) {
    auto got = Resolve(in);
    ASSERT_TRUE(got.has_value()) << in;
    EXPECT_EQ(*got, "/") << in;
  }
}

TEST(PathutilResolvePosix, UnreadableParentIsNotMissing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  testutil::TempDir tmp;
  std::string locked = tmp.mkdir("cerrada");
  tmp.mkdir("cerrada/dentro");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  auto got = Resolve(locked + "/dentro");
  ::chmod(locked.c_str(), 0755);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "no se puede acceder a " + locked + "/dentro: permission denied");
}

TEST(PathutilResolvePosix, EmbeddedNulIsRefusedNotCut) {
  testutil::TempDir tmp;
  auto got = Resolve(tmp.path() + std::string("\0/x", 3));
  ASSERT_FALSE(got.has_value()) << *got;
  EXPECT_EQ(got.error().message().rfind("no se puede acceder a ", 0), 0u) << got.error().message();
}

TEST(PathutilResolvePosix, LinkToFolderIsFollowed) {
  testutil::TempDir tmp;
  std::string target = tmp.mkdir("destino");
  std::string link = tmp.at("enlace");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  auto got = Resolve(link);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(*got, link);  // resolved, not canonicalised
  ASSERT_EQ(::symlink((tmp.path() + "/nada").c_str(), tmp.at("roto").c_str()), 0);
  EXPECT_EQ(Resolve(tmp.at("roto")).error().message(), "la ruta no existe: " + tmp.at("roto"));
}

}  // namespace
}  // namespace pathutil
