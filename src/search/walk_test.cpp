#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <tuple>

#include "base/path.h"
#include "search/listing.h"
#include "search/search.h"
#include "search/size.h"
#include "test_util.h"

#ifdef _WIN32
#include <windows.h>

#include "base/utf16.h"
#else
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
  if (testutil::kSep != '/') std::replace(r.begin(), r.end(), testutil::kSep, '/');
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
 public:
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
  EXPECT_EQ(r.found,
            (Names{"Música/Canción", "Música/Canción/cancion vieja", "docs/CANCIONES", "src/Node_Modules/cancion"}));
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
      {"hidden included",
       "cancion",
       true,
       false,
       {},
       {".cache/cancion", "Música/Canción", "Música/Canción/cancion vieja", "docs/CANCIONES",
        "src/Node_Modules/cancion"}},
      {"exclusion is folded and applies at every depth",
       "cancion",
       false,
       false,
       {" node_modules "},
       {"Música/Canción", "Música/Canción/cancion vieja", "docs/CANCIONES"}},
      {"excluded even when the name matches", "modules", false, false, {"NODE_MODULES"}, {}},
      {"prune does not enter reported folders",
       "cancion",
       false,
       true,
       {},
       {"Música/Canción", "docs/CANCIONES", "src/Node_Modules/cancion"}},
      {"no matcher lists every visible folder",
       nullptr,
       false,
       false,
       {"src"},
       {"Música", "Música/Canción", "Música/Canción/cancion vieja", "docs", "docs/CANCIONES", "empty"}},
      {"wildcards cover the whole name",
       "canc*",
       false,
       false,
       {},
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
  const Names want{"Música", "Música/Canción",   "Música/Canción/cancion vieja", "docs",   "docs/CANCIONES", "empty",
                   "src",    "src/Node_Modules", "src/Node_Modules/cancion",     "src/lib"};
  for (int workers : {1, 2, 64}) {
    Options o;
    o.Workers = workers;
    EXPECT_EQ(run(t, o).found, want) << workers;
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
  testutil::MakeDirLink(t.path(), t.at("real/bucle"));   // a loop back to the root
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
  // More folders than the queue has room for.
  for (std::size_t i = 0; i < 3 * kResultQueueCapacity; ++i)
    t.mkdir("a" + std::to_string(i % 10) + "/b" + std::to_string(i));
  const int before = testutil::ThreadCount();
  base::CancelSource src;
  Options o;
  o.Root = t.path();
  Walk w = Start(src.token(), o);
  // Let the walk fill the queue and block on it, then cancel without reading.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  src.cancel();
  w.Wait();
  if (before > 0) {
    EXPECT_EQ(testutil::ThreadCount(), before);
  }
  int received = 0;
  while (w.results->recv()) ++received;  // closed: returns once drained
  // The queue's room plus sends racing the cancellation.
  EXPECT_LE(received, static_cast<int>(kResultQueueCapacity) + 16);

  // Abandoned without reading or cancelling: dropping the walk is enough,
  // again and again.
  for (int i = 0; i < 20; ++i) {
    Walk abandoned = Start(base::CancelToken(), o);
    if (i % 2) abandoned.results->recv();
  }
  if (before > 0) {
    EXPECT_EQ(testutil::ThreadCount(), before);
  }
}

TEST(Walk, DeepTreesBeyondThePathLimit) {
  TempDir t;
  const int depth = testutil::kDeepTreeLevels;
  // Names long enough that the deepest paths pass 4,096 bytes natively.
  testutil::MakeDeepTree(t.path(), depth, "aaaaaa");
  for (int workers : {1, 0}) {
    Options o;
    o.Workers = workers;
    Outcome r = run(t, o);
    EXPECT_EQ(r.found.size(), static_cast<size_t>(depth));
    EXPECT_EQ(r.scanned, depth + 1);
    EXPECT_EQ(r.denied, 0);
  }
}

// A folder that its parent listed but that is gone when it is opened, as in
// a tree that changes while it is walked: removed, or replaced by a file.
// There is nothing to list and nothing to count; a starting folder that is
// missing was asked for, though, and stays a failure.
TEST(Listing, FolderGoneSinceItsParentWasListedIsNoFailure) {
  TempDir t;
  for (const char* d : {"p/borrada", "p/ahora-archivo", "p/queda"}) t.mkdir(d);
  Pending root(t.at("p"), true);
  Folder parent;
  Listing listing;
  ASSERT_EQ(parent.list(root, listing, false), Folder::Status::Listed);
  std::map<std::string, Pending, std::less<>> children;
  for (const DirEntry& e : listing.entries) {
    const std::string_view name = listing.name(e);
    std::string path = base::path::Join(root.path, name);
    const auto nameAt = static_cast<std::uint32_t>(path.size() - name.size());
    children.emplace(name, parent.child(root, e, std::move(path), nameAt));
  }
  ASSERT_EQ(children.size(), 3u);
  std::filesystem::remove(testutil::U8Path(t.at("p/borrada")));
  std::filesystem::remove(testutil::U8Path(t.at("p/ahora-archivo")));
  t.write("p/ahora-archivo", "x");

  Listing inner;
  EXPECT_EQ(Folder().list(children["borrada"], inner, false), Folder::Status::Gone);
  EXPECT_EQ(Folder().list(children["ahora-archivo"], inner, false), Folder::Status::Gone);
  EXPECT_EQ(Folder().list(children["queda"], inner, false), Folder::Status::Listed);
  Pending missingRoot(t.at("p/borrada"), true);
  EXPECT_EQ(Folder().list(missingRoot, inner, false), Folder::Status::Failed);
}

// Names that path handling could take for something else: a trailing dot or
// space (which Win32 normalisation drops, so "twin." would list "twin"), and
// on Linux a backslash, an ordinary character there.
TEST(Walk, OddNamesAreListedAsThemselves) {
  TempDir t;
  std::vector<std::string> made;
  auto mkdir = [&](const std::string& rel) {
#ifdef _WIN32
    const std::wstring w = L"\\\\?\\" + base::ToUtf16(t.at(rel));
    ASSERT_TRUE(CreateDirectoryW(w.c_str(), nullptr)) << rel;
    made.insert(made.begin(), t.at(rel));
#else
    t.mkdir(rel);
#endif
  };
  mkdir("twin");
  mkdir("twin/onlyInPlain");
  mkdir("twin.");
  mkdir("twin./onlyInDotted");
  mkdir("twin ");
  mkdir("twin /onlyInSpaced");
  Names want{"twin", "twin ", "twin /onlyInSpaced", "twin.", "twin./onlyInDotted", "twin/onlyInPlain"};
#ifndef _WIN32
  t.mkdir("x\\/target");
  want.insert(want.end(), {"x\\", "x\\/target"});
#endif
  std::sort(want.begin(), want.end());
  EXPECT_EQ(run(t, Options{}).found, want);
#ifdef _WIN32
  for (const std::string& p : made) RemoveDirectoryW((L"\\\\?\\" + base::ToUtf16(p)).c_str());
#endif
}

#ifdef _WIN32
// The same chain under Wine, as deep as it can be had there in seconds. Wine
// takes up to 4,096 bytes of host path (about 2,000 levels of one-letter
// names), but each open there costs more the deeper the folder, so a walk's
// time grows much faster than the depth: 0.7 s for 400 levels, 7.5 s for
// 1,000, about a minute for 2,000, where making and removing the chain take
// five minutes more. The Windows walk keeps no chain of ancestors and
// recurses nowhere, so its stack use does not depend on the depth; the
// 100,000 levels are proven by the Linux run.
TEST(Walk, DeepChainAsDeepAsWineAllowsInSeconds) {
  TempDir t;
  constexpr int kLevels = 400;
  testutil::MakeDeepTree(t.path(), kLevels, "d");
  Options o;
  o.Matcher = matcher("d");
  o.Root = t.path();
  Walk w = Start(base::CancelToken(), std::move(o));
  int found = 0;
  while (w.results->recv()) ++found;
  EXPECT_EQ(found, kLevels);
  EXPECT_EQ(w.stats->Scanned(), kLevels + 1);
  EXPECT_EQ(w.stats->Denied(), 0);
  EXPECT_EQ(Size({}, t.path()), (SizeInfo{0, 0, 0}));
}
#endif

#ifdef _WIN32
// Each folder's handle is closed once it is listed, by the walk with or
// without a period and by the sizer alike: a search leaves no handle behind.
TEST(Walk, EveryHandleIsClosed) {
  TempDir t;
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 10; ++j) t.mkdir("d" + std::to_string(i) + "/e" + std::to_string(j));
  }
  DWORD before = 0, after = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
  for (bool period : {false, true}) {
    Options o;
    if (period) o.ModifiedAfter = base::Now() - std::chrono::hours(1);
    Outcome r = run(t, o);
    EXPECT_EQ(r.found.size(), 220u) << period;
    EXPECT_EQ(r.scanned, 221) << period;
  }
  EXPECT_EQ(Size(base::CancelToken(), t.path()).Denied, 0);
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &after));
  EXPECT_EQ(after, before);
}
#endif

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

