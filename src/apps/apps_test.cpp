#include <gtest/gtest.h>

#include <set>

#include "apps/apps_internal.h"
#include "base/path.h"
#include "test_util.h"

namespace apps {
namespace {

// A disk that holds exactly the listed folders and files (compared by the
// platform's rule, as the assembly compares them), and counts its queries.
struct FakeDisk {
  std::set<std::string> dirs, files;
  mutable int queries = 0;

  Probe probe() const {
    return Probe{[this](const std::string& p) {
                   ++queries;
                   return dirs.contains(base::path::FolderKey(p));
                 },
                 [this](const std::string& p) {
                   ++queries;
                   return files.contains(base::path::FolderKey(p));
                 }};
  }
  FakeDisk& dir(const std::string& p) {
    dirs.insert(base::path::FolderKey(p));
    return *this;
  }
  FakeDisk& file(const std::string& p) {
    files.insert(base::path::FolderKey(p));
    dirs.insert(base::path::FolderKey(dirOf(p)));
    return *this;
  }
};

std::vector<std::string> names(const std::vector<App>& list) {
  std::vector<std::string> out;
  for (const auto& a : list) out.push_back(a.Name + " @ " + a.Dir + " > " + a.Exe);
  return out;
}

// The registry's and the shortcuts' paths are Windows paths, and their tests
// follow Windows' rule (either separator, any letter case); on Linux, where
// only desktop entries are read, the same tests compare names exactly.
#ifdef _WIN32
TEST(AppsPaths, Tests) {
  struct Case {
    const char* path;
    bool usable;
  };
  const Case cases[] = {
      {"C:\\Program Files\\App\\app.exe", true},
      {"c:/tools/x.exe", true},
      {"", false},
      {"app.exe", false},  // relative
      {"Program Files\\app.exe", false},
      {"C:", false},
      {"C:\\", false},                        // two characters once the slash goes
      {"\\\\server\\share\\app.exe", false},  // network
      {"//?/C:/x.exe", false},                // device namespace
      {"C:\\Windows\\notepad.exe", false},
      {"D:\\WINDOWS", false},
      {"C:\\Windows.old\\app.exe", true},
      {"C:\\Apps\\Windows\\app.exe", true},  // only at the root of a drive
      {"C:\\ProgramData\\Package Cache\\{x}\\setup.exe", false},
      {"C:\\x\\PACKAGE CACHE", false},
      {"C:\\x\\Package Caches\\a.exe", true},
  };
  for (const auto& c : cases) EXPECT_EQ(usable(c.path), c.usable) << c.path;

  EXPECT_TRUE(within("C:\\Program Files\\App\\bin\\a.exe", "c:/program files/app/"));
  EXPECT_FALSE(within("C:\\Program Files\\App2\\a.exe", "C:\\Program Files\\App"));
  EXPECT_FALSE(within("C:\\Program Files\\App", "C:\\Program Files\\App"));
}
#else
TEST(AppsPaths, Tests) {
  EXPECT_TRUE(usable("/opt/App/app"));
  EXPECT_FALSE(usable("opt/app"));
  EXPECT_TRUE(within("/opt/App/bin/app", "/opt/App/"));
  EXPECT_FALSE(within("/opt/App/bin/app", "/opt/app"));    // names differ in case
  EXPECT_FALSE(within("/opt/App\\bin\\app", "/opt/App"));  // a backslash is part of a name
}
#endif

// `windows`, a path as the registry and the shortcuts give it, as this
// platform writes it: unchanged on Windows; on Linux with "C:\" as "/" and
// every backslash as a slash, so that one table serves both platforms.
std::string native(std::string_view windows) {
#ifdef _WIN32
  return std::string(windows);
#else
  std::string out;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (windows.substr(i).starts_with("C:\\")) {
      out += '/';
      i += 2;
    } else {
      out += windows[i] == '\\' ? '/' : windows[i];
    }
  }
  return out;
#endif
}

TEST(AppsPaths, NamesAndFolders) {
  EXPECT_TRUE(isExe(native("C:\\a\\B.EXE")));
  EXPECT_FALSE(isExe(native("C:\\a.exe\\readme")));
  EXPECT_FALSE(isExe(native("C:\\a\\exe")));
  EXPECT_FALSE(isExe(native("C:\\a\\app.exe.lnk")));
  EXPECT_TRUE(isUninstaller(native("C:\\a\\unins000.exe")));
  EXPECT_TRUE(isUninstaller(native("C:\\a\\App-UNINSTALLER.exe")));
  EXPECT_FALSE(isUninstaller(native("C:\\unins\\app.exe")));  // the folder does not count
  EXPECT_EQ(exeName(native("C:\\x\\My.App.exe")), "My.App");
  EXPECT_EQ(dirOf(native("C:\\x\\a.exe")), native("C:\\x"));
  EXPECT_EQ(dirOf(native("C:\\a.exe")), native("C:\\"));  // a root keeps its separator
  EXPECT_EQ(dirOf(native("C:\\x\\\\a.exe")), native("C:\\x"));
#ifndef _WIN32
  // A backslash is part of a Linux name.
  EXPECT_EQ(dirOf("/opt/a\\b"), "/opt");
  EXPECT_EQ(exeName("/opt/x\\My.App"), "x\\My");
  EXPECT_FALSE(isUninstaller("/opt/x\\unins000"));  // the name is x\unins000
#endif
}

TEST(AppsPaths, CleanUp) {
  struct Case {
    const char* step;
    std::string (*fn)(std::string_view);
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"cleanPath", cleanPath, "  \"C:\\Program Files\\App\\\"  ", "C:\\Program Files\\App"},
      {"cleanPath", cleanPath, "C:\\", "C:\\"},
      {"cleanPath", cleanPath, "\"\"C:\\x//\\\"", "C:\\x"},
      {"cleanPath", cleanPath,
       "\xC2\xA0"
       "C:\\x\\ ",
       "C:\\x"},  // Unicode spaces are trimmed
      {"iconFile", iconFile, "\"C:\\App\\app.exe\",0", "C:\\App\\app.exe"},
      {"iconFile", iconFile, "C:\\App\\app.exe,-101", "C:\\App\\app.exe"},
      {"iconFile", iconFile, "C:\\App\\app.exe, +3 ", "C:\\App\\app.exe"},
      {"iconFile", iconFile, "C:\\App,v2\\app.ico", "C:\\App,v2\\app.ico"},
      {"iconFile", iconFile, "C:\\App\\app.exe,1.5", "C:\\App\\app.exe,1.5"},
      {"iconFile", iconFile, "C:\\App\\app.exe,+-1", "C:\\App\\app.exe,+-1"},
      {"iconFile", iconFile, "C:\\App\\app.exe,99999999999999999999", "C:\\App\\app.exe,99999999999999999999"},
      {"commandExe", commandExe, "\"C:\\App\\unins000.exe\" /SILENT", "C:\\App\\unins000.exe"},
      {"commandExe", commandExe, "C:\\Program Files\\App\\Uninstall.EXE /S", "C:\\Program Files\\App\\Uninstall.EXE"},
      {"commandExe", commandExe, "MsiExec.exe /X{1234}", "MsiExec.exe"},
      {"commandExe", commandExe, "\"C:\\App\\un.exe /S", ""},
      {"commandExe", commandExe, "rundll32 setup.dll", ""},
      // Letters whose lower case is longer or shorter (İ is two bytes, i one)
      // must not move the cut.
      {"commandExe", commandExe, "C:\\Program Files\\\xC4\xB0\xC4\xB0\\unins000.exe /SILENT",
       "C:\\Program Files\\\xC4\xB0\xC4\xB0\\unins000.exe"},
      {"commandExe", commandExe, "C:\\\xC8\xBA\\app.Exe /x", "C:\\\xC8\xBA\\app.Exe"},  // Ⱥ lowers to three bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.fn(native(c.in)), native(c.want)) << c.step << "(" << native(c.in) << ")";
  }
#ifndef _WIN32
  EXPECT_EQ(cleanPath("/opt/a\\"), "/opt/a\\");  // the backslash ends a Linux name
  EXPECT_EQ(cleanPath("/opt//"), "/opt");
  EXPECT_EQ(cleanPath("/"), "/");
#endif
}

