// Launching on Linux. Real processes are stand-in scripts on a temporary PATH
// that record their folder, arguments and standard input in a file.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/quote.h"
#include "launch/launch.h"
#include "launch/launch_internal.h"
#include "test_util.h"

namespace launch {
namespace {

using testutil::ScopedCwd;
using testutil::ScopedEnv;
using testutil::TempDir;

// A folder of stand-in programs placed first on PATH. Each stand-in writes
// its working folder, its arguments (one per line, in brackets) and its
// standard input to `<name>.out` beside it, through a rename so that a reader
// never sees half a record.
class StandIns {
 public:
  StandIns() : bin_(t_.mkdir("bin")), path_("PATH", bin_ + ":/usr/bin:/bin") {}

  std::string add(const std::string& name, const std::string& extra = "") {
    const std::string out = t_.at(name + ".out");
    const std::string script = "#!/bin/sh\n" + extra +
                               "{ pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; "
                               "if [ -n \"$READ_STDIN\" ]; then cat; fi; } > '" +
                               out + ".tmp' && mv '" + out + ".tmp' '" + out + "'\n";
    const std::string p = t_.write("bin/" + name, script);
    chmod(p.c_str(), 0755);
    return p;
  }

  // The record of `name`, waiting for the program to write it.
  std::string record(const std::string& name) const {
    const auto p = testutil::U8Path(t_.at(name + ".out"));
    for (int i = 0; i < 500 && !std::filesystem::exists(p); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  const TempDir& dir() const { return t_; }

 private:
  TempDir t_;
  std::string bin_;
  ScopedEnv path_;
};

std::string real(const std::string& p) { return testutil::U8String(std::filesystem::canonical(testutil::U8Path(p))); }

TEST(LaunchPosixCommands, DesktopEquivalents) {
  EXPECT_EQ(commandLine(explorerCmd("/home/ana/a b")), R"(xdg-open "/home/ana/a b")");
  EXPECT_EQ(commandLine(systemEditorCmd("/home/ana/config.toml")), "xdg-open /home/ana/config.toml");
  // Revealing an application opens the executable's folder, or the
  // application's folder when there is no executable path.
  EXPECT_EQ(showAppCmd("/opt/app", "/opt/app/bin/run").Args, std::vector<std::string>{"/opt/app/bin"});
  EXPECT_EQ(showAppCmd("/opt/app", "").Args, std::vector<std::string>{"/opt/app"});
  EXPECT_EQ(showAppCmd("/opt/app", "run").Args, std::vector<std::string>{"/opt/app"});
  // The configured terminal is a program started in the folder; the kinds
  // of a file written for Windows name none, and the default serves them.
  for (const char* windows : {"wt", "WT", "pwsh", "powershell", "cmd"}) EXPECT_FALSE(terminalKindCmd(windows, "/x"));
  ASSERT_TRUE(terminalKindCmd("gnome-terminal", "/x"));
  EXPECT_EQ(terminalKindCmd("gnome-terminal", "/x")->Program, "gnome-terminal");
  EXPECT_EQ(terminalKindCmd("gnome-terminal", "/x")->Dir, "/x");

  {
    ScopedEnv term("TERMINAL", "kitty");
    std::vector<Command> cmds = terminalCmds("/x");
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].Program, "kitty");
    EXPECT_EQ(cmds[1].Program, "x-terminal-emulator");
    EXPECT_EQ(cmds[1].Dir, "/x");
  }
  ScopedEnv term("TERMINAL", "");
  EXPECT_EQ(terminalCmds("/x").size(), 1u);
}

TEST(LaunchPosixLookPath, SearchesOnlyAbsoluteFoldersOfPath) {
  TempDir t;
  const std::string a = t.mkdir("a"), b = t.mkdir("b"), here = t.mkdir("here");
  const std::string inB = t.write("b/prog", "#!/bin/sh\n");
  chmod(inB.c_str(), 0755);
  t.write("a/prog", "not executable");  // skipped: no execute permission
  t.mkdir("a/dirprog");
  const std::string inHere = t.write("here/local", "#!/bin/sh\n");
  chmod(inHere.c_str(), 0755);

  ScopedCwd cwd(here);
  ScopedEnv path("PATH", ":.:" + a + ":" + b);
  EXPECT_EQ(lookPath("prog"), inB);
  EXPECT_FALSE(lookPath("dirprog"));
  // Empty and "." entries would be the current folder: never searched.
  EXPECT_FALSE(lookPath("local"));
  // A path is taken as it is, made absolute because the program may start elsewhere.
  EXPECT_EQ(lookPath("./local"), real(here) + "/local");
  EXPECT_FALSE(lookPath(""));
}

TEST(LaunchPosixVSCode, CodeOnPathOrNotFound) {
  StandIns s;
  EXPECT_TRUE(Is(findVSCode().error(), ErrVSCodeNotFound));
  EXPECT_EQ(editorCmd("", "/x").error().message(), "no se encontró Visual Studio Code");

  const std::string code = s.add("code");
  EXPECT_EQ(findVSCode(), code);
  for (const std::string setting : {"", "code", "CoDe"}) {
    base::Result<Command> cmd = editorCmd(setting, "/home/ana/p q");
    ASSERT_TRUE(cmd) << setting;
    EXPECT_EQ(cmd->Program, code);
    EXPECT_EQ(cmd->Args, std::vector<std::string>{"/home/ana/p q"});
    EXPECT_EQ(cmd->Dir, "");  // VS Code starts in quelvo's own folder
  }
}

TEST(LaunchPosixStart, StartsWithArgumentsAndFolderAndLeavesNoChild) {
  StandIns s;
  s.add("recorder");
  const std::string work = s.dir().mkdir("carpeta de trabajo");
  ASSERT_TRUE(start(Command{.Program = "recorder", .Args = {"a b", "", "ñ\"q"}, .Dir = work}).empty());
  EXPECT_EQ(s.record("recorder"), real(work) + "\n[a b]\n[]\n[ñ\"q]\n");
  // The program was started by a child that has already been reaped: quelvo
  // has no child left to become a zombie.
  int status;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(LaunchPosixStart, Failures) {
  StandIns s;
  base::Error missing = start(Command{.Program = "qlv-no-such-program"});
  EXPECT_TRUE(Is(missing, ErrNotFound));
  EXPECT_EQ(missing.message(), "\"qlv-no-such-program\": programa no encontrado");

  s.add("recorder");
  const std::string gone = s.dir().at("no existe");
  EXPECT_EQ(start(Command{.Program = "recorder", .Dir = gone}).message(),
            "\"recorder\": carpeta de trabajo no válida: " + base::Quote(gone));

  // A file that cannot be executed: the exec error comes back.
  const std::string bad = s.dir().write("bin/roto",
                                        "\x7f"
                                        "ELF garbage");
  chmod(bad.c_str(), 0755);
  EXPECT_EQ(start(Command{.Program = "roto"}).message(), "\"roto\": no es un programa ejecutable");
}

TEST(LaunchPosixStart, OperationsStartTheirPrograms) {
  StandIns s;
  const std::string folder = s.dir().mkdir("mi carpeta");
  const std::string file = s.dir().write("mi carpeta/notas.txt", "x");

  s.add("xdg-open");
  ASSERT_TRUE(Explorer(folder).empty());
  EXPECT_EQ(s.record("xdg-open"), real(".") + "\n[" + folder + "]\n");

  ScopedEnv term("TERMINAL", std::nullopt);
  s.add("x-terminal-emulator");
  ASSERT_TRUE(TerminalWith("wt", folder).empty());
  EXPECT_EQ(s.record("x-terminal-emulator"), real(folder) + "\n");
  // The configured terminal, and the default when it is not installed.
  s.add("gnome-terminal");
  ASSERT_TRUE(TerminalWith("gnome-terminal", folder).empty());
  EXPECT_EQ(s.record("gnome-terminal"), real(folder) + "\n");
  std::filesystem::remove(testutil::U8Path(s.dir().at("x-terminal-emulator.out")));
  ASSERT_TRUE(TerminalWith("qlv-no-such-terminal", folder).empty());
  EXPECT_EQ(s.record("x-terminal-emulator"), real(folder) + "\n");

  s.add("cursor");
  ASSERT_TRUE(Editor("cursor", file).empty());
  EXPECT_EQ(s.record("cursor"), real(folder) + "\n[notas.txt]\n");

  // No terminal at all: the error of the last one tried.
  ScopedEnv path("PATH", s.dir().mkdir("vacio"));
  EXPECT_EQ(Terminal(folder).message(), "\"x-terminal-emulator\": programa no encontrado");
  EXPECT_TRUE(Is(Explorer(folder), ErrNotFound));
}

TEST(LaunchPosixClipboard, Osc52CarriesTheTextInBase64) {
  struct Case {
    std::string text, b64;
  };
  const std::vector<Case> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"/home/ñ", "L2hvbWUvw7E="},
  };
  for (const Case& c : cases) EXPECT_EQ(osc52(c.text), "\x1b]52;c;" + c.b64 + "\a") << c.text;
}

TEST(LaunchPosixClipboard, HelperChosenBySessionAndFedTheText) {
  StandIns s;
  ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
  ScopedEnv x11("DISPLAY", ":0");
  ScopedEnv input("READ_STDIN", "1");
  EXPECT_FALSE(clipboardCmd());  // neither helper installed

  s.add("xclip");
  ASSERT_TRUE(clipboardCmd());
  EXPECT_EQ(clipboardCmd()->Program, "xclip");
  s.add("wl-copy");
  EXPECT_EQ(clipboardCmd()->Program, "wl-copy");

  ASSERT_TRUE(CopyPath("/home/ana/canción").empty());
  EXPECT_EQ(s.record("wl-copy"), real(".") + "\n/home/ana/canción");

  {
    ScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
    ASSERT_TRUE(CopyPath("/x y").empty());
    EXPECT_EQ(s.record("xclip"), real(".") + "\n[-selection]\n[clipboard]\n/x y");
  }

  // A helper that fails (no display to talk to) is reported.
  s.add("wl-copy", "exit 3\n");
  EXPECT_EQ(CopyPath("/x").message(), "no se pudo escribir en el portapapeles: \"wl-copy\": terminó con el código 3");
}

}  // namespace
}  // namespace launch
