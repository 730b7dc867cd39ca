#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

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
using testing::settle;

std::vector<Location> places() { return {{"Perfil de usuario", "C:\\Users\\Ana"}, {"Documentos", "/home/ana/Docs"}}; }

TEST(Apply, PresetsTheFormWithoutSearching) {
  StartOptions o;
  o.Search.Scope.Root = "/home/ana/Docs//";  // the listed location with trailing separators
  o.Search.Scope.Hidden = true;
  o.Search.Scope.Exclude = {"node_modules"};
  Model m = newModel("1.4.0", places(), {}).apply(o);
  EXPECT_EQ(m.form.locations.size(), 2u);
  EXPECT_EQ(m.form.locIndex, 1);
  EXPECT_TRUE(m.form.hidden);
  EXPECT_EQ(m.form.exclude, std::vector<std::string>{"node_modules"});
  EXPECT_EQ(m.screen, Screen::Form);
  EXPECT_FALSE(m.initCmd);
  EXPECT_EQ(m.session.gen, 0);

  // Letter case counts on Linux only.
  o.Search.Scope.Root = "/home/ana/docs";
  m = newModel("1.4.0", places(), {}).apply(o);
#ifdef _WIN32
  EXPECT_EQ(m.form.locations.size(), 2u);
  EXPECT_EQ(m.form.locIndex, 1);
#else
  ASSERT_EQ(m.form.locations.size(), 3u);
  EXPECT_EQ(m.form.locations[0].Path, "/home/ana/docs");
#endif

  o.Search.Scope.Root = "/srv/datos";
  m = newModel("1.4.0", places(), {}).apply(o);
  ASSERT_EQ(m.form.locations.size(), 3u);
  EXPECT_EQ(m.form.locations[0].Name, "Carpeta elegida");
  EXPECT_EQ(m.form.locations[0].Path, "/srv/datos");
  EXPECT_EQ(m.form.locIndex, 0);
}

TEST(Apply, PeriodsSelectOrAddADateEntry) {
  struct Case {
    const char* modified;
    const char* label;
    std::size_t entries;
  };
  const Case cases[] = {{"AYER", "Ayer", 5}, {"ayer", "Ayer", 5}, {"Semana", "Últimos 7 días", 5}, {"3d", "3d", 6}};
  for (const Case& c : cases) {
    StartOptions o;
    o.Search.Period = c.modified;
    o.Search.Kind = query::Kind::Folders;
    Model m = newModel("", {}, {}).apply(o);
    EXPECT_EQ(m.form.dates.size(), c.entries) << c.modified;
    EXPECT_EQ(m.form.dates[static_cast<std::size_t>(m.form.dateIndex)].label, c.label) << c.modified;
    // A period asks for a search at once; with no locations it is refused on the form.
    EXPECT_EQ(m.form.formErr, "No hay ubicaciones disponibles para buscar.") << c.modified;
  }
  EXPECT_EQ(kDefaultDates.size(), 5u);  // the copy grew, not the shared list
}

TEST(Apply, ATermOrAKindStartsTheSearchAtOnce) {
  testutil::TempDir dir;
  dir.mkdir("uno/tesis final");
  StartOptions o;
  o.Search.Term = "tesis";
  o.Search.Scope.Root = dir.path();
  Model m = newModel("1.4.0", places(), {}).apply(o);
  EXPECT_EQ(m.form.input.Value(), "tesis");
  EXPECT_EQ(m.form.input.Cursor(), 5);
  EXPECT_EQ(m.screen, Screen::Results);
  EXPECT_TRUE(m.results.searching);
  ASSERT_TRUE(m.initCmd);
  Model done = settle(m, m.initCmd);
  ASSERT_EQ(done.results.rows.size(), 1u);
  EXPECT_EQ(done.results.rows[0].Path, dir.at("uno/tesis final"));

  // Projects without a term start too.
  StartOptions p;
  p.Search.Kind = query::Kind::Projects;
  p.Search.Scope.Root = dir.path();
  m = newModel("1.4.0", places(), {}).apply(p);
  EXPECT_EQ(m.form.kind(), query::Kind::Projects);
  EXPECT_EQ(m.screen, Screen::Results);
  EXPECT_EQ(settle(m, m.initCmd).results.rows.size(), 0u);
}