// A comb: a long spine of levels with long names, each level with two leaf
// folders beside the next one. On one worker the spine's folders keep waiting
// for their leaves, so the budget of kept handles runs out deep in the tree,
// where paths pass the system's limit: those leaves must still be opened.
TEST(Walk, DeepCombBeyondTheHandleBudgetAndThePathLimit) {
  TempDir t;
  const std::string name(40, 's');
  const int levels = 400;
  int fd = open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < levels; ++i) {
    ASSERT_EQ(mkdirat(fd, "leaf1", 0755), 0);
    ASSERT_EQ(mkdirat(fd, "leaf2", 0755), 0);
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  close(fd);
  for (int workers : {1, 3}) {
    Options o;
    o.Workers = workers;
    Outcome r = run(t, o);
    EXPECT_EQ(r.found.size(), static_cast<size_t>(3 * levels)) << workers;
    EXPECT_EQ(r.denied, 0) << workers;
    EXPECT_EQ(r.scanned, 3 * levels + 1) << workers;
  }
}

// A bind mount of a folder below itself shows the folder again at every
// level; it is reported where it appears but entered once. A mount that
// repeats no ancestor is entered like any folder.
TEST(Walk, BindMountLoopIsNotEntered) {
  TempDir t;
  t.mkdir("a/b/loop");
  t.mkdir("a/c/d");
  t.mkdir("m");
  t.write("a/c/f", "1234");
  if (geteuid() != 0) GTEST_SKIP() << "bind mounts need root";
  struct Unmount {
    std::string at;
    ~Unmount() {
      if (!at.empty()) umount2(at.c_str(), MNT_DETACH);
    }
  } loop, other;
  for (auto [from, to, undo] : {std::tuple{"a", "a/b/loop", &loop}, std::tuple{"a/c", "m", &other}}) {
    if (mount(t.at(from).c_str(), t.at(to).c_str(), nullptr, MS_BIND, nullptr) != 0)
      GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
    undo->at = t.at(to);
  }
  for (int workers : {1, 0}) {
    Options o;
    o.Workers = workers;
    Outcome r = run(t, o);
    EXPECT_EQ(r.found, (Names{"a", "a/b", "a/b/loop", "a/c", "a/c/d", "m", "m/d"})) << workers;
    EXPECT_EQ(r.denied, 0) << workers;
  }
  EXPECT_EQ(Size({}, t.at("a")), (SizeInfo{4, 1, 0}));
  EXPECT_EQ(Size({}, t.at("m")), (SizeInfo{4, 1, 0}));
}

