#include <gtest/gtest.h>

#include "config/config.h"
#include "test_util.h"

namespace config {
namespace {

using testutil::ScopedEnv;

TEST(ConfigPathPosix, XdgThenHome) {
  ScopedEnv none("QLV_CONFIG", "");
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg/");
    EXPECT_EQ(Path().value(), "/xdg/quelvo/config.toml");
  }
  ScopedEnv home("HOME", "/casa/ana");
  for (const char* xdg : {"", "relativa"}) {
    ScopedEnv x("XDG_CONFIG_HOME", xdg);
    EXPECT_EQ(Path().value(), "/casa/ana/.config/quelvo/config.toml") << xdg;
  }
  ScopedEnv x("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv h("HOME", std::nullopt);
  auto got = Path();
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(),
            "no se encontró la carpeta de configuración: ni XDG_CONFIG_HOME ni HOME están definidas");
  auto loaded = Load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().message(), got.error().message());
}

// The template a Linux user gets names nothing of Windows: no Windows
// paths, programs or folders, no "system" folders.
TEST(ConfigTemplatePosix, NamesNothingOfWindows) {
  for (std::string_view word : {"%USERPROFILE%", "%APPDATA%", "\\", "D:", ".exe", "\"wt\"", "pwsh", "powershell", "cmd",
                                "Windows", "sistema", "Recycle", "Documents", "OneDrive", "notepad"}) {
    EXPECT_EQ(kTemplate.find(word), std::string_view::npos) << word;
  }
}

}  // namespace
}  // namespace config
