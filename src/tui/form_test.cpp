#include <gtest/gtest.h>

#include <algorithm>

#include "pathutil/pathutil.h"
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

constexpr const char* kNothing =
    "Escribe el nombre (o parte del nombre) de la carpeta que buscas, o elige Proyectos o una fecha.";

Model formWith(std::vector<Location> locs, Actions acts = {}) {
  return newModel("1.4.0", std::move(locs), std::move(acts));
}

Model twoPlaces() { return formWith({{"Uno", "/uno"}, {"Dos", "/dos"}}); }

TEST(Form, FocusOrderFollowsTheKind) {
  struct Case {
    int kindIndex;
    std::vector<std::string> keys;
    Field want;
  };
  const Case cases[] = {
      {0, {"tab"}, Field::Location},
      {0, {"tab", "tab", "tab", "tab"}, Field::Hidden},
      {0, {"tab", "tab", "tab", "tab", "tab"}, Field::Term},
      {0, {"shift+tab"}, Field::Hidden},
      {0, {"down", "down", "up"}, Field::Location},
      {2, {"tab"}, Field::Kind},
      {2, {"tab", "tab"}, Field::Term},
      {2, {"up"}, Field::Kind},
      {2, {"shift+tab", "shift+tab"}, Field::Term},
  };
  for (const Case& c : cases) {
    Model m = twoPlaces();
    m.form.kindIndex = c.kindIndex;
    EXPECT_EQ(press(m, c.keys).form.focus, c.want) << "kind " << c.kindIndex << ", keys " << c.keys.size();
  }
}

TEST(Form, SelectorsWrapAtBothEnds) {
  // Kind: Apps, then right, gives Carpetas; the focus stays on the kind.
  Model m = press(twoPlaces(), {"tab", "tab", "left"});
  EXPECT_EQ(m.form.kind(), query::Kind::Apps);
  m = press(m, {"right"});
  EXPECT_EQ(m.form.kind(), query::Kind::Folders);
  EXPECT_EQ(m.form.focus, Field::Kind);

  // Date: left from Cualquiera gives the last entry.
  m = press(twoPlaces(), {"tab", "tab", "tab", "left"});
  EXPECT_EQ(m.form.dateIndex, static_cast<int>(kDefaultDates.size()) - 1);

  // Location: both ends wrap, the typed location last.
  m = press(twoPlaces(), {"tab", "left"});
  EXPECT_EQ(m.form.locIndex, 2);
  EXPECT_TRUE(m.form.typedLocation());
  m = press(m, {"right"});
  EXPECT_EQ(m.form.locIndex, 0);

  // Hidden: either arrow switches it.
  m = press(twoPlaces(), {"shift+tab", "left"});
  EXPECT_TRUE(m.form.hidden);
  m = press(m, {"right"});
  EXPECT_FALSE(m.form.hidden);

  // No locations: the typed one stays, whatever the arrows.
  m = formWith({});
  m.form.focus = Field::Location;
  auto [next, cmd] = m.Update(key("right"));
  EXPECT_EQ(next.form.locIndex, 0);
  EXPECT_TRUE(next.form.typedLocation());
}

// With "Otra carpeta…" selected its row takes the typing and the editing
// keys, which on any other entry go to the term; the arrows still step.
TEST(Form, TheTypedLocationEditsInItsRow) {
  Model m = press(twoPlaces(), {"t", "tab", "left"});
  EXPECT_TRUE(m.form.pathInput.Focused());
  EXPECT_FALSE(m.form.input.Focused());
  m.form.formErr = "viejo";
  m = press(m, {"~", "/", "x", "y", "backspace", " ", "home", "¿"});
  EXPECT_EQ(m.form.pathInput.Value(), "¿~/x ");
  EXPECT_EQ(m.form.input.Value(), "t");
  EXPECT_EQ(m.form.focus, Field::Location);
  EXPECT_EQ(m.form.formErr, "");
  termui::KeyMsg paste{termui::KeyType::Paste, "\\\\srv\\datos"};
  m = m.Update(paste).first;
  EXPECT_EQ(m.form.pathInput.Value(), "¿\\\\srv\\datos~/x ");  // pasted at the cursor

  // Stepping away leaves the path for later; letters go to the term again.
  m = press(m, {"right", "z"});
  EXPECT_EQ(m.form.input.Value(), "tz");
  EXPECT_FALSE(m.form.pathInput.Focused());
  m = press(m, {"tab", "left"});
  EXPECT_EQ(m.form.pathInput.Value(), "¿\\\\srv\\datos~/x ");
  EXPECT_TRUE(m.form.pathInput.Focused());
  m = press(m, {"down"});
  EXPECT_FALSE(m.form.pathInput.Focused());
}

