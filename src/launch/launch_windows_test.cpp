// Launching on Windows: the descriptions of every operation, the program
// look-up, one real process (cmd.exe writing its folder to a file) and the
// clipboard.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

TEST(LaunchWindowsPaths, FolderAndName) {
  EXPECT_EQ(dirOf(R"(C:\Users\ana\notas.txt)"), R"(C:\Users\ana)");
  EXPECT_EQ(dirOf(R"(C:\notas.txt)"), R"(C:\)");
  EXPECT_EQ(dirOf(R"(C:\)"), R"(C:\)");
  EXPECT_EQ(dirOf(R"(\\srv\datos\a.txt)"), R"(\\srv\datos)");
  EXPECT_EQ(baseOf(R"(C:\Users/ana\notas.txt)"), "notas.txt");
  EXPECT_TRUE(isAbsPath(R"(C:\x)"));
  EXPECT_TRUE(isAbsPath(R"(\\srv\x)"));
  EXPECT_FALSE(isAbsPath(R"(\x)"));
  EXPECT_FALSE(isAbsPath("C:x"));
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
