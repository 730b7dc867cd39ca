#include <gtest/gtest.h>

#include <sstream>

#include "platform/wording.h"
#include "termui/style.h"
#include "tui/draw.h"
#include "tui/drive_test.h"
#include "tui/locations.h"
#include "tui/styles.h"
#include "tui/tui.h"

namespace tui {
namespace {

using termui::StripStyles;
using testing::press;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) return out;
    start = nl + 1;
  }
}

Model home() { return newModel("1.4.0", {{"Casa", "/home/ana"}}, {}); }

const std::string kHelp = " ↑↓ moverse   ←→ cambiar opción   Enter buscar   Esc salir";
#ifdef _WIN32
const std::string kHiddenHint = "carpetas ocultas y de sistema";
#else
const std::string kHiddenHint = "carpetas ocultas (empiezan por punto)";
#endif

TEST(ViewForm, DrawsEveryRowInItsColumns) {
  Model m = home();
  const std::string input = StripStyles(m.form.input.View());
  EXPECT_NE(input.find("nombre o parte del nombre"), std::string::npos);  // the placeholder
  const std::vector<std::string> want = {
      "  quelvo   v1.4.0",
      "",
      " ► Buscar     " + input,
      "   Ubicación    Casa               /home/ana",
      "   Tipo         Carpetas           cualquier carpeta cuyo nombre coincida",
      "   Modificada   Cualquiera         fecha de modificación de la carpeta",
      "   Ocultas      No                 " + kHiddenHint,
      "",
      kHelp,
  };
  termui::View v = m.View();
  EXPECT_EQ(lines(StripStyles(v.text)), want);
  EXPECT_EQ(v.title, "quelvo");
  EXPECT_TRUE(v.altScreen);
  // The root draws the form as the form draws itself.
  EXPECT_EQ(v.text, newForm("1.4.0", {{"Casa", "/home/ana"}}).View());

  // The focus on a selector: arrows around its value, the marker on its row.
  m = press(m, {"tab", "tab"});
  auto got = lines(StripStyles(m.View().text));
  EXPECT_EQ(got[2], "   Buscar     " + StripStyles(m.form.input.View()));
  EXPECT_EQ(got[4], " ► Tipo       ◄ Carpetas        ►  cualquier carpeta cuyo nombre coincida");
  EXPECT_EQ(got[6], "   Ocultas      No                 " + kHiddenHint);
}

TEST(ViewForm, StylesOfAFocusedSelectorRow) {
  const Palette& p = styles();
  Model m = press(home(), {"tab", "tab"});
  const std::string want = " " + p.accentStyle.Render("► ") + p.accentStyle.Render("Tipo       ") +
                           p.accentStyle.Render("◄ ") + p.boldStyle.Render("Carpetas") + "       " +
                           p.accentStyle.Render(" ►") + "  " +
                           p.mutedStyle.Render("cualquier carpeta cuyo nombre coincida");
  EXPECT_EQ(lines(m.View().text)[4], want);
  EXPECT_EQ(lines(m.View().text)[0], " " + p.titleStyle.Render("quelvo") + "  " + p.mutedStyle.Render("v1.4.0"));
}

TEST(ViewForm, AppsMuteTheRowsThatDoNotApply) {
  const Palette& p = styles();
  Model m = home();
  m.form.kindIndex = 2;
  auto got = lines(StripStyles(m.View().text));
  EXPECT_EQ(got[3], "   Ubicación    Casa               no se aplica a las apps");
  EXPECT_EQ(got[4], "   Tipo         Apps               aplicaciones instaladas: Enter abre su ubicac");
  EXPECT_EQ(got[5], "   Modificada   Cualquiera         no se aplica a las apps");
  EXPECT_EQ(got[6], "   Ocultas      No                 no se aplica a las apps");
  // The whole muted row is one styled piece.
  EXPECT_EQ(lines(m.View().text)[6],
            "   " + p.mutedStyle.Render("Ocultas      No                 no se aplica a las apps"));
}

TEST(ViewForm, HeaderVersionRule) {
  struct Case {
    const char* version;
    const char* want;
  };
  for (const Case& c : {Case{"1.4.0", "  quelvo   v1.4.0"}, Case{"dev", "  quelvo   dev"}, Case{"", "  quelvo   "}}) {
    Model m = newModel(c.version, {}, {});
    EXPECT_EQ(lines(StripStyles(m.View().text))[0], c.want) << c.version;
  }
}

TEST(ViewForm, ValueColumnFollowsTheWidestValue) {
  Model m = newModel("", {{"Mi carpeta de trabajo", "/t"}}, {});
  auto got = lines(StripStyles(m.View().text));
  // 21 columns of value: every hint moves right with it.
  EXPECT_EQ(got[3], "   Ubicación    Mi carpeta de trabajo    /t");
  EXPECT_EQ(got[4], "   Tipo         Carpetas                 cualquier carpeta cuyo nombre coincida");
}