#ifdef _WIN32
TEST(AppsFromEntry, ChoosesExeAndFolder) {
  FakeDisk disk;
  disk.file("C:\\Program Files\\App\\app.exe")
      .file("C:\\Program Files\\Ico\\app.ico")
      .file("C:\\Program Files\\Unins\\unins000.exe")
      .file("C:\\Program Files\\Other\\other.exe")
      .dir("C:\\Program Files\\Reg")
      .file("C:\\Windows\\Installer\\x.exe")
      .file("C:\\ProgramData\\Package Cache\\{id}\\setup.exe");
  const Probe probe = disk.probe();
  struct Case {
    const char* what;
    Entry e;
    std::optional<std::string> dir;  // none: no application
    std::string exe;
  };
  const Case cases[] = {
      {"quoted icon with index, folder with trailing backslash",
       {.name = " App ",
        .installLocation = "C:\\Program Files\\App\\",
        .displayIcon = "\"C:\\Program Files\\App\\app.exe\",0"},
       "C:\\Program Files\\App",
       "C:\\Program Files\\App\\app.exe"},
      {"icon file and no folder: its folder",
       {.name = "Ico", .displayIcon = "C:\\Program Files\\Ico\\app.ico"},
       "C:\\Program Files\\Ico",
       ""},
      {"uninstaller icon: never the exe, its folder serves",
       {.name = "U", .displayIcon = "C:\\Program Files\\Unins\\unins000.exe"},
       "C:\\Program Files\\Unins",
       ""},
      {"exe outside the registered folder is not the exe",
       {.name = "R", .installLocation = "C:\\Program Files\\Reg", .displayIcon = "C:\\Program Files\\Other\\other.exe"},
       "C:\\Program Files\\Reg",
       ""},
      {"uninstall command gives the folder",
       {.name = "C", .uninstall = "\"C:\\Program Files\\Unins\\unins000.exe\" /x"},
       "C:\\Program Files\\Unins",
       ""},
      {"MsiExec without a folder or icon", {.name = "M", .uninstall = "MsiExec.exe /X{1}"}, std::nullopt, ""},
      {"only Windows and installer-cache paths",
       {.name = "W",
        .installLocation = "C:\\Windows\\Installer",
        .displayIcon = "C:\\Windows\\Installer\\x.exe",
        .uninstall = "\"C:\\ProgramData\\PACKAGE cache\\{id}\\setup.exe\" /u"},
       std::nullopt,
       ""},
      {"missing folder and icon",
       {.name = "G", .installLocation = "C:\\Gone", .displayIcon = "C:\\Gone\\g.exe"},
       std::nullopt,
       ""},
      {"hidden", {.name = "App", .displayIcon = "C:\\Program Files\\App\\app.exe", .hidden = true}, std::nullopt, ""},
      {"blank name", {.name = "  ", .displayIcon = "C:\\Program Files\\App\\app.exe"}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto app = fromEntry(c.e, probe);
    ASSERT_EQ(app.has_value(), c.dir.has_value()) << c.what;
    if (!app) continue;
    EXPECT_EQ(app->Dir, *c.dir) << c.what;
    EXPECT_EQ(app->Exe, c.exe) << c.what;
  }
  const auto app = fromEntry(
      {.name = "  App\t", .displayIcon = "C:\\Program Files\\App\\app.exe", .publisher = " Maker ", .version = "1.0 "},
      probe);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->Name, "App");
  EXPECT_EQ(app->Publisher, "Maker");
  EXPECT_EQ(app->Version, "1.0");
}

