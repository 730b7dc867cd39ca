// The option parser and its table: loose words, dashes, values and the
// messages of a misuse; every entry parses under each of its spellings into
// its field, and the options refused beside --apps are exactly those that
// checkApps refuses.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pathutil/pathutil.h"

namespace cli {
namespace {

// ---- parseArgs ---------------------------------------------------------------

struct ParseCase {
  std::vector<std::string> args;
  std::string term;
  std::string error;  // exact message; empty: no error
};

TEST(CliParseArgs, LooseWordsDashesAndErrors) {
  const ParseCase cases[] = {
      // Loose words before, between and after options make up the term.
      {{"foo", "-s", "bar"}, "foo bar", ""},
      {{"mis", "fotos"}, "mis fotos", ""},
      {{"-a", "x", "-s", "y", "-o"}, "x y", ""},
      // "--" ends the options: what follows is a word even with a dash.
      {{"--", "-x"}, "-x", ""},
      {{"a", "--", "-b", "--c"}, "a -b --c", ""},
      {{"-s", "a", "--", "-b"}, "a -b", ""},
      // A lone "-" is a word.
      {{"-", "a"}, "- a", ""},
      // A value option takes the next argument whatever it looks like.
      {{"-n", "-x"}, "-x", ""},
      {{"--name=tesis*"}, "tesis*", ""},
      // The last of two names of one option wins.
      {{"-n", "a", "--name", "b"}, "b", ""},
      // An empty -n leaves room for loose words.
      {{"-n", "", "x"}, "x", ""},
      {{"-x"}, "", "opción desconocida: -x"},
      {{"--tamaño"}, "", "opción desconocida: -tamaño"},
      {{"foo", "--bar=1"}, "", "opción desconocida: -bar"},
      {{"-n", "foo", "bar"}, "", "argumentos inesperados: bar"},
      {{"-n", "foo", "bar", "-s", "baz"}, "", "argumentos inesperados: bar baz"},
      // Empty words count: each is joined by one space like any other.
      {{"-p", "R", "", "Tesis"}, " Tesis", ""},
      {{"", ""}, " ", ""},
      {{"-n", "x", "", "bar"}, "", "argumentos inesperados:  bar"},
      {{"-p"}, "", "falta el valor de la opción -p"},
      {{"x", "--path"}, "", "falta el valor de la opción -path"},
      {{"--exclude"}, "", "falta el valor de la opción -exclude"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Parsed r = parseArgs(c.args);
    EXPECT_EQ(r.err.message(), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(r.opt.term, c.term);
    }
  }
}

TEST(CliParseArgs, OtherParserComplaintsAreInvalidArguments) {
  const std::pair<std::string, std::string> cases[] = {
      {"---x", "argumentos inválidos: sintaxis de opción incorrecta: ---x"},
      {"--=x", "argumentos inválidos: sintaxis de opción incorrecta: --=x"},
      {"--size=quizá", "argumentos inválidos: valor no válido \"quizá\" para -size: se espera true o false"},
      {"-a=2", "argumentos inválidos: valor no válido \"2\" para -a: se espera true o false"},
  };
  for (const auto& [arg, message] : cases) {
    EXPECT_EQ(parseArgs({arg}).err.message(), message) << arg;
  }
}

TEST(CliParseArgs, HelpIsARequestUnderEverySpelling) {
  for (const char* h : {"-h", "--help", "-help", "--h"}) {
    EXPECT_EQ(parseArgs({"foo", h}).err, ErrHelp) << h;
  }
}

TEST(CliParseArgs, OptionsWithOneOrTwoDashesAndValues) {
  Parsed r = parseArgs({"-size", "--a", "--open", "-version", "--m=ayer", "--projects", "--json", "--cd-file",
                        "out.txt", "-config", "--path=D:\\"});
  ASSERT_TRUE(r.err.empty()) << r.err.message();
  EXPECT_TRUE(r.opt.size);
  EXPECT_TRUE(r.opt.all);
  EXPECT_TRUE(r.opt.open);
  EXPECT_TRUE(r.opt.version);
  EXPECT_EQ(r.opt.modified, "ayer");
  EXPECT_TRUE(r.opt.projects);
  EXPECT_TRUE(r.opt.json);
  EXPECT_EQ(r.opt.cdFile, "out.txt");
  EXPECT_TRUE(r.opt.editConf);
  EXPECT_EQ(r.opt.root, "D:\\");
  EXPECT_TRUE(r.opt.rootSet);
  EXPECT_EQ(r.opt.kind(), query::Kind::Projects);

  // A switch takes a truth value only after "=", never the next argument.
  r = parseArgs({"--size=false", "-a=1", "true"});
  ASSERT_TRUE(r.err.empty()) << r.err.message();
  EXPECT_FALSE(r.opt.size);
  EXPECT_TRUE(r.opt.all);
  EXPECT_EQ(r.opt.term, "true");
}

TEST(CliParseArgs, RootSetOnlyWhenPathGiven) {
  EXPECT_FALSE(parseArgs({"x"}).opt.rootSet);
  EXPECT_EQ(parseArgs({"x"}).opt.root, pathutil::DefaultRoot());
  // Repeating the default still counts as given.
  Parsed r = parseArgs({"x", "-p", pathutil::DefaultRoot()});
  EXPECT_TRUE(r.opt.rootSet);
  EXPECT_TRUE(parseArgs({"x", "--path", "/tmp"}).opt.rootSet);
}

TEST(CliParseArgs, ExcludeSplitsTheLastValue) {
  Parsed r = parseArgs({"x", "--exclude", " , a ,, b ,"});
  EXPECT_EQ(r.opt.exclude, (std::vector<std::string>{"a", "b"}));
  r = parseArgs({"x", "--exclude", "a,b", "--exclude=c"});
  EXPECT_EQ(r.opt.exclude, (std::vector<std::string>{"c"}));
  r = parseArgs({"x", "--exclude", " , "});
  EXPECT_TRUE(r.opt.exclude.empty());
}

TEST(CliParseArgs, CheckAppsFirstConflictWins) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--apps", "--projects", "-m", "hoy"}, "--apps y --projects no se pueden usar juntas"},
      {{"--apps", "-m", "hoy", "-s"}, "--modified no se aplica a las apps"},
      {{"--apps", "-s", "-a"}, "--size no se aplica a las apps"},
      {{"--apps", "-a"}, "--all no se aplica a las apps"},
      {{"--apps", "--exclude", "a", "-p", "x"}, "--exclude no se aplica a las apps"},
      {{"--apps", "-p", "x"}, "--path no se aplica a las apps: se buscan entre los programas instalados"},
      // An --exclude with no name left after splitting is no conflict.
      {{"--apps", "--exclude", " , "}, ""},
      {{"--apps", "-o", "-n", "chrome", "--json", "--cd-file", "f"}, ""},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(parseArgs(args).err.message(), message);
  }
}

// A value the option accepts, so that only checkApps can object.
std::string valueFor(const OptionDef& o) {
  switch (o.arg) {
    case Arg::Period: return "ayer";
    case Arg::Folder: return ".";
    case Arg::Names: return "a,b";
    default: return "x";
  }
}

TEST(OptionTable, EveryEntryParsesUnderEverySpelling) {
  for (const OptionDef& o : optionTable()) {
    for (const std::string_view name : {o.shortName, o.longName}) {
      if (name.empty()) continue;
      for (const std::string dashes : {"-", "--"}) {
        const std::string spelled = dashes + std::string(name);
        SCOPED_TRACE(spelled);
        std::vector<std::string> args = {spelled};
        if (o.arg != Arg::None) args.push_back(valueFor(o));
        // A loose word beside -n would be refused as unexpected.
        const bool isTerm = o.text == &Options::term;
        if (!isTerm) args.push_back("term");
        Parsed r = parseArgs(args);
        if (o.arg == Arg::None && !o.flag) {
          EXPECT_EQ(r.err, ErrHelp);
          continue;
        }
        ASSERT_TRUE(r.err.empty()) << r.err.message();
        if (o.flag) {
          EXPECT_TRUE(r.opt.*o.flag);
        }
        if (o.text) {
          EXPECT_EQ(r.opt.*o.text, args[1]);
        }
        if (o.arg == Arg::Names) {
          EXPECT_EQ(r.opt.exclude, (std::vector<std::string>{"a", "b"}));
        }
        EXPECT_EQ(r.opt.term, isTerm ? "x" : "term");
      }
    }
  }
}

TEST(OptionTable, RefusedWithAppsIsWhatCheckAppsRefuses) {
  for (const OptionDef& o : optionTable()) {
    if (o.flag == &Options::apps || o.flag == &Options::version || (o.arg == Arg::None && !o.flag)) continue;
    SCOPED_TRACE(std::string(o.longName));
    std::vector<std::string> args = {"--apps", "--" + std::string(o.longName)};
    if (o.arg != Arg::None) args.push_back(valueFor(o));
    const Parsed r = parseArgs(args);
    EXPECT_EQ(!r.err.empty(), refusedWithApps(o)) << r.err.message();
  }
}

TEST(OptionTable, NamesAreUniqueAndHelpHidesOnlyCdFile) {
  std::vector<std::string_view> seen;
  for (const OptionDef& o : optionTable()) {
    for (const std::string_view name : {o.shortName, o.longName}) {
      if (name.empty()) continue;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << name;
      seen.push_back(name);
    }
    EXPECT_EQ(o.hidden, o.longName == "cd-file") << o.longName;
    EXPECT_EQ(o.help.empty(), o.hidden) << o.longName;
    EXPECT_FALSE(o.summary.empty()) << o.longName;
  }
  EXPECT_EQ(findOption("tamaño"), nullptr);
}

}  // namespace
}  // namespace cli
