#include "search/verdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "base/path.h"
#include "search/search.h"
#include "test_util.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace search {
namespace {

using testutil::TempDir;
using Found = std::set<std::string>;  // relative '/'-separated paths, with " [label]" for projects

std::string relative(const TempDir& t, const Result& r) {
  std::string rel = r.Path.substr(t.path().size() + 1);
  std::replace(rel.begin(), rel.end(), testutil::kSep, '/');
  if (!r.Project.empty()) rel += " [" + r.Project + "]";
  return rel;
}

Found walked(const TempDir& t, Options o) {
  o.Root = t.path();
  Walk w = Start(base::CancelToken(), std::move(o));
  Found out;
  while (auto r = w.results->recv()) out.insert(relative(t, *r));
  return out;
}

// A tree with a reason for every decision of the walk: names that match and
// names that do not, a hidden folder and a hidden project, an excluded
// folder, projects inside projects and below a project whose name does not
// match, a folder link, and folders outside a period.
class VerdictTree : public ::testing::Test {
 public:
  void SetUp() override {
    for (const char* d :
         {"Música/Canción/cancion vieja", "docs/CANCIONES", ".cache/cancion", "src/Node_Modules/cancion", "web/.git",
          "web/app/cancion", "web/sub", "go/cancion-go", "lib/cancion-rs/src", ".oculto/cancion-proy",
          "real/Objetivo/cancion dentro", "viejo/cancion antigua", "sistema/cancion"})
      t.mkdir(d);
    testutil::SetHidden(t.at("sistema"));  // hidden by attribute where there are attributes
    for (const char* f :
         {"docs/cancion.txt", "web/package.json", "web/sub/Cargo.toml", "go/go.mod", "go/cancion-go/package.json",
          "lib/cancion-rs/Cargo.toml", ".oculto/cancion-proy/go.mod", "viejo/cancion antigua/pom.xml"})
      t.write(f, "x");
    links = testutil::MakeDirLink(t.at("real"), t.at("enlace"));
    const auto now = std::chrono::system_clock::now();
    for (const char* d : {"viejo/cancion antigua", "docs/CANCIONES"})
      ASSERT_TRUE(testutil::SetModTime(t.at(d), now - std::chrono::hours(24 * 400)));
    after = std::chrono::time_point_cast<std::chrono::nanoseconds>(now - std::chrono::hours(24));
  }

  // Every folder of the tree as the walk would spell it, links included,
  // and the folders below the link.
  std::vector<std::string> folders() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(testutil::U8Path(t.path()))) {
      if (e.is_directory()) out.push_back(testutil::U8String(e.path()));
    }
    if (links) {
      out.push_back(t.at("enlace/Objetivo"));
      out.push_back(t.at("enlace/Objetivo/cancion dentro"));
    }
    return out;
  }

  Found foreseen(const Options& o) const {
    Found out;
    for (const std::string& f : folders()) {
      if (auto r = WouldReport(o, f)) out.insert(relative(t, *r));
    }
    return out;
  }

  TempDir t;
  bool links = false;
  base::Time after;
};