// The names this system gives its own locations leave the selector rows
// whole on an 80-column window: the value column they set still leaves room
// for the hints.
TEST(ViewForm, TheSystemsLocationsFitEightyColumns) {
#ifdef _WIN32
  const PlatformLists offered = platformLocations();  // Wine's known folders and drives
#else
  const PlatformLists offered{
      userLocations("/home/ana", ""),
      mountLocations("/dev/sda2 / ext4 rw 0 0\n/dev/sda3 /home ext4 rw 0 0\n/dev/sdb1 /srv xfs rw 0 0\n")};
#endif
  std::vector<Location> list;
  for (const std::vector<Location>* part : {&offered.user, &offered.system}) {
    for (const Location& l : *part) {
      if (!l.Name.empty()) list.push_back(l);
    }
  }
  list.push_back({"Carpeta actual", "/x"});
  ASSERT_GE(list.size(), 5u);
  const auto got = lines(StripStyles(newModel("1.4.0", list, {}).View().text));
  EXPECT_TRUE(got[4].ends_with("  cualquier carpeta cuyo nombre coincida")) << got[4];
  EXPECT_TRUE(got[5].ends_with("  fecha de modificación de la carpeta")) << got[5];
  EXPECT_TRUE(got[6].ends_with("  " + kHiddenHint)) << got[6];
}

// The typed location's row: its entry in the selector, then the path as
// typed (the forms it takes while empty), in the hint's column.
TEST(ViewForm, TheTypedLocationsRow) {
  Model m = newModel("", {}, {});  // no locations: the typed one alone
  auto got = lines(StripStyles(m.View().text));
  ASSERT_EQ(got.size(), 9u);
  const std::string hint(platform::Words().pathHint);
  EXPECT_EQ(got[3], termui::Truncate("   Ubicación    Otra carpeta…      " + hint, 80));
  EXPECT_EQ(got[4].substr(0, 7), "   Tipo");
  EXPECT_EQ(got[8], kHelp);

  m = press(home(), {"tab", "left", "/", "s", "r", "v"});
  got = lines(StripStyles(m.View().text));
  EXPECT_EQ(got[3], " ► Ubicación  ◄ Otra carpeta…   ►  /srv ");
  // The path is drawn unstyled, its cursor reversed, as the term's.
  EXPECT_TRUE(lines(m.View().text)[3].ends_with("  /srv" + m.form.pathInput.cursorStyle.Render(" ")));
  m.form.kindIndex = 2;
  EXPECT_EQ(lines(StripStyles(m.View().text))[3], "   Ubicación    Otra carpeta…      no se aplica a las apps");
}

TEST(ViewForm, AnErrorPushesTheHelpDownUntilTyping) {
  Model m = home();
  m = press(m, {"enter"});
  auto got = lines(StripStyles(m.View().text));
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(got[8],
            "   Escribe el nombre (o parte del nombre) de la carpeta que buscas, o elige Proy");  // cut at 80
  EXPECT_EQ(got[9], "");
  EXPECT_EQ(got[10], kHelp);
  m.form.width = 200;
  EXPECT_EQ(lines(StripStyles(m.View().text))[8],
            "   Escribe el nombre (o parte del nombre) de la carpeta que buscas, o elige Proyectos o una fecha.");
  m = press(m, {"x"});
  EXPECT_EQ(lines(StripStyles(m.View().text)).size(), 9u);
}

TEST(ViewForm, EveryLineIsCutAtTheWindowEdge) {
  Model m = home();
  m = m.Update(termui::WindowSizeMsg{20, 24}).first;
  m = press(m, {"a"});
  auto styled = lines(m.View().text);
  for (const std::string& l : styled) EXPECT_LE(termui::Width(l), 20) << StripStyles(l);
  auto got = lines(StripStyles(m.View().text));
  EXPECT_EQ(got[3], "   Ubicación    Casa");
  EXPECT_EQ(got[8], " ↑↓ moverse   ←→ cam");
  // The styles are closed: no colour runs into the next line.
  EXPECT_EQ(styled[8],
            termui::Truncate(help({"↑↓", "moverse", "←→", "cambiar opción", "Enter", "buscar", "Esc", "salir"}), 20));
}

TEST(ViewForm, NamesCannotDriveTheTerminal) {
  Model m = newModel("", {{"malo\x1b]0;x\x07", "/tmp/\x1b[2J"}}, {});
  const std::string text = m.View().text;
  EXPECT_EQ(StripStyles(text).find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);

  m.screen = Screen::Results;
  m.results.rows = {{"/tmp/\x1b[31mrojo", ""}};
  EXPECT_EQ(StripStyles(m.View().text).find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace tui
