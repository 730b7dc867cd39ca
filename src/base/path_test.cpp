#include "base/path.h"

#include <gtest/gtest.h>

namespace base::path {
namespace {

struct PathCase {
  const char* path;
  const char* base;
  const char* parent;
};

#ifdef _WIN32
constexpr PathCase kCases[] = {
    {"C:\\a\\b", "b", "C:\\a"},       {"C:\\a\\b\\\\", "b", "C:\\a"},
    {"C:\\a", "a", "C:\\"},           {"C:\\", "C:\\", "C:\\"},
    {"C:/a/b", "b", "C:/a"},          {"\\\\srv\\share\\x", "x", "\\\\srv\\share\\"},
    {"\\\\?\\C:\\x\\y", "y", "\\\\?\\C:\\x"}, {"\\\\?\\UNC\\srv\\share\\x", "x", "\\\\?\\UNC\\srv\\share\\"},
    {"twin.", "twin.", ""},           {"a\\twin. ", "twin. ", "a"},
    {"", "", ""},
};
#else
constexpr PathCase kCases[] = {
    {"/a/b", "b", "/a"},   {"/a/b//", "b", "/a"},     {"/a", "a", "/"},      {"/", "/", "/"},
    {"a/b", "b", "a"},     {"a", "a", ""},            {"t/x\\/target", "target", "t/x\\"},
    {"t/x\\", "x\\", "t"}, {"", "", ""},
};
#endif

TEST(Path, BaseNameAndParent) {
  for (const PathCase& c : kCases) {
    EXPECT_EQ(BaseName(c.path), c.base) << c.path;
    EXPECT_EQ(Parent(c.path), c.parent) << c.path;
  }
}

TEST(Path, JoinAddsOneSeparatorOnlyWhereNeeded) {
  const std::string sep(1, kSeparator);
  EXPECT_EQ(Join("", "x"), "x");
  EXPECT_EQ(Join("a", "x"), "a" + sep + "x");
  EXPECT_EQ(Join("a" + sep, "x"), "a" + sep + "x");
#ifdef _WIN32
  EXPECT_EQ(Join("C:/d/", "x"), "C:/d/x");
  EXPECT_EQ(Join("C:\\", "x"), "C:\\x");
#else
  // A backslash ends a name on Linux, it does not separate one.
  EXPECT_EQ(Join("t/x\\", "target"), "t/x\\/target");
  EXPECT_EQ(Join("/", "x"), "/x");
#endif
}

}  // namespace
}  // namespace base::path
