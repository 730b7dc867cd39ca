#include <gtest/gtest.h>

#include "config/config.h"
#include "test_util.h"

namespace config {
namespace {

using testutil::ScopedEnv;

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

#include <windows.h>

#include "platform/files_windows.h"

namespace config {
namespace {

// An antivirus scanning the template just written holds it without delete
// sharing for a moment (Wine never does): the file is created all the same.
int heldFor = 0;
BOOL WINAPI heldMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (heldFor > 0) {
    --heldFor;
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  return MoveFileExW(from, to, flags);
}

TEST(ConfigCreateWindows, WaitsForABriefHoldOnTheNewFile) {
  struct Restore {
    ~Restore() { platform::moveFileEx = MoveFileExW; }
  } restore;
  platform::moveFileEx = heldMove;
  heldFor = 3;
  testutil::TempDir tmp;
  auto created = Create(tmp.at("quelvo/config.toml"));
  ASSERT_TRUE(created.has_value()) << created.error().message();
  EXPECT_TRUE(*created);
  EXPECT_EQ(heldFor, 0);
  auto loaded = LoadFile(tmp.at("quelvo/config.toml"));
  EXPECT_TRUE(loaded.has_value());
}

}  // namespace
}  // namespace config
