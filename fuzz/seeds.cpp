// Writes a few well-formed shortcut files, one per reading road, as the
// fuzzer's starting corpus, and beside them the shortcuts that found faults
// before (tests/fixtures): seeds <folder>.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "apps/lnk_builder_test.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "uso: seeds <carpeta>\n";
    return 2;
  }
  namespace lb = apps::lnkbuild;
  const std::string env = lb::envBlock("C:\\ansi\\a.exe", u"%ProgramFiles%\\App\\app.exe");
  const std::string seeds[] = {
      lb::file(lb::kIDList | lb::kLinkInfo | lb::kName | lb::kUnicode, std::string(20, 'i'),
               lb::linkInfo({.unicodeBase = u"C:\\Program Files\\App\\app.exe"}), lb::stringData(true, {"App"}), env),
      lb::file(lb::kLinkInfo, {},
               lb::linkInfo({.headerSize = 28, .ansiBase = "C:\\Canci\xF3n\\", .ansiSuffix = "a.exe"}), {}, {}),
      lb::file(lb::kLinkInfo | lb::kArguments | lb::kIconLocation, {}, lb::linkInfo({.flags = 2}),
               lb::stringData(false, {"-x", "icon.ico"}),
               lb::otherBlock(16) + lb::envBlock({}, u"C:\\x.exe", 300) + env),
      lb::file(0, {}, {}, {}, lb::envBlock("C:\\only\\ansi.exe", u"")),
      // An advertised shortcut: an ID list to an icon and an installer descriptor.
      lb::file(lb::kIDList | lb::kIconLocation | lb::kUnicode | lb::kDarwinID, std::string("\x06\0abcd\0\0", 8), {},
               lb::stringData(true, {"icon.exe"}), lb::darwinBlock("", u"w_1^VX!!!!!!!!!MKKSkApp>M5KDYSUnf(HA*L[xeX)")),
      // Only an item ID list: This PC, a drive, entries of two layouts.
      lb::file(lb::kIDList,
               lb::idList({lb::rootItem(), lb::driveItem(),
                           lb::fileItem({.type = 0x31, .primary = "PROGRA~1", .longName = u"Program Files"}),
                           lb::fileItem({.type = 0x31, .primary = "App", .version = 3}),
                           lb::fileItem({.primary = "APP.EXE", .longName = u"app.exe", .version = 7})}),
               {}, {}, {}),
  };
  int n = 0;
  for (const auto& s : seeds) {
    std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(n++) + ".lnk", std::ios::binary);
    out << s;
    if (!out) return 1;
  }
  // Found by fuzzing: an item ID list that the shell took forever to resolve.
  // The fixtures are found from this file's own place in the tree.
  const std::filesystem::path fixtures = std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/fixtures";
  for (const char* name : {"idlist-hang.lnk"}) {
    std::ifstream in(fixtures / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
    out << bytes;
    if (!in || bytes.empty() || !out) {
      std::cerr << "seeds: no se pudo copiar " << (fixtures / name).string() << "\n";
      return 1;
    }
  }
  return 0;
}
