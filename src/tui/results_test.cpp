#include <gtest/gtest.h>

#include <filesystem>
#include <future>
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
  // The command line's writer: the whole file replaced, owner-only.
  a.writeChoice = [](const std::string&) { return base::Error("sin archivo"); };
  return a;
}

Model withRows(int n, const Actions& acts = {}, int height = 24) {
  Model m = newModel("", {{"Raíz", "/"}}, acts);
  m.screen = ScreenResults;
  m.height = height;
  for (int i = 0; i < n; ++i) m.results.push_back({"/datos/r" + std::to_string(i), ""});
  return m;
}

std::string readAll(const std::string& path) {
  auto text = platform::ReadBounded(path, 1 << 20);
  return text ? *text : "<" + text.error().message() + ">";
}

TEST(Results, ListHeight) {
  for (auto [height, want] : std::vector<std::pair<int, int>>{{24, 17}, {9, 2}, {8, 1}, {3, 1}, {0, 1}}) {
    Model m = withRows(0);
    m.height = height;
    EXPECT_EQ(m.listHeight(), want) << height;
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
  Model m = withRows(100);
  for (const Step& s : steps) {
    m = press(m, {s.key});
    EXPECT_EQ(m.cursor, s.cursor) << s.key;
    EXPECT_EQ(m.offset, s.offset) << s.key;
  }
  // Rows appended while the walk runs move neither the selection nor the view.
  m = press(m, {"end"});
  m.searching = true;
  m.pending = std::make_shared<search::ResultQueue>(64);
  m = m.Update(ResultsMsg{m.gen, {{"/nuevo", ""}}, false}).first;
  EXPECT_EQ(m.results.size(), 101u);
  EXPECT_EQ(m.cursor, 99);
  EXPECT_EQ(m.offset, 83);
}

TEST(Results, AnEmptyListIgnoresEveryKeyButTheWaysOut) {
  auto c = std::make_shared<Calls>();
  const Model m = withRows(0, fakeActions(c));
  for (const char* k : {"up", "down", "pgup", "pgdown", "home", "end", "enter", "right", "e", "c", "v", "t", "d"}) {
    auto [next, cmd] = m.Update(key(k));
    EXPECT_FALSE(cmd) << k;
    EXPECT_EQ(next.status, "") << k;
    EXPECT_EQ(next.detailsGen, 0) << k;
    EXPECT_EQ(next.screen, ScreenResults) << k;
  }
  EXPECT_TRUE(c->log.empty());
  EXPECT_EQ(m.Update(key("left")).first.screen, ScreenForm);
  EXPECT_EQ(m.Update(key("backspace")).first.screen, ScreenForm);
  EXPECT_TRUE(quits(m.Update(key("q")).second));
  EXPECT_TRUE(quits(m.Update(key("esc")).second));
}

TEST(Results, CapitalLettersDoNothing) {
  auto c = std::make_shared<Calls>();
  const Model m = withRows(3, fakeActions(c));
  for (const char* k : {"Q", "E", "C", "V", "T", "D"}) {
    auto [next, cmd] = m.Update(key(k));
    EXPECT_FALSE(cmd) << k;
    EXPECT_EQ(next.status, "") << k;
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
    auto [ok, cmd] = m.Update(key(t.key));
    EXPECT_FALSE(cmd);
    EXPECT_EQ(c->log, std::vector<std::string>{std::string(t.call) + " /datos/r1"});
    EXPECT_EQ(ok.status, std::string(t.ok) + "/datos/r1");
    EXPECT_FALSE(ok.statusErr);

    c->fail = base::Error("no encontrado");
    auto failed = ok.Update(key(t.key)).first;
    EXPECT_EQ(failed.status, std::string(t.failed) + "no encontrado");
    EXPECT_TRUE(failed.statusErr);
  }
}

TEST(Results, ApplicationRowsOpenTheirExecutable) {
  auto c = std::make_shared<Calls>();
  Model m = withRows(0, fakeActions(c));
  m.showApps({{"Editor", "/opt/editor", "/opt/editor/ed", "", ""}, {"Visor", "/opt/visor", "", "", ""}}, {});
  ASSERT_EQ(m.results.size(), 2u);
  m = press(m, {"e", "down", "e"});
  EXPECT_EQ(c->log, (std::vector<std::string>{"showApp /opt/editor /opt/editor/ed", "showApp /opt/visor "}));
  EXPECT_EQ(m.status, kOpened + "/opt/visor");

  // A failed application search leaves no rows and says why, in red.
  Model f = withRows(0);
  f.showApps({}, base::Error("sin registro"));
  EXPECT_TRUE(f.results.empty());
  EXPECT_EQ(f.status, "No se pudieron buscar las apps: sin registro");
  EXPECT_TRUE(f.statusErr);
  EXPECT_FALSE(f.searching);
}

TEST(Choose, WithoutACdFileOpensTheFolderAndRemembersIt) {
  auto c = std::make_shared<Calls>();
  Model m = withRows(2, fakeActions(c));
  for (const char* k : {"enter", "right"}) {
    c->log.clear();
    auto [next, cmd] = m.Update(key(k));
    EXPECT_EQ(c->log, (std::vector<std::string>{"explorer /datos/r0"})) << k;
    // Remembering is a command of its own, off the event loop.
    EXPECT_FALSE(quits(cmd)) << k;
    EXPECT_EQ(c->log, (std::vector<std::string>{"explorer /datos/r0", "remember /datos/r0"})) << k;
    EXPECT_EQ(next.status, kOpened + "/datos/r0");
    EXPECT_FALSE(next.statusErr);
  }
}

TEST(Choose, WritesExactlyThePathAndQuits) {
  testutil::TempDir dir;
  const std::string file = dir.write("cd.txt", "viejo contenido más largo que la ruta\n");
  for (const std::string& path : {std::string("C:\\Users\\ana\\x"), std::string("/home/ana/Canción & co")}) {
    auto c = std::make_shared<Calls>();
    Model m = withRows(0, fakeActions(c));
    m.results.push_back({path, ""});
    m.cdFile = file;
    m.acts.writeChoice = [file](const std::string& p) { return platform::WriteFileAtomic(file, p, 0600); };
    auto walk = watchedWalk();
    m.walk = walk;
    int cancels = 0;
    m.detailsCancel = [&] { ++cancels; };
    // The write is a command; the program ends once it has succeeded.
    auto [next, cmd] = m.Update(key("enter"));
    EXPECT_EQ(next.chosen, "");
    EXPECT_FALSE(walk->source.cancelled());
    auto [done, quit] = answer(next, cmd);
    EXPECT_TRUE(quits(quit));
    EXPECT_EQ(done.chosen, path);
    EXPECT_TRUE(walk->source.cancelled());
    EXPECT_EQ(cancels, 1);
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
  m.showApps({{"Editor", "/opt/editor", "/opt/editor/ed", "", ""}}, {});
  m.cdFile = dir.at("cd");
  m.acts.writeChoice = [file = m.cdFile](const std::string& p) { return platform::WriteFileAtomic(file, p, 0600); };
  EXPECT_TRUE(quits(answer(m, m.Update(key("enter")).second).second));
  EXPECT_EQ(readAll(m.cdFile), "/opt/editor");
  EXPECT_TRUE(c->log.empty());
}

TEST(Choose, AFailedWriteIsReportedAndTheProgramGoesOn) {
  testutil::TempDir dir;
  auto c = std::make_shared<Calls>();
  Model m = withRows(1, fakeActions(c));
  m.cdFile = dir.at("no-existe/cd.txt");
  m.acts.writeChoice = [file = m.cdFile](const std::string& p) { return platform::WriteFileAtomic(file, p, 0600); };
  auto walk = watchedWalk();
  m.walk = walk;
  auto [next, cmd] = answer(m, m.Update(key("enter")).second);
  EXPECT_FALSE(cmd);
  EXPECT_FALSE(walk->source.cancelled());
  // The file named is the one the user gave, not a temporary one beside it.
  EXPECT_TRUE(next.status.starts_with("No se pudo guardar la carpeta elegida: " + m.cdFile + ": ")) << next.status;
  EXPECT_EQ(next.status.find(".tmp"), std::string::npos) << next.status;
  EXPECT_TRUE(next.statusErr);
  EXPECT_FALSE(std::filesystem::exists(testutil::U8Path(m.cdFile)));

  // Leaving without choosing writes nothing.
  Model q = withRows(1);
  q.cdFile = dir.at("cd.txt");
  EXPECT_TRUE(quits(q.Update(key("q")).second));
  EXPECT_FALSE(std::filesystem::exists(testutil::U8Path(q.cdFile)));
}

TEST(Generations, LateBatchesNeverReachANewerList) {
  Model m = withRows(2);
  m.gen = 5;
  m.searching = true;
  auto walk = watchedWalk();
  m.walk = walk;
  auto [form, cmd] = m.Update(key("left"));
  EXPECT_TRUE(walk->source.cancelled());
  EXPECT_FALSE(form.walk);
  EXPECT_EQ(form.gen, 6);
  EXPECT_FALSE(form.searching);
  EXPECT_EQ(form.screen, ScreenForm);
  EXPECT_EQ(form.focus, FieldTerm);

  // The abandoned walk's last batch and its end change nothing, not even
  // after a newer search has begun.
  Model newer = form.begin(form.query, "/otra");
  newer.pending = std::make_shared<search::ResultQueue>(64);
  for (const ResultsMsg& late : {ResultsMsg{5, {{"/viejo", ""}}, false}, ResultsMsg{5, {}, true}}) {
    auto [same, none] = newer.Update(late);
    EXPECT_TRUE(same.results.empty());
    EXPECT_TRUE(same.searching);
    EXPECT_FALSE(none);
  }
  auto [fresh, next] = newer.Update(ResultsMsg{newer.gen, {{"/otra/a", ""}}, false});
  ASSERT_EQ(fresh.results.size(), 1u);
  EXPECT_TRUE(next);  // waits for the next batch
  EXPECT_EQ(fresh.Update(ResultsMsg{newer.gen, {}, true}).first.searching, false);
}

TEST(Rows, CopiesDoNotSeeEachOthersAppends) {
  RowList a{{"/a", ""}};
  RowList b = a;
  a.append({{"/a2", ""}});
  b.push_back({"/b2", ""});
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(a[1].Path, "/a2");
  EXPECT_EQ(b[1].Path, "/b2");
  RowList c = b;
  c.clear();
  EXPECT_EQ(b[0].Path, "/a");
  EXPECT_TRUE(c.empty());
}

TEST(WaitForResults, BatchesAtMost500AndEndsWithTheQueue) {
  auto q = std::make_shared<search::ResultQueue>(1000);
  for (int i = 0; i < 600; ++i) q->send({"/r" + std::to_string(i), ""}, {});
  q->close();
  auto first = std::any_cast<ResultsMsg>(waitForResults(q, 3).Run());
  EXPECT_EQ(first.gen, 3);
  EXPECT_EQ(first.results.size(), 500u);
  EXPECT_FALSE(first.done);
  auto second = std::any_cast<ResultsMsg>(waitForResults(q, 3).Run());
  EXPECT_EQ(second.results.size(), 100u);
  EXPECT_EQ(second.results.back().Path, "/r599");
  EXPECT_TRUE(second.done);
  auto end = std::any_cast<ResultsMsg>(waitForResults(q, 3).Run());
  EXPECT_TRUE(end.results.empty());
  EXPECT_TRUE(end.done);
}

TEST(WaitForResults, SendsABatchSoonAfterItsFirstResultAndNothingBefore) {
  auto q = std::make_shared<search::ResultQueue>(64);
  auto answer = std::async(std::launch::async, [q] { return std::any_cast<ResultsMsg>(waitForResults(q, 1).Run()); });
  // While the walk finds nothing, nothing is sent.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
  q->send({"/uno", ""}, {});
  // The walk goes on without finding more: the batch goes out on its timer.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto msg = answer.get();
  EXPECT_EQ(msg.results.size(), 1u);
  EXPECT_FALSE(msg.done);
  q->close();
}

// A time whose local wall clock reads `y-m-d h:min`.
base::Time localTime(int y, unsigned mo, unsigned d, int h, int min) {
  using namespace std::chrono;
  const sys_seconds wall = sys_days(year_month_day(year(y), month(mo), day(d))) + hours(h) + minutes(min);
  const std::int64_t asUtc = wall.time_since_epoch().count();
  return base::Time(seconds(asUtc - period::LocalZone(asUtc)) + seconds(13));
}

TEST(Details, DateFormat) {
  EXPECT_EQ(formatDate(localTime(2024, 3, 5, 17, 42)), "05/03/2024 17:42");
  EXPECT_EQ(formatDate(localTime(1999, 12, 31, 0, 7)), "31/12/1999 00:07");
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
  for (const char* name : {"uno", "vacía", "falta"}) m.results.push_back({dir.at(name), ""});

  auto [asked, cmd] = m.Update(key("d"));
  EXPECT_EQ(asked.status, "Calculando el tamaño de uno...");
  EXPECT_FALSE(asked.statusErr);
  EXPECT_TRUE(asked.detailsCancel);
  auto msgs = run(cmd);
  ASSERT_EQ(msgs.size(), 1u);
  Model shown = asked.Update(msgs[0]).first;
  EXPECT_EQ(shown.status, "uno: 4 bytes en 1 archivo · modificada el 05/03/2024 17:42");
  EXPECT_FALSE(shown.statusErr);

  auto [empty, emptyCmd] = press(shown, {"down"}).Update(key("d"));
  EXPECT_EQ(empty.Update(run(emptyCmd)[0]).first.status.find("vacía: 0 bytes en 0 archivos · modificada el "), 0u);

  auto [missing, missingCmd] = press(shown, {"end"}).Update(key("d"));
  Model failed = missing.Update(run(missingCmd)[0]).first;
  EXPECT_EQ(failed.status.find("No se pudo leer falta: "), 0u) << failed.status;
  EXPECT_TRUE(failed.statusErr);

  // Unreadable folders met while measuring are counted, not an error.
  Model denied = asked;
  denied.showDetails(DetailsMsg{asked.detailsGen, dir.at("uno"), {2048, 1234, 3}, when, {}});
  EXPECT_EQ(denied.status, "uno: 2.0 KB en 1,234 archivos · modificada el 05/03/2024 17:42 · 3 carpetas sin acceso");
}

TEST(Details, OnlyTheLatestRequestIsShown) {
  Model m = withRows(2);
  bool firstCancelled = false;
  auto [one, cmd1] = m.Update(key("d"));
  // The first request's computation is cancelled by the second.
  one.detailsCancel = [&, inner = one.detailsCancel] {
    firstCancelled = true;
    inner();
  };
  auto [two, cmd2] = press(one, {"down"}).Update(key("d"));
  EXPECT_TRUE(firstCancelled);
  EXPECT_EQ(two.detailsGen, one.detailsGen + 1);

  const DetailsMsg second{two.detailsGen, "/datos/r1", {}, localTime(2020, 1, 2, 3, 4), {}};
  const DetailsMsg first{one.detailsGen, "/datos/r0", {}, localTime(2020, 1, 2, 3, 4), {}};
  // Answered out of order: the late first answer changes nothing.
  Model shown = two.Update(second).first;
  EXPECT_EQ(shown.status.find("r1: "), 0u);
  EXPECT_EQ(shown.Update(first).first.status, shown.status);
  // And in order: the first answer is dropped as well.
  EXPECT_EQ(two.Update(first).first.status, two.status);
  (void)cmd1;
  (void)cmd2;
}

TEST(Results, APasteIsNoKey) {
  auto c = std::make_shared<Calls>();
  Model m = withRows(3, fakeActions(c));
  for (const char* text : {"q", "e", "d", "v", "esc", "enter", "left"}) {
    auto [next, cmd] = m.Update(termui::KeyMsg{termui::KeyType::Paste, text});
    EXPECT_FALSE(cmd) << text;
    EXPECT_EQ(next.screen, ScreenResults) << text;
    EXPECT_EQ(next.status, "") << text;
  }
  EXPECT_TRUE(c->log.empty());
}

}  // namespace
}  // namespace tui
