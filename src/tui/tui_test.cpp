#include <gtest/gtest.h>

#include <filesystem>

#include "test_util.h"
#include "tui/drive_test.h"
#include "tui/tui.h"

namespace tui {
namespace {

using testing::key;
using testing::press;
using testing::quits;
using testing::run;
using testing::settle;

std::vector<Location> places() { return {{"Perfil de usuario", "C:\\Users\\Ana"}, {"Documentos", "/home/ana/Docs"}}; }

TEST(Apply, PresetsTheFormWithoutSearching) {
  StartOptions o;
  o.Root = "/home/ana/Docs//";  // the listed location with trailing separators
  o.Hidden = true;
  o.Exclude = {"node_modules"};
  o.CdFile = "/tmp/cd";
  Model m = newModel("1.4.0", places(), {}).apply(o);
  EXPECT_EQ(m.locations.size(), 2u);
  EXPECT_EQ(m.locIndex, 1);
  EXPECT_TRUE(m.hidden);
  EXPECT_EQ(m.exclude, std::vector<std::string>{"node_modules"});
  EXPECT_EQ(m.cdFile, "/tmp/cd");
  EXPECT_EQ(m.screen, ScreenForm);
  EXPECT_FALSE(m.initCmd);
  EXPECT_EQ(m.gen, 0);

  // Letter case counts on Linux only.
  o.Root = "/home/ana/docs";
  m = newModel("1.4.0", places(), {}).apply(o);
#ifdef _WIN32
  EXPECT_EQ(m.locations.size(), 2u);
  EXPECT_EQ(m.locIndex, 1);
#else
  ASSERT_EQ(m.locations.size(), 3u);
  EXPECT_EQ(m.locations[0].Path, "/home/ana/docs");
#endif

  o.Root = "/srv/datos";
  m = newModel("1.4.0", places(), {}).apply(o);
  ASSERT_EQ(m.locations.size(), 3u);
  EXPECT_EQ(m.locations[0].Label, "Carpeta elegida");
  EXPECT_EQ(m.locations[0].Path, "/srv/datos");
  EXPECT_EQ(m.locIndex, 0);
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
    o.Modified = c.modified;
    o.Kind = query::KindFolders;
    Model m = newModel("", {}, {}).apply(o);
    EXPECT_EQ(m.dates.size(), c.entries) << c.modified;
    EXPECT_EQ(m.dates[static_cast<std::size_t>(m.dateIndex)].label, c.label) << c.modified;
    // A period asks for a search at once; with no locations it is refused on the form.
    EXPECT_EQ(m.formErr, "No hay ubicaciones disponibles para buscar.") << c.modified;
  }
  EXPECT_EQ(kDefaultDates.size(), 5u);  // the copy grew, not the shared list
}

TEST(Apply, ATermOrAKindStartsTheSearchAtOnce) {
  testutil::TempDir dir;
  dir.mkdir("uno/tesis final");
  StartOptions o;
  o.Term = "tesis";
  o.Root = dir.path();
  Model m = newModel("1.4.0", places(), {}).apply(o);
  EXPECT_EQ(m.input.Value(), "tesis");
  EXPECT_EQ(m.input.Cursor(), 5);
  EXPECT_EQ(m.screen, ScreenResults);
  EXPECT_TRUE(m.searching);
  ASSERT_TRUE(m.initCmd);
  Model done = settle(m, m.initCmd);
  ASSERT_EQ(done.results.size(), 1u);
  EXPECT_EQ(done.results[0].Path, dir.at("uno/tesis final"));

  // Projects without a term start too.
  StartOptions p;
  p.Kind = query::KindProjects;
  p.Root = dir.path();
  m = newModel("1.4.0", places(), {}).apply(p);
  EXPECT_EQ(m.kind(), query::KindProjects);
  EXPECT_EQ(m.screen, ScreenResults);
  EXPECT_EQ(settle(m, m.initCmd).results.size(), 0u);
}

TEST(Update, AnswersOfAnOlderGenerationAreDropped) {
  testutil::TempDir dir;
  for (int i = 0; i < 3; ++i) dir.mkdir("x" + std::to_string(i));
  Model m = newModel("", {{"T", dir.path()}}, {});
  m.input.SetValue("x");
  auto [first, firstCmd] = m.Update(key("enter"));
  EXPECT_EQ(first.gen, 1);

  // Back to the form: the walk is cancelled and the generation moves on.
  auto [back, backCmd] = first.Update(key("left"));
  EXPECT_EQ(back.screen, ScreenForm);
  EXPECT_EQ(back.gen, 2);
  EXPECT_FALSE(back.walk);
  EXPECT_FALSE(back.searching);
  EXPECT_EQ(back.focus, FieldTerm);
  EXPECT_TRUE(back.input.Focused());

  // A new search; the old wait's answers (results and its final one) change nothing.
  auto [second, secondCmd] = back.Update(key("enter"));
  EXPECT_EQ(second.gen, 3);
  Model after = settle(second, firstCmd);
  EXPECT_TRUE(after.results.empty());
  EXPECT_TRUE(after.searching);

  ResultsMsg stale{2, {{"/x", ""}}, true};
  EXPECT_TRUE(second.Update(stale).first.results.empty());
  AppsMsg staleApps{1, {apps::App{"A", "/a", "", "", ""}}, {}};
  EXPECT_TRUE(second.Update(staleApps).first.results.empty());

  EXPECT_EQ(settle(second, secondCmd).results.size(), 3u);
}

TEST(Update, BatchesAppendAndTheLastEndsTheSearch) {
  Model m = newModel("", places(), {});
  m.gen = 4;
  m.searching = true;
  m.pending = std::make_shared<search::ResultQueue>(4);
  auto [one, wait] = m.Update(ResultsMsg{4, {{"/a", ""}, {"/b", "Go"}}, false});
  EXPECT_EQ(one.results.size(), 2u);
  EXPECT_TRUE(one.searching);
  EXPECT_TRUE(wait);  // the next batch is awaited

  m.pending->send({"/c", ""}, {});
  m.pending->close();
  Model done = settle(one, wait);
  EXPECT_EQ(done.results.size(), 3u);
  EXPECT_EQ(done.results[2].Path, "/c");
  EXPECT_FALSE(done.searching);
}

TEST(Update, CtrlCStopsTheWalkAndQuitsOnEitherScreen) {
  for (tui::Screen s : {ScreenForm, ScreenResults}) {
    int detailCancels = 0;
    Model m = newModel("", places(), {});
    m.screen = s;
    auto walk = testing::watchedWalk();
    m.walk = walk;
    m.detailsCancel = [&] { ++detailCancels; };
    auto [next, cmd] = m.Update(key("ctrl+c"));
    EXPECT_TRUE(quits(cmd));
    EXPECT_TRUE(walk->source.cancelled());
    EXPECT_EQ(detailCancels, 1);
    EXPECT_FALSE(next.walk);
  }
}

TEST(Update, ResultsScreenKeys) {
  Model m = newModel("", places(), {});
  m.screen = ScreenResults;
  m.height = 10;  // three rows shown
  for (int i = 0; i < 6; ++i) m.results.push_back({"/r" + std::to_string(i), ""});

  m = press(m, {"down", "down", "down"});
  EXPECT_EQ(m.cursor, 3);
  EXPECT_EQ(m.offset, 1);
  m = press(m, {"end"});
  EXPECT_EQ(m.cursor, 5);
  EXPECT_EQ(m.offset, 3);
  m = press(m, {"pgup"});
  EXPECT_EQ(m.cursor, 2);
  EXPECT_EQ(m.offset, 2);
  m = press(m, {"home", "up"});
  EXPECT_EQ(m.cursor, 0);
  EXPECT_EQ(m.offset, 0);

  for (const char* k : {"q", "esc"}) {
    auto walk = testing::watchedWalk();
    m.walk = walk;
    auto [next, cmd] = m.Update(key(k));
    EXPECT_TRUE(quits(cmd)) << k;
    EXPECT_TRUE(walk->source.cancelled()) << k;
  }
  auto [next, cmd] = m.Update(key("Q"));
  EXPECT_FALSE(quits(cmd));
}

TEST(Update, WindowSizeAndTicks) {
  Model m = newModel("", places(), {});
  EXPECT_EQ(m.width, 80);
  EXPECT_EQ(m.height, 24);
  EXPECT_EQ(m.input.width, 60);
  m = m.Update(termui::WindowSizeMsg{100, 40}).first;
  EXPECT_EQ(m.input.width, 80);
  m = m.Update(termui::WindowSizeMsg{25, 10}).first;
  EXPECT_EQ(m.input.width, 10);
  EXPECT_EQ(m.height, 10);

  // A tick after the search ended stops the chain of ticks.
  m.ticking = true;
  m.searching = false;
  auto [stopped, none] = m.Update(termui::SpinnerTickMsg{});
  EXPECT_FALSE(stopped.ticking);
  EXPECT_FALSE(none);

  // A search already ticking gets no second chain.
  m.ticking = true;
  auto [same, only] = m.withSpinner(Cmd([] { return termui::Msg(ResultsMsg{}); }));
  EXPECT_EQ(run(only).size(), 1u);
}

TEST(Update, InitBlinksAndRunsTheStartUpSearch) {
  Model m = newModel("", places(), {});
  EXPECT_EQ(run(m.Init()).size(), 1u);
  m.initCmd = Cmd([] { return termui::Msg(ResultsMsg{7, {}, true}); });
  auto msgs = run(m.Init());
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_TRUE(std::any_cast<ResultsMsg>(&msgs[0]) || std::any_cast<ResultsMsg>(&msgs[1]));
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
