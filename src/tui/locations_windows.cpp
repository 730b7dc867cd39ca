// The system's locations on Windows: known folders of the shell and the
// local drives.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "base/utf16.h"
#include "platform/files.h"
#include "tui/locations.h"

namespace tui {
namespace {

// The known folder `id` of the current user; an empty entry when the lookup
// fails, which defaultLocations drops.
Location knownFolder(const KNOWNFOLDERID& id, const char* name) {
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &path);
  Location out;
  if (SUCCEEDED(hr) && path != nullptr && path[0] != L'\0') out = {name, base::ToUtf8(path)};
  CoTaskMemFree(path);  // also when the lookup failed
  return out;
}

}  // namespace

std::vector<Location> driveLocations(std::uint32_t mask, const std::function<unsigned(const std::string&)>& driveType) {
  std::vector<Location> out;
  for (int bit = 0; bit < 26; ++bit) {
    if (!(mask & (std::uint32_t{1} << bit))) continue;
    const std::string letter{static_cast<char>('A' + bit), ':'};
    const std::string root = letter + "\\";
    // Network, optical and RAM drives are not offered.
    const unsigned type = driveType(root);
    if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED) continue;
    out.push_back({"Unidad " + letter, root});
  }
  return out;
}

PlatformLists platformLocations() {
  PlatformLists out;
  out.user = {
      knownFolder(FOLDERID_Profile, "Perfil de usuario"),
      knownFolder(FOLDERID_Desktop, "Escritorio"),
      knownFolder(FOLDERID_Documents, "Documentos"),
      knownFolder(FOLDERID_Downloads, "Descargas"),
  };
  out.system = {
      knownFolder(FOLDERID_RoamingAppData, "AppData (Roaming)"),
      knownFolder(FOLDERID_LocalAppData, "AppData (Local)"),
      knownFolder(FOLDERID_ProgramData, "ProgramData"),
  };
  // A card reader without a card must not raise a dialog when asked.
  const platform::QuietDrives quiet;
  std::vector<Location> drives = driveLocations(GetLogicalDrives(), [](const std::string& root) {
    return static_cast<unsigned>(GetDriveTypeW(base::ToUtf16(root).c_str()));
  });
  out.system.insert(out.system.end(), drives.begin(), drives.end());
  return out;
}

}  // namespace tui