TEST(Update, AnswersOfAnOlderGenerationAreDropped) {
  testutil::TempDir dir;
  for (int i = 0; i < 3; ++i) dir.mkdir("x" + std::to_string(i));
  Model m = newModel("", {{"T", dir.path()}}, {});
  m.form.input.SetValue("x");
  auto [first, firstCmd] = m.Update(key("enter"));
  EXPECT_EQ(first.session.gen, 1);

  // Back to the form: the walk is cancelled and the generation moves on.
  auto [back, backCmd] = first.Update(key("left"));
  EXPECT_EQ(back.screen, Screen::Form);
  EXPECT_EQ(back.session.gen, 2);
  EXPECT_FALSE(back.session.walk);
  EXPECT_FALSE(back.results.searching);
  EXPECT_EQ(back.form.focus, Field::Term);
  EXPECT_TRUE(back.form.input.Focused());

  // A new search; the old wait's answers (results and its final one) change nothing.
  auto [second, secondCmd] = back.Update(key("enter"));
  EXPECT_EQ(second.session.gen, 3);
  Model after = settle(second, firstCmd);
  EXPECT_TRUE(after.results.rows.empty());
  EXPECT_TRUE(after.results.searching);

  ResultsMsg stale{2, {{"/x", ""}}, true};
  EXPECT_TRUE(second.Update(stale).first.results.rows.empty());
  AppsMsg staleApps{1, {apps::App{"A", "/a", "", "", ""}}, {}};
  EXPECT_TRUE(second.Update(staleApps).first.results.rows.empty());
  // An action's answer for a row of an abandoned search changes nothing either.
  EXPECT_EQ(second.Update(ActedMsg{1, "Ruta copiada: /x", false}).first.results.status, "");

  EXPECT_EQ(settle(second, secondCmd).results.rows.size(), 3u);
}

TEST(Update, BatchesAppendAndTheLastEndsTheSearch) {
  Model m = newModel("", places(), {});
  m.session.gen = 4;
  m.results.searching = true;
  m.session.pending = std::make_shared<search::ResultQueue>(4);
  auto [one, none] = m.Update(ResultsMsg{4, {{"/a", ""}, {"/b", "Go"}}, false});
  EXPECT_EQ(one.results.rows.size(), 2u);
  EXPECT_TRUE(one.results.searching);
  EXPECT_FALSE(none);  // the walk's command sends the next batches itself

  Model done = one.Update(ResultsMsg{4, {{"/c", ""}}, true}).first;
  EXPECT_EQ(done.results.rows.size(), 3u);
  EXPECT_EQ(done.results.rows[2].Path, "/c");
  EXPECT_FALSE(done.results.searching);
}

TEST(Update, CtrlCStopsTheWalkAndQuitsOnEitherScreen) {
  for (tui::Screen s : {Screen::Form, Screen::Results}) {
    Model m = newModel("", places(), {});
    m.screen = s;
    auto walk = testing::watchedWalk();
    m.session.walk = walk;
    auto details = std::make_shared<base::CancelSource>();
    m.session.detailsSource = details;
    auto [next, cmd] = m.Update(key("ctrl+c"));
    EXPECT_TRUE(quits(cmd));
    EXPECT_TRUE(walk->source.cancelled());
    EXPECT_TRUE(details->cancelled());
    EXPECT_FALSE(next.session.walk);
  }
}

