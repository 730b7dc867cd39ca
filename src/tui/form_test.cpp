#include <gtest/gtest.h>

#include <algorithm>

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
      {0, {"tab"}, FieldLocation},
      {0, {"tab", "tab", "tab", "tab"}, FieldHidden},
      {0, {"tab", "tab", "tab", "tab", "tab"}, FieldTerm},
      {0, {"shift+tab"}, FieldHidden},
      {0, {"down", "down", "up"}, FieldLocation},
      {2, {"tab"}, FieldKind},
      {2, {"tab", "tab"}, FieldTerm},
      {2, {"up"}, FieldKind},
      {2, {"shift+tab", "shift+tab"}, FieldTerm},
  };
  for (const Case& c : cases) {
    Model m = twoPlaces();
    m.kindIndex = c.kindIndex;
    EXPECT_EQ(press(m, c.keys).focus, c.want) << "kind " << c.kindIndex << ", keys " << c.keys.size();
  }
}

TEST(Form, SelectorsWrapAtBothEnds) {
  // Kind: Apps, then right, gives Carpetas; the focus stays on the kind.
  Model m = press(twoPlaces(), {"tab", "tab", "left"});
  EXPECT_EQ(m.kind(), query::KindApps);
  m = press(m, {"right"});
  EXPECT_EQ(m.kind(), query::KindFolders);
  EXPECT_EQ(m.focus, FieldKind);

  // Date: left from Cualquiera gives the last entry.
  m = press(twoPlaces(), {"tab", "tab", "tab", "left"});
  EXPECT_EQ(m.dateIndex, static_cast<int>(kDefaultDates.size()) - 1);

  // Location: both ends wrap.
  m = press(twoPlaces(), {"tab", "left"});
  EXPECT_EQ(m.locIndex, 1);
  m = press(m, {"right"});
  EXPECT_EQ(m.locIndex, 0);

  // Hidden: either arrow switches it.
  m = press(twoPlaces(), {"shift+tab", "left"});
  EXPECT_TRUE(m.hidden);
  m = press(m, {"right"});
  EXPECT_FALSE(m.hidden);

  // No locations: the arrows change nothing and nothing breaks.
  m = formWith({});
  m.focus = FieldLocation;
  auto [next, cmd] = m.Update(key("right"));
  EXPECT_EQ(next.locIndex, 0);
  EXPECT_FALSE(cmd);
}

TEST(Form, ArrowsOnTheTermMoveTheCursor) {
  Model m = press(twoPlaces(), {"a", "b", "left", "x"});
  EXPECT_EQ(m.input.Value(), "axb");
  EXPECT_EQ(m.focus, FieldTerm);
}

TEST(Form, TypingOnASelectorJumpsToTheTerm) {
  Model m = press(twoPlaces(), {"c", "ñ", "home", "tab", "tab", "tab"});
  m.formErr = "viejo";
  auto [next, cmd] = m.Update(key("á"));
  EXPECT_EQ(next.focus, FieldTerm);
  EXPECT_TRUE(next.input.Focused());
  EXPECT_EQ(next.input.Value(), "ácñ");  // inserted at the input's cursor
  EXPECT_EQ(next.formErr, "");
  EXPECT_TRUE(cmd);  // the cursor starts blinking again

  // A key without text on a selector does nothing.
  m.formErr = "viejo";
  auto [same, none] = m.Update(key("backspace"));
  EXPECT_EQ(same.focus, FieldDate);
  EXPECT_EQ(same.input.Value(), "cñ");
  EXPECT_EQ(same.formErr, "viejo");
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
      {"", 0, "", FieldHidden, kNothing, FieldTerm},
      {"   ", 0, "", FieldKind, kNothing, FieldTerm},
      {"x", 0, "anteayer", FieldKind, "periodo no válido", FieldDate},
      {"[abc", 0, "", FieldKind, "patrón inválido", FieldTerm},
  };
  for (const Case& c : cases) {
    Model m = twoPlaces();
    m.input.SetValue(c.term);
    m.kindIndex = c.kindIndex;
    if (!c.date.empty()) {
      m.dates.push_back({c.date, c.date});
      m.dateIndex = static_cast<int>(m.dates.size()) - 1;
    }
    m = m.setFocus(c.startFocus).first;
    auto [next, cmd] = m.Update(key("enter"));
    EXPECT_EQ(next.formErr.rfind(c.wantErr, 0), 0u) << c.term << ": " << next.formErr;
    EXPECT_EQ(next.focus, c.wantFocus) << c.term;
    EXPECT_EQ(next.screen, ScreenForm);
    EXPECT_EQ(next.gen, 0);

    // Typing in the term clears the message.
    EXPECT_EQ(press(next, {"z"}).formErr, "") << c.term;
  }
}

