#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tui/locations.h"

namespace tui {

void PrintTo(const Location& l, std::ostream* os);

namespace {

using List = std::vector<Location>;

TEST(WindowsLocations, OnlyFixedAndRemovableDrivesInLetterOrder) {
  const std::map<std::string, unsigned> types = {
      {"A:\\", DRIVE_REMOVABLE}, {"C:\\", DRIVE_FIXED},       {"D:\\", DRIVE_CDROM},   {"E:\\", DRIVE_REMOTE},
      {"F:\\", DRIVE_RAMDISK},   {"G:\\", DRIVE_NO_ROOT_DIR}, {"H:\\", DRIVE_UNKNOWN}, {"Z:\\", DRIVE_FIXED},
  };
  std::vector<std::string> asked;
  auto typeOf = [&](const std::string& root) {
    asked.push_back(root);
    auto it = types.find(root);
    return it == types.end() ? DRIVE_UNKNOWN : it->second;
  };
  std::uint32_t mask = 0;
  for (char c : std::string("ACDEFGHZ")) mask |= std::uint32_t{1} << (c - 'A');
  mask |= std::uint32_t{1} << 26;  // beyond Z: not a drive
  EXPECT_EQ(driveLocations(mask, typeOf), (List{{"Unidad A:", "A:\\"}, {"Unidad C:", "C:\\"}, {"Unidad Z:", "Z:\\"}}));
  EXPECT_EQ(asked.size(), 8u);
  EXPECT_TRUE(driveLocations(0, typeOf).empty());  // GetLogicalDrives failed
}

TEST(WindowsLocations, KnownFoldersAndTheSystemDrive) {
  const PlatformLists got = platformLocations();
  ASSERT_EQ(got.user.size(), 4u);
  const char* userNames[] = {"Perfil de usuario", "Escritorio", "Documentos", "Descargas"};
  for (std::size_t i = 0; i < 4; ++i) {
    // Either found, with its name, or an empty entry.
    if (got.user[i].Path.empty()) {
      EXPECT_TRUE(got.user[i].Name.empty());
    } else {
      EXPECT_EQ(got.user[i].Name, userNames[i]);
    }
  }
  // The profile and the application-data folders exist in every prefix.
  EXPECT_FALSE(got.user[0].Path.empty());
  ASSERT_GE(got.system.size(), 3u);
  EXPECT_EQ(got.system[0].Name, "AppData (Roaming)");
  EXPECT_EQ(got.system[1].Name, "AppData (Local)");
  EXPECT_EQ(got.system[2].Name, "ProgramData");
  bool systemDrive = false;
  for (std::size_t i = 3; i < got.system.size(); ++i) {
    if (got.system[i] == Location{"Unidad C:", "C:\\"}) systemDrive = true;
  }
  EXPECT_TRUE(systemDrive);
}

}  // namespace
}  // namespace tui
