#include "apps/apps_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "apps/apps_internal.h"
#include "test_util.h"

namespace apps {
namespace {

std::string entryText(const std::string& name, const std::string& exec, const std::string& more = {}) {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + more;
}

std::string executable(const testutil::TempDir& t, const std::string& rel) {
  const std::string p = t.write(rel, "#!/bin/sh\n");
  ::chmod(p.c_str(), 0755);
  return p;
}

TEST(AppsPosix, ApplicationDirsFromEnvironment) {
  auto reader = [](std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  };
  EXPECT_EQ(applicationDirs(reader({{"HOME", "/home/u"}})),
            (std::vector<std::string>{"/home/u/.local/share/applications", "/usr/local/share/applications",
                                      "/usr/share/applications"}));
  EXPECT_EQ(
      applicationDirs(reader({{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d"}, {"XDG_DATA_DIRS", "/a:relative::/b/"}})),
      (std::vector<std::string>{"/d/applications", "/a/applications", "/b/applications"}));
  EXPECT_EQ(applicationDirs(reader({{"XDG_DATA_HOME", "rel"}, {"XDG_DATA_DIRS", ""}})),
            (std::vector<std::string>{"/usr/local/share/applications", "/usr/share/applications"}));
}

TEST(AppsPosix, DesktopEntriesBecomeApps) {
  testutil::TempDir t;
  const std::string bin = t.mkdir("bin");
  const std::string editor = executable(t, "bin/editor");
  const std::string viewer = executable(t, "opt/viewer/viewer");
  t.write("bin/notexec", "data");  // not executable: not found through PATH
  const std::string work = t.mkdir("opt/work");
  const std::string user = t.mkdir("user/applications");
  const std::string sys = t.mkdir("sys/applications");

  t.write("user/applications/editor.desktop", entryText("Editor", "editor %F"));
  t.write("user/applications/hidden.desktop", entryText("Hidden", "editor", "NoDisplay=true\n"));
  t.write("sys/applications/hidden.desktop", entryText("Hidden System", "editor"));  // overridden
  t.write("sys/applications/gone.desktop", entryText("Gone", "editor", "Hidden=true\n"));
  t.write("sys/applications/vendor/viewer.desktop", entryText("Viewer", "\"" + viewer + "\" %u"));
  t.write("sys/applications/worker.desktop", entryText("Worker", "missing-program", "Path=" + work + "\n"));
  t.write("sys/applications/nothing.desktop", entryText("Nothing", "missing-program"));
  t.write("sys/applications/notexec.desktop", entryText("NotExec", "notexec"));
  t.write("sys/applications/relative.desktop", entryText("Relative", "bin/editor"));
  t.write("sys/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=http://x\n");
  t.write("sys/applications/readme.txt", entryText("Text", "editor"));
  t.write("sys/applications/broken.desktop", std::string("\0\xFF[Desktop", 10));

  const auto list = finish(desktopApps({user, sys}, "relative:" + bin), nullptr);
  std::vector<std::string> got;
  for (const auto& a : list) got.push_back(a.Name + " @ " + a.Dir + " > " + a.Exe);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "Editor @ " + bin + " > " + editor,
                     "Viewer @ " + t.at("opt/viewer") + " > " + viewer,
                     "Worker @ " + work + " > ",
                 }));
}

}  // namespace
}  // namespace apps
