#include "config/recent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "base/utf8.h"
#include "config/config_internal.h"
#include "test_util.h"

namespace config {
namespace {

using testutil::ScopedEnv;
using testutil::TempDir;
using List = std::vector<std::string>;

// The configuration file (and so the recent-folders file) lives in a
// temporary folder that does not exist yet.
class Recent : public ::testing::Test {
 public:
  std::string file() const { return tmp.at("cfg/recientes.json"); }
  std::string stored() const { return testutil::ReadAll(file()); }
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

#ifndef _WIN32
// A list made private (chmod 600) stays private when the next choice
// rewrites it; a new one is created 0644, through the umask.
TEST_F(Recent, ARewriteKeepsTheListsPermissions) {
  const mode_t umask = ::umask(022);
  auto mode = [this] {
    struct ::stat st;
    return ::stat(file().c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  ASSERT_TRUE(AddRecent("/home/ana/uno").empty());
  EXPECT_EQ(mode(), 0644u);
  ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
  ASSERT_TRUE(AddRecent("/home/ana/dos").empty());
  EXPECT_EQ(mode(), 0600u);
  EXPECT_EQ(decodeRecent(stored()), (List{"/home/ana/dos", "/home/ana/uno"}));
  ::umask(umask);
}
#endif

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
      {"bad\xFFname", R"("bad\ufffdname")", "bad\xEF\xBF\xBDname"},
      // What could drive a terminal is escaped as in --json; read back the same.
      {"\xC2\x9B"
       "1m\xE2\x80\xAEx\x7F",
       R"("\u009b1m\u202ex\u007f")",
       "\xC2\x9B"
       "1m\xE2\x80\xAEx\x7F"},
      {"tag\xF3\xA0\x81\x81", R"("tag\udb40\udc41")", "tag\xF3\xA0\x81\x81"},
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
      // What the parser alone would refuse reads as U+FFFD: a byte that is
      // not UTF-8, a lone surrogate escape of either half; a pair is one
      // character, and an escaped backslash before "ud800" is no escape.
      {"[\"a\", \"b\xE9\", \"c\"]", {"a", "b\xEF\xBF\xBD", "c"}},
      {R"(["\ud800x", "\udc00", "\ud800\ud800\udc00"])",
       {"\xEF\xBF\xBDx", "\xEF\xBF\xBD", "\xEF\xBF\xBD\xF0\x90\x80\x80"}},
      {R"(["\\ud800", "q\"\ud83d\ude00"])", {"\\ud800", "q\"\xF0\x9F\x98\x80"}},
      {"[\"a\"]\xFF", {}},  // still only an array
      {"[\"a\", \xFF]", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeRecent(c.text), c.want) << c.text.substr(0, 40);
}

TEST_F(Recent, AddingMovesToTheFrontAndKeepsTwenty) {
  ASSERT_TRUE(AddRecent("C:\\Users\\Ana\\Música").empty());
  ASSERT_TRUE(AddRecent("C:\\Otro").empty());
  // Another spelling of the first one: the same folder on Windows, replaced
  // at the front; another folder on Linux.
  ASSERT_TRUE(AddRecent("c:\\users\\ANA\\MÚSICA").empty());
#ifdef _WIN32
  EXPECT_EQ(decodeRecent(stored()), (List{"c:\\users\\ANA\\MÚSICA", "C:\\Otro"}));
#else
  EXPECT_EQ(decodeRecent(stored()), (List{"c:\\users\\ANA\\MÚSICA", "C:\\Otro", "C:\\Users\\Ana\\Música"}));
  ASSERT_TRUE(AddRecent("/datos/Work").empty());
  ASSERT_TRUE(AddRecent("/datos/work").empty());
  ASSERT_TRUE(AddRecent("/datos/Work").empty());
  EXPECT_EQ(decodeRecent(stored()),
            (List{"/datos/Work", "/datos/work", "c:\\users\\ANA\\MÚSICA", "C:\\Otro", "C:\\Users\\Ana\\Música"}));
  store("[]");
  ASSERT_TRUE(AddRecent("C:\\Otro").empty());
#endif
  // A trailing separator or a slash makes another entry.
  ASSERT_TRUE(AddRecent("C:\\Otro\\").empty());
  ASSERT_TRUE(AddRecent("C:/Otro").empty());
  EXPECT_EQ(decodeRecent(stored()).front(), "C:/Otro");
  EXPECT_EQ(decodeRecent(stored()).size(),
#ifdef _WIN32
            4u
#else
            3u
#endif
  );

  List many;
  for (int i = 0; i < 20; ++i) many.push_back("/d/" + std::to_string(i));
  store(encodeRecent(many));
  ASSERT_TRUE(AddRecent("/d/nueva").empty());
  List want{"/d/nueva"};
  want.insert(want.end(), many.begin(), many.begin() + 19);
  EXPECT_EQ(decodeRecent(stored()), want);
  // Re-adding one from the middle does not lose the last.
  ASSERT_TRUE(AddRecent("/d/5").empty());
  List got = decodeRecent(stored());
  ASSERT_EQ(got.size(), 20u);
  EXPECT_EQ(got[0], "/d/5");
  EXPECT_EQ(got[19], "/d/18");
}

// The same folder by simple case folding on Windows: Οδος and ΟΔΟΣ are one
// folder, ıspanak and ISPANAK two. Every spelling is its own on Linux.
TEST_F(Recent, SameFolderBySimpleCaseFolding) {
  for (const char* p :
       {"C:\\\u0131spanak", "C:\\ISPANAK", "C:\\\u039f\u03b4\u03bf\u03c2", "C:\\\u039f\u0394\u039f\u03a3"}) {
    ASSERT_TRUE(AddRecent(p).empty()) << p;
  }
#ifdef _WIN32
  EXPECT_EQ(decodeRecent(stored()), (List{"C:\\\u039f\u0394\u039f\u03a3", "C:\\ISPANAK", "C:\\\u0131spanak"}));
#else
  EXPECT_EQ(decodeRecent(stored()),
            (List{"C:\\\u039f\u0394\u039f\u03a3", "C:\\\u039f\u03b4\u03bf\u03c2", "C:\\ISPANAK", "C:\\\u0131spanak"}));
#endif
}

// A hand edit in a legacy code page or a lone surrogate escape damages one
// entry, never the list: the valid folders are offered and kept when the
// next folder is chosen.
TEST_F(Recent, DamagedEntriesCostNothingElse) {
  const std::string a = tmp.mkdir("uno"), b = tmp.mkdir("dos"), c = tmp.mkdir("tres");
  auto escaped = [](std::string p) {
    std::string out;
    for (char ch : p) out += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    return out;
  };
  store("[\n  \"" + escaped(a) +
        "\",\n  \"D:\\\\Fotos\\\\Espa\xF1"
        "a\",\n  \"" +
        escaped(b) + "\",\n  \"D:\\\\x\\ud83d\",\n  \"" + escaped(c) + "\"\n]\n");
  EXPECT_EQ(LoadRecent(5), (List{a, b, c}));
  const std::string d = tmp.mkdir("cuatro");
  ASSERT_TRUE(AddRecent(d).empty());
  EXPECT_EQ(decodeRecent(stored()), (List{d, a,
                                          "D:\\Fotos\\Espa\xEF\xBF\xBD"
                                          "a",
                                          b, "D:\\x\xEF\xBF\xBD", c}));
  EXPECT_TRUE(base::IsValidUtf8(stored()));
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

// The whole stored list, whatever exists and whatever the form offers, but
// nothing when the list is switched off; never more than twenty.
TEST_F(Recent, StoredListIsEveryEntryUpToTwenty) {
  List all;
  for (int i = 1; i <= 22; ++i) all.push_back(tmp.at("gone" + std::to_string(i)));
  store(encodeRecent(all));
  EXPECT_EQ(StoredRecent(1), List(all.begin(), all.begin() + 20));
  EXPECT_TRUE(StoredRecent(0).empty());
}

TEST_F(Recent, AFolderThatCannotBeCreatedIsReported) {
  tmp.write("cfg", "a file where the folder should be");
  EXPECT_FALSE(AddRecent(tmp.path()).empty());
  EXPECT_TRUE(LoadRecent(5).empty());
}

}  // namespace
}  // namespace config
