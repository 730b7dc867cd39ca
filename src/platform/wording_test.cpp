#include "platform/wording.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(Wording, TheEditorGoesByItsName) {
  struct Case {
    const char* editor;
    const char* posix;  // Windows always says VS Code
  };
  for (const Case& c : std::vector<Case>{{"", "VS Code"},
                                         {"code", "VS Code"},
                                         {" Code ", "VS Code"},
                                         {"nvim", "nvim"},
                                         {"/usr/bin/gedit", "gedit"}}) {
#ifdef _WIN32
    EXPECT_EQ(EditorName(c.editor), "VS Code") << c.editor;
#else
    EXPECT_EQ(EditorName(c.editor), c.posix) << c.editor;
#endif
  }
#ifdef _WIN32
  EXPECT_EQ(Words().fileManager, "el Explorador");
#else
  EXPECT_EQ(Words().fileManager, "el gestor de archivos");
#endif
}

#ifndef _WIN32
// No text of the Linux table names a thing of Windows.
TEST(Wording, LinuxTextsNameNothingOfWindows) {
  const Wording& w = Words();
  for (std::string_view text :
       {w.system, w.installNote, w.pathHelp, w.allHelp, w.appsHelp, w.configHelp, w.openHelp, w.examples, w.hiddenKinds,
        w.hiddenHint, w.pathHint, w.openedLabel, w.fileManager, w.enterKeyHelp, w.fileManagerKey}) {
    for (std::string_view word :
         {"%USERPROFILE%", "%APPDATA%", "\\", "Explorador", "Windows", "sistema", "nidad", ".exe", "D:", "C:"}) {
      EXPECT_EQ(text.find(word), std::string_view::npos) << word << " in: " << text;
    }
  }
}
#endif

}  // namespace
}  // namespace platform
