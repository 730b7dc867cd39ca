#include "tui/locations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/path.h"
#include "test_util.h"

namespace tui {

void PrintTo(const Location& l, std::ostream* os) { *os << "{" << l.Name << ", " << l.Path << "}"; }

namespace {

using List = std::vector<Location>;

// A file system of the given folders and a fixed platform.
struct Fake {
  PlatformLists platform;
  std::optional<std::string> cwd;
  std::map<std::string, std::string> resolves;
  std::set<std::string> folders;
  mutable std::vector<std::string> looked;  // isFolder's questions, in order

  LocationProbes probes() const {
    LocationProbes p;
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

// Slashes separate names on both platforms, so one fixture serves both;
// letter case is left to SameFolderByThePlatformsRule.
TEST(Locations, OrderNamesAndOneEntryPerFolder) {
  Fake f;
  f.platform.user = {{"Perfil de usuario", "/home/ana"},
                     {"Escritorio", "/home/ana/Desktop"},
                     {},  // a known folder that could not be found
                     {"Descargas", "/home/ana/Downloads"}};
  f.platform.system = {{"AppData (Roaming)", "/home/ana/.config"},
                       {"Unidad /", "/"},
                       {"Unidad /media/e", "/media/e"},  // no medium: the look-up fails
                       {"Unidad /media/f", "/media/f"}};
  f.cwd = "/home/ana/Desktop/";  // listed already, under its own name
  f.resolves = {{"%DEV%", "/srv/dev"}, {"~/Downloads", "/home/ana/Downloads/"}};
  f.folders = {"/home/ana",
               "/home/ana/Desktop",
               "/home/ana/Desktop/",
               "/home/ana/Downloads",
               "/home/ana/Downloads/",
               "/home/ana/.config",
               "/",
               "/media/f",
               "/srv/dev",
               "/srv/Trabajo/Tesis",
               "/media/f/"};
  const std::vector<config::Location> configured = {
      {"Proyectos", "%DEV%"},
      {"Roto", "%NO_DEFINIDA%/x"},  // does not resolve: left out
      {"Bajadas", "~/Downloads"},   // hides the known folder
  };
  const std::vector<std::string> recent = {
      "/",  // a root: the whole path is the name
      "/srv/Trabajo/Tesis",
      "/media/g/Borrada",  // gone: left out
      "/srv/dev//",        // the configured location again
      "/media/f/",         // takes the drive's place, under its own name
  };
  const List got = buildLocations(configured, recent, f.probes());
  const List want = {
      {"Proyectos", "/srv/dev"},
      {"Bajadas", "/home/ana/Downloads/"},
      {"Perfil de usuario", "/home/ana"},
      {"Escritorio", "/home/ana/Desktop"},
      {"Reciente: /", "/"},
      {"Reciente: Tesis", "/srv/Trabajo/Tesis"},
      {"Reciente: f", "/media/f/"},
      {"AppData (Roaming)", "/home/ana/.config"},
  };
  EXPECT_EQ(got, want);
  // A folder already taken is not looked up again; a missing one takes no
  // key, so a later entry for it is still asked about.
  for (const std::string p : {"/home/ana/Desktop/", "/home/ana/Downloads", "/"}) {
    EXPECT_EQ(std::count(f.looked.begin(), f.looked.end(), p), p == std::string("/") ? 1 : 0) << p;
  }
}

// Letter case: one folder on Windows, three on Linux, where a recent folder
// and a standard folder that differ only in case are different folders.
TEST(Locations, SameFolderByThePlatformsRule) {
  Fake f;
  f.platform.user = {{"Documentos", "/datos/Work"}};
  f.cwd = "/datos/WORK/";
  f.folders = {"/datos/Work", "/datos/work", "/datos/WORK/"};
  const List got = buildLocations({}, {"/datos/work"}, f.probes());
#ifdef _WIN32
  EXPECT_EQ(got, (List{{"Documentos", "/datos/Work"}}));
#else
  EXPECT_EQ(
      got,
      (List{{"Documentos", "/datos/Work"}, {"Carpeta actual", "/datos/WORK/"}, {"Reciente: work", "/datos/work"}}));
#endif
  // A drive letter in other capitals and with its separator is the same
  // drive on Windows.
  f = Fake{};
  f.platform.system = {{"Unidad C:", "C:\\"}};
  f.folders = {"c:", "C:\\"};
  const List drives = buildLocations({}, {"c:"}, f.probes());
#ifdef _WIN32
  EXPECT_EQ(drives, (List{{"Reciente: c:", "c:"}}));
#else
  EXPECT_EQ(drives.size(), 2u);
#endif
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

TEST(Locations, RecentNames) {
  struct {
    std::string path, name;
  } cases[] = {
      {"/home/Ana/Tesis/", "Reciente: Tesis"},
      {"/", "Reciente: /"},
      {"C:\\", "Reciente: C:\\"},
#ifdef _WIN32
      {"C:\\Users\\ÁNA\\\\", "Reciente: ÁNA"},
      {"D:\\Trabajo\\Tesis", "Reciente: Tesis"},
      {"D:", "Reciente: D:"},
      {"\\\\srv\\datos\\", "Reciente: \\\\srv\\datos\\"},
#else
      // A backslash is part of a name on Linux.
      {"D:\\Trabajo\\Tesis", "Reciente: D:\\Trabajo\\Tesis"},
      {"/srv/\\", "Reciente: \\"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(recentName(c.path), c.name) << c.path;
}

// The real system: a configured location that is also the home folder is
// listed once, first, under the configured name.
TEST(Locations, DefaultLocationsOnThisSystem) {
  testutil::TempDir tmp;
  const std::string home = tmp.mkdir("casa");
  const std::string work = tmp.mkdir("trabajo");
  testutil::ScopedEnv homeEnv(testutil::HomeVar(), home);
  testutil::ScopedEnv xdg("XDG_CONFIG_HOME", tmp.at("cfg"));
  testutil::ScopedEnv unset("QLV_T_UNSET", std::nullopt);
  testutil::ScopedCwd cwd(work);
  const List got = defaultLocations({{"Casa", home}, {"Nada", "%QLV_T_UNSET%/x"}}, {work, tmp.at("borrada")});
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], (Location{"Casa", home}));
  std::set<std::string> keys;
  for (const Location& l : got) {
    EXPECT_FALSE(l.Name.empty());
    EXPECT_NE(l.Name, "Nada");
    EXPECT_NE(l.Path, tmp.at("borrada"));
    EXPECT_TRUE(keys.insert(base::path::FolderKey(l.Path)).second) << l.Path;
  }
  EXPECT_EQ(std::count(got.begin(), got.end(), Location{"Carpeta actual", work}), 1);
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Location& l) { return l.Name.starts_with("Reciente: "); }),
            0);  // the working folder came first
}

}  // namespace
}  // namespace tui