// Enter asks for the typed location to be resolved; the answer starts the
// search there, or refuses it with the resolver's message and the focus on
// the location. Only the answer awaited counts.
TEST(Form, TheTypedLocationIsResolvedBeforeTheSearch) {
  Form f = newForm("", {{"Uno", "/uno"}});
  f.input.SetValue("tesis");
  f.locIndex = 1;
  f.pathInput.SetValue(" ~/docs ");
  f.hidden = true;
  FormStep asked = f.Update(key("enter"));
  ASSERT_EQ(asked.intent, FormStep::Intent::Locate);
  EXPECT_EQ(asked.search.scope.Root, " ~/docs ");  // as typed: resolved off the loop
  EXPECT_NE(asked.form.awaiting, 0);
  const std::int64_t ticket = asked.form.awaiting;

  EXPECT_EQ(asked.form.located(LocatedMsg{ticket + 1, "/x", {}}).intent, FormStep::Intent::None);
  FormStep found = asked.form.located(LocatedMsg{ticket, "/home/ana/docs", {}});
  ASSERT_EQ(found.intent, FormStep::Intent::Search);
  EXPECT_EQ(found.search.scope.Root, "/home/ana/docs");
  EXPECT_TRUE(found.search.scope.Hidden);
  EXPECT_EQ(found.search.query.Term, "tesis");
  EXPECT_EQ(found.form.awaiting, 0);
  EXPECT_EQ(found.form.located(LocatedMsg{ticket, "/home/ana/docs", {}}).intent, FormStep::Intent::None);

  FormStep refused = asked.form.located(LocatedMsg{ticket, "", base::Error("la ruta no existe: /x")});
  EXPECT_EQ(refused.intent, FormStep::Intent::None);
  EXPECT_EQ(refused.form.formErr, "la ruta no existe: /x");
  EXPECT_EQ(refused.form.focus, Field::Location);
  EXPECT_TRUE(refused.form.pathInput.Focused());
}

// The typed location through the program: resolved as -p is (the home
// folder, a path relative to the current folder), its errors those of -p.
TEST(Form, TypedLocationsSearchWhereTheyLeadOrSayWhyNot) {
  testutil::TempDir dir;
  dir.mkdir("casa/tesis");
  dir.mkdir("trabajo/tesis vieja");
  dir.write("nota.txt", "x");
  testutil::ScopedEnv home(testutil::HomeVar(), dir.at("casa"));
  testutil::ScopedCwd cwd(dir.path());
  const std::string sep(1, testutil::kSep);
  struct Case {
    std::string typed;
    std::string root;   // where the search runs; empty: refused
    std::string error;  // the start of the message
  } cases[] = {
      {dir.at("trabajo"), dir.at("trabajo"), ""},           {"~", dir.at("casa"), ""},
      {"." + sep + "trabajo" + sep, dir.at("trabajo"), ""}, {"falta", "", "la ruta no existe: "},
      {"nota.txt", "", "la ruta no es una carpeta: "},      {"  ", "", "la ruta está vacía"},
  };
  for (const Case& c : cases) {
    Model m = twoPlaces();
    m = press(m, {"t", "e", "s", "i", "s", "tab", "left"});
    m.form.pathInput.SetValue(c.typed);
    auto [asked, cmd] = m.Update(key("enter"));
    EXPECT_EQ(asked.screen, Screen::Form) << c.typed;  // nothing starts before the answer
    const std::vector<Msg> answers = run(cmd);
    const auto it = std::find_if(answers.begin(), answers.end(),
                                 [](const Msg& msg) { return std::holds_alternative<LocatedMsg>(msg); });
    ASSERT_NE(it, answers.end()) << c.typed;
    auto [next, searchCmd] = asked.Update(*it);
    if (c.root.empty()) {
      EXPECT_EQ(next.screen, Screen::Form) << c.typed;
      EXPECT_EQ(next.form.formErr.rfind(c.error, 0), 0u) << c.typed << ": " << next.form.formErr;
      EXPECT_EQ(next.form.formErr, pathutil::Resolve(c.typed).error().message()) << c.typed;
      EXPECT_EQ(next.form.focus, Field::Location) << c.typed;
      continue;
    }
    ASSERT_EQ(next.screen, Screen::Results) << c.typed;
    EXPECT_EQ(next.results.root, c.root) << c.typed;
    EXPECT_EQ(settle(next, searchCmd).results.rows.size(), 1u) << c.typed;

    // A key pressed before the answer came drops it: nothing starts.
    Model moved = press(asked, {"x"});
    EXPECT_EQ(moved.Update(*it).first.screen, Screen::Form) << c.typed;
  }
}

