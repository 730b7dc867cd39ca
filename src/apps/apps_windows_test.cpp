#include "apps/apps_windows.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdlib>

#include "apps/lnk_builder_test.h"
#include "base/utf16.h"
#include "base/utf8.h"
#include "test_util.h"

namespace apps {
namespace {

namespace lb = lnkbuild;

// A private registry tree under HKCU\Software\quelvo-test, removed at the
// end. The tests never touch the system's own lists.
class TestKey {
 public:
  TestKey() : path_(L"Software\\quelvo-test\\" + std::to_wstring(GetCurrentProcessId())) {
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  ~TestKey() {
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\quelvo-test");  // only when empty
  }
  std::wstring at(const std::wstring& rel) const { return path_ + L"\\" + rel; }
  Source src(const std::wstring& rel, bool view32 = false) const { return {HKEY_CURRENT_USER, at(rel), view32}; }

  void make(const std::wstring& rel) const {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, at(rel).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  void set(const std::wstring& rel, const wchar_t* name, DWORD type, const void* data, DWORD size) const {
    make(rel);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, at(rel).c_str(), name, type, data, size), ERROR_SUCCESS);
  }
  void str(const std::wstring& rel, const wchar_t* name, const std::wstring& v, DWORD type = REG_SZ) const {
    set(rel, name, type, v.c_str(), static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
  }
  void dword(const std::wstring& rel, const wchar_t* name, DWORD v) const { set(rel, name, REG_DWORD, &v, 4); }
  void qword(const std::wstring& rel, const wchar_t* name, std::uint64_t v) const { set(rel, name, REG_QWORD, &v, 8); }

 private:
  std::wstring path_;
};

std::string envValue(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

std::string programFiles() { return envValue("ProgramFiles"); }

TEST(AppsRegistry, ReadsUninstallEntriesInSourceOrder) {
  TestKey t;
  t.str(L"U64\\App", L"DisplayName", L"App");
  t.str(L"U64\\App", L"InstallLocation", L"C:\\Program Files\\App\\");
  t.str(L"U64\\App", L"DisplayIcon", L"%ProgramFiles%\\App\\app.exe", REG_EXPAND_SZ);
  t.str(L"U64\\App", L"UninstallString", L"\"C:\\Program Files\\App\\unins000.exe\"");
  t.str(L"U64\\App", L"Publisher", L"Fábrica ");
  t.str(L"U64\\App", L"DisplayVersion", L"1.2");
  t.str(L"U64\\Raw", L"DisplayIcon", L"%ProgramFiles%\\Raw\\raw.exe");  // REG_SZ: not expanded
  t.dword(L"U64\\Raw", L"DisplayName", 7);                              // wrong type: empty
  t.str(L"U32\\Old", L"DisplayName", L"Old 32-bit");
  t.make(L"U32\\Empty");  // no values at all: still an entry

  const auto got = readUninstall({t.src(L"U64"), t.src(L"Missing"), t.src(L"U32")});
  ASSERT_TRUE(got) << got.error().message();
  ASSERT_EQ(got->size(), 4u);
  const Entry& app = (*got)[0];
  EXPECT_EQ(app.name, "App");
  EXPECT_EQ(app.installLocation, "C:\\Program Files\\App\\");
  EXPECT_EQ(app.displayIcon, programFiles() + "\\App\\app.exe");
  EXPECT_EQ(app.uninstall, "\"C:\\Program Files\\App\\unins000.exe\"");
  EXPECT_EQ(app.publisher, "Fábrica ");  // not trimmed here
  EXPECT_EQ(app.version, "1.2");
  EXPECT_FALSE(app.hidden);
  EXPECT_EQ((*got)[1].name, "");
  EXPECT_EQ((*got)[1].displayIcon, "%ProgramFiles%\\Raw\\raw.exe");
  EXPECT_EQ((*got)[2].name, "");  // Empty sorts before Old
  EXPECT_EQ((*got)[3].name, "Old 32-bit");
}

// A 32-bit program's %ProgramFiles% is the (x86) folder: so it reads in the
// WOW6432Node sources, in REG_EXPAND_SZ values only.
TEST(AppsRegistry, ThirtyTwoBitViewExpandsToTheX86Folders) {
  const std::string x86 = envValue("ProgramFiles(x86)"), common86 = envValue("CommonProgramFiles(x86)");
  ASSERT_FALSE(x86.empty());
  ASSERT_NE(x86, programFiles());
  TestKey t;
  for (const wchar_t* src : {L"U64", L"U32"}) {
    const std::wstring key = std::wstring(src) + L"\\App";
    t.str(key, L"DisplayName", L"App");
    t.str(key, L"DisplayIcon", L"%ProgramFiles%\\App\\app.exe,0", REG_EXPAND_SZ);
    t.str(key, L"InstallLocation", L"%PROGRAMFILES%\\App", REG_SZ);
    t.str(key, L"UninstallString", L"\"%CommonProgramFiles%\\Setup\\setup.exe\" /x", REG_EXPAND_SZ);
    t.str(std::wstring(src) == L"U64" ? L"P64\\app.exe" : L"P32\\app.exe", L"", L"%ProgramFiles%\\App\\app.exe",
          REG_EXPAND_SZ);
  }
  const auto got = readUninstall({t.src(L"U64"), t.src(L"U32", true)});
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].displayIcon, programFiles() + "\\App\\app.exe,0");
  EXPECT_EQ((*got)[1].displayIcon, x86 + "\\App\\app.exe,0");
  EXPECT_EQ((*got)[1].uninstall, "\"" + common86 + "\\Setup\\setup.exe\" /x");
  EXPECT_EQ((*got)[1].installLocation, "%PROGRAMFILES%\\App");  // REG_SZ: never expanded
  EXPECT_EQ(readAppPaths({t.src(L"P64"), t.src(L"P32", true)}),
            (std::vector<std::string>{programFiles() + "\\App\\app.exe", x86 + "\\App\\app.exe"}));
}

TEST(AppsRegistry, ThirtyTwoBitViewRewritesOnlyWholeReferences) {
  SetEnvironmentVariableW(L"QLV_DEFINED", L"x");
  struct Case {
    std::wstring text, want;
  };
  const std::vector<Case> cases = {
      {L"%ProgramFiles%\\a", L"%ProgramFiles(x86)%\\a"},
      {L"%programfiles%\\a;%COMMONPROGRAMFILES%\\b", L"%ProgramFiles(x86)%\\a;%CommonProgramFiles(x86)%\\b"},
      {L"%ProgramW6432%\\a", L"%ProgramW6432%\\a"},  // explicitly the 64-bit folder
      {L"%ProgramFiles(x86)%\\a", L"%ProgramFiles(x86)%\\a"},
      {L"C:\\ProgramFiles\\a", L"C:\\ProgramFiles\\a"},
      // A "%" that begins no defined name stays and the search goes on from
      // the next character, as the system's expansion reads it.
      {L"100%%ProgramFiles%", L"100%%ProgramFiles(x86)%"},
      {L"%qlv-undefined%ProgramFiles%", L"%qlv-undefined%ProgramFiles(x86)%"},
      // A defined name is one reference: what follows it is plain text.
      {L"%QLV_DEFINED%ProgramFiles%", L"%QLV_DEFINED%ProgramFiles%"},
      {L"%ProgramFiles", L"%ProgramFiles"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(for32BitView(c.text), c.want) << base::ToUtf8(c.text);
  SetEnvironmentVariableW(L"QLV_DEFINED", nullptr);
}

TEST(AppsRegistry, FailsOnlyWhenNoSourceCanBeListed) {
  TestKey t;
  const auto none = readUninstall({t.src(L"A"), t.src(L"B"), t.src(L"C")});
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().message().starts_with("no se pudo leer la lista de programas instalados: "))
      << none.error().message();
  EXPECT_GT(none.error().message().size(), std::string("no se pudo leer la lista de programas instalados: ").size());

  t.make(L"C");
  const auto one = readUninstall({t.src(L"A"), t.src(L"B"), t.src(L"C")});
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->empty());
}

TEST(AppsRegistry, HiddenEntries) {
  TestKey t;
  struct Case {
    const wchar_t* key;
    bool hidden;
  };
  t.dword(L"U\\a", L"SystemComponent", 1);
  t.qword(L"U\\b", L"SystemComponent", 1);
  t.str(L"U\\c", L"SystemComponent", L"1");
  t.dword(L"U\\d", L"SystemComponent", 2);
  t.qword(L"U\\e", L"SystemComponent", 0x100000001ull);
  t.str(L"U\\f", L"ParentKeyName", L"OtherProgram");
  t.str(L"U\\g", L"ParentKeyName", L"");
  t.str(L"U\\h", L"ReleaseType", L"Security Update");
  t.str(L"U\\i", L"ReleaseType", L"security update");
  t.str(L"U\\j", L"ReleaseType", L"Hotfix");
  t.str(L"U\\k", L"ReleaseType", L"Service Pack");
  t.str(L"U\\l", L"ReleaseType", L"Update");
  t.str(L"U\\m", L"ReleaseType", L"Update ");
  const Case cases[] = {{L"a", true}, {L"b", true},  {L"c", false}, {L"d", false}, {L"e", false},
                        {L"f", true}, {L"g", false}, {L"h", true},  {L"i", false}, {L"j", true},
                        {L"k", true}, {L"l", true},  {L"m", false}};
  for (const auto& c : cases) {
    Entry e;
    ASSERT_TRUE(readEntry(HKEY_CURRENT_USER, t.at(std::wstring(L"U\\") + c.key), e));
    EXPECT_EQ(e.hidden, c.hidden) << base::ToUtf8(c.key);
  }
  Entry e;
  EXPECT_FALSE(readEntry(HKEY_CURRENT_USER, t.at(L"U\\missing"), e));
}

TEST(AppsRegistry, AppPathsDefaultValuesOnly) {
  TestKey t;
  t.str(L"P1\\a.exe", L"", L"C:\\A\\a.exe");
  t.str(L"P1\\b.exe", L"Path", L"C:\\B");  // a Path value without a default: nothing
  t.str(L"P3\\c.exe", L"", L"\"C:\\C\\c.exe\"");
  t.dword(L"P3\\d.exe", L"", 5);
  EXPECT_EQ(readAppPaths({t.src(L"P1"), t.src(L"P2"), t.src(L"P3")}),
            (std::vector<std::string>{"C:\\A\\a.exe", "\"C:\\C\\c.exe\""}));
}

TEST(AppsShortcuts, WalksTheTreeAndReadsTargets) {
  testutil::TempDir t;
  const std::string envLnk = lb::file(0, {}, {}, {}, lb::envBlock({}, u"%ProgramFiles%\\Env\\env.exe"));
  const std::string localLnk =
      lb::file(lb::kLinkInfo, {}, lb::linkInfo({.unicodeBase = u"C:\\Tools\\tool.exe"}), {}, {});
  t.write("Programs/b.lnk", envLnk);
  t.write("Programs/Sub/Deep/ My Tool .LNK", localLnk);
  t.write("Programs/a.txt", localLnk);                 // not a shortcut by name
  t.write("Programs/broken.lnk", "not a shell link");  // no target
  t.write("Programs/empty.lnk", "");
  std::string big =
      lb::file(0, {}, {}, {}, lb::otherBlock(70000 - 76 - 788 - 4) + lb::envBlock({}, u"C:\\Big\\big.exe"));
  ASSERT_EQ(big.size(), 70000u);
  t.write("Programs/big.lnk", big);
  t.write("Programs/Sub/a.lnk", localLnk);

  const auto got = readShortcuts(t.at("Programs"));
  ASSERT_EQ(got.size(), 3u);
  // Name order at each level, depth first: "Sub" sorts before "b.lnk".
  EXPECT_EQ(got[0].name, "My Tool");
  EXPECT_EQ(got[0].target, "C:\\Tools\\tool.exe");
  EXPECT_EQ(got[1].name, "a");
  EXPECT_EQ(got[2].name, "b");
  EXPECT_EQ(got[2].target, programFiles() + "\\Env\\env.exe");

  EXPECT_TRUE(readShortcuts(t.at("missing")).empty());
}

TEST(AppsShortcuts, LinksToShortcutsAreNotFollowed) {
  // A link may lead to a share that does not answer; a shortcut of the
  // Start menu is a file of its own.
  testutil::TempDir t;
  const std::string lnk = lb::file(lb::kLinkInfo, {}, lb::linkInfo({.unicodeBase = u"C:\\Tools\\tool.exe"}), {}, {});
  t.write("Elsewhere/real.lnk", lnk);
  t.write("Programs/own.lnk", lnk);
  if (!testutil::MakeFileLink(t.at("Elsewhere/real.lnk"), t.at("Programs/link.lnk")))
    GTEST_SKIP() << "this system cannot create file symlinks (Wine cannot)";
  const auto got = readShortcuts(t.at("Programs"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "own");
}

TEST(AppsShortcuts, StartMenuDoesNotFail) {
  // Wine provides both Programs folders; whatever they hold must read.
  for (const auto& s : readStartMenu()) EXPECT_FALSE(s.target.empty());
}

// Single-byte strings are in the system's ANSI code page; Wine converts
// them as Windows does.
TEST(AppsShortcuts, SingleByteStringsInTheSystemCodePage) {
  struct Case {
    std::string bytes;
    unsigned page;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"C:\\\x83\x5C\x83\x74\x83\x67\\a.exe", 932, "C:\\ソフト\\a.exe"},  // trail byte 0x5C is no separator
      {"C:\\\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB\\a.exe", 1251, "C:\\Программы\\a.exe"},
      {"C:\\\x8A\x9A\x80\\a.exe", 1252, "C:\\Šš€\\a.exe"},
      {"C:\\\xC5\xA1\\a.exe", 65001, "C:\\š\\a.exe"},
      {"C:\\caf\xE9", 28591, "C:\\café"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeAnsi(c.bytes, c.page), c.want) << c.page;
  // Whatever the bytes, the text is UTF-8.
  for (const unsigned page : {932u, 1251u, 65001u, 54936u})
    EXPECT_TRUE(base::IsValidUtf8(decodeAnsi("\x81\xFF\x80\xC0", page))) << page;

  // The machine's code page is never the UTF-8 that quelvo's manifest sets
  // for quelvo alone (this test program has no such manifest: its CP_ACP
  // is the system's).
  EXPECT_EQ(systemAnsiCodePage(), GetACP());

  testutil::TempDir t;
  t.write("Programs/Sjis.lnk",
          lb::file(lb::kLinkInfo, {}, lb::linkInfo({.headerSize = 28, .ansiBase = cases[0].bytes}), {}, {}));
  t.write("Programs/Env.lnk", lb::file(0, {}, {}, {}, lb::envBlock("%ProgramFiles%\\\x83\x5C.exe", u"")));
  LinkResolver sjis = systemResolver();
  sjis.ansi = [](std::string_view b) { return decodeAnsi(b, 932); };
  const auto got = readShortcuts(t.at("Programs"), sjis);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].target, programFiles() + "\\ソ.exe");
  EXPECT_EQ(got[1].target, "C:\\ソフト\\a.exe");
}

// Advertised shortcuts get their target from Windows Installer, checked
// here with a stand-in for its answers; shortcuts holding only an item ID
// list get it from the list's own items. The order of the three roads:
TEST(AppsShortcuts, AdvertisedAndIDListOnlyShortcuts) {
  const std::string desc = "descriptor>component";
  const std::string idList =
      lb::idList({lb::rootItem(), lb::driveItem(), lb::fileItem({.type = 0x31, .primary = "100%", .version = 0}),
                  lb::fileItem({.primary = "from-id-list.exe", .version = 0})});
  const std::string stored = lb::linkInfo({.unicodeBase = u"%QLV_LNK_DIR%\\stored.exe"});
  std::vector<std::string> asked;
  LinkResolver fake{
      .ansi = latin1,
      .installed =
          [&](const std::string& d) {
            asked.push_back("msi:" + d);
            return d == desc ? std::string("C:\\Office\\winword.exe") : std::string();
          },
  };
  SetEnvironmentVariableW(L"QLV_LNK_DIR", L"D:\\Stored");
  const std::u16string udesc(desc.begin(), desc.end());
  struct Case {
    const char* what;
    std::string data;
    std::string want;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {"advertised: the installer's file, before anything stored",
       lb::file(lb::kIDList | lb::kLinkInfo | lb::kDarwinID, idList, stored, {}, lb::darwinBlock("", udesc)),
       "C:\\Office\\winword.exe",
       {"msi:" + desc}},
      {"advertised but not installed: the stored path, expanded",
       lb::file(lb::kIDList | lb::kLinkInfo | lb::kDarwinID, idList, stored, {}, lb::darwinBlock("", u"other")),
       "D:\\Stored\\stored.exe",
       {"msi:other"}},
      {"advertised, nothing installed or stored: the ID list",
       lb::file(lb::kIDList | lb::kDarwinID, idList, {}, {}, lb::darwinBlock("", u"other")),
       "C:\\100%\\from-id-list.exe",
       {"msi:other"}},
      {"only an ID list: its path, not expanded",
       lb::file(lb::kIDList, idList, {}, {}, {}),
       "C:\\100%\\from-id-list.exe",
       {}},
      {"a stored path wins over the ID list",
       lb::file(lb::kIDList | lb::kLinkInfo, idList, stored, {}, {}),
       "D:\\Stored\\stored.exe",
       {}},
      {"nothing at all", lb::file(0, {}, {}, {}, {}), "", {}},
  };
  for (const Case& c : cases) {
    asked.clear();
    EXPECT_EQ(shortcutTarget(c.data, fake), c.want) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
  }
  SetEnvironmentVariableW(L"QLV_LNK_DIR", nullptr);
}

TEST(AppsShortcuts, IDListOfAFileGivesItsPath) {
  // The ID list the shell itself makes for a file (Wine's items carry no
  // extension block: their primary names are the long ones), stored in a
  // shortcut without LinkInfo or environment block, and read back without
  // the shell. Real Windows writes the versioned blocks that lnk_test.cpp
  // builds byte by byte, its published sample among them.
  testutil::TempDir t;
  const std::string exe = t.write("Apps/Mi Programa/prog.exe", "MZ");
  PIDLIST_ABSOLUTE pidl = ILCreateFromPathW(base::ToUtf16(exe).c_str());
  ASSERT_NE(pidl, nullptr);
  const std::string list(reinterpret_cast<const char*>(pidl), ILGetSize(pidl));
  ILFree(pidl);
  t.write("Programs/Prog.lnk", lb::file(lb::kIDList, list, {}, {}, {}));
  const auto got = readShortcuts(t.at("Programs"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].target, exe);
}

// The probe asks each drive's type once, and looks at no path on a network
// drive or on a drive that does not exist. Wine has no network drive to
// offer, so the system's calls are stood in for.
TEST(AppsDiskProbe, NetworkDrivesAreNeverLookedAt) {
  std::vector<std::string> asked;
  DiskCalls calls{
      .driveType =
          [&](char letter) {
            asked.push_back(std::string("type ") + letter);
            return letter == 'Z' ? DRIVE_REMOTE : letter == 'Q' ? DRIVE_NO_ROOT_DIR : DRIVE_FIXED;
          },
      .attributes =
          [&](const std::string& p, DWORD& attributes, DWORD& type) {
            asked.push_back(p);
            attributes = p.ends_with(".exe") ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_DIRECTORY;
            type = FILE_TYPE_DISK;
            return true;
          },
  };
  const Probe probe = diskProbe(calls);
  EXPECT_FALSE(probe.isFile("Z:\\Apps\\red.exe"));
  EXPECT_FALSE(probe.isDir("z:\\Apps"));
  EXPECT_FALSE(probe.isFile("Q:\\nada.exe"));
  EXPECT_TRUE(probe.isFile("C:\\Apps\\local.exe"));
  EXPECT_TRUE(probe.isDir("c:\\Apps"));
  EXPECT_FALSE(probe.isDir("\\\\server\\share"));
  const std::vector<std::string> want = {"type Z", "type Q", "type C", "C:\\Apps\\local.exe", "c:\\Apps"};
  EXPECT_EQ(asked, want);
}

TEST(AppsDiskProbe, DeviceNamesAreFileNames) {
  // A shortcut naming ...\COM1.exe makes the probe look at a file of that
  // name, never open the serial port (a Bluetooth one waits for its far end).
  testutil::TempDir t;
  const std::string dir = t.mkdir("Dispositivos");
  const std::wstring file = L"\\\\?\\" + base::ToUtf16(dir) + L"\\COM1.exe";
  const HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
  const Probe probe = diskProbe();
  EXPECT_TRUE(probe.isFile(dir + "\\COM1.exe"));
  EXPECT_FALSE(probe.isFile(dir + "\\LPT1.exe"));
  EXPECT_FALSE(probe.isDir(dir + "\\NUL"));
  EXPECT_TRUE(probe.isDir(dir));
  // Only the literal form removes a file of such a name.
  EXPECT_TRUE(DeleteFileW(file.c_str()));
}

TEST(AppsShortcuts, InstallerDescriptorsOfNoInstalledProduct) {
  // No installed product's component can be made here (that takes a real
  // installation), so msi.dll is only asked about descriptors that name
  // none: it must answer "no path" for each, malformed ones included. The
  // order of the roads is checked above with a stand-in.
  const std::vector<std::string> descriptors = {
      "", "x", "w_1^VX!!!!!!!!!MKKSkFeature>M5KDYSUnf(HA*L[xeX)",
      "{00000000-0000-0000-0000-000000000000}Feature>{00000000-0000-0000-0000-000000000000}", std::string(300, '!')};
  for (const std::string& d : descriptors) EXPECT_EQ(installedPath(d), "") << d;
}

}  // namespace
}  // namespace apps
