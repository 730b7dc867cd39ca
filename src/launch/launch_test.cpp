// The launch rules every platform shares: Windows command-line quoting,
// cmd.exe quoting for batch files, the editor's choice of program and folder, the terminal fallbacks. Nothing here
// starts a process.
#include "launch/launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launch/launch_internal.h"
#include "test_util.h"

namespace launch {
namespace {

using testutil::kSep;
using testutil::ScopedCwd;
using testutil::ScopedEnv;
using testutil::TempDir;

TEST(LaunchQuote, ArgumentsFollowTheWindowsRules) {
  struct Case {
    std::string arg, want;
  };
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"plain", "plain"},
      {"-NoLogo", "-NoLogo"},
      {".", "."},
      {R"(C:\Users\ana\dir\)", R"(C:\Users\ana\dir\)"},  // unquoted: trailing backslash stays single
      {"a b", R"("a b")"},
      {"tab\there", "\"tab\there\""},
      {R"(C:\Program Files\x\)", R"("C:\Program Files\x\\")"},  // quoted: trailing backslash doubled
      {R"(C:\My Dir\\)", R"("C:\My Dir\\\\")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a"b)", R"(a\"b)"},     // a quote alone does not need enclosing quotes
      {R"(a\"b)", R"(a\\\"b)"},  // backslashes before a quote are doubled
      {R"(a\\"b c)", R"("a\\\\\"b c")"},
      {R"(back\slash)", R"(back\slash)"},  // backslashes elsewhere are literal
      {"ñandú y canción", "\"ñandú y canción\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoteArg(c.arg), c.want) << "arg: " << c.arg;
}

TEST(LaunchQuote, CommandLineJoinsProgramAndArguments) {
  EXPECT_EQ(commandLine(Command{.Program = "cursor", .Args = {"."}}), "cursor .");
  EXPECT_EQ(commandLine(Command{.Program = "cmd.exe"}), "cmd.exe");
  EXPECT_EQ(commandLine(Command{.Program = R"(C:\Program Files\Code\Code.exe)", .Args = {R"(C:\a b\)", ""}}),
            R"("C:\Program Files\Code\Code.exe" "C:\a b\\" "")");
  // A literal line is handed over as it is, arguments or not.
  EXPECT_EQ(commandLine(
                Command{.Program = "explorer.exe", .Args = {"x"}, .Literal = R"(explorer.exe /select,"C:\a b\c.exe")"}),
            R"(explorer.exe /select,"C:\a b\c.exe")");
}

TEST(LaunchBatch, BatchFilesAreKnownByTheirExtension) {
  for (const std::string yes : {"ed.cmd", R"(C:\bin\ED.BAT)", "ed.Cmd. ", "a.b.bat"})
    EXPECT_TRUE(isBatchFile(yes)) << yes;
  for (const std::string no : {"ed.exe", "ed", "cmd", "ed.cmdx", "ed.cm", "bat"}) EXPECT_FALSE(isBatchFile(no)) << no;
}

TEST(LaunchBatch, TextIsQuotedSoCmdExeTakesItPlain) {
  struct Case {
    std::string text;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"", R"("")"},
      {".", R"(".")"},
      {"a&probe&b", R"("a&probe&b")"},
      {"!x! ^ (a) <b> |c; d,e=f", R"("!x! ^ (a) <b> |c; d,e=f")"},
      // Every percent sign behind an expansion to nothing: the text between
      // two of them is never a variable's name.
      {"%PATH%", R"("%%cd:~,%PATH%%cd:~,%")"},
      {"100%", R"("100%%cd:~,%")"},
      {"%%", R"("%%cd:~,%%%cd:~,%")"},
      // Backslashes before the closing quote are doubled for the program's
      // argument parser; others stay single.
      {R"(C:\dir\)", R"("C:\dir\\")"},
      {R"(a\%b\c)", R"("a\%%cd:~,%b\c")"},
      {"tab\there ñandú", "\"tab\there ñandú\""},
      // Nothing makes these safe.
      {R"(a"b)", std::nullopt},
      {"a\nb", std::nullopt},
      {"a\rb", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"a\x1a", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(batchQuote(c.text), c.want) << "text: " << c.text;
}

TEST(LaunchBatch, CommandLineRunsTheFullPathThroughCmdExe) {
  const std::string cmdExe = R"(C:\Windows\System32\cmd.exe)";
  base::Result<std::string> line =
      batchCommandLine(cmdExe, R"(C:\Mis herramientas %x\ed.cmd)", Command{.Program = "ed", .Args = {".", "a&b"}});
  ASSERT_TRUE(line) << line.error().message();
  EXPECT_EQ(*line,
            R"(C:\Windows\System32\cmd.exe /d /e:on /v:off /s /c ""C:\Mis herramientas %%cd:~,%x\ed.cmd" "." "a&b"")");

  struct Refused {
    Command cmd;
    std::string script, message;
  };
  const std::vector<Refused> refused = {
      {Command{.Program = "ed", .Args = {".", "a\"b"}}, R"(C:\ed.cmd)",
       R"("ed": el argumento "a\"b" no se puede pasar con seguridad a un archivo por lotes)"},
      {Command{.Program = "ed", .Args = {"a\nb"}}, R"(C:\ed.cmd)",
       R"("ed": el argumento "a\nb" no se puede pasar con seguridad a un archivo por lotes)"},
      {Command{.Program = "explorer.exe", .Literal = "explorer.exe /select,\"x\""}, R"(C:\explorer.exe.bat)",
       R"("explorer.exe": una línea de órdenes literal no se puede pasar con seguridad a un archivo por lotes)"},
  };
  for (const Refused& r : refused) {
    base::Result<std::string> got = batchCommandLine(cmdExe, r.script, r.cmd);
    ASSERT_FALSE(got) << *got;
    EXPECT_EQ(got.error().message(), r.message);
    EXPECT_TRUE(Is(got.error(), ErrUnsafeArgument));
  }
}

// A starter that records every description and fails for the listed
// programs, or for its first `failFirst` calls.
struct FakeStarter {
  std::vector<std::string> failing;
  std::size_t failFirst = 0;
  std::vector<Command> started;
  base::Error operator()(const Command& cmd) {
    started.push_back(cmd);
    if (started.size() <= failFirst) return base::Error("falló " + cmd.Program);
    for (const std::string& f : failing)
      if (cmd.Program == f) return base::Error("falló " + f);
    return {};
  }
};

std::vector<std::string> programs(const std::vector<Command>& cmds) {
  std::vector<std::string> out;
  for (const Command& c : cmds) out.push_back(c.Program);
  return out;
}

TEST(LaunchTerminal, DefaultTerminalsAreTriedInOrder) {
  const std::vector<Command> defaults = terminalCmds("/x");
  ASSERT_GE(defaults.size(), 1u);
  for (const Command& c : defaults) EXPECT_EQ(c.Dir, "/x");

  FakeStarter ok;
  EXPECT_TRUE(terminal("/x", std::ref(ok)).empty());
  EXPECT_EQ(programs(ok.started), std::vector<std::string>{defaults[0].Program});

  // All fail: every default was tried and the last one's error comes back.
  FakeStarter none{.failing = programs(defaults)};
  base::Error err = terminal("/x", std::ref(none));
  EXPECT_EQ(programs(none.started), programs(defaults));
  EXPECT_EQ(err.message(), "falló " + defaults.back().Program);

  // An empty kind is the default terminal.
  FakeStarter empty;
  EXPECT_TRUE(terminalWith("", "/x", std::ref(empty)).empty());
  EXPECT_EQ(programs(empty.started), std::vector<std::string>{defaults[0].Program});
}

TEST(LaunchTerminal, ConfiguredKindFallsBackSilently) {
  const std::vector<Command> defaults = terminalCmds("/x");
  for (const std::string kind : {"wt", "cmd", "pwsh", "powershell"}) {
    std::optional<Command> own = terminalKindCmd(kind, "/x");
    std::vector<std::string> expected;
    if (own) expected.push_back(own->Program);
    expected.push_back(defaults[0].Program);

    // The kind's own start fails: its error is not reported.
    FakeStarter s{.failFirst = own ? 1u : 0u};
    EXPECT_TRUE(terminalWith(kind, "/x", std::ref(s)).empty()) << kind;
    EXPECT_EQ(programs(s.started), expected) << kind;
  }
}

TEST(LaunchEditor, OtherEditorsOpenDotInTheFolderOrTheFileInItsFolder) {
  TempDir t;
  const std::string folder = t.mkdir("proyecto con espacios");
  const std::string file = t.write("proyecto con espacios/notas.txt", "x");

  base::Result<Command> onFolder = editorCmd("cursor", folder);
  ASSERT_TRUE(onFolder) << onFolder.error().message();
  EXPECT_EQ(onFolder->Program, "cursor");
  EXPECT_EQ(onFolder->Args, std::vector<std::string>{"."});
  EXPECT_EQ(onFolder->Dir, folder);
  EXPECT_EQ(commandLine(*onFolder), "cursor .");

  base::Result<Command> onFile = editorCmd("notepad++", file);
  ASSERT_TRUE(onFile);
  EXPECT_EQ(commandLine(*onFile), "notepad++ notas.txt");
  EXPECT_EQ(onFile->Dir, folder);

  // A path that cannot be read is treated as a folder.
  base::Result<Command> missing = editorCmd("codium", t.at("no existe"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->Dir, t.at("no existe"));
  EXPECT_EQ(missing->Args, std::vector<std::string>{"."});
}

TEST(LaunchEditor, SettingIsExpandedAndMadeAbsoluteAgainstQuelvosFolder) {
  TempDir t;
  const std::string opened = t.mkdir("abierta");
  const std::string editors = t.mkdir("editores");

  {
    ScopedEnv env("QLV_TEST_EDITORS", editors);
    base::Result<Command> cmd = editorCmd(std::string("%qlv_test_editors%") + kSep + "ed.exe", opened);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->Program, editors + kSep + "ed.exe");
  }
  {
    // Undefined variables stay as written; a bare name stays bare.
    ScopedEnv env("QLV_TEST_NO_SUCH", std::nullopt);
    base::Result<Command> cmd = editorCmd("%QLV_TEST_NO_SUCH%ed", opened);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->Program, "%QLV_TEST_NO_SUCH%ed");
  }
  {
    const std::string here = t.mkdir("aqui");
    ScopedCwd cwd(here);
    base::Result<Command> cmd = editorCmd(std::string("bin") + kSep + "ed.exe", opened);
    ASSERT_TRUE(cmd);
    const std::string cwdNow = testutil::U8String(std::filesystem::current_path());
    EXPECT_EQ(cmd->Program, cwdNow + kSep + "bin" + kSep + "ed.exe");
    EXPECT_EQ(cmd->Dir, opened);  // not the folder the setting is relative to
  }
}

}  // namespace
}  // namespace launch
