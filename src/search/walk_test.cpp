#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "search/search.h"
#include "test_util.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace search {
namespace {

using testutil::TempDir;

struct Outcome {
  std::vector<std::string> found;  // relative to the root, '/'-separated, sorted
  std::int64_t scanned, denied;
};

std::string relative(const TempDir& t, const std::string& p) {
  std::string r = p.substr(t.path().size() + 1);
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

Outcome run(const TempDir& t, Options o, const std::string& root = {}) {
  o.Root = root.empty() ? t.path() : root;
  Walk w = Start(base::CancelToken(), std::move(o));
  Outcome out;
  while (auto r = w.results->recv()) {
    std::string rel = relative(t, r->Path);
    if (!r->Project.empty()) rel += " [" + r->Project + "]";
    out.found.push_back(rel);
  }
  std::sort(out.found.begin(), out.found.end());
  out.scanned = w.stats->Scanned();
  out.denied = w.stats->Denied();
  return out;
}

MatcherRef matcher(const char* term) { return NewMatcher(term).value(); }

using Names = std::vector<std::string>;

// A small tree with accents, hidden folders, an excluded folder and nesting.
class WalkTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"Música/Canción", "Música/Canción/cancion vieja", "docs/CANCIONES", ".cache/cancion",
                          "src/Node_Modules/cancion", "src/lib", "empty"})
      t.mkdir(d);
    t.write("docs/cancion.txt", "not a folder");
  }
  TempDir t;
};

TEST_F(WalkTree, FindsFoldedMatchesAtEveryDepthButNotHiddenOnes) {
  Options o;
  o.Matcher = matcher("cancion");
  Outcome r = run(t, o);
  EXPECT_EQ(r.found, (Names{"Música/Canción", "Música/Canción/cancion vieja", "docs/CANCIONES",
                            "src/Node_Modules/cancion"}));
  EXPECT_EQ(r.scanned, 11);  // every folder but .cache and its child
  EXPECT_EQ(r.denied, 0);
}

TEST_F(WalkTree, OptionsChangeWhatIsReportedAndEntered) {
  struct Case {
    const char* name;
    const char* term;
    bool hidden, prune;
    std::vector<std::string> exclude;
    Names want;
  } cases[] = {
      {"hidden included", "cancion", true, false, {},
       {".cache/cancion", "Música/Canción", "Música/Canción/cancion vieja", "docs/CANCIONES", "src/Node_Modules/cancion"}},
      {"exclusion is folded and applies at every depth", "cancion", false, false, {" node_modules "},
       {"Música/Canción", "Música/Canción/cancion vieja", "docs/CANCIONES"}},
      {"excluded even when the name matches", "modules", false, false, {"NODE_MODULES"}, {}},
      {"prune does not enter reported folders", "cancion", false, true, {},
       {"Música/Canción", "docs/CANCIONES", "src/Node_Modules/cancion"}},
      {"no matcher lists every visible folder", nullptr, false, false, {"src"},
       {"Música", "Música/Canción", "Música/Canción/cancion vieja", "docs", "docs/CANCIONES", "empty"}},
      {"wildcards cover the whole name", "canc*", false, false, {},
       {"Música/Canción", "Música/Canción/cancion vieja", "docs/CANCIONES", "src/Node_Modules/cancion"}},
      {"the root's own name never matters", "quelvo-test", false, false, {}, {}},
  };
  for (const Case& c : cases) {
    Options o;
    if (c.term) o.Matcher = matcher(c.term);
    o.IncludeHidden = c.hidden;
    o.Prune = c.prune;
    o.Exclude = c.exclude;
    EXPECT_EQ(run(t, o).found, c.want) << c.name;
  }
}

TEST_F(WalkTree, SameResultsWithOneWorkerAndWithMany) {
  for (int workers : {1, 2, 64}) {
    Options o;
    o.Workers = workers;
    EXPECT_EQ(run(t, o).found.size(), 10u) << workers;
  }
}

TEST(Walk, RootThatCannotBeListedIsCountedDenied) {
  TempDir t;
  Options o;
  Outcome r = run(t, o, t.at("missing"));
  EXPECT_TRUE(r.found.empty());
  EXPECT_EQ(r.scanned, 0);
  EXPECT_EQ(r.denied, 1);

  const std::string file = t.write("file.txt", "x");
  r = run(t, o, file);
  EXPECT_EQ(r.denied, 1);
  r = run(t, o, t.path());  // empty root
  EXPECT_EQ(r.scanned, 1);
  EXPECT_TRUE(r.found.empty());
}

