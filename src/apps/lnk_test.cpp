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

TEST(LnkIDList, OnlyAWellFormedListIsHandedOut) {
  auto item = [](std::string_view body) {
    std::string out;
    lb::put16(out, static_cast<std::uint32_t>(body.size() + 2));
    return out + std::string(body);
  };
  const std::string two = item("\x1F\x50root") + item(
                                                     "\x2F"
                                                     "C:\\\0");
  const std::string end(2, '\0');
  struct Case {
    const char* what;
    std::string data;
    std::string want;
  };
  const Case cases[] = {
      {"two items and the terminator", lb::file(lb::kIDList, two + end, {}, {}, {}), two + end},
      {"bytes after the terminator are not the list's", lb::file(lb::kIDList, two + end + "xx", {}, {}, {}), two + end},
      {"flag clear", lb::file(0, two + end, {}, {}, {}), ""},
      {"only the terminator", lb::file(lb::kIDList, end, {}, {}, {}), ""},
      {"no terminator inside IDListSize", lb::file(lb::kIDList, two, {}, {}, {}), ""},
      {"an item of size 1", lb::file(lb::kIDList, std::string("\x01\0", 2) + end, {}, {}, {}), ""},
      {"an item past IDListSize", lb::file(lb::kIDList, item("abc").substr(0, 3), {}, {}, {}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(targetIDList(c.data), c.want) << c.what;
  // IDListSize past the end of the file.
  std::string data = lb::file(lb::kIDList, two + end, {}, {}, {});
  data[76] = '\xFF';
  data[77] = '\x7F';
  EXPECT_EQ(targetIDList(data), "");
  EXPECT_EQ(targetIDList(data.substr(0, 77)), "");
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
