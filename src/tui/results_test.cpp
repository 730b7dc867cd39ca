#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "base/channel.h"
#include "period/period.h"
#include "platform/files.h"
#include "test_util.h"
#include "tui/drive_test.h"
#include "tui/tui.h"

namespace tui {
namespace {

using testing::answer;
using testing::key;
using testing::press;
using testing::quits;
using testing::run;
using testing::watchedWalk;

#ifdef _WIN32
constexpr const char* kManager = "el Explorador";
#else
constexpr const char* kManager = "el gestor de archivos";
#endif
const std::string kOpened = std::string("Abierto en ") + kManager + ": ";

// What the fake actions were asked to do.
struct Calls {
  std::vector<std::string> log;
  base::Error fail;  // returned by every launch action
};

Actions fakeActions(const std::shared_ptr<Calls>& c) {
  Actions a;
  auto op = [c](const char* name) {
    return [c, name](const std::string& p) {
      c->log.push_back(std::string(name) + " " + p);
      return c->fail;
    };
  };
  a.explorer = op("explorer");
  a.editor = op("code");
  a.terminal = op("terminal");
  a.copyPath = op("copy");
  a.showApp = [c](const std::string& dir, const std::string& exe) {
    c->log.push_back("showApp " + dir + " " + exe);
    return c->fail;
  };
  a.remember = [c](const std::string& p) { c->log.push_back("remember " + p); };
  return a;
}

// The command line's writer of the change-directory file `file`: the whole
// file replaced, owner-only.
std::function<base::Error(const std::string&)> cdFileWriter(const std::string& file) {
  return [file](const std::string& p) { return platform::WriteFileAtomic(file, p, 0600); };
}

Model withRows(int n, const Actions& acts = {}, int height = 24) {
  Model m = newModel("", {{"Raíz", "/"}}, acts);
  m.screen = Screen::Results;
  m.results.height = height;
  for (int i = 0; i < n; ++i) m.results.rows.add({"/datos/r" + std::to_string(i), ""});
  return m;
}

// The results screen alone, as a value.
Results screenWith(int n, int height = 24) {
  Results r;
  r.height = height;
  for (int i = 0; i < n; ++i) r.rows.add({"/datos/r" + std::to_string(i), ""});
  return r;
}

std::string readAll(const std::string& path) {
  auto text = platform::ReadBounded(path, 1 << 20);
  return text ? *text : "<" + text.error().message() + ">";
}

TEST(Results, ListHeight) {
  for (auto [height, want] : std::vector<std::pair<int, int>>{{24, 17}, {9, 2}, {8, 1}, {3, 1}, {0, 1}}) {
    EXPECT_EQ(screenWith(0, height).listHeight(), want) << height;
  }
}

TEST(Results, ScrollingKeepsTheSelectionVisibleAndNoFurther) {
  struct Step {
    const char* key;
    int cursor, offset;
  };
  // 100 rows in a 24-row window: 17 rows shown.
  const std::vector<Step> steps = {
      {"up", 0, 0},     {"pgdown", 17, 1}, {"pgdown", 34, 18}, {"up", 33, 18}, {"pgup", 16, 16}, {"end", 99, 83},
      {"down", 99, 83}, {"pgup", 82, 82},  {"down", 83, 82},   {"home", 0, 0}, {"down", 1, 0},   {"pgup", 0, 0},
  };
  Results r = screenWith(100);
  for (const Step& s : steps) {
    ResultsStep step = r.Update(key(s.key));
    EXPECT_EQ(step.intent.act, Intent::Act::None) << s.key;
    EXPECT_FALSE(step.cmd) << s.key;
    r = step.results;
    EXPECT_EQ(r.cursor, s.cursor) << s.key;
    EXPECT_EQ(r.offset, s.offset) << s.key;
  }
  // Rows appended while the walk runs move neither the selection nor the view.
  Model m = withRows(100);
  m = press(m, {"end"});
  m.results.searching = true;
  m.session.pending = std::make_shared<search::ResultQueue>(64);
  m = m.Update(ResultsMsg{m.session.gen, {{"/nuevo", ""}}, false}).first;
  EXPECT_EQ(m.results.rows.size(), 101u);
  EXPECT_EQ(m.results.cursor, 99);
  EXPECT_EQ(m.results.offset, 83);
}

// After every window size the selected row is on the screen, and a taller
// window fills its list from further up rather than with blank lines.
TEST(Results, AResizeKeepsTheSelectionInView) {
  struct Case {
    int rows, cursor, offset;  // before, in a 30-row window (23 rows shown)
    int height;                // the new window height
    int wantOffset;
  } cases[] = {
      {30, 29, 7, 10, 27},    // the last row, 3 rows shown: it ends the list
      {30, 5, 0, 10, 3},      // below the shorter list: scrolled to its last row
      {30, 1, 0, 10, 0},      // still shown: nothing moves
      {30, 29, 27, 30, 7},    // back to the taller window: the list fills it
      {30, 12, 5, 30, 5},     // nothing to fill: the view stays
      {30, 20, 15, 3, 20},    // a single row shown: the selection
      {100, 50, 40, 40, 40},  // taller, the list still longer: the view stays
      {0, 0, 0, 5, 0},        // no rows
  };
  for (const Case& c : cases) {
    Model m = withRows(c.rows, {}, 30);
    m.results.cursor = c.cursor;
    m.results.offset = c.offset;
    m = m.Update(termui::WindowSizeMsg{40, c.height}).first;
    const Results& r = m.results;
    EXPECT_EQ(r.cursor, c.cursor) << c.cursor << " to " << c.height;
    EXPECT_EQ(r.offset, c.wantOffset) << c.cursor << " to " << c.height;
    if (c.rows > 0) {
      EXPECT_NE(m.View().text.find(" ► "), std::string::npos) << c.cursor << " to " << c.height;
    }
  }
}

TEST(Results, AnEmptyListIgnoresEveryKeyButTheWaysOut) {
  auto c = std::make_shared<Calls>();
  const Model m = withRows(0, fakeActions(c));
  for (const char* k : {"up", "down", "pgup", "pgdown", "home", "end", "enter", "right", "e", "c", "v", "t", "d"}) {
    auto [next, cmd] = m.Update(key(k));
    EXPECT_FALSE(cmd) << k;
    EXPECT_EQ(next.results.status, "") << k;
    EXPECT_EQ(next.session.detailsGen, 0) << k;
    EXPECT_EQ(next.screen, Screen::Results) << k;
    EXPECT_EQ(m.results.Update(key(k)).intent.act, Intent::Act::None) << k;
  }
  EXPECT_TRUE(c->log.empty());
  EXPECT_EQ(m.Update(key("left")).first.screen, Screen::Form);
  EXPECT_EQ(m.Update(key("backspace")).first.screen, Screen::Form);
  EXPECT_TRUE(quits(m.Update(key("q")).second));
  EXPECT_TRUE(quits(m.Update(key("esc")).second));
}

TEST(Results, CapitalLettersDoNothing) {
  auto c = std::make_shared<Calls>();
  const Model m = withRows(3, fakeActions(c));
  for (const char* k : {"Q", "E", "C", "V", "T", "D"}) {
    auto [next, cmd] = m.Update(key(k));
    EXPECT_FALSE(cmd) << k;
    EXPECT_EQ(next.results.status, "") << k;
  }
  EXPECT_TRUE(c->log.empty());
}

TEST(Results, ActionsReportTheirOutcome) {
  struct Case {
    const char* key;
    const char* call;
    const char* ok;
    const char* failed;
  };
  std::vector<Case> cases = {
      {"c", "copy", "Ruta copiada: ", "No se pudo copiar la ruta: "},
      {"v", "code", "Abierto en VS Code: ", "No se pudo abrir VS Code: "},
      {"t", "terminal", "Terminal abierta en ", "No se pudo abrir la terminal: "},
  };
  const std::string failedManager = std::string("No se pudo abrir ") + kManager + ": ";
  cases.push_back({"e", "explorer", kOpened.c_str(), failedManager.c_str()});
  for (const Case& t : cases) {
    auto c = std::make_shared<Calls>();
    Model m = press(withRows(3, fakeActions(c)), {"down"});
    // The action is a command: Update only asks for it.
    auto [asked, cmd] = m.Update(key(t.key));
    EXPECT_TRUE(c->log.empty()) << t.key;
    EXPECT_EQ(asked.results.status, "") << t.key;
    Model ok = testing::answer(asked, cmd).first;
    EXPECT_EQ(c->log, std::vector<std::string>{std::string(t.call) + " /datos/r1"});
    EXPECT_EQ(ok.results.status, std::string(t.ok) + "/datos/r1");
    EXPECT_FALSE(ok.results.statusErr);

    c->fail = base::Error("no encontrado");
    auto failed = answer(ok, ok.Update(key(t.key)).second).first;
    EXPECT_EQ(failed.results.status, std::string(t.failed) + "no encontrado");
    EXPECT_TRUE(failed.results.statusErr);
  }
}

TEST(Results, ApplicationRowsOpenTheirExecutable) {
  auto c = std::make_shared<Calls>();
  Model m = withRows(0, fakeActions(c));
  m.results.showApps({{"Editor", "/opt/editor", "/opt/editor/ed", "", ""}, {"Visor", "/opt/visor", "", "", ""}}, {});
  ASSERT_EQ(m.results.rows.size(), 2u);
  m = answer(m, m.Update(key("e")).second).first;
  m = press(m, {"down"});
  m = answer(m, m.Update(key("e")).second).first;
  EXPECT_EQ(c->log, (std::vector<std::string>{"showApp /opt/editor /opt/editor/ed", "showApp /opt/visor "}));
  EXPECT_EQ(m.results.status, kOpened + "/opt/visor");

  // The intent names the application of the selected row.
  ResultsStep step = m.results.Update(key("e"));
  EXPECT_EQ(step.intent.act, Intent::Act::Open);
  ASSERT_TRUE(step.intent.app);
  EXPECT_EQ(step.intent.app->Dir, "/opt/visor");

  // A failed application search leaves no rows and says why, in red.
  Results f = screenWith(0);
  f.searching = true;
  f.showApps({}, base::Error("sin registro"));
  EXPECT_TRUE(f.rows.empty());
  EXPECT_EQ(f.status, "No se pudieron buscar las apps: sin registro");
  EXPECT_TRUE(f.statusErr);
  EXPECT_FALSE(f.searching);
}

TEST(Choose, WithoutACdFileOpensTheFolderAndRemembersIt) {
  auto c = std::make_shared<Calls>();
  Model m = withRows(2, fakeActions(c));
  for (const char* k : {"enter", "right"}) {
    c->log.clear();
    auto [asked, cmd] = m.Update(key(k));
    // Opening and remembering are a command, off the event loop.
    EXPECT_TRUE(c->log.empty()) << k;
    auto [next, none] = answer(asked, cmd);
    EXPECT_FALSE(quits(none)) << k;
    EXPECT_EQ(c->log, (std::vector<std::string>{"explorer /datos/r0", "remember /datos/r0"})) << k;
    EXPECT_EQ(next.results.status, kOpened + "/datos/r0");
    EXPECT_FALSE(next.results.statusErr);
  }
}

TEST(Choose, WritesExactlyThePathAndQuits) {
  testutil::TempDir dir;
  const std::string file = dir.write("cd.txt", "viejo contenido más largo que la ruta\n");
  for (const std::string& path : {std::string("C:\\Users\\ana\\x"), std::string("/home/ana/Canción & co")}) {
    auto c = std::make_shared<Calls>();
    Model m = withRows(0, fakeActions(c));
    m.results.rows.add({path, ""});
    m.acts.writeCdFile = cdFileWriter(file);
    auto walk = watchedWalk();
    m.session.walk = walk;
    auto details = std::make_shared<base::CancelSource>();
    m.session.detailsSource = details;
    // The write is a command; the program ends once it has succeeded.
    auto [next, cmd] = m.Update(key("enter"));
    EXPECT_NE(readAll(file), path);
    EXPECT_TRUE(c->log.empty());
    EXPECT_FALSE(walk->source.cancelled());
    auto [done, quit] = answer(next, cmd);
    EXPECT_TRUE(quits(quit));
    EXPECT_TRUE(walk->source.cancelled());
    EXPECT_TRUE(details->cancelled());
    EXPECT_EQ(readAll(file), path);  // no line break, no byte-order mark
    EXPECT_EQ(c->log, std::vector<std::string>{"remember " + path});
  }
  EXPECT_EQ(std::filesystem::file_size(testutil::U8Path(file)), std::string("/home/ana/Canción & co").size());
#ifndef _WIN32
  const auto perms = std::filesystem::status(testutil::U8Path(file)).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
#endif
  // Nothing but the write is left beside the file.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(testutil::U8Path(dir.path()))) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(Choose, AnApplicationWritesItsFolderAndIsNotRemembered) {
  testutil::TempDir dir;
  auto c = std::make_shared<Calls>();
  Model m = withRows(0, fakeActions(c));
  m.results.showApps({{"Editor", "/opt/editor", "/opt/editor/ed", "", ""}}, {});
  m.acts.writeCdFile = cdFileWriter(dir.at("cd"));
  EXPECT_TRUE(quits(answer(m, m.Update(key("enter")).second).second));
  EXPECT_EQ(readAll(dir.at("cd")), "/opt/editor");
  EXPECT_TRUE(c->log.empty());
}

TEST(Choose, AFailedWriteIsReportedAndTheProgramGoesOn) {
  testutil::TempDir dir;
  auto c = std::make_shared<Calls>();
  Model m = withRows(1, fakeActions(c));
  const std::string file = dir.at("no-existe/cd.txt");
  m.acts.writeCdFile = cdFileWriter(file);
  auto walk = watchedWalk();
  m.session.walk = walk;
  auto [next, cmd] = answer(m, m.Update(key("enter")).second);
  EXPECT_FALSE(cmd);
  EXPECT_FALSE(walk->source.cancelled());
  // The file named is the one the user gave, not a temporary one beside it.
  const std::string& status = next.results.status;
  EXPECT_TRUE(status.starts_with("No se pudo guardar la carpeta elegida: " + file + ": ")) << status;
  EXPECT_EQ(status.find(".tmp"), std::string::npos) << status;
  EXPECT_TRUE(next.results.statusErr);
  EXPECT_FALSE(std::filesystem::exists(testutil::U8Path(file)));

  // Leaving without choosing writes nothing.
  Model q = withRows(1);
  q.acts.writeCdFile = cdFileWriter(dir.at("cd.txt"));
  EXPECT_TRUE(quits(q.Update(key("q")).second));
  EXPECT_FALSE(std::filesystem::exists(testutil::U8Path(dir.at("cd.txt"))));
}

TEST(Generations, LateBatchesNeverReachANewerList) {
  Model m = withRows(2);
  m.session.gen = 5;
  m.results.searching = true;
  auto walk = watchedWalk();
  m.session.walk = walk;
  auto [form, cmd] = m.Update(key("left"));
  EXPECT_TRUE(walk->source.cancelled());
  EXPECT_FALSE(form.session.walk);
  EXPECT_EQ(form.session.gen, 6);
  EXPECT_FALSE(form.results.searching);
  EXPECT_EQ(form.screen, Screen::Form);
  EXPECT_EQ(form.form.focus, Field::Term);

  // The abandoned walk's last batch and its end change nothing, not even
  // after a newer search has begun.
  Model newer = form;
  newer.session.gen++;
  newer.session.pending = std::make_shared<search::ResultQueue>(64);
  newer.results = newer.results.begin(form.results.query, "/otra", false, nullptr).first;
  for (const ResultsMsg& late : {ResultsMsg{5, {{"/viejo", ""}}, false}, ResultsMsg{5, {}, true}}) {
    auto [same, none] = newer.Update(late);
    EXPECT_TRUE(same.results.rows.empty());
    EXPECT_TRUE(same.results.searching);
    EXPECT_FALSE(none);
  }
  auto [fresh, next] = newer.Update(ResultsMsg{newer.session.gen, {{"/otra/a", ""}}, false});
  ASSERT_EQ(fresh.results.rows.size(), 1u);
  EXPECT_FALSE(next);  // the walk's command sends the next batches itself
  EXPECT_EQ(fresh.Update(ResultsMsg{newer.session.gen, {}, true}).first.results.searching, false);
}

// Remembered rows lead the list; the walk's rows of the same folders are
// not added again, its other rows follow below.
TEST(Remembered, LeadTheListAndTheWalkAddsEachFolderOnce) {
  Results r = screenWith(0);
  r.showRemembered({{"/datos/r7", ""}, {"/datos/web", "Node.js"}});
  r.append({{"/datos/r1", ""}, {"/datos/web", "Node.js"}, {"/datos/r2", ""}}, false);
  r.append({{"/datos/r7", ""}}, true);
  std::vector<std::string> paths;
  for (const auto& row : r.rows) paths.push_back(row.Path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/datos/r7", "/datos/web", "/datos/r1", "/datos/r2"}));
  EXPECT_EQ(r.remembered, 2u);
  EXPECT_EQ(r.cursor, 0);
  // A new search starts without them.
  EXPECT_EQ(r.begin(r.query, "/otra", false, nullptr).first.remembered, 0u);
}

// Should the look-up answer after the walk's first rows, the remembered rows
// still go on top: the walk's copies go, an untouched selection takes the
// first remembered folder, a moved one stays on its row.
TEST(Remembered, AnswerAfterTheFirstBatchStillGoesOnTop) {
  const std::vector<search::Result> found = {{"/datos/r30", ""}, {"/datos/lejos", ""}};
  Results untouched = screenWith(40);
  untouched.showRemembered(found);
  ASSERT_EQ(untouched.rows.size(), 41u);
  EXPECT_EQ(untouched.rows[0].Path, "/datos/r30");
  EXPECT_EQ(untouched.rows[1].Path, "/datos/lejos");
  EXPECT_EQ(untouched.rows[2].Path, "/datos/r0");
  EXPECT_EQ(untouched.rows[32].Path, "/datos/r31");
  EXPECT_EQ(untouched.cursor, 0);

  Results moved = screenWith(40);  // 17 rows shown
  moved.moveCursor(20);            // r20 selected, on the last row shown
  moved.showRemembered(found);
  EXPECT_EQ(moved.selected().Path, "/datos/r20");
  EXPECT_EQ(moved.cursor, 22);
  EXPECT_EQ(moved.cursor - moved.offset, 16);

  Results onIt = screenWith(40);
  onIt.moveCursor(30);
  onIt.showRemembered(found);
  EXPECT_EQ(onIt.cursor, 0);
  EXPECT_EQ(onIt.selected().Path, "/datos/r30");
}

TEST(Rows, CopiesDoNotSeeEachOthersAppends) {
  RowList a{{"/a", ""}};
  RowList b = a;
  a.append({{"/a2", ""}});
  b.add({"/b2", ""});
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(a[1].Path, "/a2");
  EXPECT_EQ(b[1].Path, "/b2");
  RowList c = b;
  c.clear();
  EXPECT_EQ(b[0].Path, "/a");
  EXPECT_TRUE(c.empty());
}

// The batches of a walk's command, run to its end while a walk sends
// `count` results into a queue of `capacity` and closes it.
std::vector<ResultsMsg> batchesOf(std::size_t capacity, int count) {
  auto q = std::make_shared<search::ResultQueue>(capacity);
  std::thread walk([q, count] {
    for (int i = 0; i < count; ++i) q->send({"/r" + std::to_string(i), ""}, {});
    q->close();
  });
  std::vector<ResultsMsg> out;
  for (Msg& m : run(waitForResults(q, 3))) out.push_back(std::get<ResultsMsg>(std::move(m)));
  walk.join();
  return out;
}

// One command takes every batch of the walk, each of 1 to 500 results, in
// the walk's order; the last says done, also when it brings nothing. A queue
// far smaller than a batch is drained as it fills.
TEST(WaitForResults, BatchesAtMost500InOrderAndEndsWithTheQueue) {
  for (std::size_t capacity : {std::size_t{4}, std::size_t{64}, std::size_t{2000}}) {
    for (int count : {0, 1, 500, 1234}) {
      const std::vector<ResultsMsg> batches = batchesOf(capacity, count);
      ASSERT_FALSE(batches.empty());
      int next = 0;
      for (std::size_t i = 0; i < batches.size(); ++i) {
        const ResultsMsg& b = batches[i];
        const bool last = i + 1 == batches.size();
        EXPECT_EQ(b.gen, 3);
        EXPECT_EQ(b.done, last) << capacity << " " << count << " " << i;
        EXPECT_LE(b.results.size(), 500u);
        if (!last) {
          EXPECT_GE(b.results.size(), 1u);
        }
        for (const search::Result& r : b.results) EXPECT_EQ(r.Path, "/r" + std::to_string(next++));
      }
      EXPECT_EQ(next, count) << capacity;
    }
  }
}

TEST(WaitForResults, SendsABatchSoonAfterItsFirstResultAndNothingBefore) {
  auto q = std::make_shared<search::ResultQueue>(64);
  std::mutex mu;
  std::condition_variable arrived;
  std::vector<ResultsMsg> sent;
  auto keep = [&](Msg m) {
    std::lock_guard lock(mu);
    sent.push_back(std::get<ResultsMsg>(std::move(m)));
    arrived.notify_all();
  };
  // Run the way the event loop runs it: each batch handed over as it is sent.
  const Cmd cmd = waitForResults(q, 1);
  std::thread runner([&] { keep(cmd.impl()->stream(keep)); });
  auto count = [&] {
    std::lock_guard lock(mu);
    return sent.size();
  };
  // While the walk finds nothing, nothing is sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(count(), 0u);
  q->send({"/uno", ""}, {});
  {
    // The walk goes on without finding more: the batch goes out on its timer.
    std::unique_lock lock(mu);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !sent.empty(); }));
    ASSERT_EQ(sent[0].results.size(), 1u);
    EXPECT_FALSE(sent[0].done);
  }
  q->send({"/dos", ""}, {});
  q->close();
  runner.join();
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_EQ(sent[1].results.size(), 1u);
  EXPECT_EQ(sent[1].results[0].Path, "/dos");
  EXPECT_TRUE(sent[1].done);
}

