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

}  // namespace
}  // namespace platform