TEST(Form, FolderSearchWithoutLocationsIsRefused) {
  Model m = formWith({});
  m.input.SetValue("x");
  m = m.setFocus(FieldKind).first;
  auto [next, cmd] = m.Update(key("enter"));
  EXPECT_EQ(next.formErr, "No hay ubicaciones disponibles para buscar.");
  EXPECT_EQ(next.focus, FieldKind);
  EXPECT_EQ(next.screen, ScreenForm);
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
  m.kindIndex = 2;
  m.dateIndex = 1;  // Hoy: would be refused for applications
  m.input.SetValue(" fire ");
  auto [started, cmd] = m.Update(key("enter"));
  EXPECT_EQ(started.formErr, "");
  EXPECT_EQ(started.screen, ScreenResults);
  EXPECT_TRUE(started.searching);
  EXPECT_TRUE(started.ticking);
  EXPECT_EQ(started.gen, 1);

  Model done = settle(started, cmd);
  EXPECT_FALSE(done.searching);
  ASSERT_EQ(done.results.size(), 1u);
  EXPECT_EQ(done.results[0].Path, "/opt/Firefox");
  EXPECT_EQ(done.appList.size(), 1u);
  EXPECT_EQ(asked.size(), 2u);

  // A failing application list is reported on the results screen.
  acts.findApps = [](const apps::NameFilter&) -> base::Result<std::vector<apps::App>> {
    return base::Fail("registro roto");
  };
  m.acts = acts;
  auto [failing, failCmd] = m.Update(key("enter"));
  done = settle(failing, failCmd);
  EXPECT_FALSE(done.searching);
  EXPECT_EQ(done.status, "No se pudieron buscar las apps: registro roto");
  EXPECT_TRUE(done.statusErr);
  EXPECT_TRUE(done.results.empty());
}

TEST(Form, FolderSearchWalksTheSelectedLocation) {
  testutil::TempDir dir;
  dir.mkdir("a/Canción");
  dir.mkdir("b/cancionero");
  dir.mkdir("c/otra");
  dir.mkdir("node_modules/cancion");
  dir.mkdir(".oculta/cancion");

  Model m = formWith({{"Otro", dir.at("c")}, {"Prueba", dir.path()}});
  m.locIndex = 1;
  m.exclude = {"node_modules"};
  m = press(m, {"c", "a", "n", "c", "i", "o", "n"});
  auto [started, cmd] = m.Update(key("enter"));
  ASSERT_EQ(started.screen, ScreenResults);
  EXPECT_EQ(started.root, dir.path());
  EXPECT_TRUE(started.walk);
  EXPECT_TRUE(started.stats);
  EXPECT_FALSE(started.input.Focused());
  EXPECT_EQ(started.focus, FieldTerm);  // kept for the way back

  Model done = settle(started, cmd);
  EXPECT_FALSE(done.searching);
  std::vector<std::string> paths;
  for (const auto& r : done.results) paths.push_back(r.Path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{dir.at("a/Canción"), dir.at("b/cancionero")}));
  EXPECT_GT(done.stats->Scanned(), 0);

  // Hidden folders on: the dot folder's child is found too.
  m.hidden = true;
  auto [withHidden, cmd2] = m.Update(key("enter"));
  EXPECT_EQ(settle(withHidden, cmd2).results.size(), 3u);
}

TEST(Form, EscEndsTheProgramFromTheForm) {
  Model m = twoPlaces();
  auto walk = testing::watchedWalk();
  m.walk = walk;
  auto [next, cmd] = m.Update(key("esc"));
  EXPECT_TRUE(quits(cmd));
  EXPECT_FALSE(walk->source.cancelled());

  // "q" is an ordinary letter here.
  auto [typed, cmd2] = m.Update(key("q"));
  EXPECT_EQ(typed.input.Value(), "q");
  EXPECT_FALSE(quits(cmd2));
}

TEST(Form, APasteIsTextWhateverItReads) {
  // Pasted texts that read like key names (or hold control keys) land in
  // the term, from any field, and do nothing else.
  for (const char* text : {"esc", "q", "tab", "enter", "up", "a\tb"}) {
    Model m = twoPlaces();
    m = m.setFocus(FieldDate).first;
    termui::KeyMsg paste{termui::KeyType::Paste, text};
    auto [next, cmd] = m.Update(paste);
    EXPECT_FALSE(quits(cmd)) << text;
    EXPECT_EQ(next.screen, ScreenForm) << text;
    EXPECT_EQ(next.focus, FieldTerm) << text;
    EXPECT_EQ(next.input.Value(), std::string(text) == "a\tb" ? "a b" : text) << text;
  }
}

}  // namespace
}  // namespace tui
