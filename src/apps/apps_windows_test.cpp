#include "apps/apps_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "apps/lnk_builder.h"
#include "base/utf16.h"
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
  source src(const std::wstring& rel) const { return {HKEY_CURRENT_USER, at(rel)}; }

  void make(const std::wstring& rel) const {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, at(rel).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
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
  void qword(const std::wstring& rel, const wchar_t* name, std::uint64_t v) const {
    set(rel, name, REG_QWORD, &v, 8);
  }

 private:
  std::wstring path_;
};

std::string programFiles() {
  const char* v = std::getenv("ProgramFiles");
  return v != nullptr ? v : "";
}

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
  const entry& app = (*got)[0];
  EXPECT_EQ(app.name, "App");
  EXPECT_EQ(app.installLocation, "C:\\Program Files\\App\\");
  EXPECT_EQ(app.displayIcon, programFiles() + "\\App\\app.exe");
  EXPECT_EQ(app.uninstall, "\"C:\\Program Files\\App\\unins000.exe\"");
  EXPECT_EQ(app.publisher, "Fábrica ");  // not trimmed here
  EXPECT_EQ(app.version, "1.2");
  EXPECT_FALSE(app.hidden);
  EXPECT_EQ((*got)[1].name, "");
  EXPECT_EQ((*got)[1].displayIcon, "%ProgramFiles%\\Raw\\raw.exe");
  EXPECT_EQ((*got)[2].name, "");   // Empty sorts before Old
  EXPECT_EQ((*got)[3].name, "Old 32-bit");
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
  const Case cases[] = {{L"a", true},  {L"b", true},  {L"c", false}, {L"d", false}, {L"e", false},
                        {L"f", true},  {L"g", false}, {L"h", true},  {L"i", false}, {L"j", true},
                        {L"k", true},  {L"l", true},  {L"m", false}};
  for (const auto& c : cases) {
    entry e;
    ASSERT_TRUE(readEntry(HKEY_CURRENT_USER, t.at(std::wstring(L"U\\") + c.key), e));
    EXPECT_EQ(e.hidden, c.hidden) << base::ToUtf8(c.key);
  }
  entry e;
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
  const std::string envLnk =
      lb::file(0, {}, {}, {}, lb::envBlock({}, u"%ProgramFiles%\\Env\\env.exe"));
  const std::string localLnk =
      lb::file(lb::kLinkInfo, {}, lb::linkInfo({.unicodeBase = u"C:\\Tools\\tool.exe"}), {}, {});
  t.write("Programs/b.lnk", envLnk);
  t.write("Programs/Sub/Deep/ My Tool .LNK", localLnk);
  t.write("Programs/a.txt", localLnk);                 // not a shortcut by name
  t.write("Programs/broken.lnk", "not a shell link");  // no target
  t.write("Programs/empty.lnk", "");
  std::string big = lb::file(0, {}, {}, {}, lb::otherBlock(70000 - 76 - 788 - 4) + lb::envBlock({}, u"C:\\Big\\big.exe"));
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

TEST(AppsShortcuts, StartMenuDoesNotFail) {
  // Wine provides both Programs folders; whatever they hold must read.
  for (const auto& s : readStartMenu()) EXPECT_FALSE(s.target.empty());
}

}  // namespace
}  // namespace apps