TEST(Update, ResultsScreenKeys) {
  Model m = newModel("", places(), {});
  m.screen = Screen::Results;
  m.results.height = 10;  // three rows shown
  for (int i = 0; i < 6; ++i) m.results.rows.add({"/r" + std::to_string(i), ""});

  m = press(m, {"down", "down", "down"});
  EXPECT_EQ(m.results.cursor, 3);
  EXPECT_EQ(m.results.offset, 1);
  m = press(m, {"end"});
  EXPECT_EQ(m.results.cursor, 5);
  EXPECT_EQ(m.results.offset, 3);
  m = press(m, {"pgup"});
  EXPECT_EQ(m.results.cursor, 2);
  EXPECT_EQ(m.results.offset, 2);
  m = press(m, {"home", "up"});
  EXPECT_EQ(m.results.cursor, 0);
  EXPECT_EQ(m.results.offset, 0);

  for (const char* k : {"q", "esc"}) {
    auto walk = testing::watchedWalk();
    m.session.walk = walk;
    auto [next, cmd] = m.Update(key(k));
    EXPECT_TRUE(quits(cmd)) << k;
    EXPECT_TRUE(walk->source.cancelled()) << k;
  }
  auto [next, cmd] = m.Update(key("Q"));
  EXPECT_FALSE(quits(cmd));
}

TEST(Update, WindowSizeAndTicks) {
  Model m = newModel("", places(), {});
  EXPECT_EQ(m.form.width, 80);
  EXPECT_EQ(m.results.width, 80);
  EXPECT_EQ(m.results.height, 24);
  EXPECT_EQ(m.form.input.width, 60);
  m = m.Update(termui::WindowSizeMsg{100, 40}).first;
  EXPECT_EQ(m.form.input.width, 80);
  EXPECT_EQ(m.results.width, 100);
  m = m.Update(termui::WindowSizeMsg{25, 10}).first;
  EXPECT_EQ(m.form.input.width, 10);
  EXPECT_EQ(m.form.width, 25);
  EXPECT_EQ(m.results.height, 10);

  // A tick after the search ended stops the chain of ticks.
  m.results.ticking = true;
  m.results.searching = false;
  auto [stopped, none] = m.Update(termui::SpinnerTickMsg{});
  EXPECT_FALSE(stopped.results.ticking);
  EXPECT_FALSE(none);

  // A search already ticking gets no second chain; one at rest starts one.
  m.results.ticking = true;
  EXPECT_FALSE(m.results.begin({}, "/", false, nullptr).second);
  m.results.ticking = false;
  auto [started, tick] = m.results.begin({}, "/", false, nullptr);
  EXPECT_TRUE(started.ticking);
  EXPECT_EQ(run(tick).size(), 1u);
}

TEST(Update, InitBlinksAndRunsTheStartUpSearch) {
  Model m = newModel("", places(), {});
  EXPECT_EQ(run(m.Init()).size(), 1u);
  m.initCmd = Cmd([] { return ResultsMsg{7, {}, true}; });
  auto msgs = run(m.Init());
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<ResultsMsg>(msgs[0]) || std::holds_alternative<ResultsMsg>(msgs[1]));
}