// A chain of 100,000 nested folders, made and removed one level at a time
// relative to an open folder: no path is ever spelt out whole, and no more
// than two folders are open at once.
class DeepChain : public ::testing::Test {
 public:
  static constexpr int kLevels = 100000;

  void SetUp() override {
    int fd = open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 1; i <= kLevels; ++i) {
      const char* name = i == kLevels ? "fondo" : "d";
      ASSERT_EQ(mkdirat(fd, name, 0755), 0) << i;
      const int next = openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      ASSERT_GE(next, 0) << i;
      fd = next;
    }
    close(fd);
  }

  void TearDown() override {
    int fd = open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 1; fd >= 0 && i < kLevels; ++i) {
      const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = next;
    }
    // From the bottom up: each folder is removed from its parent.
    for (int i = kLevels; fd >= 0 && i >= 1; --i) {
      const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = parent;
      if (fd >= 0) unlinkat(fd, i == kLevels ? "fondo" : "d", AT_REMOVEDIR);
    }
    if (fd >= 0) close(fd);
  }

  TempDir t;
};

// The folders of a walk hold on to their parents; whatever the depth, letting
// go of them must not take stack room per level (worker threads have 1 MiB),
// in a walk or in a measurement.
TEST_F(DeepChain, IsWalkedAndMeasuredToTheBottom) {
  Options o;
  o.Matcher = matcher("fondo");
  o.Root = t.path();
  Walk w = Start(base::CancelToken(), std::move(o));
  std::vector<Result> found;
  while (auto r = w.results->recv()) found.push_back(std::move(*r));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Path.size(), t.path().size() + 2 * (kLevels - 1) + 6);
  EXPECT_TRUE(found[0].Path.ends_with("/d/d/fondo"));
  EXPECT_EQ(w.stats->Scanned(), kLevels + 1);
  EXPECT_EQ(w.stats->Denied(), 0);
  EXPECT_EQ(Size({}, t.path()), (SizeInfo{0, 0, 0}));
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
