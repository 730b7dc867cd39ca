// Launching on Windows: the descriptions of every operation, the program
// look-up (PATH, PATHEXT, App Paths), the creation flags, real processes
// (cmd.exe writing its folder to a file, batch files in hostile folders and
// Explorer's command line reaching a witness) and the clipboard.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/quote.h"
#include "base/utf16.h"
#include "launch/launch.h"
#include "launch/launch_internal.h"
#include "test_util.h"

namespace launch {
namespace {

using testutil::ScopedCwd;
using testutil::ScopedEnv;
using testutil::TempDir;

// The test binary is also the witness program of the process tests: run
// with QLV_LAUNCH_WITNESS naming a file, it writes its working folder and
// its arguments (as CommandLineToArgvW gives them, one per line in
// brackets) there, its command line as it came to the file's name plus
// ".line", and ends before any test runs.
[[maybe_unused]] const bool kIsWitness = [] {
  const wchar_t* out = _wgetenv(L"QLV_LAUNCH_WITNESS");
  if (out == nullptr || *out == L'\0') return false;
  std::string record = testutil::U8String(std::filesystem::current_path()) + "\n";
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i < argc; ++i) record.append("[").append(base::ToUtf8(argv[i])).append("]\n");
  std::ofstream(std::filesystem::path(std::wstring(out) + L".line"), std::ios::binary)
      << base::ToUtf8(GetCommandLineW());
  std::ofstream(std::filesystem::path(out), std::ios::binary) << record;
  ExitProcess(0);
}();

TEST(LaunchWindowsQuote, CommandLineToArgvWGivesTheArgumentsBack) {
  const std::vector<std::string> args = {
      "",
      "plain",
      "a b",
      "tab\there",
      R"(C:\Program Files\x\)",
      R"(C:\dir\)",
      R"(say "hi")",
      R"(a\"b)",
      R"(a\\"b c)",
      R"(\\server\share\)",
      "ñandú y canción",
  };
  const std::string line = commandLine(Command{.Program = R"(C:\Program Files\p.exe)", .Args = args});
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(base::ToUtf16(line).c_str(), &argc);
  ASSERT_NE(argv, nullptr);
  std::vector<std::string> back;
  for (int i = 0; i < argc; ++i) back.push_back(base::ToUtf8(argv[i]));
  LocalFree(argv);
  ASSERT_EQ(back.size(), args.size() + 1) << line;
  EXPECT_EQ(back[0], R"(C:\Program Files\p.exe)");
  for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(back[i + 1], args[i]) << line;
}

std::string windowsFolder() {
  wchar_t buf[MAX_PATH];
  const UINT n = GetSystemWindowsDirectoryW(buf, MAX_PATH);
  return base::ToUtf8(std::wstring_view(buf, n));
}