// A time whose local wall clock reads `y-m-d h:min`.
base::Time localTime(int y, unsigned mo, unsigned d, int h, int min) {
  using namespace std::chrono;
  const sys_seconds wall = sys_days(year_month_day(year(y), month(mo), day(d))) + hours(h) + minutes(min);
  const std::int64_t asUtc = wall.time_since_epoch().count();
  return base::Time(seconds(asUtc - period::LocalZone(asUtc)) + seconds(13));
}

TEST(Details, TheDateIsOnTheLocalClock) {
  const std::pair<base::Time, std::string> cases[] = {
      {localTime(2024, 3, 5, 17, 42), "05/03/2024 17:42"},
      {localTime(1999, 12, 31, 0, 7), "31/12/1999 00:07"},
  };
  for (const auto& [t, want] : cases) {
    Results r;
    r.showDetails("/x/uno", {}, t, {});
    EXPECT_EQ(r.status, "uno: 0 bytes en 0 archivos · modificada el " + want);
  }
}

TEST(Details, MeasuresTheSelectedFolder) {
  testutil::TempDir dir;
  dir.write("uno/a.txt", "hola");
  dir.mkdir("vacía");
  const base::Time when = localTime(2024, 3, 5, 17, 42);
  ASSERT_TRUE(testutil::SetModTime(
      dir.at("uno"), std::chrono::system_clock::time_point(
                         std::chrono::duration_cast<std::chrono::system_clock::duration>(when.time_since_epoch()))));
  Model m = withRows(0);
  for (const char* name : {"uno", "vacía", "falta"}) m.results.rows.add({dir.at(name), ""});

  auto [asked, cmd] = m.Update(key("d"));
  EXPECT_EQ(asked.results.status, "Calculando el tamaño de uno...");
  EXPECT_FALSE(asked.results.statusErr);
  EXPECT_TRUE(asked.session.detailsSource);
  EXPECT_EQ(asked.session.detailsGen, 1);
  auto msgs = run(cmd);
  ASSERT_EQ(msgs.size(), 1u);
  Model shown = asked.Update(msgs[0]).first;
  EXPECT_EQ(shown.results.status, "uno: 4 bytes en 1 archivo · modificada el 05/03/2024 17:42");
  EXPECT_FALSE(shown.results.statusErr);

  auto [empty, emptyCmd] = press(shown, {"down"}).Update(key("d"));
  EXPECT_EQ(empty.Update(run(emptyCmd)[0]).first.results.status.find("vacía: 0 bytes en 0 archivos · modificada el "),
            0u);

  auto [missing, missingCmd] = press(shown, {"end"}).Update(key("d"));
  Model failed = missing.Update(run(missingCmd)[0]).first;
  EXPECT_EQ(failed.results.status.find("No se pudo leer falta: "), 0u) << failed.results.status;
  EXPECT_TRUE(failed.results.statusErr);

  // Unreadable folders met while measuring are counted, not an error.
  Model denied = asked.Update(DetailsMsg{asked.session.detailsGen, dir.at("uno"), {2048, 1234, 3}, when, {}}).first;
  EXPECT_EQ(denied.results.status,
            "uno: 2.0 KB en 1,234 archivos · modificada el 05/03/2024 17:42 · 3 carpetas sin acceso");
}

