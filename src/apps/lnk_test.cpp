#include "apps/lnk.h"

#include <gtest/gtest.h>

#include "apps/lnk_builder_test.h"

namespace apps {
namespace {

namespace lb = lnkbuild;
using namespace std::literals;

const std::string kEnvTarget = "%ProgramFiles%\\Env\\env.exe";
const std::u16string kEnvTargetU = u"%ProgramFiles%\\Env\\env.exe";

std::string env(std::string_view ansi = {}, std::u16string_view unicode = kEnvTargetU) {
  return lb::envBlock(ansi, unicode);
}

struct LnkCase {
  const char* what;
  std::string data;
  std::string want;
};

TEST(LnkTarget, Table) {
  lb::LinkInfoFields unicode{.unicodeBase = u"C:\\Program Files\\Año\\app.exe"};
  lb::LinkInfoFields unicodeSuffix{.unicodeBase = u"C:\\Data\\", .unicodeSuffix = u"tool.exe"};
  lb::LinkInfoFields ansi{.headerSize = 28, .ansiBase = "C:\\Canci\xF3n\\", .ansiSuffix = "app.exe"};
  // A 36-byte header whose Unicode path is empty falls back to the single-byte one.
  lb::LinkInfoFields emptyUnicode{.ansiBase = "C:\\Old\\old.exe"};
  lb::LinkInfoFields network{.flags = 0x02, .ansiBase = "C:\\Ignored\\x.exe"};
  std::string tiny(20, '\0');
  lb::set32(tiny, 0, 20);
  const std::string strings = lb::stringData(true, {"name", "..\\rel", "C:\\work", "-x", "icon.ico"});
  const std::uint32_t allStrings = lb::kName | lb::kRelativePath | lb::kWorkingDir | lb::kArguments | lb::kIconLocation;
  const std::u16string pair = u"C:\\\xD83D\xDE00\\a.exe";
  const std::u16string lone = u"C:\\\xD83D\\b.exe";

  const LnkCase cases[] = {
      {"unicode linkinfo", lb::file(lb::kLinkInfo, {}, lb::linkInfo(unicode), {}, env()),
       "C:\\Program Files\\Año\\app.exe"},
      {"unicode suffix joined", lb::file(lb::kLinkInfo, {}, lb::linkInfo(unicodeSuffix), {}, {}), "C:\\Data\\tool.exe"},
      {"ansi linkinfo, byte 0xF3 is ó", lb::file(lb::kLinkInfo, {}, lb::linkInfo(ansi), {}, {}),
       "C:\\Canción\\app.exe"},
      {"empty unicode path uses ansi", lb::file(lb::kLinkInfo, {}, lb::linkInfo(emptyUnicode), {}, {}),
       "C:\\Old\\old.exe"},
      {"id list skipped", lb::file(lb::kIDList | lb::kLinkInfo, std::string(37, 'x'), lb::linkInfo(unicode), {}, {}),
       "C:\\Program Files\\Año\\app.exe"},
      {"linkinfo size 20: no target even with env block", lb::file(lb::kLinkInfo, {}, tiny, {}, env()), ""},
      {"no linkinfo: env block unicode", lb::file(0, {}, {}, {}, env("C:\\ansi.exe")), kEnvTarget},
      {"network-only linkinfo, strings skipped, env block",
       lb::file(lb::kLinkInfo | allStrings | lb::kUnicode, {}, lb::linkInfo(network), strings, env()), kEnvTarget},
      {"single-byte strings skipped",
       lb::file(allStrings, {}, {}, lb::stringData(false, {"a", "bb", "ccc", "", "eeeee"}), env()), kEnvTarget},
      {"short env block passed over",
       lb::file(0, {}, {}, {}, lb::envBlock("C:\\short.exe", u"C:\\short.exe", 300) + env()), kEnvTarget},
      {"other blocks passed over", lb::file(0, {}, {}, {}, lb::otherBlock(16) + env()), kEnvTarget},
      {"empty unicode in env block: ansi target", lb::file(0, {}, {}, {}, env("C:\\Caf\xE9\\a.exe", u"")),
       "C:\\Café\\a.exe"},
      {"empty env block is final", lb::file(0, {}, {}, {}, env("", u"") + env()), ""},
      {"no blocks", lb::file(0, {}, {}, {}, {}), ""},
      {"surrogate pair", lb::file(0, {}, {}, {}, env("", pair)), "C:\\\xF0\x9F\x98\x80\\a.exe"},
      {"lone surrogate", lb::file(0, {}, {}, {}, env("", lone)), "C:\\\xEF\xBF\xBD\\b.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(lnkTarget(c.data), c.want) << c.what;
}

TEST(LnkTarget, RejectsWhatIsNotAShellLink) {
  const std::string good = lb::file(0, {}, {}, {}, env());
  ASSERT_EQ(lnkTarget(good), kEnvTarget);
  std::string badHeader = good;
  lb::set32(badHeader, 0, 77);
  EXPECT_EQ(lnkTarget(badHeader), "");
  EXPECT_EQ(lnkTarget(good.substr(0, 75)), "");
  EXPECT_EQ(lnkTarget(""), "");
}

// Sizes and offsets in the file point anywhere: past the end, at the end,
// into the header. None of them may be trusted.
TEST(LnkTarget, HostileSizesAndOffsets) {
  const std::string info = lb::linkInfo({.unicodeBase = u"C:\\a.exe"});
  {
    std::string data = lb::file(lb::kLinkInfo, {}, info, {}, {});
    lb::set32(data, 76, 0xFFFFFFFF);  // LinkInfoSize past the end
    EXPECT_EQ(lnkTarget(data), "");
  }
  {
    std::string data = lb::file(lb::kIDList | lb::kLinkInfo, "ab", info, {}, {});
    lb::set32(data, 76, 0x0000FFFF);  // ID list past the end, then LinkInfo reads as 0
    EXPECT_EQ(lnkTarget(data), "");
  }
  {
    std::string bad = info;
    lb::set32(bad, 28, 0xFFFFFFF0);  // Unicode offset outside: single-byte path is empty too
    lb::set32(bad, 16, 0x7FFFFFFF);
    lb::set32(bad, 24, static_cast<std::uint32_t>(bad.size()));
    EXPECT_EQ(lnkTarget(lb::file(lb::kLinkInfo, {}, bad, {}, env())), kEnvTarget);
  }
  {
    std::string data = lb::file(lb::kName | lb::kUnicode, {}, {}, lb::stringData(true, {"x"}), env());
    lb::set32(data, 76, 0xFFFF);  // a string count past the end
    EXPECT_EQ(lnkTarget(data), "");
  }
  {
    std::string data = lb::file(0, {}, {}, {}, env());
    lb::set32(data, 76, 0xFFFFFFF8);  // a block size past the end
    EXPECT_EQ(lnkTarget(data), "");
    lb::set32(data, 76, 4);  // a block size below 8 ends the search
    EXPECT_EQ(lnkTarget(data), "");
  }
}

// Every truncation of a valid file is read without a fault and gives either
// nothing or the full target's prefix of a string cut short.
TEST(LnkTarget, EveryTruncationIsSafe) {
  const std::string files[] = {
      lb::file(lb::kIDList | lb::kLinkInfo | lb::kName | lb::kUnicode, std::string(10, 'i'),
               lb::linkInfo({.unicodeBase = u"C:\\Program Files\\App\\app.exe"}), lb::stringData(true, {"App"}), env()),
      lb::file(lb::kLinkInfo, {}, lb::linkInfo({.headerSize = 28, .ansiBase = "C:\\x.exe"}), {}, {}),
      lb::file(lb::kLinkInfo | lb::kArguments, {}, lb::linkInfo({.flags = 2}), lb::stringData(false, {"-a"}),
               lb::otherBlock(12) + env()),
  };
  for (const auto& f : files) {
    const std::string full = lnkTarget(f);
    ASSERT_FALSE(full.empty());
    for (std::size_t n = 0; n < f.size(); ++n) {
      const std::string got = lnkTarget(std::string_view(f).substr(0, n));
      EXPECT_TRUE(got.empty() || full.starts_with(got)) << n;
    }
  }
}

TEST(LnkTarget, LargeFileIsStillBoundedByItsData) {
  // 70,000 bytes: the reader itself has no size limit; the folder walk skips
  // such files before reading them.
  std::string data = lb::file(0, {}, {}, {}, lb::otherBlock(70000 - 76 - 788 - 4) + env());
  ASSERT_EQ(data.size(), 70000u);
  EXPECT_EQ(lnkTarget(data), kEnvTarget);
}

// Single-byte strings are in the system's code page, which only the caller
// knows: each reaches the decoder whole (up to its NUL), never split and
// never with a byte dropped, the trail byte 0x5C of a double-byte character
// included; UTF-16 strings never pass through it.
TEST(LnkTarget, SingleByteStringsGoThroughTheDecoder) {
  const AnsiDecoder tagged = [](std::string_view bytes) {
    std::string out = "<";
    for (const char c : bytes) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto b = static_cast<unsigned char>(c);
      out += b >= 0x20 && b < 0x7F ? std::string(1, c) : std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
    }
    return out + ">";
  };
  // "C:\<0x83 0x5C>\" (a katakana letter in code page 932) and "a.exe".
  lb::LinkInfoFields sjis{.headerSize = 28, .ansiBase = "C:\\\x83\x5C\\", .ansiSuffix = "a.exe"};
  const LnkCase cases[] = {
      {"linkinfo base and suffix, each whole", lb::file(lb::kLinkInfo, {}, lb::linkInfo(sjis), {}, {}),
       R"(<C:\\x83\\><a.exe>)"},
      {"env block's single-byte target up to its NUL", lb::file(0, {}, {}, {}, env("C:\\\xCF\xF0\\b.exe\0junk"sv, u"")),
       R"(<C:\\xCF\xF0\b.exe>)"},
      {"utf-16 strings are not decoded", lb::file(0, {}, {}, {}, env("C:\\x.exe")), kEnvTarget},
      {"empty single-byte strings are not decoded", lb::file(0, {}, {}, {}, env("", u"")), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lnkTarget(c.data, tagged), c.want) << c.what;
  EXPECT_EQ(latin1("\xE9t\xE9\x80"), "été\xC2\x80");
}

// An advertised shortcut (an installer's) names its program by a descriptor
// in a DarwinDataBlock; Windows resolves it.
TEST(LnkDarwin, DescriptorOfAnAdvertisedShortcut) {
  const std::string desc = "w_1^VX!!!!!!!!!MKKSkProgramFiles>M5KDYSUnf(HA*L[xeX)";
  const std::u16string udesc(desc.begin(), desc.end());
  const std::uint32_t advertised = lb::kIDList | lb::kName | lb::kIconLocation | lb::kUnicode | lb::kDarwinID;
  const std::string strings = lb::stringData(true, {"App", "C:\\Windows\\Installer\\{X}\\icon.exe"});
  std::string tiny(20, '\0');
  lb::set32(tiny, 0, 20);
  const LnkCase cases[] = {
      {"unicode descriptor past the id list and strings",
       lb::file(advertised, std::string(30, 'i'), {}, strings, lb::darwinBlock("ansi", udesc)), desc},
      {"single-byte descriptor when the unicode one is empty",
       lb::file(advertised, {}, {}, strings, lb::darwinBlock(desc, u"")), desc},
      {"after other blocks",
       lb::file(advertised, {}, {}, strings, env() + lb::otherBlock(16) + lb::darwinBlock("", udesc)), desc},
      {"flag clear: block ignored", lb::file(lb::kUnicode, {}, {}, {}, lb::darwinBlock("", udesc)), ""},
      {"short block passed over", lb::file(lb::kDarwinID, {}, {}, {}, lb::darwinBlock("", udesc, 300)), ""},
      {"unreadable linkinfo", lb::file(lb::kDarwinID | lb::kLinkInfo, {}, tiny, {}, lb::darwinBlock("", udesc)), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(darwinDescriptor(c.data), c.want) << c.what;
  // The descriptor is not a path: the stored target stays empty.
  EXPECT_EQ(lnkTarget(cases[0].data), "");
}

// The item chain is checked whole before anything reads an item: a chain
// cut short, overlong or not ending where IDListSize says is no list at all.
TEST(LnkIDList, OnlyAWholeChainIsRead) {
  const std::string root = lb::rootItem(), drive = lb::driveItem(), exe = lb::fileItem({.primary = "a.exe"});
  const std::string good = lb::idList({root, drive, exe});
  const std::string end(2, '\0');
  auto listOf = [](std::string_view body) { return lb::file(lb::kIDList, body, {}, {}, {}); };
  std::string twoByteItems;  // items of just their size
  for (std::size_t i = 0; i < kMaxIDListItems; ++i) twoByteItems += std::string("\x02\0", 2);
  struct Case {
    const char* what;
    std::string data;
    std::size_t items;
  };
  const Case cases[] = {
      {"root, drive and file", listOf(good), 3},
      {"as many items as may be", listOf(twoByteItems + end), kMaxIDListItems},
      {"one item more", listOf(twoByteItems + std::string("\x02\0", 2) + end), 0},
      {"flag clear", lb::file(0, good, {}, {}, {}), 0},
      {"only the terminator", listOf(end), 0},
      {"zero size before the end: bytes after the terminator", listOf(root + end + drive + end), 0},
      {"an item of size 1", listOf(root + std::string("\x01\0", 2) + end), 0},
      {"an item past the end of the list", listOf(root + exe.substr(0, 10)), 0},
      {"no terminator", listOf(root + drive + exe), 0},
      {"terminator cut in two", listOf(root + drive + std::string(1, '\0')), 0},
      {"not a shell link", good, 0},
  };
  for (const auto& c : cases) {
    const auto items = idListItems(c.data);
    EXPECT_EQ(items.size(), c.items) << c.what;
    // What is handed out lies inside the file.
    for (const auto i : items)
      EXPECT_TRUE(i.data() >= c.data.data() && i.data() + i.size() <= c.data.data() + c.data.size());
  }
  EXPECT_EQ(idListItems(listOf(good))[2], exe);
  // IDListSize past the end of the file, and a file cut inside it.
  std::string data = listOf(good);
  data[76] = '\xFF';
  data[77] = '\x7F';
  EXPECT_TRUE(idListItems(data).empty());
  EXPECT_TRUE(idListItems(data.substr(0, 77)).empty());
}

// The path comes from the items: This PC, a drive, then each entry's long
// name (else its primary name), in the layouts of the Windows versions.
TEST(LnkIDList, PathFromTheItems) {
  auto path = [](const std::vector<std::string>& items, const std::string& info = {}) {
    return lb::file(lb::kIDList | (info.empty() ? 0 : lb::kLinkInfo), lb::idList(items), info, {}, {});
  };
  const std::string root = lb::rootItem(), drive = lb::driveItem();
  auto folder = [](std::string primary, std::u16string longName, std::uint16_t version = 9) {
    return lb::fileItem(
        {.type = 0x31, .primary = std::move(primary), .longName = std::move(longName), .version = version});
  };
  const std::string app = lb::fileItem({.primary = "APP~1.EXE", .longName = u"app de prueba.exe"});
  // The sample of the published format: a shortcut to C:\test\a.txt that
  // Windows wrote, version 7 blocks (its item ID list, terminator included).
  const std::string sample = lb::file(
      lb::kIDList,
      "\x14\x00\x1F\x50\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D\x19\x00\x2F\x43\x3A\x5C\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x46\x00\x31\x00\x00\x00\x00\x00\x2C\x39\x69"
      "\xA3\x10\x00\x74\x65\x73\x74\x00\x00\x32\x00\x07\x00\x04\x00\xEF\xBE\x2C\x39\x65\xA3\x2C\x39\x69\xA3\x26\x00\x00"
      "\x00\x03\x1E\x00\x00\x00\x00\xF5\x1E\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x74\x00\x65\x00\x73\x00\x74\x00\x00"
      "\x00\x14\x00\x48\x00\x32\x00\x00\x00\x00\x00\x2C\x39\x69\xA3\x20\x00\x61\x2E\x74\x78\x74\x00\x34\x00\x07\x00\x04"
      "\x00\xEF\xBE\x2C\x39\x69\xA3\x2C\x39\x69\xA3\x26\x00\x00\x00\x2D\x6E\x00\x00\x00\x00\x96\x01\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x61\x00\x2E\x00\x74\x00\x78\x00\x74\x00\x00\x00\x14\x00\x00\x00"sv,
      {}, {}, {});
  // A folder entry with one byte changed: the block's signature, the
  // block's offset (the item's last 2 bytes), the long name's terminator.
  const std::string datos = folder("DATOS", u"Datos viejos");
  const std::size_t block = u16(datos, datos.size() - 2);
  std::string badSignature = datos, pastTheItem = datos, cutName = datos;
  badSignature[block + 4] = 'x';
  pastTheItem[datos.size() - 2] = '\x7F';
  cutName[datos.size() - 4] = 'x';
  std::string tiny(20, '\0');
  lb::set32(tiny, 0, 20);

  const LnkCase cases[] = {
      {"the published sample", sample, "C:\\test\\a.txt"},
      {"long names, version 9",
       path({root, drive, folder("PROGRA~1", u"Program Files"), folder("AO~1", u"Año 2024"), app}),
       "C:\\Program Files\\Año 2024\\app de prueba.exe"},
      {"versions 3, 7 and 8",
       path({root, drive, folder("XP", u"Versión 3", 3), folder("V7", u"Versión 7", 7), folder("V8", u"Versión 8", 8)}),
       "C:\\Versión 3\\Versión 7\\Versión 8"},
      {"no block: the primary name, 0xF3 is ó", path({root, drive, folder("Canci\xF3n", u"", 0)}), "C:\\Canción"},
      {"UTF-16 primary name", path({root, drive, lb::fileItem({.type = 0x36, .primary = "u.exe", .version = 0})}),
       "C:\\u.exe"},
      {"a block that is not one: the primary name", path({root, drive, badSignature}), "C:\\DATOS"},
      {"a block past the item: the primary name", path({root, drive, pastTheItem}), "C:\\DATOS"},
      {"a long name without its end: the primary name", path({root, drive, cutName}), "C:\\DATOS"},
      {"an older block without a long name", path({root, drive, folder("VIEJO", u"Nuevo", 2)}), "C:\\VIEJO"},
      {"the drive itself", path({root, lb::driveItem("d:\\", 0x23)}), "d:\\"},
      {"beside a LinkInfo", path({root, drive, app}, lb::linkInfo({.unicodeBase = u"C:\\info.exe"})),
       "C:\\app de prueba.exe"},
      // Lists the shell alone could resolve, or that name no file.
      {"network places", path({lb::rootItem(lb::kNetworkPlaces), drive, app}), ""},
      {"a drive without This PC", path({drive, app}), ""},
      {"This PC alone", path({root}), ""},
      {"a shell extension in the volume range", path({root, lb::driveItem("C:\\", 0x2E), app}), ""},
      {"a volume item without a drive", path({root, lb::driveItem("C:", 0x2F), app}), ""},
      {"an item of no folder", path({root, drive, lb::item(std::string(60, '\0')), app}), ""},
      {"a control panel item", path({root, drive, lb::item("\x71" + std::string(30, 'c'))}), ""},
      {"a name with a separator", path({root, drive, folder("X", u"..\\..\\Windows"), app}), ""},
      {"a name that climbs", path({root, drive, folder("X", u".."), app}), ""},
      {"a name with a colon", path({root, drive, folder("X", u"a:b"), app}), ""},
      {"a name with a control character", path({root, drive, folder("X", u"a\tb"), app}), ""},
      {"an empty name", path({root, drive, folder("", u"", 0), app}), ""},
      {"a LinkInfo too small: no target at all", path({root, drive, app}, tiny), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(idListTarget(c.data), c.want) << c.what;
}

// Every truncation of a shortcut holding only an item ID list gives the
// full path or nothing, never a part of it.
TEST(LnkIDList, EveryTruncationIsSafe) {
  const std::string data = lb::file(
      lb::kIDList,
      lb::idList({lb::rootItem(), lb::driveItem(), lb::fileItem({.type = 0x31, .primary = "D", .longName = u"Datos"}),
                  lb::fileItem({.primary = "A.EXE", .longName = u"a.exe"})}),
      {}, {}, {});
  const std::string full = idListTarget(data);
  ASSERT_EQ(full, "C:\\Datos\\a.exe");
  for (std::size_t n = 0; n < data.size(); ++n) {
    const std::string got = idListTarget(std::string_view(data).substr(0, n));
    EXPECT_TRUE(got.empty() || got == full) << n;
  }
}

TEST(LnkReaders, IntegersAndStringsOutsideTheData) {
  const std::string d = "\x01\x02\x03\x04\x05";
  EXPECT_EQ(u16(d, 0), 0x0201);
  EXPECT_EQ(u16(d, 3), 0x0504);
  EXPECT_EQ(u16(d, 4), 0);
  EXPECT_EQ(u32(d, 1), 0x05040302u);
  EXPECT_EQ(u32(d, 2), 0u);
  EXPECT_EQ(u32(d, UINT64_MAX - 1), 0u);
  EXPECT_EQ(u16(d, UINT64_MAX), 0);

  const std::string w = std::string(2, '\0') + lb::utf16le(u"ab") + "c";  // odd trailing byte
  EXPECT_EQ(utf16z(w, 2), "ab");
  EXPECT_EQ(utf16z(w, 0), "");
  EXPECT_EQ(utf16z(w, w.size()), "");
  EXPECT_EQ(utf16z(w, UINT64_MAX), "");

  EXPECT_EQ(ansiz(std::string_view("ab\0cd", 5), 0, 5), "ab");
  EXPECT_EQ(ansiz("abcd", 2, 100), "cd");
  EXPECT_EQ(ansiz("abcd", 9, 100), "");
  EXPECT_EQ(ansiz("\xE9t\xE9", 0, 3), "été");

  EXPECT_EQ(skipStringData("", 100, 0x7C | 0x80), 100u + 5 * 2);
}

}  // namespace
}  // namespace apps
