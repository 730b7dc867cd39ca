#include <gtest/gtest.h>

#include "config/config.h"
#include "pathutil/testenv.h"

namespace config {
namespace {

using pathutil::testing::ScopedEnv;

TEST(ConfigPathWindows, AppData) {
  ScopedEnv none("QLV_CONFIG", std::nullopt);
  {
    ScopedEnv appdata("APPDATA", "C:\\Users\\ana\\AppData\\Roaming");
    EXPECT_EQ(Path().value(), "C:\\Users\\ana\\AppData\\Roaming\\quelvo\\config.toml");
  }
  ScopedEnv appdata("APPDATA", "");
  auto got = Path();
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "no se encontró la carpeta de configuración: %APPDATA% no está definida");
}

}  // namespace
}  // namespace config