TEST(Form, ArrowsOnTheTermMoveTheCursor) {
  Model m = press(twoPlaces(), {"a", "b", "left", "x"});
  EXPECT_EQ(m.form.input.Value(), "axb");
  EXPECT_EQ(m.form.focus, Field::Term);
}

TEST(Form, TypingOnASelectorJumpsToTheTerm) {
  Model m = press(twoPlaces(), {"c", "ñ", "home", "tab", "tab", "tab"});
  m.form.formErr = "viejo";
  auto [next, cmd] = m.Update(key("á"));
  EXPECT_EQ(next.form.focus, Field::Term);
  EXPECT_TRUE(next.form.input.Focused());
  EXPECT_EQ(next.form.input.Value(), "ácñ");  // inserted at the input's cursor
  EXPECT_EQ(next.form.formErr, "");
  EXPECT_TRUE(cmd);  // the cursor starts blinking again

  // A key without text on a selector does nothing.
  m.form.formErr = "viejo";
  auto [same, none] = m.Update(key("backspace"));
  EXPECT_EQ(same.form.focus, Field::Date);
  EXPECT_EQ(same.form.input.Value(), "cñ");
  EXPECT_EQ(same.form.formErr, "viejo");
  EXPECT_FALSE(none);
}

TEST(Form, RefusedSearchesSayWhyAndMoveTheFocus) {
  struct Case {
    std::string term;
    int kindIndex;
    std::string date;  // value of an extra, selected date entry; empty: Cualquiera
    Field startFocus;
    std::string wantErr;  // prefix
    Field wantFocus;
  };
  const Case cases[] = {
      {"", 0, "", Field::Hidden, kNothing, Field::Term},
      {"   ", 0, "", Field::Kind, kNothing, Field::Term},
      {"x", 0, "anteayer", Field::Kind, "periodo no válido", Field::Date},
      {"[abc", 0, "", Field::Kind, "patrón inválido", Field::Term},
  };
  for (const Case& c : cases) {
    Model m = twoPlaces();
    m.form.input.SetValue(c.term);
    m.form.kindIndex = c.kindIndex;
    if (!c.date.empty()) {
      m.form.dates.push_back({c.date, c.date});
      m.form.dateIndex = static_cast<int>(m.form.dates.size()) - 1;
    }
    m = testing::focused(m, c.startFocus);
    auto [next, cmd] = m.Update(key("enter"));
    EXPECT_EQ(next.form.formErr.rfind(c.wantErr, 0), 0u) << c.term << ": " << next.form.formErr;
    EXPECT_EQ(next.form.focus, c.wantFocus) << c.term;
    EXPECT_EQ(next.screen, Screen::Form);
    EXPECT_EQ(next.session.gen, 0);

    // Typing in the term clears the message.
    EXPECT_EQ(press(next, {"z"}).form.formErr, "") << c.term;
  }
}

TEST(Form, FolderSearchWithoutLocationsIsRefused) {
  Model m = formWith({});
  m.form.input.SetValue("x");
  m = testing::focused(m, Field::Kind);
  auto [next, cmd] = m.Update(key("enter"));
  EXPECT_EQ(next.form.formErr, "No hay ubicaciones disponibles para buscar.");
  EXPECT_EQ(next.form.focus, Field::Kind);
  EXPECT_EQ(next.screen, Screen::Form);
  EXPECT_FALSE(cmd);
}