TEST(AppsBuild, AppPathsFillTheExeOnlyWhenOneFits) {
  FakeDisk disk;
  disk.file("C:\\Ico\\app.ico")
      .file("C:\\Ico\\bin\\one.exe")
      .file("C:\\Two\\a.exe")
      .file("C:\\Two\\b.exe")
      .file("C:\\Two\\two.ico")
      .file("C:\\Lnk\\l.ico")
      .file("C:\\Lnk\\tool.exe");
  const std::vector<Entry> entries = {
      {.name = "Ico", .displayIcon = "C:\\Ico\\app.ico"},
      {.name = "Two", .displayIcon = "C:\\Two\\two.ico"},
      {.name = "Lnk", .displayIcon = "C:\\Lnk\\l.ico"},
  };
  const std::vector<std::string> appPaths = {"\"C:\\Ico\\bin\\one.exe\"", "C:\\Two\\a.exe", "C:\\Two\\b.exe"};
  const std::vector<Shortcut> links = {{"Tool", "C:\\Lnk\\tool.exe"}};
  EXPECT_EQ(names(build(entries, appPaths, links, nullptr, disk.probe())),
            (std::vector<std::string>{
                "a @ C:\\Two > C:\\Two\\a.exe", "b @ C:\\Two > C:\\Two\\b.exe",
                "Ico @ C:\\Ico\\bin > C:\\Ico\\bin\\one.exe",  // exactly one App Paths exe below
                "Lnk @ C:\\Lnk > C:\\Lnk\\tool.exe",           // the shortcut's target, as a known exe
                "Two @ C:\\Two > ",                            // two candidates: none chosen
            }));
}

