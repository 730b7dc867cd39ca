#include <gtest/gtest.h>

#include <sstream>

#include "base/time.h"
#include "platform/wording.h"
#include "termui/style.h"
#include "tui/draw.h"
#include "tui/styles.h"
#include "tui/tui.h"

namespace tui {
namespace {

using termui::StripStyles;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  if (!text.empty() && text.back() == '\n') out.push_back("");
  return out;
}

query::Query q(const std::string& term, query::Kind kind) {
  auto made = query::New(term, kind, "", base::Now());
  EXPECT_TRUE(made.has_value());
  return *made;
}

// The results screen as a value, drawn on its own.
Results screenOf(query::Query query, std::string root, std::vector<search::Result> rows) {
  Results m;
  m.query = std::move(query);
  m.root = std::move(root);
  for (auto& r : rows) m.rows.add(std::move(r));
  return m;
}

TEST(ResultsLayout, ColumnsAndCuts) {
  for (auto [w, want] : std::vector<std::pair<int, int>>{{80, 32}, {20, 12}, {29, 12}, {32, 12}, {35, 14}, {200, 40}})
    EXPECT_EQ(nameWidth(w), want) << w;

  EXPECT_EQ(termui::PadRight("año", 5), "año  ");
  EXPECT_EQ(termui::PadRight("largo", 3), "largo");
}

TEST(ResultsLayout, WholeScreen) {
  Results m = screenOf(q("", query::Kind::Projects), "/home/ana",
                       {{"/home/ana/web", "Node.js"},
                        {"/home/ana/un nombre de carpeta larguísimo que no cabe", ""},
                        {"/srv/muy/profundo/en/el/disco/donde/nadie/mira/nunca/jamás/api", "Go, Git"}});
  m.height = 12;  // five rows shown
  m.cursor = 1;
  m.elapsed = std::chrono::milliseconds(1234) + std::chrono::microseconds(999);
  const std::string text = m.View();
  const auto got = lines(StripStyles(text));
  const std::vector<std::string> want = {
      "  quelvo   Proyectos en /home/ana",
      "",
      "   web                               Node.js  /home/ana",
      " ► un nombre de carpeta larguísi...  /home/ana                                  ",
      "   api                               Go, Git  ...o/donde/nadie/mira/nunca/jamás",
      "",
      "",
      "",
      " 3 proyectos encontrados · 0 analizadas · 2/3 · 1,234 ms",
      "",
#ifdef _WIN32
      " ↑↓ moverse   Enter abrir en el Explorador   ← nueva búsqueda   Esc salir",
#else
      " ↑↓ moverse   Enter ver en el gestor de archivos   ← nueva búsqueda   Esc salir",
#endif
      " c copiar ruta   v VS Code   t terminal   d tamaño y fecha",
  };
  EXPECT_EQ(got, want);
  const auto styled = lines(text);
  ASSERT_EQ(styled.size(), 12u);
  // The selected row is one highlighted block across the whole width.
  EXPECT_EQ(styled[3], styles().selectedStyle.Render(got[3]));
  EXPECT_EQ(termui::Width(styled[3]), 80);
  for (const std::string& l : styled) EXPECT_LE(termui::Width(l), 80) << StripStyles(l);
  // Tags are green, names bold.
  EXPECT_NE(styled[2].find(styles().okStyle.Render("Node.js  ")), std::string::npos);
  EXPECT_NE(styled[2].find(styles().boldStyle.Render(got[2].substr(3, 32))), std::string::npos);
}

// A remembered row says so after its project label, in the accent colour,
// and keeps the columns of the other rows.
TEST(ResultsLayout, RememberedRowsAreMarked) {
  Results m = screenOf(q("", query::Kind::Projects), "/home/ana",
                       {{"/home/ana/web", "Node.js"}, {"/home/ana/notas", ""}, {"/home/ana/api", "Go"}});
  m.remembered = 2;
  m.cursor = 2;
  const auto got = lines(StripStyles(m.View()));
  EXPECT_EQ(got[2], "   web                               Node.js · reciente  /home/ana");
  EXPECT_EQ(got[3], "   notas                             reciente  /home/ana");
  EXPECT_EQ(got[4], termui::PadRight(" ► api                               Go  /home/ana", 80));
  const std::string web = m.resultLine(0, 32);
  EXPECT_NE(web.find(styles().okStyle.Render("Node.js") + styles().accentStyle.Render(" · reciente  ")),
            std::string::npos);
  EXPECT_NE(m.resultLine(1, 32).find(styles().accentStyle.Render("reciente  ")), std::string::npos);
  // Selected, it is one highlighted block like any row.
  m.cursor = 0;
  EXPECT_EQ(m.resultLine(0, 32), styles().selectedStyle.Render(termui::PadRight(
                                     " ► web                               Node.js · reciente  /home/ana", 80)));
}

TEST(ResultsLayout, NarrowWindowDropsTheDirectory) {
  Results m = screenOf(q("x", query::Kind::Folders), "/", {{"/a/b/x", ""}, {"/a/b/xy", ""}});
  m.width = 20;
  m.height = 9;
  const auto got = lines(StripStyles(m.View()));
  // 20 - 12 - 6 = 2 columns are left: no room for a directory.
  EXPECT_EQ(got[2], " ► x" + std::string(16, ' '));
  EXPECT_EQ(got[3], "   xy            ");

  // Below 4 columns the directory is left out even when it would fit.
  Results r = screenOf(q("x", query::Kind::Folders), "/", {{"/ab/x", ""}, {"/ab/y", ""}});
  r.width = 21;  // 21 - 12 - 6 = 3 columns
  EXPECT_EQ(StripStyles(r.resultLine(1, 12)), "   y" + std::string(11, ' ') + "  ");
  r.width = 22;
  EXPECT_EQ(StripStyles(r.resultLine(1, 12)), "   y" + std::string(11, ' ') + "  /ab");
}

TEST(ResultsLayout, EmptyListsAndTheirTips) {
  Results m = screenOf(q("nada", query::Kind::Folders), "/", {});
  m.searching = true;
  auto got = lines(StripStyles(m.View()));
  ASSERT_EQ(got.size(), 24u);
  EXPECT_EQ(got[2], "   Buscando...");
  EXPECT_EQ(got[3], "");

  const std::string longTip =
      "   Pulsa ← para cambiar la búsqueda: prueba otra ubicación, otra fecha o incluir las ocultas.";
  struct Case {
    query::Kind kind;
    std::string message, tip;
  };
  for (const Case& c : std::vector<Case>{
           {query::Kind::Folders, "   No se encontró ninguna carpeta con ese nombre.", longTip},
           {query::Kind::Projects, "   No se encontró ningún proyecto.", longTip},
           {query::Kind::Apps, "   No se encontró ninguna app con ese nombre.", "   Pulsa ← para cambiar la búsqueda."},
       }) {
    Results e = screenOf(q("nada", c.kind), "/", {});
    e.width = 200;
    got = lines(StripStyles(e.View()));
    EXPECT_EQ(got[2], c.message);
    EXPECT_EQ(got[3], c.tip);
    EXPECT_EQ(got.size(), 24u);
    EXPECT_EQ(e.emptyLines()[0], "   " + styles().warnStyle.Render(c.message.substr(3)));
  }
}

TEST(ResultsLayout, StatisticsLine) {
  auto stats = std::make_shared<search::Stats>();
  for (int i = 0; i < 12345; ++i) stats->addScanned();
  stats->addDenied();
  stats->addDenied();

  Results m = screenOf(q("tesis", query::Kind::Folders), "/", {});
  m.stats = stats;
  m.searching = true;
  EXPECT_EQ(StripStyles(m.statsLine()), " | Buscando... 0 carpetas encontradas · 12,345 analizadas · 2 sin acceso");
  EXPECT_EQ(m.statsLine(), " " + m.spinner.View() + " Buscando... 0 carpetas encontradas" +
                               styles().mutedStyle.Render(" · 12,345 analizadas · 2 sin acceso"));
  m.rows.add({"/tesis", ""});
  EXPECT_EQ(StripStyles(m.statsLine()), " | Buscando... 1 carpeta encontrada · 12,345 analizadas · 2 sin acceso · 1/1");
  m.searching = false;
  m.elapsed = std::chrono::microseconds(7999);
  EXPECT_EQ(m.statsLine(), " " + styles().okStyle.Render("1 carpeta encontrada") +
                               styles().mutedStyle.Render(" · 12,345 analizadas · 2 sin acceso · 1/1 · 7 ms"));

  // Applications: no folders were read.
  Results a = screenOf(q("", query::Kind::Apps), "", {});
  a.showApps({{"Editor", "/opt/editor", "", "", ""}}, {});
  a.elapsed = std::chrono::milliseconds(40);
  EXPECT_EQ(StripStyles(a.statsLine()), " 1 app encontrada · 1/1 · 40 ms");
  EXPECT_EQ(StripStyles(a.resultLine(0, 32)).substr(0, 11), " ► Editor");
  EXPECT_NE(StripStyles(a.resultLine(0, 32)).find("/opt/editor"), std::string::npos);
}

TEST(ResultsLayout, TitleStatusAndHelp) {
  Results m = screenOf(q("", query::Kind::Projects), "/home/ana", {{"/home/ana/x", ""}});
  EXPECT_EQ(StripStyles(m.resultsTitle()), "Proyectos en /home/ana");
  m.query = q("tesis", query::Kind::Folders);
  m.root = "D:\\";
  m.hidden = true;
  EXPECT_EQ(m.resultsTitle(),
            styles().boldStyle.Render("\"tesis\"") + " en D:\\" + styles().mutedStyle.Render(" (con ocultas)"));
  m.query = q("code", query::Kind::Apps);
  EXPECT_EQ(StripStyles(m.resultsTitle()), "Apps \"code\" entre los programas instalados");

  m.status = "Ruta copiada: /home/ana/x";
  EXPECT_EQ(lines(m.View())[21], " " + styles().okStyle.Render(m.status));
  m.statusErr = true;
  EXPECT_EQ(lines(m.View())[21], " " + styles().errorStyle.Render(m.status));

  m.entersFolder = true;
  auto got = lines(StripStyles(m.View()));
  ASSERT_EQ(got.size(), 24u);
  EXPECT_EQ(got[22], " ↑↓ moverse   Enter entrar en la carpeta   ← nueva búsqueda   Esc salir");
#ifdef _WIN32
  EXPECT_EQ(got[23], " e Explorador   c copiar ruta   v VS Code   t terminal   d tamaño y fecha");
#else
  EXPECT_EQ(got[23], " e abrir carpeta   c copiar ruta   v VS Code   t terminal   d tamaño y fecha");
#endif

  // The editor goes by its name; on Windows that is always VS Code.
  m.editorName = platform::EditorName("/usr/bin/gedit");
  m.entersFolder = false;
  got = lines(StripStyles(m.View()));
#ifdef _WIN32
  EXPECT_EQ(got[23], " c copiar ruta   v VS Code   t terminal   d tamaño y fecha");
#else
  EXPECT_EQ(got[23], " c copiar ruta   v gedit   t terminal   d tamaño y fecha");
#endif
}

TEST(ResultsLayout, NamesCannotDriveTheTerminal) {
  Results m = screenOf(q("x", query::Kind::Projects), "/tmp/\x1b[2J", {{"/tmp/\x1b]0;t\x07/\x1b[31mrojo", "Go\x1b[5m"}});
  m.status = "Ruta copiada: /tmp/\x1b[31m";
  const std::string text = m.View();
  EXPECT_EQ(StripStyles(text).find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
}

}  // namespace
}  // namespace tui