// The root's routing: every intent of the results screen becomes the right
// action, called by a command and never during Update.
TEST(Routing, IntentsBecomeActionsInCommands) {
  auto log = std::make_shared<std::vector<std::string>>();
  Actions acts;
  auto op = [log](const char* name) {
    return [log, name](const std::string& p) {
      log->push_back(std::string(name) + " " + p);
      return base::Error();
    };
  };
  acts.explorer = op("explorer");
  acts.editor = op("editor");
  acts.terminal = op("terminal");
  acts.copyPath = op("copy");
  acts.showApp = [log](const std::string& dir, const std::string& exe) {
    log->push_back("showApp " + dir + " " + exe);
    return base::Error();
  };
  acts.remember = [log](const std::string& p) { log->push_back("remember " + p); };
  acts.findApps = [log](const apps::NameFilter&) -> base::Result<std::vector<apps::App>> {
    log->push_back("findApps");
    return std::vector<apps::App>{};
  };
  // With a writer of the change-directory file, Enter enters the folder.
  Actions withCdFile = acts;
  withCdFile.writeCdFile = [log](const std::string& p) {
    log->push_back("write " + p);
    return base::Error();
  };
  EXPECT_FALSE(newModel("", places(), acts).results.entersFolder);
  EXPECT_TRUE(newModel("", places(), withCdFile).results.entersFolder);

  struct Case {
    const char* key;
    bool cdFile;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"e", false, {"explorer /datos/b"}},
      {"v", false, {"editor /datos/b"}},
      {"t", false, {"terminal /datos/b"}},
      {"c", false, {"copy /datos/b"}},
      {"enter", false, {"explorer /datos/b", "remember /datos/b"}},
      {"enter", true, {"remember /datos/b", "write /datos/b"}},
  };
  for (const Case& c : cases) {
    Model m = newModel("", places(), c.cdFile ? withCdFile : acts);
    m.screen = Screen::Results;
    m.results.rows = {{"/datos/a", ""}, {"/datos/b", ""}};
    m = press(m, {"down"});
    log->clear();
    auto [next, cmd] = m.Update(key(c.key));
    EXPECT_TRUE(log->empty()) << c.key;
    ASSERT_TRUE(cmd) << c.key;
    run(cmd);
    EXPECT_EQ(*log, c.want) << c.key;
  }

  // An application row: opening shows its executable; choosing records nothing.
  Model m = newModel("", places(), acts);
  m.screen = Screen::Results;
  m.results.showApps({{"Ed", "/opt/ed", "/opt/ed/ed", "", ""}}, {});
  for (const char* k : {"e", "enter"}) {
    log->clear();
    auto [next, cmd] = m.Update(key(k));
    EXPECT_TRUE(log->empty()) << k;
    run(cmd);
    EXPECT_EQ(*log, std::vector<std::string>{"showApp /opt/ed /opt/ed/ed"}) << k;
  }

  // Searching for applications asks for them in a command too.
  Model f = newModel("", places(), acts);
  f.form.kindIndex = 2;
  log->clear();
  auto [started, cmd] = f.Update(key("enter"));
  EXPECT_TRUE(log->empty());
  settle(started, cmd);
  EXPECT_EQ(*log, std::vector<std::string>{"findApps"});
}

// A folder search shows the remembered folders it reports before its walk's
// first batch, most recently chosen first, each once, and counts them once.
TEST(Remembered, ShownFirstAndOnceWhenTheSearchReportsThem) {
  testutil::TempDir dir;
  for (const char* d : {"a/tesis vieja", "b/tesis nueva", "c/otra", ".x/tesis oculta", "d/tesis 2"}) dir.mkdir(d);
  testutil::TempDir elsewhere;
  elsewhere.mkdir("tesis fuera");
  Model m = newModel("", {{"T", dir.path()}}, {});
  m.session.remembered = std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{dir.at("b/tesis nueva"), dir.at(".x/tesis oculta"), elsewhere.at("tesis fuera"),
                               dir.at("c/otra"), dir.at("a/tesis vieja"), dir.at("a/tesis borrada")});
  m.form.input.SetValue("tesis");
  auto [started, cmd] = m.Update(key("enter"));
  const std::vector<Msg> answers = run(cmd);
  ASSERT_FALSE(answers.empty());
  const auto* first = std::get_if<RememberedMsg>(&answers.front());
  ASSERT_NE(first, nullptr) << "the remembered folders come before the walk's first batch";
  EXPECT_EQ(first->gen, started.session.gen);

  // The same answers fed back, then the rest of the walk.
  Model done = started;
  for (const Msg& msg : answers) {
    if (!std::holds_alternative<RememberedMsg>(msg) && !std::holds_alternative<ResultsMsg>(msg)) continue;
    auto [next, more] = done.Update(msg);
    done = testing::settle(std::move(next), more);
  }
  ASSERT_EQ(done.results.rows.size(), 3u);
  EXPECT_EQ(done.results.remembered, 2u);
  EXPECT_EQ(done.results.rows[0].Path, dir.at("b/tesis nueva"));
  EXPECT_EQ(done.results.rows[1].Path, dir.at("a/tesis vieja"));
  EXPECT_EQ(done.results.rows[2].Path, dir.at("d/tesis 2"));
  EXPECT_NE(done.results.statsLine().find("3 carpetas encontradas"), std::string::npos);
  EXPECT_FALSE(done.results.searching);

  // With the list switched off nothing is shown first.
  m.session.remembered = nullptr;
  auto [plain, plainCmd] = m.Update(key("enter"));
  for (const Msg& msg : run(plainCmd)) EXPECT_FALSE(std::holds_alternative<RememberedMsg>(msg));
  EXPECT_EQ(testing::settle(plain, plainCmd).results.remembered, 0u);

  // The answer of an abandoned search changes nothing.
  auto [back, none] = started.Update(key("left"));
  EXPECT_TRUE(back.Update(*first).first.results.rows.empty());
}