TEST(LaunchWindowsCommands, Descriptions) {
  struct Case {
    std::optional<Command> cmd;
    std::string line, dir;
    std::optional<std::uint32_t> flags;
  };
  const std::string f = R"(C:\Mis proyectos\web)";
  const std::string unc = R"(\\srv\datos\a&b (1) %x% !y!)";
  const std::vector<Case> cases = {
      {explorerCmd(f), R"(explorer "C:\Mis proyectos\web")", "", std::nullopt},
      // Explorer splits at commas: the folder is quoted even without spaces.
      {explorerCmd(R"(C:\Users\Smith,John)"), R"(explorer "C:\Users\Smith,John")", "", std::nullopt},
      {explorerCmd(R"(D:\)"), R"(explorer "D:\")", "", std::nullopt},
      {showAppCmd(f, ""), R"(explorer "C:\Mis proyectos\web")", "", std::nullopt},
      // The executable goes into Explorer's /select verbatim, never escaped.
      {showAppCmd(R"(C:\Program Files\App)", R"(C:\Program Files\App\app.exe)"),
       R"(explorer.exe /select,"C:\Program Files\App\app.exe")", "", std::nullopt},
      {systemEditorCmd(R"(C:\a b\config.toml)"), R"(notepad.exe "C:\a b\config.toml")", "", std::nullopt},
      // The terminals fix their flags; every other program's follow from its file.
      {terminalKindCmd("wt", f), "wt.exe -d .", f, 0u},
      {terminalKindCmd("cmd", f), "cmd.exe", f, kCreateNewConsole},
      // cmd.exe cannot start in a network folder: it goes there with pushd,
      // the folder quoted as for a batch file.
      {terminalKindCmd("cmd", unc), R"(cmd.exe /e:on /v:off /k pushd "\\srv\datos\a&b (1) %%cd:~,%x%%cd:~,% !y!")",
       windowsFolder(), kCreateNewConsole},
      {terminalKindCmd("pwsh", f), "pwsh.exe -NoLogo", f, kCreateNewConsole},
      // PowerShell starts in a network folder as in any other.
      {terminalKindCmd("pwsh", unc), "pwsh.exe -NoLogo", unc, kCreateNewConsole},
      {terminalKindCmd("powershell", f), "powershell.exe -NoLogo", f, kCreateNewConsole},
      {terminalCmds(f).at(0), "pwsh.exe -NoLogo", f, kCreateNewConsole},
      {terminalCmds(f).at(1), "powershell.exe -NoLogo", f, kCreateNewConsole},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.cmd);
    EXPECT_EQ(commandLine(*c.cmd), c.line);
    EXPECT_EQ(c.cmd->Dir, c.dir) << c.line;
    EXPECT_EQ(c.cmd->Flags, c.flags) << c.line;
  }
  EXPECT_EQ(terminalCmds(f).size(), 2u);
  EXPECT_EQ(showAppCmd("", R"(C:\x\a.exe)").Program, "explorer.exe");
}

TEST(LaunchWindowsLookPath, PathAndPathext) {
  TempDir t;
  const std::string a = t.mkdir("a"), b = t.mkdir("b c"), here = t.mkdir("here");
  t.write("a/tool.txt");
  const std::string cmdInB = t.write("b c/tool.cmd");
  const std::string exeInB = t.write("b c/tool.exe");
  const std::string withExt = t.write("a/app.exe");
  t.write("a/app.exe.com");
  t.mkdir("a/dirprog.exe");
  t.write("here/local.exe");

  ScopedCwd cwd(here);
  ScopedEnv path("PATH", ";.;" + a + ";\"" + b + "\"");
  {
    ScopedEnv ext("PATHEXT", std::nullopt);  // the default: .com;.exe;.bat;.cmd
    EXPECT_EQ(lookPath("tool"), exeInB);
    EXPECT_EQ(lookPath("app.exe"), withExt);  // a name with its extension is tried as it is first
    EXPECT_FALSE(lookPath("dirprog"));
    // Empty and relative entries would be the current folder: never searched.
    EXPECT_FALSE(lookPath("local"));
  }
  {
    ScopedEnv ext("PATHEXT", "CMD;.Exe");
    EXPECT_EQ(lookPath("tool"), cmdInB);
  }
  // A full path without an extension is tried with the extensions.
  EXPECT_EQ(lookPath(b + "\\tool"), exeInB);
  EXPECT_FALSE(lookPath(a + "\\tool"));
}

