#include "apps/desktop.h"

#include <gtest/gtest.h>

namespace apps {
namespace {

TEST(AppsDesktopEntry, ReadsOnlyTheDesktopEntryGroup) {
  const auto e = parseDesktopEntry(
      "# comment\n"
      "[Desktop Entry]\r\n"
      "Type = Application\n"
      "Name[es]=Editor de texto\n"
      "Name=Text\\sEditor\n"
      "Name=Second\n"
      "Exec=gedit %U\n"
      "Path=/opt/gedit\n"
      "NoDisplay=false\n"
      "\n"
      "[Desktop Action new]\n"
      "Name=New Window\n"
      "Hidden=true\n"
      "Exec=gedit --new-window\n");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->type, "Application");
  EXPECT_EQ(e->name, "Text Editor");
  EXPECT_EQ(e->exec, "gedit %U");
  EXPECT_EQ(e->path, "/opt/gedit");
  EXPECT_FALSE(e->noDisplay);
  EXPECT_FALSE(e->hidden);

  const auto hidden = parseDesktopEntry("[Desktop Entry]\nNoDisplay=true\nHidden=true");
  ASSERT_TRUE(hidden);
  EXPECT_TRUE(hidden->noDisplay);
  EXPECT_TRUE(hidden->hidden);

  EXPECT_FALSE(parseDesktopEntry("[Desktop Action x]\nName=x\n"));
  EXPECT_FALSE(parseDesktopEntry(""));
}

TEST(AppsDesktopEntry, ExecProgram) {
  struct Case {
    const char* exec;
    const char* want;
  };
  const Case cases[] = {
      {"firefox %u", "firefox"},
      {"  /usr/bin/vlc --started-from-file %U", "/usr/bin/vlc"},
      {"\"/opt/My App/run\" %F", "/opt/My App/run"},
      {"\"/opt/a\\\"b\\\\c\\$d\" -x", "/opt/a\"b\\c$d"},
      {"\"/opt/100%/x\"", "/opt/100%/x"},
      {"/opt/100%%/x", "/opt/100%/x"},
      {"prog%i", "prog"},
      {"%k", ""},
      {"\"/opt/unterminated", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(execProgram(c.exec), c.want) << c.exec;
  // The string escapes come first: \\\\ in the file is one backslash in a quoted word.
  const auto e = parseDesktopEntry("[Desktop Entry]\nExec=\"/opt/a\\\\\\\\b\" x\n");
  ASSERT_TRUE(e);
  EXPECT_EQ(execProgram(e->exec), "/opt/a\\b");
}

}  // namespace
}  // namespace apps
