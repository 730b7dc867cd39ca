#include "tui/locations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pathutil/testenv.h"
#include "test_util.h"

namespace tui {

void PrintTo(const location& l, std::ostream* os) { *os << "{" << l.Label << ", " << l.Path << "}"; }

namespace {

using List = std::vector<location>;

// Only Windows separates names with a backslash.
#ifdef _WIN32
const std::string kTesisLabel = "Reciente: Tesis";
#else
const std::string kTesisLabel = "Reciente: D:\\Trabajo\\Tesis";
#endif

// A file system of the given folders and a fixed platform.
struct Fake {
  platformLists platform;
  std::optional<std::string> cwd;
  std::map<std::string, std::string> resolves;
  std::set<std::string> folders;
  mutable std::vector<std::string> looked;  // isFolder's questions, in order

  locationProbes probes() const {
    locationProbes p;
    p.platform = [this] { return platform; };
    p.workingDir = [this] { return cwd; };
    p.resolve = [this](const std::string& path) -> std::optional<std::string> {
      auto it = resolves.find(path);
      if (it == resolves.end()) return std::nullopt;
      return it->second;
    };
    p.isFolder = [this](const std::string& path) {
      looked.push_back(path);
      return folders.contains(path);
    };
    return p;
  }
};

TEST(Locations, OrderLabelsAndOneEntryPerFolder) {
  Fake f;
  f.platform.user = {{"Perfil de usuario", "C:\\Users\\Ana"},
                     {"Escritorio", "C:\\Users\\Ana\\Desktop"},
                     {},  // a known folder that could not be found
                     {"Descargas", "C:\\Users\\Ana\\Downloads"}};
  f.platform.system = {{"AppData (Roaming)", "C:\\Users\\Ana\\AppData\\Roaming"},
                       {"Unidad C:", "C:\\"},
                       {"Unidad E:", "E:\\"},  // no medium: the look-up fails
                       {"Unidad F:", "F:\\"}};
  f.cwd = "c:\\users\\ana\\desktop";  // listed already, under its own name
  f.resolves = {{"%DEV%", "D:\\dev"}, {"~\\Downloads", "C:\\USERS\\ANA\\DOWNLOADS\\"}};
  f.folders = {"C:\\Users\\Ana",  "C:\\Users\\Ana\\Desktop", "c:\\users\\ana\\desktop", "C:\\Users\\Ana\\Downloads",
               "C:\\USERS\\ANA\\DOWNLOADS\\", "C:\\Users\\Ana\\AppData\\Roaming", "C:\\", "F:\\", "D:\\dev",
               "D:\\Trabajo\\Tesis", "f:\\"};
  const std::vector<config::Location> configured = {
      {"Proyectos", "%DEV%"},
      {"Roto", "%NO_DEFINIDA%\\x"},         // does not resolve: left out
      {"Bajadas", "~\\Downloads"},          // hides the known folder
  };
  const std::vector<std::string> recent = {
      "C:\\",                 // a drive root: the whole path is the label
      "D:\\Trabajo\\Tesis",
      "G:\\Borrada",          // gone: left out
      "d:\\dev\\\\",          // the configured location again
      "f:\\",                 // takes the drive's place, under its own label
  };
  const List got = buildLocations(configured, recent, f.probes());
  const List want = {
      {"Proyectos", "D:\\dev"},
      {"Bajadas", "C:\\USERS\\ANA\\DOWNLOADS\\"},
      {"Perfil de usuario", "C:\\Users\\Ana"},
      {"Escritorio", "C:\\Users\\Ana\\Desktop"},
      {"Reciente: C:\\", "C:\\"},
      {kTesisLabel, "D:\\Trabajo\\Tesis"},
      {"Reciente: f:\\", "f:\\"},
      {"AppData (Roaming)", "C:\\Users\\Ana\\AppData\\Roaming"},
  };
  EXPECT_EQ(got, want);
  // A folder already taken is not looked up again; a missing one takes no
  // key, so a later entry for it is still asked about.
  for (const std::string& p : {"c:\\users\\ana\\desktop", "C:\\Users\\Ana\\Downloads", "C:\\"}) {
    EXPECT_EQ(std::count(f.looked.begin(), f.looked.end(), p), p == std::string("C:\\") ? 1 : 0) << p;
  }
}

TEST(Locations, MissingWorkingFolderAndEmptyPlatform) {
  Fake f;
  EXPECT_TRUE(buildLocations({}, {}, f.probes()).empty());
  // A folder that was missing when first met is kept when it comes again.
  f.cwd = "/srv/x";
  f.folders = {"/srv/x/"};
  f.platform.system = {{"Unidad /srv/x", "/srv/x/"}};
  EXPECT_EQ(buildLocations({}, {}, f.probes()), (List{{"Unidad /srv/x", "/srv/x/"}}));
}

TEST(Locations, KeysAndRecentLabels) {
  struct {
    std::string path, key, label;
  } cases[] = {
      {"C:\\Users\\ÁNA\\\\", "c:\\users\\ána", "Reciente: " + std::string(
#ifdef _WIN32
                                                                    "ÁNA"
#else
                                                                    "C:\\Users\\ÁNA\\\\"
#endif
                                                                    )},
      {"/home/Ana/Tesis/", "/home/ana/tesis", "Reciente: Tesis"},
      {"/", "", "Reciente: /"},
      {"C:\\", "c:", "Reciente: C:\\"},
#ifdef _WIN32
      {"D:\\Trabajo\\Tesis", "d:\\trabajo\\tesis", "Reciente: Tesis"},
      {"D:", "d:", "Reciente: D:"},
      {"\\\\srv\\datos\\", "\\\\srv\\datos", "Reciente: \\\\srv\\datos\\"},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathKey(c.path), c.key) << c.path;
    EXPECT_EQ(recentLabel(c.path), c.label) << c.path;
  }
}

// The real system: a configured location that is also the home folder is
// listed once, first, under the configured name.
TEST(Locations, DefaultLocationsOnThisSystem) {
  testutil::TempDir tmp;
  const std::string home = tmp.mkdir("casa");
  const std::string work = tmp.mkdir("trabajo");
  pathutil::testing::ScopedEnv homeEnv(pathutil::testing::homeVar(), home);
  pathutil::testing::ScopedEnv xdg("XDG_CONFIG_HOME", tmp.at("cfg"));
  pathutil::testing::ScopedEnv unset("QLV_T_UNSET", std::nullopt);
  pathutil::testing::ScopedCwd cwd(work);
  const List got = defaultLocations({{"Casa", home}, {"Nada", "%QLV_T_UNSET%/x"}}, {work, tmp.at("borrada")});
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], (location{"Casa", home}));
  std::set<std::string> keys;
  for (const location& l : got) {
    EXPECT_FALSE(l.Label.empty());
    EXPECT_NE(l.Label, "Nada");
    EXPECT_NE(l.Path, tmp.at("borrada"));
    EXPECT_TRUE(keys.insert(pathKey(l.Path)).second) << l.Path;
  }
  EXPECT_EQ(std::count(got.begin(), got.end(), location{"Carpeta actual", work}), 1);
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const location& l) { return l.Label.starts_with("Reciente: "); }),
            0);  // the working folder came first
}

}  // namespace
}  // namespace tui