TEST(AppsBuild, MergesSourcesOnce) {
  FakeDisk disk;
  disk.file("C:\\App\\app.exe")
      .file("C:\\App\\helper.exe")
      .file("C:\\App\\unins000.exe")
      .file("C:\\Hid\\hid.exe")
      .file("C:\\Solo\\solo.exe");
  const std::vector<Entry> entries = {
      {.name = "App", .displayIcon = "C:\\App\\app.exe"},
      {.name = "app", .installLocation = "c:\\app\\"},  // same name and folder: dropped
      {.name = "Hidden", .displayIcon = "C:\\Hid\\hid.exe", .hidden = true},
  };
  const std::vector<Shortcut> links = {
      {"App Shortcut", "C:\\App\\APP.EXE"},        // already the exe of an entry
      {"Helper", "\"C:\\App\\helper.exe\""},       // another exe of the same program
      {"Uninstall App", "C:\\App\\unins000.exe"},  // uninstallers never count
      {"Hidden", "C:\\Hid\\hid.exe"},              // the hidden entry does not claim it
      {"Helper again", "C:\\app\\helper.exe"},     // same target: first one wins
  };
  const std::vector<std::string> appPaths = {"C:\\Solo\\solo.exe", "C:\\Missing\\m.exe"};
  EXPECT_EQ(names(build(entries, appPaths, links, nullptr, disk.probe())), (std::vector<std::string>{
                                                                               "App @ C:\\App > C:\\App\\app.exe",
                                                                               "Helper @ C:\\App > C:\\App\\helper.exe",
                                                                               "Hidden @ C:\\Hid > C:\\Hid\\hid.exe",
                                                                               "solo @ C:\\Solo > C:\\Solo\\solo.exe",
                                                                           }));
}

#endif

TEST(AppsBuild, TestsEachPathOncePerList) {
  FakeDisk disk;
  disk.file(native("C:\\App\\app.exe"));
  const std::vector<std::string> appPaths(50, native("C:\\App\\app.exe"));
  existingExes(appPaths, disk.probe());
  EXPECT_EQ(disk.queries, 1);
}

