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
    {"C:\\a\\b", "b", "C:\\a"},
    {"C:\\a\\b\\\\", "b", "C:\\a"},
    {"C:\\a", "a", "C:\\"},
    {"C:\\", "C:\\", "C:\\"},
    {"C:/a/b", "b", "C:/a"},
    {"\\\\srv\\share\\x", "x", "\\\\srv\\share\\"},
    {"\\\\?\\C:\\x\\y", "y", "\\\\?\\C:\\x"},
    {"\\\\?\\UNC\\srv\\share\\x", "x", "\\\\?\\UNC\\srv\\share\\"},
    {"twin.", "twin.", ""},
    {"a\\twin. ", "twin. ", "a"},
    {"", "", ""},
};
#else
constexpr PathCase kCases[] = {
    {"/a/b", "b", "/a"},
    {"/a/b//", "b", "/a"},
    {"/a", "a", "/"},
    {"/", "/", "/"},
    {"a/b", "b", "a"},
    {"a", "a", ""},
    {"t/x\\/target", "target", "t/x\\"},
    {"t/x\\", "x\\", "t"},
    {"", "", ""},
};
#endif

TEST(Path, BaseNameAndParent) {
  for (const PathCase& c : kCases) {
    EXPECT_EQ(BaseName(c.path), c.base) << c.path;
    EXPECT_EQ(Parent(c.path), c.parent) << c.path;
  }
}

// What a path's text says about where it points: whether it depends on the
// current folder (or drive), whether it is a name to look up, what of its
// end is separators that a root does not own, and which drive it is on.
TEST(Path, WhatTheTextSaysOfThePlace) {
  struct Case {
    const char* path;
    bool absolute, bare;
    const char* trimmed;
  };
#ifdef _WIN32
  const Case cases[] = {
      {"C:\\x\\", true, false, "C:\\x"},
      {"c:/x//", true, false, "c:/x"},
      {"C:\\", true, false, "C:\\"},
      {"C:/", true, false, "C:/"},
      {"\\\\srv\\x", true, false, "\\\\srv\\x"},
      {"\\\\srv", true, false, "\\\\srv"},
      {"\\\\srv\\share\\", true, false, "\\\\srv\\share\\"},  // the share's root
      {"\\\\?\\C:\\", true, false, "\\\\?\\C:\\"},
      {"\\x\\", false, false, "\\x"},  // the current drive's root
      {"\\", false, false, "\\"},
      {"C:x", false, false, "C:x"},  // drive C's current folder
      {"C:", false, false, "C:"},
      {"1:\\x", false, false, "1:\\x"},
      {"tool:x", false, false, "tool:x"},
      {"x\\", false, false, "x"},
      {"x", false, true, "x"},
      {"notepad++.exe", false, true, "notepad++.exe"},
      {"", false, true, ""},
  };
#else
  const Case cases[] = {
      {"/x/", true, false, "/x"},  {"/x//", true, false, "/x"},       {"/", true, false, "/"},
      {"//", true, false, "/"},    {"x/", false, false, "x"},         {"./x", false, false, "./x"},
      {"x", false, true, "x"},     {"C:\\x", false, true, "C:\\x"},  // one name on Linux
      {"x\\", false, true, "x\\"}, {"tool:x", false, true, "tool:x"}, {"", false, true, ""},
  };
#endif
  for (const Case& c : cases) {
    EXPECT_EQ(IsAbsolute(c.path), c.absolute) << c.path;
    EXPECT_EQ(IsBareName(c.path), c.bare) << c.path;
    EXPECT_EQ(TrimTrailingSeparators(c.path), c.trimmed) << c.path;
  }
  EXPECT_TRUE(IsUnc("//x"));
#ifdef _WIN32
  EXPECT_EQ(DriveLetter("c:\\x"), 'C');
  EXPECT_EQ(DriveLetter("Z:"), 'Z');
  EXPECT_EQ(DriveLetter("1:\\x"), 0);
  EXPECT_EQ(DriveLetter("\\\\?\\C:\\x"), 0);
#else
  EXPECT_EQ(DriveLetter("C:\\x"), 0);
#endif
  EXPECT_FALSE(IsUnc("/x"));
#ifdef _WIN32
  EXPECT_TRUE(IsUnc("\\\\?\\C:\\x"));
  EXPECT_TRUE(IsUnc("\\/srv"));
  for (const char* p : {"\\\\?\\C:\\x", "\\\\.\\pipe\\x", "//?/C:/", "\\\\?\\"}) EXPECT_TRUE(IsDevicePath(p)) << p;
  for (const char* p : {"\\\\srv\\x", "\\\\?", "\\\\?x", "C:\\?\\x", "\\?\\x"}) EXPECT_FALSE(IsDevicePath(p)) << p;
#else
  EXPECT_FALSE(IsUnc("\\\\srv"));
  EXPECT_FALSE(IsDevicePath("//?/x"));
#endif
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

// One rule decides when two paths are the same folder: letter case counts
// on Linux and not on Windows; trailing separators never count.
TEST(Path, SameFolderByThePlatformsRule) {
  struct Case {
    const char* a;
    const char* b;
    bool windows, linux;
  };
  const Case cases[] = {
      {"/datos/Work", "/datos/work", true, false},
      {"/datos/work", "/datos/work//", true, true},
      {"C:\\Users\\Ana", "c:\\users\\ana\\", true, false},
      {"C:/Users/Ana", "c:\\users\\ana", true, false},  // either separator on Windows
      {"D:\\Música", "d:\\MÚSICA", true, false},
      {"/x/stra\xC5\xBF"
       "se",
       "/x/STRASSE", true, false},  // the long s folds to s
      {"/x/Stra\xC3\x9F"
       "e",
       "/x/strasse", false, false},  // no full folding
      // Simple case folding: letters that differ only in case are one,
      // letters that only the Turkic rules join are not.
      {"D:\\\u039f\u03b4\u03bf\u03c2", "d:\\\u039f\u0394\u039f\u03a3", true, false},  // Οδος, ΟΔΟΣ
      {"C:\\\u0131spanak", "C:\\ISPANAK", false, false},                              // ıspanak
      {"C:\\\u0130SPANAK", "C:\\ispanak", false, false},                              // İSPANAK
      {"/x/\u1e9e", "/x/\u00df", true, false},                                        // ẞ, ß
      {"/x/\u13a0", "/x/\uab70", true, false},                                        // Cherokee
      {"/x/x\u0345x", "/x/xx", false, false},  // a combining mark is a character of the name
      {"C:\\", "c:", true, false},
      {"/", "", true, true},
      {"/home/ana", "/home/ana/Docs", false, false},
      {"/x/a\\", "/x/a", true, false},  // a backslash ends a name only on Windows
      {"/x/bad\xFF", "/x/bad\xFE", false, false},
      {"/x/BAD\xFF", "/x/bad\xFF", true, false},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    const bool want = c.windows;
#else
    const bool want = c.linux;
#endif
    EXPECT_EQ(SameFolder(c.a, c.b), want) << c.a << " | " << c.b;
    EXPECT_EQ(FolderKey(c.a) == FolderKey(c.b), want) << c.a << " | " << c.b;
  }
#ifdef _WIN32
  EXPECT_EQ(FolderKey("C:\\Users\\ÁNA\\\\"), "c:\\users\\ána");
  EXPECT_EQ(CaseKey("C:\\A\\"), "c:\\a\\");
#else
  EXPECT_EQ(FolderKey("/home/Ana/Tesis/"), "/home/Ana/Tesis");
  EXPECT_EQ(CaseKey("/A/"), "/A/");
#endif
}

}  // namespace
}  // namespace base::path