TEST(LaunchWindowsLookPath, ReparsePointsAreProgramsWithoutFollowingThem) {
  // App-execution aliases (wt.exe, a Store pwsh.exe) are reparse points that
  // cannot be opened; Wine cannot make them, so the attributes are stood in.
  const std::string apps = R"(C:\Users\ana\AppData\Local\Microsoft\WindowsApps)";
  const std::string tools = R"(C:\tools)";
  const std::map<std::string, std::uint32_t> files = {
      {apps + R"(\wt.exe)", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
      {apps + R"(\pwsh.exe)", FILE_ATTRIBUTE_REPARSE_POINT},
      {tools + R"(\pwsh.exe)", FILE_ATTRIBUTE_ARCHIVE},
      // A junction or folder link with a program's name is a folder.
      {tools + R"(\linked.exe)", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
  };
  const AttributeReader attributes = [&](const std::string& path) -> std::optional<std::uint32_t> {
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
  ScopedEnv path("PATH", apps + ";" + tools);
  ScopedEnv ext("PATHEXT", ".COM;.EXE");
  EXPECT_EQ(lookPath("wt.exe", attributes), apps + R"(\wt.exe)");
  EXPECT_EQ(lookPath("wt", attributes), apps + R"(\wt.exe)");
  EXPECT_EQ(lookPath("pwsh.exe", attributes), apps + R"(\pwsh.exe)");
  EXPECT_EQ(lookPath(apps + R"(\wt)", attributes), apps + R"(\wt.exe)");
  EXPECT_FALSE(lookPath("linked", attributes));
}

// A private registry tree under HKCU\Software\quelvo-test, removed at the
// end: the App Paths tests stand its two subkeys in for HKCU's and HKLM's
// keys (the end-to-end test registers in the real ones).
class TestKey {
 public:
  TestKey() : path_("Software\\quelvo-test\\launch-" + std::to_string(GetCurrentProcessId())) {
    RegDeleteTreeW(HKEY_CURRENT_USER, base::ToUtf16(path_).c_str());
  }
  ~TestKey() {
    RegDeleteTreeW(HKEY_CURRENT_USER, base::ToUtf16(path_).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\quelvo-test");  // only when empty
  }
  std::string at(const std::string& rel) const { return path_ + "\\" + rel; }
  void str(const std::string& rel, const wchar_t* name, const std::string& v, DWORD type = REG_SZ) const {
    const std::wstring w = base::ToUtf16(v);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, base::ToUtf16(at(rel)).c_str(), name, type, w.c_str(),
                              static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

 private:
  std::string path_;
};

TEST(LaunchWindowsAppPaths, PerUserThenMachineWide) {
  const std::vector<RegistryKey> system = appPathsKeys();
  ASSERT_EQ(system.size(), 2u);
  EXPECT_EQ(system[0].hive, Hive::CurrentUser);
  EXPECT_EQ(system[1].hive, Hive::LocalMachine);
  for (const RegistryKey& k : system) EXPECT_EQ(k.path, R"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths)");

  TempDir t;
  const std::string uno = t.write("progs/uno.exe"), dos = t.write("progs/dos dos.exe"),
                    tres = t.write("progs/tres.exe");
  const std::string folder = t.mkdir("progs/carpeta.exe");
  TestKey reg;
  const std::vector<RegistryKey> keys = {{Hive::CurrentUser, reg.at("User")}, {Hive::CurrentUser, reg.at("Machine")}};
  ScopedEnv dir("QLV_APPS_DIR", t.at("progs"));
  reg.str("User\\uno.exe", L"", uno);
  reg.str("Machine\\dos.exe", L"", "  \"%QLV_APPS_DIR%\\dos dos.exe\" ", REG_EXPAND_SZ);
  reg.str("User\\tres.exe", L"", t.at("progs/gone.exe"));  // stale: the program was removed
  reg.str("Machine\\tres.exe", L"", tres);
  reg.str("User\\cuatro.exe", L"", uno);
  reg.str("Machine\\cuatro.exe", L"", tres);
  reg.str("User\\carpeta.exe", L"", folder);
  reg.str("User\\rel.exe", L"", "progs\\uno.exe");
  reg.str("User\\solo.exe", L"Path", t.at("progs"));  // no default value
  reg.str("User\\notepad++.exe", L"", uno);
  reg.str("User\\sin.cmd", L"", uno);

  struct Case {
    std::string name;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"uno", uno},
      {"UNO.EXE", uno},
      {"dos", dos},
      {"dos.exe", dos},
      {"tres", tres},
      {"cuatro", uno},
      {"carpeta", std::nullopt},
      {"rel", std::nullopt},
      {"solo", std::nullopt},
      {"nada", std::nullopt},
      {"notepad++", uno},
      {"sin.cmd", uno},
      {"sin", std::nullopt},
      {"progs\\uno", std::nullopt},
      {"", std::nullopt},
  };
  const AttributeReader disk = [](const std::string& path) -> std::optional<std::uint32_t> {
    const DWORD a = GetFileAttributesW(base::ToUtf16(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return a;
  };
  for (const Case& c : cases) EXPECT_EQ(appPath(c.name, keys, disk), c.want) << c.name;
}

TEST(LaunchWindowsVSCode, CandidatesInOrder) {
  TempDir t;
  const std::string install = t.mkdir("VS Code");
  t.mkdir("VS Code/bin");
  t.write("VS Code/bin/code.cmd", "@echo off\n");
  const std::string local = t.mkdir("local"), programs = t.mkdir("programs");

  ScopedEnv path("PATH", t.at("VS Code/bin"));
  ScopedEnv localVar("LOCALAPPDATA", local);
  ScopedEnv programsVar("ProgramFiles", programs);

  // The script's folder holds no Code.exe yet: per-user, then per-machine.
  EXPECT_TRUE(Is(findVSCode().error(), ErrVSCodeNotFound));
  const std::string machine = t.write("programs/Microsoft VS Code/Code.exe");
  EXPECT_EQ(findVSCode(), machine);
  const std::string user = t.write("local/Programs/Microsoft VS Code/Code.exe");
  EXPECT_EQ(findVSCode(), user);
  const std::string own = t.write("VS Code/Code.exe");
  EXPECT_EQ(findVSCode(), own);

  for (const std::string setting : {"", "code", "CODE"}) {
    base::Result<Command> cmd = editorCmd(setting, R"(C:\a b)");
    ASSERT_TRUE(cmd) << setting;
    EXPECT_EQ(commandLine(*cmd), "\"" + own + "\" \"C:\\a b\"");
    EXPECT_EQ(cmd->Dir, "");
  }

  // A folder named Code.exe does not count; empty variables give no candidate.
  ScopedEnv noPath("PATH", "");
  ScopedEnv emptyLocal("LOCALAPPDATA", "");
  t.mkdir("programs2/Microsoft VS Code/Code.exe");
  ScopedEnv programs2("ProgramFiles", t.at("programs2"));
  EXPECT_EQ(Editor("code", R"(C:\x)").message(), "no se encontró Visual Studio Code");
}

std::string readWhenWritten(const std::string& path) {
  const auto p = testutil::U8Path(path);
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    text = s.str();
    if (text.find('\n') != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return text;
}

TEST(LaunchWindowsStart, StartsInTheWorkingFolder) {
  TempDir t;
  const std::string work = t.mkdir("carpeta de trabajo");
  ASSERT_TRUE(start(Command{.Program = "cmd.exe", .Args = {"/c", "cd > donde.txt"}, .Dir = work}).empty());
  std::string out = readWhenWritten(t.at("carpeta de trabajo/donde.txt"));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  EXPECT_EQ(out, work);
}

TEST(LaunchWindowsStart, Failures) {
  TempDir t;
  base::Error missing = start(Command{.Program = "qlv-no-such.exe"});
  EXPECT_TRUE(Is(missing, ErrNotFound));
  EXPECT_EQ(missing.message(), "\"qlv-no-such.exe\": programa no encontrado");

  const std::string gone = t.at("no existe");
  EXPECT_EQ(start(Command{.Program = "cmd.exe", .Args = {"/c", "exit"}, .Dir = gone}).message(),
            "\"cmd.exe\": carpeta de trabajo no válida: " + base::Quote(gone));

  // Nothing of the chain is found: the error of the last shell tried.
  ScopedEnv path("PATH", t.mkdir("vacio"));
  EXPECT_EQ(TerminalWith("wt", t.path()).message(), "\"powershell.exe\": programa no encontrado");
  EXPECT_TRUE(Is(Explorer(t.path()), ErrNotFound));
  EXPECT_TRUE(Is(ShowApp(t.path(), t.at("a.exe")), ErrNotFound));
}

// A PATH folder and an opened folder with names cmd.exe would act on. The
// editor "cursorx" on PATH is a batch file that hands its arguments to the
// witness; the opened folder holds a planted cursorx.bat, and both hold
// probe batch files, each leaving a mark when it runs.
std::string selfPath() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return base::ToUtf8(std::wstring_view(self, n));
}

const std::string kBin = "bin &probe& (x) !x! ^ %x%";
const std::string kOpened = "a&probe&b %PATH% (y) !x! ^";

class HostileBatch : public ::testing::Test {
 protected:
  HostileBatch()
      : bin_(t_.mkdir(kBin)),
        opened_(t_.mkdir(kOpened)),
        path_("PATH", bin_),
        pathext_("PATHEXT", ".COM;.EXE;.BAT;.CMD"),
        witness_("QLV_LAUNCH_WITNESS", t_.at("witness.txt")) {
    t_.write(kBin + "/cursorx.cmd", "@\"" + selfPath() + "\" %*\r\n");
    for (const char* probe : {"probe", "probe2", "b", "x", "y"}) {
      mark(kBin, probe);
      mark(kOpened, probe);
    }
    mark(kOpened, "cursorx");
  }

  // A batch file `name`.bat in `dir` that records that it ran.
  void mark(const std::string& dir, const std::string& name) {
    t_.write(dir + "/" + name + ".bat", "@echo " + name + ">> \"" + t_.at("marks.txt") + "\"\r\n");
  }

  std::string read(const std::string& name) {
    std::ifstream f(testutil::U8Path(t_.at(name)), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // Runs `cmd` to its end; the witness's record, and no probe ran.
  std::string run(const Command& cmd) {
    base::Result<std::uint32_t> code = startAndWait(cmd);
    EXPECT_TRUE(code) << code.error().message();
    EXPECT_EQ(read("marks.txt"), "");
    return read("witness.txt");
  }

  TempDir t_;
  std::string bin_, opened_;
  ScopedEnv path_, pathext_, witness_;
};

// The record the witness writes for `args` run in `dir`.
std::string record(const std::string& dir, const std::vector<std::string>& args) {
  std::string out = dir + "\n";
  for (const std::string& a : args) out += "[" + a + "]\n";
  return out;
}

const std::vector<std::string> kPercentArgs = {
    "%PATH%", "%cd%", "100%", "%%", "%", "a%b", "%cd:~,%", "^^%PATH^%", R"(a\%b)",
};

bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST_F(HostileBatch, ArgumentsReachTheProgramUnchanged) {
  const std::vector<std::string> args = {
      "a&probe&b", "x|probe", "x>y<z", "(probe)",    "!PATH!",          "!x!", "^", "a^&b",
      "a b",       "",        ";,=",   R"(C:\dir\)", "ñandú y canción",
  };
  EXPECT_EQ(run(Command{.Program = "cursorx", .Args = args, .Dir = opened_}), record(opened_, args));
}

TEST_F(HostileBatch, PercentSignsAreNotExpanded) {
  // cmd.exe's own reading of the line, straight to the witness program.
  wchar_t sys[MAX_PATH];
  const UINT m = GetSystemDirectoryW(sys, MAX_PATH);
  const std::string cmdExe = base::ToUtf8(std::wstring_view(sys, m)) + "\\cmd.exe";
  base::Result<std::string> line =
      batchCommandLine(cmdExe, selfPath(), Command{.Program = "witness", .Args = kPercentArgs});
  ASSERT_TRUE(line);
  std::wstring wide = base::ToUtf16(*line);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(base::ToUtf16(cmdExe).c_str(), wide.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             base::ToUtf16(opened_).c_str(), &si, &pi));
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(read("witness.txt"), record(opened_, kPercentArgs));

  // Through the batch file. Wine's cmd.exe expands %...% again inside the
  // batch file's %* (Windows does not), so there only the absence of any
  // probe is checked.
  std::filesystem::remove(testutil::U8Path(t_.at("witness.txt")));
  const std::string got = run(Command{.Program = "cursorx", .Args = kPercentArgs, .Dir = opened_});
  if (!underWine()) {
    EXPECT_EQ(got, record(opened_, kPercentArgs));
  }
  EXPECT_NE(got, "");
}

TEST_F(HostileBatch, EditorOpensTheFolderWithTheBatchFileFromPath) {
  // The cursorx.bat planted in the opened folder never runs.
  base::Result<Command> onFolder = editorCmd("cursorx", opened_);
  ASSERT_TRUE(onFolder);
  EXPECT_EQ(run(*onFolder), record(opened_, {"."}));

  // A file whose name would chain a command.
  t_.write(kOpened + "/x&probe2&.toml");
  base::Result<Command> onFile = editorCmd("cursorx", t_.at(kOpened + "/x&probe2&.toml"));
  ASSERT_TRUE(onFile);
  EXPECT_EQ(run(*onFile), record(opened_, {"x&probe2&.toml"}));
}

TEST_F(HostileBatch, UnsafeArgumentsAreRefusedBeforeAnythingStarts) {
  for (const std::string arg : {"a\"&probe&\"b", "a\nprobe"}) {
    base::Error err = start(Command{.Program = "cursorx", .Args = {arg}, .Dir = opened_});
    EXPECT_TRUE(Is(err, ErrUnsafeArgument)) << err.message();
    EXPECT_EQ(err.message(), "\"cursorx\": el argumento " + base::Quote(arg) +
                                 " no se puede pasar con seguridad a un archivo por lotes");
  }
  EXPECT_EQ(read("witness.txt"), "");
  EXPECT_EQ(read("marks.txt"), "");
}

TEST(LaunchWindowsClipboard, UnicodeTextReplacesTheClipboard) {
  const std::string text = R"(C:\Users\ana\Música y canción)";
  base::Error err = CopyPath(text);
  if (!err.empty() && err.message().starts_with("no se pudo abrir el portapapeles"))
    GTEST_SKIP() << "no clipboard here: " << err.message();
  ASSERT_TRUE(err.empty()) << err.message();

  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  std::string got;
  if (h != nullptr) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      got = base::ToUtf8(p);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  EXPECT_EQ(got, text);
}

// The headers of a program file, as far as the Subsystem field: "MZ" and
// e_lfanew, the "PE\0\0" signature, the file header (SizeOfOptionalHeader at
// 20) and the optional header (its magic, and Subsystem at 68).
std::string peImage(std::uint16_t subsystem, bool plus = true, std::uint32_t lfanew = 0x80) {
  std::string f(lfanew + 24 + (plus ? 240 : 224), '\0');
  auto put = [&f](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  f[0] = 'M';
  f[1] = 'Z';
  put(0x3C, lfanew, 4);
  f.replace(lfanew, 4, std::string("PE\0\0", 4));
  put(lfanew + 20, plus ? 240 : 224, 2);
  put(lfanew + 24, plus ? 0x20B : 0x10B, 2);
  put(lfanew + 24 + 68, subsystem, 2);
  return f;
}

std::string systemDir() {
  wchar_t sys[MAX_PATH];
  const UINT n = GetSystemDirectoryW(sys, MAX_PATH);
  return base::ToUtf8(std::wstring_view(sys, n));
}

std::string systemFile(const char* name) { return systemDir() + "\\" + name; }

TEST(LaunchWindowsFlags, SubsystemOfAProgramFile) {
  TempDir t;
  std::string noSignature = peImage(3);
  noSignature[0x80] = 'X';
  std::string shortHeader = peImage(3);
  shortHeader[0x80 + 20] = 60;  // SizeOfOptionalHeader too small to hold Subsystem
  struct Case {
    std::string name, bytes;
    std::optional<std::uint16_t> want;
  };
  const std::vector<Case> cases = {
      {"gui64.exe", peImage(2), 2},
      {"cui64.exe", peImage(3), 3},
      {"cui32.exe", peImage(3, false), 3},
      {"far.exe", peImage(2, true, 0x3000), 2},
      {"text.exe", "@echo off\r\n", std::nullopt},
      {"empty.exe", "", std::nullopt},
      {"cut.exe", peImage(2).substr(0, 0x80 + 24 + 60), std::nullopt},
      {"nosig.exe", noSignature, std::nullopt},
      {"short.exe", shortHeader, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(peSubsystem(t.write(c.name, c.bytes)), c.want) << c.name;
  EXPECT_EQ(peSubsystem(t.at("missing.exe")), std::nullopt);
  // The system's own programs and this test program.
  EXPECT_EQ(peSubsystem(systemFile("cmd.exe")), 3);
  EXPECT_EQ(peSubsystem(systemFile("notepad.exe")), 2);
  EXPECT_EQ(peSubsystem(selfPath()), 3);
}

// What CreateProcessW would be handed, taken at the seam below it: a
// console program gets a console of its own, a batch file no window, a
// windowed program neither; the terminals keep the flags they fix; every
// child gets the default error mode.
TEST(LaunchWindowsFlags, ChosenFromTheProgramFile) {
  TempDir t;
  const std::string bin = t.mkdir("bin"), work = t.mkdir("trabajo");
  const std::string gui = t.write("bin/gui.exe", peImage(2));
  const std::string tui = t.write("bin/tui.exe", peImage(3));
  const std::string odd = t.write("bin/odd.exe", "not a program");
  t.write("bin/shim.cmd", "@echo off\r\n");
  t.write("trabajo/config.toml");
  ScopedEnv path("PATH", bin + ";" + systemDir());
  ScopedEnv ext("PATHEXT", ".COM;.EXE;.BAT;.CMD");

  std::vector<ProcessSpec> seen;
  const ProcessCreator capture = [&seen](const ProcessSpec& spec) {
    seen.push_back(spec);
    return base::Error();
  };
  constexpr std::uint32_t dem = kCreateDefaultErrorMode;
  struct Case {
    Command cmd;
    std::string app;
    std::uint32_t flags;
  };
  const std::vector<Case> cases = {
      {Command{.Program = "gui", .Args = {"."}}, gui, dem},
      {Command{.Program = "tui", .Args = {"."}}, tui, kCreateNewConsole | dem},
      {Command{.Program = "odd"}, odd, kCreateNewConsole | dem},  // unreadable: as a console program
      {Command{.Program = "shim", .Args = {"."}}, systemFile("cmd.exe"), kCreateNoWindow | dem},
      {Command{.Program = "tui", .Flags = 0u}, tui, dem},
      {Command{.Program = "gui", .Flags = kCreateNewConsole}, gui, kCreateNewConsole | dem},
      {*terminalKindCmd("cmd", work), systemFile("cmd.exe"), kCreateNewConsole | dem},
      {systemEditorCmd(work + "\\config.toml"), systemFile("notepad.exe"), dem},
  };
  for (const Case& c : cases) {
    seen.clear();
    ASSERT_TRUE(start(c.cmd, capture).empty()) << c.cmd.Program;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Application, c.app) << c.cmd.Program;
    EXPECT_EQ(seen[0].Flags, c.flags) << c.cmd.Program;
    EXPECT_EQ(seen[0].Program, c.cmd.Program);
  }

  // The operations' descriptions go the same way: a console editor on a
  // file, in the file's folder; a batch-file editor through cmd.exe.
  for (const std::string editor : {"tui", "shim"}) {
    seen.clear();
    base::Result<Command> cmd = editorCmd(editor, work + "\\config.toml");
    ASSERT_TRUE(cmd);
    ASSERT_TRUE(start(*cmd, capture).empty());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Dir, work);
    if (editor == "tui") {
      EXPECT_EQ(seen[0].Line, "tui config.toml");
      EXPECT_EQ(seen[0].Flags, kCreateNewConsole | dem);
    } else {
      EXPECT_EQ(seen[0].Line, quoteArg(systemFile("cmd.exe")) + " /d /e:on /v:off /s /c \"\"" + bin +
                                  "\\shim.cmd\" \"config.toml\"\"");
      EXPECT_EQ(seen[0].Flags, kCreateNoWindow | dem);
    }
  }
  seen.clear();
  EXPECT_TRUE(terminalWith("cmd", work, [&](const Command& c) { return start(c, capture); }).empty());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Line, "cmd.exe");
  EXPECT_EQ(seen[0].Dir, work);
  EXPECT_EQ(seen[0].Flags, kCreateNewConsole | dem);
}

// Explorer's command line reaches the program as built: a stand-in named
// explorer.exe first on PATH records it. (Explorer itself cannot be watched
// here; Wine's does not split at commas.)
TEST(LaunchWindowsStart, ExplorerGetsTheFolderInQuotes) {
  TempDir t;
  const std::string bin = t.mkdir("bin");
  std::filesystem::copy_file(testutil::U8Path(selfPath()), testutil::U8Path(bin + "\\explorer.exe"));
  const std::string folder = t.mkdir("Smith,John");
  ScopedEnv path("PATH", bin);
  ScopedEnv witness("QLV_LAUNCH_WITNESS", t.at("witness.txt"));
  ASSERT_TRUE(Explorer(folder).empty());
  EXPECT_TRUE(readWhenWritten(t.at("witness.txt")).ends_with("\n[" + folder + "]\n"));
  std::ifstream line(testutil::U8Path(t.at("witness.txt.line")), std::ios::binary);
  std::stringstream got;
  got << line.rdbuf();
  EXPECT_EQ(got.str(), "explorer \"" + folder + "\"");
}

TEST(LaunchWindowsClipboard, OpeningWaitsForAnotherHolder) {
  // Another program holding the clipboard is stood in for by an opener
  // that fails for a while; the owner window is handed through.
  using Clock = std::chrono::steady_clock;
  int ownerTag = 0;
  void* const owner = &ownerTag;
  for (const auto busy : {std::chrono::milliseconds(0), std::chrono::milliseconds(400)}) {
    const auto begin = Clock::now();
    int calls = 0;
    const bool opened = openClipboard(owner, [&](void* w) {
      ++calls;
      EXPECT_EQ(w, owner);
      return Clock::now() - begin >= busy;
    });
    EXPECT_TRUE(opened);
    EXPECT_GE(Clock::now() - begin, busy);
    if (busy.count() > 0) {
      EXPECT_GT(calls, 1);
    }
  }
  const auto begin = Clock::now();
  EXPECT_FALSE(openClipboard(owner, [](void*) { return false; }));
  const auto waited = Clock::now() - begin;
  EXPECT_GE(waited, kClipboardPatience);
  EXPECT_LT(waited, kClipboardPatience * 3);
}

TEST(LaunchWindowsClipboard, CopiesWhileAnotherWindowHoldsItBriefly) {
  // A window of another thread holds the clipboard for 300 ms, as a
  // clipboard manager does after each change.
  std::promise<bool> held;
  std::thread holder([&held] {
    HWND w = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const bool ok = w != nullptr && OpenClipboard(w);
    held.set_value(ok);
    if (ok) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      CloseClipboard();
    }
    if (w != nullptr) DestroyWindow(w);
  });
  const bool holding = held.get_future().get();
  const std::string text = R"(C:\Users\ana\Smith,John)";
  base::Error err = CopyPath(text);
  holder.join();
  if (!holding) GTEST_SKIP() << "no clipboard here";
  ASSERT_TRUE(err.empty()) << err.message();
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  std::string got;
  if (h != nullptr) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      got = base::ToUtf8(p);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  EXPECT_EQ(got, text);
}

}  // namespace
}  // namespace launch