// Programs as this platform writes them: the filter takes their names apart.
#ifdef _WIN32
const std::string kEditorExe = "C:\\E\\code.exe";
const std::string kToolExes[] = {"C:\\T\\x.exe", "C:\\T\\tool.exe"};
#else
const std::string kEditorExe = "/e/code";
const std::string kToolExes[] = {"/t/x", "/t/tool"};
#endif

TEST(AppsFinish, DeduplicatesFiltersAndSortsByBytes) {
  // The same name in the same folder by the platform's rule is listed once.
#ifdef _WIN32
  const std::vector<App> list = {
      {"Zeta", "C:\\Z", "", "", ""},  {"Árbol", "C:\\A", "", "", ""},          {"beta", "C:\\B2", "", "", ""},
      {"Beta", "C:\\B1", "", "", ""}, {"BETA", "c:/b1/", "", "", ""},  // the same folder written otherwise
      {"beta", "c:\\b2", "", "", ""}, {"Editor", "C:\\E", kEditorExe, "", ""},
  };
  const std::vector<std::string> sorted = {
      "Beta @ C:\\B1 > ", "beta @ C:\\B2 > ", "Editor @ C:\\E > " + kEditorExe, "Zeta @ C:\\Z > ",
      "Árbol @ C:\\A > ",  // accented letters sort after z
  };
#else
  const std::vector<App> list = {
      {"Zeta", "/z", "", "", ""},
      {"Árbol", "/a", "", "", ""},
      {"beta", "/b2", "", "", ""},
      {"Beta", "/b1", "", "", ""},
      {"BETA", "/b1/", "", "", ""},  // the same folder
      {"beta", "/B2", "", "", ""},   // another folder on Linux
      {"Editor", "C:\\E", kEditorExe, "", ""},
  };
  const std::vector<std::string> sorted = {
      "beta @ /B2 > ", "Beta @ /b1 > ", "beta @ /b2 > ", "Editor @ C:\\E > " + kEditorExe, "Zeta @ /z > ",
      "Árbol @ /a > ",  // accented letters sort after z
  };
#endif
  EXPECT_EQ(names(finish(list, nullptr)), sorted);
  // The filter sees the name, then the exe's name (by this platform's
  // separators: on Linux a backslash is part of the name).
  const NameFilter code = [](std::string_view s) { return s == "code"; };
  EXPECT_EQ(names(finish(list, code)), (std::vector<std::string>{"Editor @ C:\\E > " + kEditorExe}));
#ifndef _WIN32
  EXPECT_TRUE(finish({{"Odd", "/opt", "/opt/a\\code", "", ""}}, code).empty());
#endif
  // A rejected application does not take its identity from a later one.
  const std::vector<App> pair = {{"Tool", "C:\\T", kToolExes[0], "", ""}, {"tool", "C:\\T", kToolExes[1], "", ""}};
  const NameFilter tool = [](std::string_view s) { return s == "tool"; };
  EXPECT_EQ(names(finish(pair, tool)), (std::vector<std::string>{"tool @ C:\\T > " + kToolExes[1]}));
}

TEST(AppsProbe, SeesKinds) {
  testutil::TempDir t;
  const std::string f = t.write("f.exe", "x");
  const Probe p = diskProbe();
  EXPECT_TRUE(p.isFile(f));
  EXPECT_FALSE(p.isDir(f));
  EXPECT_TRUE(p.isDir(t.path()));
  EXPECT_FALSE(p.isFile(t.path()));
  EXPECT_FALSE(p.isFile(t.at("missing.exe")));
#ifdef _WIN32
  EXPECT_FALSE(p.isFile(t.at("NUL")));  // a device, not a file
#else
  EXPECT_FALSE(p.isFile("/dev/null"));
#endif
}

}  // namespace
}  // namespace apps