// The verdict on every folder of the tree is the walk's, whatever the options.
TEST_F(VerdictTree, EveryFolderAsTheWalkDecides) {
  struct Case {
    const char* name;
    const char* term;
    bool projects, hidden, prune, period;
    std::vector<std::string> exclude;
  } cases[] = {
      {"every folder", nullptr, false, false, false, false, {}},
      {"a term", "cancion", false, false, false, false, {}},
      {"a term with hidden folders", "cancion", false, true, false, false, {}},
      {"a term with an exclusion", "cancion", false, false, false, false, {"node_modules"}},
      {"a term with pruning", "cancion", false, false, true, false, {}},
      {"a term and a period", "cancion", false, false, false, true, {}},
      {"projects", nullptr, true, false, false, false, {}},
      {"projects with a term", "cancion", true, false, false, false, {}},
      {"projects with hidden folders", nullptr, true, true, false, false, {}},
      {"projects in a period", nullptr, true, false, false, true, {}},
      {"projects with an exclusion", nullptr, true, false, false, false, {"LIB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.Root = t.path();
    if (c.term) o.Matcher = NewMatcher(c.term).value();
    o.Projects = c.projects;
    o.IncludeHidden = c.hidden;
    o.Prune = c.prune;
    o.Exclude = c.exclude;
    if (c.period) o.ModifiedAfter = after;
    const Found walk = walked(t, o);
    EXPECT_FALSE(walk.empty());
    EXPECT_EQ(foreseen(o), walk);
  }
}

// The reasons one by one, for the folders the walk would not report.
TEST_F(VerdictTree, FoldersTheWalkWouldNotReport) {
  TempDir elsewhere;
  elsewhere.mkdir("cancion");
  Options o;
  o.Root = t.path();
  o.Matcher = NewMatcher("cancion").value();
  struct Case {
    const char* name;
    std::string path;
    bool projects = false;
  } cases[] = {
      {"outside the root", elsewhere.at("cancion")},
      {"the root itself", t.path()},
      {"missing", t.at("docs/cancion-borrada")},
      {"a file", t.at("docs/cancion.txt")},
      {"below a hidden folder", t.at(".cache/cancion")},
      {"a name that does not match", t.at("src/Node_Modules")},
      {"spelt with ..", t.path() + testutil::kSep + "docs" + testutil::kSep + ".." + testutil::kSep + "Música" +
                            testutil::kSep + "Canción"},
      {"not a project", t.at("Música/Canción"), true},
      {"below a project folder", t.at("web/app/cancion"), true},
      {"a project below a project whose name does not match", t.at("go/cancion-go"), true},
  };
  for (const Case& c : cases) {
    o.Projects = c.projects;
    EXPECT_EQ(WouldReport(o, c.path), std::nullopt) << c.name;
  }
  o.Projects = false;
  o.Exclude = {"NODE_MODULES"};
  EXPECT_EQ(WouldReport(o, t.at("src/Node_Modules/cancion")), std::nullopt) << "below an excluded folder";
  o.Exclude.clear();
  o.ModifiedAfter = after;
  EXPECT_EQ(WouldReport(o, t.at("viejo/cancion antigua")), std::nullopt) << "outside the period";
  if (links) {
    EXPECT_EQ(WouldReport(o, t.at("enlace/Objetivo/cancion dentro")), std::nullopt) << "below a link";
  }
}

// What it reports is spelt as the walk spells it and tagged as the walk tags it.
TEST_F(VerdictTree, ReportsInTheWalksSpelling) {
  Options o;
  o.Root = t.path() + testutil::kSep;  // a root given with its separator
  o.Matcher = NewMatcher("cancion").value();
  const std::string sep(1, testutil::kSep);
  const std::string walkSpelling = base::path::Join(o.Root, "Música") + sep + "Canción";
  EXPECT_EQ(WouldReport(o, t.path() + sep + sep + "Música" + sep + "Canción" + sep), (Result{walkSpelling, ""}));
#ifdef _WIN32
  // The same folder by Windows' rule, in the case the disk spells it.
  EXPECT_EQ(WouldReport(o, t.path() + "\\MÚSICA/canción"), (Result{walkSpelling, ""}));
#else
  // Linux names that differ in case are other folders.
  EXPECT_EQ(WouldReport(o, t.path() + "/música/Canción"), std::nullopt);
#endif
  o.Projects = true;
  o.Matcher = nullptr;
  EXPECT_EQ(WouldReport(o, t.at("lib/cancion-rs")),
            (Result{base::path::Join(o.Root, "lib") + sep + "cancion-rs", "Rust"}));
}

TEST_F(VerdictTree, AllInOrderEachFolderOnceAndNothingOnceCancelled) {
  Options o;
  o.Root = t.path();
  o.Matcher = NewMatcher("cancion").value();
  const std::vector<std::string> paths = {t.at("docs/CANCIONES"), t.at(".cache/cancion"), t.at("Música/Canción"),
                                          t.at("docs/CANCIONES") + testutil::kSep, t.at("viejo/cancion antigua")};
  std::vector<std::string> got;
  for (const Result& r : WouldReportAll(base::CancelToken(), o, paths)) got.push_back(relative(t, r));
  EXPECT_EQ(got, (std::vector<std::string>{"docs/CANCIONES", "Música/Canción", "viejo/cancion antigua"}));

  base::CancelSource cancelled;
  cancelled.cancel();
  EXPECT_TRUE(WouldReportAll(cancelled.token(), o, paths).empty());
}

#ifndef _WIN32
// What only a listing would tell: a folder on the way that cannot be read
// (the walk counts it denied and goes no further), and a bind mount that
// shows a folder again below itself (the walk reports it but does not enter).
TEST(Verdict, UnreadableFoldersAndBindMountLoopsStopTheWay) {
  TempDir t;
  t.mkdir("cerrada/dentro");
  t.mkdir("a/b/bucle");
  Options o;
  o.Root = t.path();
  chmod(t.at("cerrada").c_str(), 0311);  // may be passed through by anyone, read by nobody
  const bool root = geteuid() == 0;
  if (root && seteuid(65534) != 0) GTEST_SKIP() << "cannot drop privileges";
  const auto closed = WouldReport(o, t.at("cerrada/dentro"));
  const auto reachable = WouldReport(o, t.at("cerrada"));
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  chmod(t.at("cerrada").c_str(), 0755);
  EXPECT_EQ(closed, std::nullopt);
  EXPECT_NE(reachable, std::nullopt);

  if (!root) GTEST_SKIP() << "bind mounts need root";
  if (mount(t.at("a").c_str(), t.at("a/b/bucle").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount here";
  const auto loop = WouldReport(o, t.at("a/b/bucle"));
  const auto again = WouldReport(o, t.at("a/b/bucle/b"));
  umount2(t.at("a/b/bucle").c_str(), MNT_DETACH);
  EXPECT_NE(loop, std::nullopt);
  EXPECT_EQ(again, std::nullopt);
}
#endif

}  // namespace
}  // namespace search