TEST(Form, AppSearchIgnoresTheDateAndNeedsNoLocation) {
  std::vector<std::string> asked;
  Actions acts;
  acts.findApps = [&](const apps::NameFilter& filter) -> base::Result<std::vector<apps::App>> {
    std::vector<apps::App> out;
    for (std::string name : {"Firefox", "Gimp"}) {
      asked.push_back(name);
      if (filter(name)) out.push_back(apps::App{name, "/opt/" + name, "", "", ""});
    }
    return out;
  };
  Model m = formWith({}, acts);
  m.form.kindIndex = 2;
  m.form.dateIndex = 1;  // Hoy: would be refused for applications
  m.form.input.SetValue(" fire ");
  auto [started, cmd] = m.Update(key("enter"));
  EXPECT_EQ(started.form.formErr, "");
  EXPECT_EQ(started.screen, Screen::Results);
  EXPECT_TRUE(started.results.searching);
  EXPECT_TRUE(started.results.ticking);
  EXPECT_EQ(started.session.gen, 1);
  EXPECT_TRUE(asked.empty());  // the search runs in the command, not in Update

  Model done = settle(started, cmd);
  EXPECT_FALSE(done.results.searching);
  ASSERT_EQ(done.results.rows.size(), 1u);
  EXPECT_EQ(done.results.rows[0].Path, "/opt/Firefox");
  EXPECT_EQ(done.results.appList.size(), 1u);
  EXPECT_EQ(asked.size(), 2u);

  // A failing application list is reported on the results screen.
  acts.findApps = [](const apps::NameFilter&) -> base::Result<std::vector<apps::App>> {
    return base::Fail("registro roto");
  };
  m.acts = acts;
  auto [failing, failCmd] = m.Update(key("enter"));
  done = settle(failing, failCmd);
  EXPECT_FALSE(done.results.searching);
  EXPECT_EQ(done.results.status, "No se pudieron buscar las apps: registro roto");
  EXPECT_TRUE(done.results.statusErr);
  EXPECT_TRUE(done.results.rows.empty());
}

TEST(Form, FolderSearchWalksTheSelectedLocation) {
  testutil::TempDir dir;
  dir.mkdir("a/Canción");
  dir.mkdir("b/cancionero");
  dir.mkdir("c/otra");
  dir.mkdir("node_modules/cancion");
  dir.mkdir(".oculta/cancion");

  Model m = formWith({{"Otro", dir.at("c")}, {"Prueba", dir.path()}});
  m.form.locIndex = 1;
  m.form.exclude = {"node_modules"};
  m = press(m, {"c", "a", "n", "c", "i", "o", "n"});
  auto [started, cmd] = m.Update(key("enter"));
  ASSERT_EQ(started.screen, Screen::Results);
  EXPECT_EQ(started.results.root, dir.path());
  EXPECT_TRUE(started.session.walk);
  EXPECT_TRUE(started.results.stats);
  EXPECT_FALSE(started.form.input.Focused());
  EXPECT_EQ(started.form.focus, Field::Term);  // kept for the way back

  Model done = settle(started, cmd);
  EXPECT_FALSE(done.results.searching);
  std::vector<std::string> paths;
  for (const auto& r : done.results.rows) paths.push_back(r.Path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{dir.at("a/Canción"), dir.at("b/cancionero")}));
  EXPECT_GT(done.results.stats->Scanned(), 0);

  // Hidden folders on: the dot folder's child is found too.
  m.form.hidden = true;
  auto [withHidden, cmd2] = m.Update(key("enter"));
  EXPECT_EQ(settle(withHidden, cmd2).results.rows.size(), 3u);
}

TEST(Form, EscEndsTheProgramFromTheForm) {
  Model m = twoPlaces();
  auto walk = testing::watchedWalk();
  m.session.walk = walk;
  auto [next, cmd] = m.Update(key("esc"));
  EXPECT_TRUE(quits(cmd));
  EXPECT_FALSE(walk->source.cancelled());

  // "q" is an ordinary letter here.
  auto [typed, cmd2] = m.Update(key("q"));
  EXPECT_EQ(typed.form.input.Value(), "q");
  EXPECT_FALSE(quits(cmd2));
}