TEST(Details, OnlyTheLatestRequestIsShown) {
  Model m = withRows(2);
  auto [one, cmd1] = m.Update(key("d"));
  // The first request's computation is cancelled by the second.
  const std::shared_ptr<base::CancelSource> firstSource = one.session.detailsSource;
  auto [two, cmd2] = press(one, {"down"}).Update(key("d"));
  EXPECT_TRUE(firstSource->cancelled());
  EXPECT_FALSE(two.session.detailsSource->cancelled());
  EXPECT_EQ(two.session.detailsGen, one.session.detailsGen + 1);

  const DetailsMsg second{two.session.detailsGen, "/datos/r1", {}, localTime(2020, 1, 2, 3, 4), {}};
  const DetailsMsg first{one.session.detailsGen, "/datos/r0", {}, localTime(2020, 1, 2, 3, 4), {}};
  // Answered out of order: the late first answer changes nothing.
  Model shown = two.Update(second).first;
  EXPECT_EQ(shown.results.status.find("r1: "), 0u);
  EXPECT_EQ(shown.Update(first).first.results.status, shown.results.status);
  // And in order: the first answer is dropped as well.
  EXPECT_EQ(two.Update(first).first.results.status, two.results.status);
  (void)cmd1;
  (void)cmd2;
}

TEST(Results, APasteIsNoKey) {
  auto c = std::make_shared<Calls>();
  Model m = withRows(3, fakeActions(c));
  for (const char* text : {"q", "e", "d", "v", "esc", "enter", "left"}) {
    auto [next, cmd] = m.Update(termui::KeyMsg{termui::KeyType::Paste, text});
    EXPECT_FALSE(cmd) << text;
    EXPECT_EQ(next.screen, Screen::Results) << text;
    EXPECT_EQ(next.results.status, "") << text;
  }
  EXPECT_TRUE(c->log.empty());
}

}  // namespace
}  // namespace tui
