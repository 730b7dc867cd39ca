// Launching on Windows: the descriptions of every operation, the program
// look-up, real processes (cmd.exe writing its folder to a file, batch files
// in hostile folders handing their arguments to a witness) and the
// clipboard.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
#include "pathutil/testenv.h"
#include "test_util.h"

namespace launch {
namespace {

using pathutil::testing::ScopedCwd;
using pathutil::testing::ScopedEnv;
using testutil::TempDir;

// The test binary is also the witness program of the batch-file tests: run
// with QLV_LAUNCH_WITNESS naming a file, it writes its working folder and
// its arguments (as CommandLineToArgvW gives them, one per line in
// brackets) there and ends before any test runs.
[[maybe_unused]] const bool kIsWitness = [] {
  const wchar_t* out = _wgetenv(L"QLV_LAUNCH_WITNESS");
  if (out == nullptr || *out == L'\0') return false;
  std::string record = testutil::U8String(std::filesystem::current_path()) + "\n";
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i < argc; ++i) record.append("[").append(base::ToUtf8(argv[i])).append("]\n");
  std::ofstream(std::filesystem::path(out), std::ios::binary) << record;
  ExitProcess(0);
}();

TEST(LaunchWindowsQuote, CommandLineToArgvWGivesTheArgumentsBack) {
  const std::vector<std::string> args = {
      "", "plain", "a b", "tab\there", R"(C:\Program Files\x\)", R"(C:\dir\)", R"(say "hi")",
      R"(a\"b)", R"(a\\"b c)", R"(\\server\share\)", "ñandú y canción",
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

TEST(LaunchWindowsCommands, Descriptions) {
  struct Case {
    std::optional<Command> cmd;
    std::string line, dir;
    std::uint32_t flags;
  };
  const std::string f = R"(C:\Mis proyectos\web)";
  const std::vector<Case> cases = {
      {explorerCmd(f), R"(explorer "C:\Mis proyectos\web")", "", 0},
      {showAppCmd(f, ""), R"(explorer "C:\Mis proyectos\web")", "", 0},
      // The executable goes into Explorer's /select verbatim, never escaped.
      {showAppCmd(R"(C:\Program Files\App)", R"(C:\Program Files\App\app.exe)"),
       R"(explorer.exe /select,"C:\Program Files\App\app.exe")", "", 0},
      {notepadCmd(R"(C:\a b\config.toml)"), R"(notepad.exe "C:\a b\config.toml")", "", 0},
      {terminalKindCmd("wt", f), "wt.exe -d .", f, 0},
      {terminalKindCmd("cmd", f), "cmd.exe", f, kCreateNewConsole},
      {terminalKindCmd("pwsh", f), "pwsh.exe -NoLogo", f, kCreateNewConsole},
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

TEST(LaunchWindowsPaths, AbsolutePaths) {
  for (const std::string abs : {R"(C:\x)", "c:/x", R"(\\srv\x)", R"(\\srv)"}) EXPECT_TRUE(isAbsPath(abs)) << abs;
  for (const std::string rel : {R"(\x)", "C:x", "C:", "x", ""}) EXPECT_FALSE(isAbsPath(rel)) << rel;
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
  EXPECT_TRUE(is(findVSCode().error(), ErrVSCodeNotFound));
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
  EXPECT_TRUE(is(missing, ErrNotFound));
  EXPECT_EQ(missing.message(), "\"qlv-no-such.exe\": programa no encontrado");

  const std::string gone = t.at("no existe");
  EXPECT_EQ(start(Command{.Program = "cmd.exe", .Args = {"/c", "exit"}, .Dir = gone}).message(),
            "\"cmd.exe\": carpeta de trabajo no válida: " + base::Quote(gone));

  // Nothing of the chain is found: the error of the last shell tried.
  ScopedEnv path("PATH", t.mkdir("vacio"));
  EXPECT_EQ(TerminalWith("wt", t.path()).message(), "\"powershell.exe\": programa no encontrado");
  EXPECT_TRUE(is(Explorer(t.path()), ErrNotFound));
  EXPECT_TRUE(is(ShowApp(t.path(), t.at("a.exe")), ErrNotFound));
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
      "a&probe&b", "x|probe", "x>y<z", "(probe)", "!PATH!", "!x!", "^", "a^&b", "a b", "", ";,=", R"(C:\dir\)",
      "ñandú y canción",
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
    EXPECT_TRUE(is(err, ErrUnsafeArgument)) << err.message();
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

}  // namespace
}  // namespace launch