TEST(Form, APasteIsTextWhateverItReads) {
  // Pasted texts that read like key names (or hold control keys) land in
  // the term, from any field, and do nothing else.
  for (const char* text : {"esc", "q", "tab", "enter", "up", "a\tb"}) {
    Model m = twoPlaces();
    m = testing::focused(m, Field::Date);
    termui::KeyMsg paste{termui::KeyType::Paste, text};
    auto [next, cmd] = m.Update(paste);
    EXPECT_FALSE(quits(cmd)) << text;
    EXPECT_EQ(next.screen, Screen::Form) << text;
    EXPECT_EQ(next.form.focus, Field::Term) << text;
    EXPECT_EQ(next.form.input.Value(), std::string(text) == "a\tb" ? "a b" : text) << text;
  }
}

// The form as a value: a key gives the next form, its input's command and
// what it asks of the program, and nothing starts here.
TEST(Form, EnterAsksForTheSearchItValidated) {
  struct Case {
    int kindIndex;
    bool hidden;
    std::string wantRoot;
    query::Kind wantKind;
  };
  for (const Case& c : {Case{0, true, "/dos", query::Kind::Folders}, Case{1, false, "/dos", query::Kind::Projects},
                        Case{2, true, "", query::Kind::Apps}}) {
    Form f = newForm("1.4.0", {{"Uno", "/uno"}, {"Dos", "/dos"}});
    f.input.SetValue("  tesis ");
    f.locIndex = 1;
    f.kindIndex = c.kindIndex;
    f.hidden = c.hidden;
    f.exclude = {"node_modules"};
    f.formErr = "viejo";
    FormStep step = f.Update(key("enter"));
    ASSERT_EQ(step.intent, FormStep::Intent::Search) << c.kindIndex;
    EXPECT_FALSE(step.cmd);
    EXPECT_EQ(step.search.query.Term, "tesis");
    EXPECT_EQ(step.search.query.Kind, c.wantKind);
    EXPECT_EQ(step.search.scope.Root, c.wantRoot);
    if (c.wantKind != query::Kind::Apps) {
      EXPECT_EQ(step.search.scope.Hidden, c.hidden);
      EXPECT_EQ(step.search.scope.Exclude, std::vector<std::string>{"node_modules"});
    }
    EXPECT_FALSE(step.search.scope.Prune);
    EXPECT_EQ(step.form.formErr, "");
    EXPECT_FALSE(step.form.input.Focused());
  }

  // Refused: the form says why and asks for nothing.
  Form f = newForm("", {});
  f.input.SetValue("x");
  FormStep refused = f.Update(key("enter"));
  EXPECT_EQ(refused.intent, FormStep::Intent::None);
  EXPECT_EQ(refused.form.formErr, "No hay ubicaciones disponibles para buscar.");

  // Esc asks to leave; the blink goes to the input, which ticks on.
  EXPECT_EQ(f.Update(key("esc")).intent, FormStep::Intent::Quit);
  const FormStep blink = f.Update(termui::BlinkMsg{});
  EXPECT_EQ(blink.intent, FormStep::Intent::None);
  EXPECT_TRUE(blink.cmd);
}

TEST(Form, PresetSelectsWhatTheRequestNames) {
  SearchRequest r;
  r.Term = "tesis";
  r.Kind = query::Kind::Projects;
  r.Period = "Hoy";
  r.Scope = query::Scope{"/dos/", true, {"build"}, false};
  Form f = newForm("", {{"Uno", "/uno"}, {"Dos", "/dos"}}).preset(r);
  EXPECT_EQ(f.input.Value(), "tesis");
  EXPECT_EQ(f.kind(), query::Kind::Projects);
  EXPECT_EQ(f.dates[static_cast<std::size_t>(f.dateIndex)].label, "Hoy");
  EXPECT_EQ(f.locIndex, 1);
  EXPECT_TRUE(f.hidden);
  EXPECT_EQ(f.exclude, std::vector<std::string>{"build"});
  EXPECT_TRUE(r.AsksForSearch());
  EXPECT_FALSE(SearchRequest{}.AsksForSearch());
}

}  // namespace
}  // namespace tui
