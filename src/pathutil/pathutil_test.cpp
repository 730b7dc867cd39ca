#include "pathutil/pathutil.h"

#include <gtest/gtest.h>

#include <string>

#include "pathutil/pathutil_internal.h"
#include "test_util.h"

namespace pathutil {
namespace {

using testutil::kSep;
using testutil::ScopedCwd;
using testutil::ScopedEnv;
using testutil::TempDir;

std::string sep(std::string s) {
  for (char& c : s) {
    if (c == '/') c = kSep;
  }
  return s;
}

TEST(PathutilExpandEnv, ReplacesReferencesLeftToRight) {
  ScopedEnv a("QLV_T_A", "uno");
  ScopedEnv b("QLV_T_B", "dos");
  ScopedEnv empty("QLV_T_EMPTY", "");
  ScopedEnv ref("QLV_T_REF", "%QLV_T_A%");
  ScopedEnv missing("QLV_T_NOPE", std::nullopt);
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"%QLV_T_A%%QLV_T_B%", "unodos"},
      {"%QLV_T_A%QLV_T_B%", "unoQLV_T_B%"},  // references do not overlap
      {"x\\%QLV_T_A%\\y", "x\\uno\\y"},
      {"%qlv_t_a%", "uno"},                    // names ignore case
      {"[%QLV_T_EMPTY%]", "[]"},               // defined but empty still replaces
      {"%QLV_T_REF%", "%QLV_T_A%"},            // values are not scanned again
      {"%QLV_T_NOPE%\\x", "%QLV_T_NOPE%\\x"},  // undefined stays as written
      {"%QLV_T_NOPE%%QLV_T_A%", "%QLV_T_NOPE%uno"},
      {"50%", "50%"},
      {"%", "%"},
      {"%%", "%%"},
      {"%%QLV_T_A%", "%uno"},
      {"%QLV_T_A%%", "uno%"},
      {"%QLV T_A%", "%QLV T_A%"},  // white space ends a name
      {"%QLV\tT%QLV_T_B%", "%QLV\tTdos"},
      {"%ñandú%", "%ñandú%"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandEnv(c.in), c.want) << c.in;
}

TEST(PathutilExpandHome, OnlyALeadingTildeAlone) {
  ScopedEnv home(testutil::HomeVar(), sep("/casa/ana"));
  struct {
    const char* in;
    std::string want;
  } cases[] = {
      {"~", sep("/casa/ana")},
      {"~/Descargas", sep("/casa/ana") + "/Descargas"},
#ifdef _WIN32
      {"~\\Descargas", sep("/casa/ana") + "\\Descargas"},
#else
      {"~\\Descargas", "~\\Descargas"},  // a backslash is part of a Linux name
#endif
      {"~ana", "~ana"},
      {"a~", "a~"},
      {"x/~/y", "x/~/y"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(expandHome(c.in), c.want) << c.in;

  ScopedEnv none(testutil::HomeVar(), "");
  EXPECT_EQ(expandHome("~/x"), "~/x");
}

class PathutilResolve : public ::testing::Test {
 public:
  TempDir tmp;
};

TEST_F(PathutilResolve, ExistingFolderInManySpellings) {
  std::string sub = tmp.mkdir("sub");
  ScopedEnv var("QLV_T_ROOT", tmp.path());
  ScopedEnv home(testutil::HomeVar(), tmp.path());
  ScopedCwd cwd(sub);
  struct {
    std::string in;
    std::string want;
  } cases[] = {
      {tmp.path(), tmp.path()},
      {sub + kSep, sub},
      {tmp.path() + kSep + kSep + "sub" + kSep + kSep, sub},
      {tmp.path() + "/./sub/../sub", sub},
      {"  \"" + sub + "\"  ", sub},
      {"'" + sub + "'", sub},
      {"\"'\"" + sub + "'", sub},
      {".", sub},
      {"..", tmp.path()},
      {"%QLV_T_ROOT%" + std::string(1, kSep) + "sub", sub},
      {"%qlv_t_root%", tmp.path()},
      {"~", tmp.path()},
      {"~" + std::string(1, kSep) + "sub", sub},
  };
  for (const auto& c : cases) {
    auto got = Resolve(c.in);
    ASSERT_TRUE(got.has_value()) << c.in << ": " << got.error().message();
    EXPECT_EQ(*got, c.want) << c.in;
  }
}

TEST_F(PathutilResolve, Messages) {
  std::string file = tmp.write("nota.txt", "x");
  ScopedEnv missing("QLV_T_NOEXISTE", std::nullopt);
  ScopedCwd cwd(tmp.path());
  struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"", "la ruta está vacía"},
      {" \t ", "la ruta está vacía"},
      {"\"\"", "la ruta está vacía"},
      {" '\"' ", "la ruta está vacía"},
      {"%QLV_T_NOEXISTE%" + std::string(1, kSep) + "x", "variable de entorno no definida: %QLV_T_NOEXISTE%"},
      {"falta", "la ruta no existe: " + tmp.at("falta")},
      {tmp.at("falta/mas"), "la ruta no existe: " + tmp.at("falta/mas")},
      {file, "la ruta no es una carpeta: " + file},
      {"'" + file + "'", "la ruta no es una carpeta: " + file},
      // Below a file: nothing there exists.
      {file + kSep + "x", "la ruta no existe: " + file + kSep + "x"},
  };
  for (const auto& c : cases) {
    auto got = Resolve(c.in);
    ASSERT_FALSE(got.has_value()) << c.in << " gave " << *got;
    EXPECT_EQ(got.error().message(), c.want) << c.in;
  }
}

TEST_F(PathutilResolve, FolderNamedLikeAReferenceIsAccepted) {
  ScopedEnv missing("QLV_T_NOMBRE", std::nullopt);
  std::string odd = tmp.mkdir("%QLV_T_NOMBRE%");
  ScopedCwd cwd(tmp.path());
  auto got = Resolve("%QLV_T_NOMBRE%");
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(*got, odd);
}

TEST_F(PathutilResolve, VariableMessageNamesTheFirstLeftover) {
  ScopedEnv a("QLV_T_A", "uno");
  ScopedEnv x("QLV_T_X", std::nullopt);
  ScopedEnv y("QLV_T_Y", std::nullopt);
  ScopedCwd cwd(tmp.path());
  auto got = Resolve("%QLV_T_A%%QLV_T_X%-%QLV_T_Y%");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "variable de entorno no definida: %QLV_T_X%");
}

}  // namespace
}  // namespace pathutil