TEST(Session, AChoiceIsTheMostRecentFromNowOn) {
  Session s;
  s.chose("/a");  // the list switched off stays off
  EXPECT_FALSE(s.remembered);
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back("/r" + std::to_string(i));
  s.remembered = std::make_shared<const std::vector<std::string>>(twenty);
  s.chose("/r5");
  EXPECT_EQ(s.remembered->size(), 20u);
  EXPECT_EQ((*s.remembered)[0], "/r5");
  EXPECT_EQ((*s.remembered)[5], "/r4");
  s.chose("/nueva");
  EXPECT_EQ(s.remembered->size(), 20u);
  EXPECT_EQ(s.remembered->front(), "/nueva");
  EXPECT_EQ(s.remembered->back(), "/r18");
}

TEST(Session, TakesOnlyTheAnswersOfItsWork) {
  Session s;
  s.gen = 3;
  s.detailsGen = 2;
  s.pending = std::make_shared<search::ResultQueue>(4);
  struct Case {
    std::variant<ResultsMsg, RememberedMsg, AppsMsg, DetailsMsg> msg;
    bool current;
  };
  const Case cases[] = {
      {ResultsMsg{3, {{"/a", ""}}, false}, true},
      {ResultsMsg{3, {}, true}, true},
      {ResultsMsg{2, {{"/a", ""}}, false}, false},
      {RememberedMsg{3, {{"/r", ""}}}, true},
      {RememberedMsg{2, {{"/r", ""}}}, false},
      {AppsMsg{3, {}, {}}, true},
      {AppsMsg{4, {}, {}}, false},
      {DetailsMsg{2, "/a", {}, {}, {}}, true},
      {DetailsMsg{1, "/a", {}, {}, {}}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Taking an answer asks for no command (a walk's batches all come from
    // the one command that sends them): the check has nothing to return but
    // its verdict, and Update.BatchesAppendAndTheLastEndsTheSearch sees the
    // root ask for none.
    EXPECT_EQ(std::visit([&s](const auto& m) { return s.takes(m); }, cases[i].msg), cases[i].current) << i;
  }
}

TEST(Session, AbandoningOrLeavingCancelsWithoutWaiting) {
  Session s;
  s.reaper = std::make_shared<base::Reaper>();
  auto walk = testing::watchedWalk();
  s.walk = walk;
  s.gen = 1;
  s.abandon();
  EXPECT_TRUE(walk->source.cancelled());
  EXPECT_FALSE(s.walk);
  EXPECT_EQ(s.gen, 2);

  // A details request cancels the one before it; leaving cancels the last.
  s.walk = testing::watchedWalk();
  (void)s.measure("/uno");
  auto first = s.detailsSource;
  (void)s.measure("/dos");
  EXPECT_TRUE(first->cancelled());
  EXPECT_EQ(s.detailsGen, 2);
  auto second = s.detailsSource;
  auto running = s.walk;
  s.stop();
  EXPECT_TRUE(second->cancelled());
  EXPECT_TRUE(running->source.cancelled());
  EXPECT_EQ(s.gen, 2);  // leaving moves no generation
}

TEST(ActionsFor, RecentFoldersOffRecordsNothing) {
  testutil::TempDir dir;
  const std::string conf = dir.at("config.toml");
  // The recent-folders file lives beside the configuration file.
  testutil::ScopedEnv env("QLV_CONFIG", conf);
  config::Config prefs;
  prefs.Recent = 0;
  actionsFor(prefs).remember(dir.path());
  EXPECT_FALSE(std::filesystem::exists(testutil::U8Path(dir.at("recientes.json"))));
  prefs.Recent = 3;
  actionsFor(prefs).remember(dir.path());
  EXPECT_TRUE(std::filesystem::exists(testutil::U8Path(dir.at("recientes.json"))));
}

}  // namespace
}  // namespace tui
