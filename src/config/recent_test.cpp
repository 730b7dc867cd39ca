#include "config/recent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pathutil/testenv.h"
#include "test_util.h"

namespace config {
namespace {

using pathutil::testing::ScopedEnv;
using testutil::TempDir;
using List = std::vector<std::string>;

std::string readAll(const std::string& path) {
  std::ifstream f(testutil::U8Path(path), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The configuration file (and so the recent-folders file) lives in a
// temporary folder that does not exist yet.
class Recent : public ::testing::Test {
 protected:
  std::string file() const { return tmp.at("cfg/recientes.json"); }
  std::string stored() const { return readAll(file()); }
  void store(std::string_view text) const { tmp.write("cfg/recientes.json", text); }

  TempDir tmp;
  ScopedEnv env{"QLV_CONFIG", tmp.at("cfg/config.toml")};
};

TEST_F(Recent, FirstAdditionCreatesFolderAndFileInTheWrittenLayout) {
  EXPECT_EQ(RecentPath().value(), file());
  EXPECT_TRUE(LoadRecent(5).empty());
  ASSERT_TRUE(AddRecent("C:\\Datos\\Viejo").empty());
  ASSERT_TRUE(AddRecent("D:\\Trabajo\\Tesis & notas").empty());
  EXPECT_EQ(stored(),
            "[\n"
            "  \"D:\\\\Trabajo\\\\Tesis \\u0026 notas\",\n"
            "  \"C:\\\\Datos\\\\Viejo\"\n"
            "]\n");
  EXPECT_EQ(decodeRecent(stored()), (List{"D:\\Trabajo\\Tesis & notas", "C:\\Datos\\Viejo"}));
  // Nothing but the list is left in the folder.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(testutil::U8Path(tmp.at("cfg")))) {
    names.push_back(testutil::U8String(e.path().filename()));
  }
  EXPECT_EQ(names, List{"recientes.json"});
}

TEST(RecentEncoding, EscapesAndRoundTrips) {
  struct {
    std::string path;
    std::string written;  // the string as it appears in the file
    std::string read;     // what reading it back gives
  } cases[] = {
      {"a&b<c>d", R"("a\u0026b\u003cc\u003ed")", "a&b<c>d"},
      {"x\xE2\x80\xA8y\xE2\x80\xA9z", R"("x\u2028y\u2029z")", "x\xE2\x80\xA8y\xE2\x80\xA9z"},
      {"q\"\\\n\t", R"("q\"\\\n\t")", "q\"\\\n\t"},
      {"Canción", "\"Canción\"", "Canción"},
      {"bad\xFFname", "\"bad\xEF\xBF\xBDname\"", "bad\xEF\xBF\xBDname"},
  };
  for (const auto& c : cases) {
    const std::string text = encodeRecent({c.path});
    EXPECT_EQ(text, "[\n  " + c.written + "\n]\n") << c.path;
    EXPECT_EQ(decodeRecent(text), List{c.read}) << c.path;
  }
}

TEST(RecentDecoding, AcceptsAnyArrayOfStringsAndNothingElse) {
  struct {
    std::string text;
    List want;
  } cases[] = {
      {R"(["a","b"])", {"a", "b"}},
      {"\xEF\xBB\xBF [ \"\\u0043:\\/x\" ,\n\"\\u00e9\" ]  ", {"C:/x", "é"}},
      {"[]", {}},
      {R"({"a":"b"})", {}},
      {R"(["a", 1])", {}},
      {R"(["a", null])", {}},
      {R"([["a"]])", {}},
      {R"(["a")", {}},
      {R"(["a"] ["b"])", {}},
      {"", {}},
      {"\"a\"", {}},
      {std::string(100000, '['), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeRecent(c.text), c.want) << c.text.substr(0, 40);
}

TEST_F(Recent, AddingMovesToTheFrontIgnoringCaseAndKeepsTwenty) {
  ASSERT_TRUE(AddRecent("C:\\Users\\Ana\\Música").empty());
  ASSERT_TRUE(AddRecent("C:\\Otro").empty());
  // Another spelling of the first one replaces it at the front.
  ASSERT_TRUE(AddRecent("c:\\users\\ANA\\MÚSICA").empty());
  EXPECT_EQ(decodeRecent(stored()), (List{"c:\\users\\ANA\\MÚSICA", "C:\\Otro"}));
  // A trailing separator or a slash makes another entry.
  ASSERT_TRUE(AddRecent("C:\\Otro\\").empty());
  ASSERT_TRUE(AddRecent("C:/Otro").empty());
  EXPECT_EQ(decodeRecent(stored()), (List{"C:/Otro", "C:\\Otro\\", "c:\\users\\ANA\\MÚSICA", "C:\\Otro"}));

  List many;
  for (int i = 0; i < 20; ++i) many.push_back("/d/" + std::to_string(i));
  store(encodeRecent(many));
  ASSERT_TRUE(AddRecent("/d/nueva").empty());
  List want{"/d/nueva"};
  want.insert(want.end(), many.begin(), many.begin() + 19);
  EXPECT_EQ(decodeRecent(stored()), want);
  // Re-adding one from the middle does not lose the last.
  ASSERT_TRUE(AddRecent("/D/5").empty());
  List got = decodeRecent(stored());
  ASSERT_EQ(got.size(), 20u);
  EXPECT_EQ(got[0], "/D/5");
  EXPECT_EQ(got[19], "/d/18");
}

TEST_F(Recent, ForeignContentLoadsEmptyAndIsReplaced) {
  for (std::string_view text : {R"({"carpetas":["/x"]})", "[\"/x\", 3]", "no es json", ""}) {
    store(text);
    EXPECT_TRUE(LoadRecent(5).empty()) << text;
    ASSERT_TRUE(AddRecent(tmp.path()).empty());
    EXPECT_EQ(decodeRecent(stored()), List{tmp.path()}) << text;
  }
  // A file bigger than any list is not read at all.
  store("[\"" + tmp.path() + "\"" + std::string(8 << 20, ' ') + "]");
  EXPECT_TRUE(LoadRecent(5).empty());
  // A folder in the file's place.
  std::filesystem::remove(testutil::U8Path(file()));
  tmp.mkdir("cfg/recientes.json");
  EXPECT_TRUE(LoadRecent(5).empty());
  EXPECT_FALSE(AddRecent(tmp.path()).empty());
}

TEST_F(Recent, LoadingKeepsExistingFoldersUpToTheLimit) {
  List all;
  for (int i = 1; i <= 20; ++i) all.push_back(tmp.mkdir("f" + std::to_string(i)));
  store(encodeRecent(all));
  for (int i = 1; i <= 3; ++i) testutil::RemoveTree(all[i - 1]);
  EXPECT_EQ(LoadRecent(5), List(all.begin() + 3, all.begin() + 8));
  EXPECT_EQ(LoadRecent(100).size(), 17u);
  EXPECT_TRUE(LoadRecent(0).empty());
  EXPECT_TRUE(LoadRecent(-1).empty());
  // The missing folders stay in the file.
  EXPECT_EQ(decodeRecent(stored()), all);

  const std::string file = tmp.write("archivo", "not a folder");
  store(encodeRecent({file, all[9]}));
  EXPECT_EQ(LoadRecent(5), List{all[9]});
}

TEST_F(Recent, AFolderThatCannotBeCreatedIsReported) {
  tmp.write("cfg", "a file where the folder should be");
  EXPECT_FALSE(AddRecent(tmp.path()).empty());
  EXPECT_TRUE(LoadRecent(5).empty());
}

}  // namespace
}  // namespace config