TEST(Walk, LinkedFoldersAreReportedButNeverEntered) {
  TempDir t;
  t.mkdir("real/Objetivo/dentro");
  if (!testutil::MakeDirLink(t.at("real"), t.at("enlace-objetivo")))
    GTEST_SKIP() << "this system can create neither directory symlinks nor junctions (Wine lacks both)";
  testutil::MakeDirLink(t.path(), t.at("real/bucle"));  // a loop back to the root
  testutil::MakeDirLink(t.at("nowhere"), t.at("roto"));  // dangling
  Options o;
  Outcome r = run(t, o);
  Names want{"enlace-objetivo", "real", "real/Objetivo", "real/Objetivo/dentro", "real/bucle"};
#ifdef _WIN32
  want.push_back("roto");  // a dangling directory link is still known to be a folder
  std::sort(want.begin(), want.end());
#endif
  EXPECT_EQ(r.found, want);
  EXPECT_EQ(r.scanned, 4);
}

TEST(Walk, HiddenAttributeHidesFolderAndSubtree) {
  TempDir t;
  t.mkdir("oculta/dentro");
  t.mkdir("visible");
  if (!testutil::SetHidden(t.at("oculta"))) GTEST_SKIP() << "no hidden attribute on this platform";
  Options o;
  EXPECT_EQ(run(t, o).found, (Names{"visible"}));
  o.IncludeHidden = true;
  EXPECT_EQ(run(t, o).found, (Names{"oculta", "oculta/dentro", "visible"}));
}

TEST(Walk, ModificationWindowIsHalfOpen) {
  TempDir t;
  using std::chrono::hours;
  const auto after = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  const auto before = after + hours(24);
  struct {
    const char* name;
    std::chrono::system_clock::time_point mtime;
  } dirs[] = {{"at-after", after}, {"inside", after + hours(3)}, {"at-before", before}, {"earlier", after - hours(1)}};
  for (auto& d : dirs) t.mkdir(std::string("p/") + d.name);
  for (auto& d : dirs) ASSERT_TRUE(testutil::SetModTime(t.at(std::string("p/") + d.name), d.mtime));

  Options o;
  o.ModifiedAfter = base::Time(after.time_since_epoch());
  o.ModifiedBefore = base::Time(before.time_since_epoch());
  EXPECT_EQ(run(t, o, t.at("p")).found, (Names{"p/at-after", "p/inside"}));
  o.ModifiedBefore.reset();
  EXPECT_EQ(run(t, o, t.at("p")).found, (Names{"p/at-after", "p/at-before", "p/inside"}));
}

TEST(Walk, CancelAndWaitEndEveryThreadOfTheWalk) {
  TempDir t;
  for (int i = 0; i < 300; ++i) t.mkdir("a" + std::to_string(i % 10) + "/b" + std::to_string(i));
  const int before = testutil::ThreadCount();
  base::CancelSource src;
  Options o;
  o.Root = t.path();
  Walk w = Start(src.token(), o);
  // Let the walk fill the queue and block on it, then cancel without reading.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  src.cancel();
  w.Wait();
  if (before > 0) EXPECT_EQ(testutil::ThreadCount(), before);
  int received = 0;
  while (w.results->recv()) ++received;  // closed: returns once drained
  EXPECT_LE(received, 64 + 16);          // the queue's room plus sends racing the cancellation

  // Abandoned without reading or cancelling: dropping the walk is enough,
  // again and again.
  for (int i = 0; i < 20; ++i) {
    Walk abandoned = Start(base::CancelToken(), o);
    if (i % 2) abandoned.results->recv();
  }
  if (before > 0) EXPECT_EQ(testutil::ThreadCount(), before);
}

TEST(Walk, DeepTreesBeyondThePathLimit) {
  TempDir t;
  const int depth = testutil::kDeepTreeLevels;
  testutil::MakeDeepTree(t.path(), depth);
  for (int workers : {1, 0}) {
    Options o;
    o.Workers = workers;
    Outcome r = run(t, o);
    EXPECT_EQ(r.found.size(), static_cast<size_t>(depth));
    EXPECT_EQ(r.scanned, depth + 1);
    EXPECT_EQ(r.denied, 0);
  }
}

#ifndef _WIN32
TEST(Walk, UnreadableFolderIsDeniedAndTheWalkGoesOn) {
  TempDir t;
  t.mkdir("cerrada/secreta");
  t.mkdir("abierta/hija");
  chmod(t.at("cerrada").c_str(), 0);
  // Root reads every folder; run the walk as an unprivileged user then.
  const bool root = geteuid() == 0;
  if (root && seteuid(65534) != 0) GTEST_SKIP() << "cannot drop privileges";
  Outcome r = run(t, Options{});
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_EQ(r.found, (Names{"abierta", "abierta/hija", "cerrada"}));
  EXPECT_EQ(r.denied, 1);
  EXPECT_EQ(r.scanned, 3);
}

TEST(Walk, NamesThatAreNotUtf8AreListedAndMatched) {
  TempDir t;
  t.mkdir("caf\xe9-viejo/cancion\xff");
  Options o;
  o.Matcher = matcher("cancion");
  EXPECT_EQ(run(t, o).found, (Names{"caf\xe9-viejo/cancion\xff"}));
}
#endif

}  // namespace
}  // namespace search
