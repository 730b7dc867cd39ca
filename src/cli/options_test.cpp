// The option table against the parser and checkApps: every entry parses
// under each of its spellings into its field, and the entries marked as
// refused with --apps are exactly those that checkApps refuses.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_internal.h"

namespace cli {
namespace {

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
    EXPECT_EQ(!r.err.empty(), o.refusedWithApps) << r.err.message();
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
