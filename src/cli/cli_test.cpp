// The merging of the preferences, the help text and the order of decisions in
// Run, driven with memory streams and fakes for the outside operations.
#include "cli/cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/apps.h"
#include "base/utf8.h"
#include "cli/cli_internal.h"
#include "cli/commands.h"
#include "cli/opened_test.h"
#include "cli/options.h"
#include "pathutil/pathutil.h"
#include "test_util.h"

namespace cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kHint = "Ejecuta 'quelvo --help' para ver las opciones disponibles.\n";

// ---- withPrefs ---------------------------------------------------------------

TEST(CliWithPrefs, MergesRootHiddenAndExclude) {
  ::config::Config prefs;
  prefs.Root = "D:\\datos";
  prefs.Hidden = true;
  prefs.Exclude = {"node_modules", "venv"};

  Options c = withPrefs(parseArgs({"x", "--exclude", "tmp", "--all=false"}).opt, prefs);
  EXPECT_EQ(c.root, "D:\\datos");
  EXPECT_TRUE(c.all);  // the preference switches hidden folders on; --all=false cannot undo it
  EXPECT_EQ(c.exclude, (std::vector<std::string>{"node_modules", "venv", "tmp"}));
  EXPECT_EQ(c.prefs.Root, "D:\\datos");

  // -p wins even when it names the default.
  c = withPrefs(parseArgs({"x", "-p", pathutil::DefaultRoot()}).opt, prefs);
  EXPECT_EQ(c.root, pathutil::DefaultRoot());

  // The application listing keeps the preferences apart.
  c = withPrefs(parseArgs({"--apps"}).opt, prefs);
  EXPECT_EQ(c.root, pathutil::DefaultRoot());
  EXPECT_FALSE(c.all);
  EXPECT_TRUE(c.exclude.empty());
  EXPECT_EQ(c.prefs.Exclude, prefs.Exclude);
}

// ---- Help text -----------------------------------------------------------------

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Characters, not bytes: the layout is by columns on the screen.
std::size_t columns(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += base::DecodeRune(s, i).size) ++n;
  return n;
}

// The layout of the help on either system: blocks, option order, columns.
TEST(CliUsage, BlocksAndOptionColumn) {
  platform::MemoryStream s;
  printUsage(s);
  const std::string text = s.str();
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n130 = interrumpido con Ctrl+C.\n")) << text;
  EXPECT_FALSE(text.ends_with("\n\n"));

  const auto ls = lines(text);
  ASSERT_FALSE(ls.empty());
  EXPECT_THAT(ls[0], StartsWith("quelvo — búsqueda ultrarrápida de carpetas para "));
  EXPECT_EQ(ls[1], "");
  EXPECT_EQ(ls[2], "Uso:");
  for (const char* exact : {"  quelvo -n <término> [-p <ruta>] [opciones]", "  quelvo <término> [opciones]",
                            "  quelvo --projects [término] [opciones]", "  quelvo --apps [término] [-o]",
                            "Opciones:", "Ejemplos:", "  quelvo -n proyecto", "  quelvo cancion", "  quelvo --projects",
                            "Códigos de salida: 0 = hay resultados, 1 = sin resultados, 2 = error de uso,"}) {
    EXPECT_NE(std::find(ls.begin(), ls.end(), exact), ls.end()) << exact;
  }
  EXPECT_THAT(text, HasSubstr("  quelvo                    modo interactivo (se maneja con las flechas)\n"));
  EXPECT_THAT(text, HasSubstr("qv"));
  EXPECT_THAT(text, HasSubstr("qcd <término>"));
  EXPECT_THAT(text, Not(HasSubstr("cd-file")));
  for (const std::string& line : ls) {
    // Only Windows' own -o line runs past 80 columns.
    if (line.find("Explorador de Windows") == std::string::npos) {
      EXPECT_LE(columns(line), 80u) << line;
    }
  }

  // Options in their order; names after two spaces (six without a short
  // name), descriptions and their continuation lines at column 28.
  const char* order[] = {"-n, --name <término>",
                         "-p, --path <ruta>",
                         "-m, --modified <periodo>",
                         "    --projects",
                         "    --apps",
                         "-s, --size",
                         "-a, --all",
                         "    --exclude <a,b>",
                         "    --json",
                         "    --config",
                         "-o, --open",
                         "-v, --version",
                         "-h, --help"};
  auto it = std::find(ls.begin(), ls.end(), "Opciones:");
  ASSERT_NE(it, ls.end());
  std::size_t next = 0;
  for (++it; it != ls.end() && !it->empty(); ++it) {
    const std::string& line = *it;
    ASSERT_GT(columns(line), 28u) << line;
    if (line.starts_with(std::string(28, ' '))) {
      EXPECT_NE(line[28], ' ') << line;
      continue;
    }
    ASSERT_LT(next, std::size(order)) << line;
    const std::string name = std::string("  ") + order[next++];
    EXPECT_TRUE(line.starts_with(name)) << line;
    // The description starts exactly at column 28.
    std::size_t col = 0, i = 0;
    for (; i < line.size() && col < 28; i += base::DecodeRune(line, i).size) ++col;
    EXPECT_EQ(line[i - 1], ' ') << line;
    EXPECT_NE(line[i], ' ') << line;
  }
  EXPECT_EQ(next, std::size(order));
  for (const char* exact : {"Muestra la versión.", "Muestra esta ayuda."}) {
    EXPECT_THAT(text, HasSubstr(std::string(exact) + "\n")) << exact;
  }
}

#ifdef _WIN32
// Windows names its own things, word for word as it always has.
TEST(CliUsage, WindowsTextExactly) {
  platform::MemoryStream s;
  printUsage(s);
  EXPECT_EQ(s.str(),
            "quelvo — búsqueda ultrarrápida de carpetas para Windows\n"
            "\n"
            "Uso:\n"
            "  quelvo                    modo interactivo (se maneja con las flechas)\n"
            "  quelvo -n <término> [-p <ruta>] [opciones]\n"
            "  quelvo <término> [opciones]\n"
            "  quelvo --projects [término] [opciones]\n"
            "  quelvo --apps [término] [-o]\n"
            "\n"
            "Instalado con el instalador o con el script, también ofrece el comando corto\n"
            "qv, y qcd <término>, que busca una carpeta y entra en ella desde la terminal.\n"
            "\n"
            "Opciones:\n"
            "  -n, --name <término>      Término a buscar; no distingue mayúsculas ni\n"
            "                            acentos (\"cancion\" encuentra \"Canción\"). Sin\n"
            "                            comodines coincide con cualquier parte del\n"
            "                            nombre; con *, ? o [ ] debe cubrir el nombre\n"
            "                            completo.\n"
            "  -p, --path <ruta>         Carpeta raíz (por defecto %USERPROFILE%). Acepta\n"
            "                            %APPDATA%, %LOCALAPPDATA%, %PROGRAMDATA%, ~ y una\n"
            "                            unidad como D:.\n"
            "  -m, --modified <periodo>  Solo carpetas modificadas en el periodo: hoy, ayer,\n"
            "                            semana, mes, año, un número de días (\"3d\") o una\n"
            "                            fecha (\"2026-09-01\").\n"
            "      --projects            Busca carpetas de proyecto (Git, Node.js, Python,\n"
            "                            Go, .NET, Java, Unity...) en lugar de cualquier\n"
            "                            carpeta.\n"
            "      --apps                Busca aplicaciones instaladas por nombre (las de\n"
            "                            Configuración, Aplicaciones); con -o abre su\n"
            "                            ubicación con el ejecutable seleccionado.\n"
            "  -s, --size                Mide cada carpeta encontrada y ordena de mayor a\n"
            "                            menor tamaño.\n"
            "  -a, --all                 Incluye carpetas ocultas y de sistema.\n"
            "      --exclude <a,b>       Carpetas que ni se muestran ni se recorren\n"
            "                            (node_modules, venv...); se suman a las del\n"
            "                            archivo de configuración.\n"
            "      --json                Escribe una línea JSON por resultado, para scripts,\n"
            "                            sin encabezado ni resumen.\n"
            "      --config              Crea el archivo de configuración si no existe\n"
            "                            (%APPDATA%\\quelvo\\config.toml) y lo abre.\n"
            "  -o, --open                Abre la primera coincidencia en el Explorador de Windows.\n"
            "  -v, --version             Muestra la versión.\n"
            "  -h, --help                Muestra esta ayuda.\n"
            "\n"
            "Ejemplos:\n"
            "  quelvo -n proyecto\n"
            "  quelvo cancion\n"
            "  quelvo \"tesis*\" -p D:\\ -o\n"
            "  quelvo --projects\n"
            "  quelvo -m ayer -p %USERPROFILE%\\Documents\n"
            "  quelvo node_modules --size -p C:\\dev\n"
            "  quelvo --apps chrome -o\n"
            "\n"
            "Códigos de salida: 0 = hay resultados, 1 = sin resultados, 2 = error de uso,\n"
            "130 = interrumpido con Ctrl+C.\n");
}
#else
// Linux names its own things: ~, the file manager, ~/.config, dot folders,
// Linux paths in the examples; nothing of Windows is left.
TEST(CliUsage, LinuxNamesItsOwnThings) {
  platform::MemoryStream s;
  printUsage(s);
  const std::string text = s.str();
  const auto ls = lines(text);
  EXPECT_EQ(ls[0], "quelvo — búsqueda ultrarrápida de carpetas para Linux");
  for (const char* exact : {"  -p, --path <ruta>         Carpeta raíz (por defecto ~, la carpeta personal).\n"
                            "                            Acepta ~ y ~/carpeta; una ruta relativa parte de\n",
                            "  -a, --all                 Incluye carpetas ocultas (las que empiezan por\n",
                            "  -o, --open                Abre la primera coincidencia en el gestor de\n"
                            "                            archivos.\n",
                            "(~/.config/quelvo/config.toml, o en\n",
                            "con -o abre su carpeta en\n                            el gestor de archivos.\n",
                            "Instalado con install.sh, también ofrece el comando corto qv, y qcd <término>,\n",
                            "  quelvo 'tesis*' -p /media/datos -o\n", "  quelvo -m ayer -p ~/Documentos\n",
                            "  quelvo node_modules --size -p ~/dev\n"}) {
    EXPECT_THAT(text, HasSubstr(exact));
  }
  for (const char* windows : {"Windows", "Explorador", "%", "D:", "C:", "\\", "sistema", "Configuración, Aplicaciones",
                              "ejecutable seleccionado"}) {
    EXPECT_THAT(text, Not(HasSubstr(windows))) << windows;
  }
}
#endif

// ---- Run ---------------------------------------------------------------------------

// Run with fakes for the outside operations: each fails the test unless the
// test sets it.
class CliRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ops_.findApps = [](const auto&) -> base::Result<std::vector<apps::App>> {
      ADD_FAILURE() << "findApps";
      return std::vector<apps::App>{};
    };
    ops_.openFolder = [](const std::string&) {
      ADD_FAILURE() << "openFolder";
      return base::Error();
    };
    ops_.revealApp = [](const apps::App&) {
      ADD_FAILURE() << "revealApp";
      return base::Error();
    };
    ops_.newSizer = [](const base::CancelToken&) -> std::unique_ptr<search::Sizer> {
      ADD_FAILURE() << "newSizer";
      return nullptr;
    };
    ops_.loadPrefs = [this]() -> base::Result<::config::Config> {
      ++loads_;
      return prefs_;
    };
    ops_.openConfig = [](const std::string&, const std::string&) {
      ADD_FAILURE() << "openConfig";
      return base::Error();
    };
  }

  int run(std::vector<std::string> args) {
    out_.Clear();
    err_.Clear();
    return cli::Run(args, out_, err_, "1.4.0", ops_);
  }

  static std::string usage() {
    platform::MemoryStream s;
    printUsage(s);
    return s.str();
  }

  Operations ops_;
  base::Result<::config::Config> prefs_ = ::config::Config{};
  int loads_ = 0;
  platform::MemoryStream out_, err_;
};

TEST_F(CliRun, HelpVersionAndUsageErrors) {
  // No arguments and no console: the help on standard output.
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(out_.str(), usage());
  EXPECT_EQ(err_.str(), "");

  EXPECT_EQ(run({"foo", "--help"}), 0);
  EXPECT_EQ(out_.str(), usage());

  EXPECT_EQ(run({"-v"}), 0);
  EXPECT_EQ(out_.str(), "quelvo 1.4.0\n");
  // The version comes before --config and reads no preferences.
  EXPECT_EQ(run({"-v", "--config"}), 0);
  EXPECT_EQ(out_.str(), "quelvo 1.4.0\n");
  EXPECT_EQ(loads_, 0);

  // ...but after parse errors.
  EXPECT_EQ(run({"--apps", "--projects", "-v"}), 2);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "error: --apps y --projects no se pueden usar juntas\n" + kHint);

  EXPECT_EQ(run({"-x"}), 2);
  EXPECT_EQ(err_.str(), "error: opción desconocida: -x\n" + kHint);
  EXPECT_EQ(run({"-n", "foo", "bar"}), 2);
  EXPECT_EQ(err_.str(), "error: argumentos inesperados: bar\n" + kHint);

  // Two empty words are a blank term, not nothing to search.
  EXPECT_EQ(run({"", ""}), 2);
  EXPECT_EQ(err_.str(), "error: el término de búsqueda está vacío\n" + kHint);
}

TEST_F(CliRun, NothingToSearchWithoutConsole) {
  // Only -a: in a console the interactive mode, piped the help on stderr.
  EXPECT_EQ(run({"-a"}), 2);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), usage());
  EXPECT_EQ(loads_, 1);
}

TEST_F(CliRun, CdFileTakesTheInteractiveRoadWhateverTheQuery) {
  EXPECT_EQ(run({"--cd-file", "x.txt", "-m", "nunca"}), 2);
  EXPECT_EQ(out_.str(), "");
  // The period is not judged: the road ends at the console check.
  EXPECT_EQ(err_.str(), "error: el modo interactivo requiere una terminal\n" + kHint);
}

TEST_F(CliRun, QueryAndRootErrorsAreUsageErrors) {
  EXPECT_EQ(run({"x", "-m", "nunca"}), 2);
  EXPECT_THAT(err_.str(), StartsWith("error: "));
  EXPECT_TRUE(err_.str().ends_with(kHint));

  testutil::TempDir tmp;
  EXPECT_EQ(run({"x", "-p", tmp.at("no-existe")}), 2);
  EXPECT_EQ(err_.str(), "error: la ruta no existe: " + tmp.at("no-existe") + "\n" + kHint);

  // A typed path cannot drive the terminal through the message either.
  EXPECT_EQ(run({"x", "-p", tmp.at("\x1b[31mX\xe2\x80\xae")}), 2);
  // (Windows refuses such a name outright; the message still quotes it.)
  EXPECT_THAT(err_.str(), StartsWith("error: "));
  EXPECT_THAT(err_.str(), HasSubstr("\\x1b[31mX\\u202e"));
  EXPECT_THAT(err_.str(), Not(HasSubstr("\x1b")));
  EXPECT_THAT(err_.str(), Not(HasSubstr("\xe2\x80\xae")));
}

TEST_F(CliRun, PreferenceWarningsDoNotStopTheRun) {
  prefs_ = base::Fail("config.toml: línea 3: valor inválido");
  ops_.findApps = [](const auto&) -> base::Result<std::vector<apps::App>> { return std::vector<apps::App>{}; };
  EXPECT_EQ(run({"--apps", "zzz"}), 1);
  EXPECT_THAT(err_.str(), StartsWith("aviso: se ignora la configuración: config.toml: línea 3: valor inválido\n"));
  EXPECT_THAT(out_.str(), HasSubstr("sin coincidencias"));

  testutil::TempDir tmp;
  ::config::Config bad;
  bad.Root = tmp.at("no-existe");
  prefs_ = bad;
  EXPECT_EQ(run({"--apps", "zzz"}), 1);
  EXPECT_EQ(err_.str(),
            "aviso: se ignora la ubicación de la configuración: la ruta no existe: " + tmp.at("no-existe") + "\n");

  // A configured root with control characters is escaped like a typed one.
  bad.Root = tmp.at("\x1b]0;x\x07");
  prefs_ = bad;
  EXPECT_EQ(run({"--apps", "zzz"}), 1);
  EXPECT_THAT(err_.str(), StartsWith("aviso: se ignora la ubicación de la configuración: "));
  EXPECT_THAT(err_.str(), HasSubstr("\\x1b]0;x\\a"));
  EXPECT_THAT(err_.str(), Not(HasSubstr("\x1b")));
  EXPECT_THAT(err_.str(), Not(HasSubstr("\x07")));
}

TEST_F(CliRun, FolderSearchUnderTheConfiguredRoot) {
  testutil::TempDir tmp;
  tmp.mkdir("pref/tesis-final");
  tmp.mkdir("other/tesis-vieja");
  ::config::Config p;
  p.Root = tmp.at("pref");
  prefs_ = p;
  EXPECT_EQ(run({"tesis", "--json"}), 0);
  EXPECT_THAT(out_.str(), HasSubstr("tesis-final"));
  EXPECT_THAT(out_.str(), Not(HasSubstr("tesis-vieja")));

  // -p wins over the preference.
  EXPECT_EQ(run({"tesis", "--json", "-p", tmp.at("other")}), 0);
  EXPECT_THAT(out_.str(), HasSubstr("tesis-vieja"));
  EXPECT_THAT(out_.str(), Not(HasSubstr("tesis-final")));

  EXPECT_EQ(run({"zzz", "-p", tmp.path()}), 1);
  EXPECT_THAT(out_.str(), HasSubstr("sin coincidencias"));
}

TEST_F(CliRun, OpenGoesThroughTheFolderOpener) {
  testutil::TempDir tmp;
  const std::string only = tmp.mkdir("uno/tesis");
  std::vector<std::string> opened;
  ops_.openFolder = [&](const std::string& folder) {
    opened.push_back(folder);
    return base::Error("sin escritorio");
  };
  EXPECT_EQ(run({"tesis", "-o", "-p", tmp.path()}), 0);
  EXPECT_EQ(opened, std::vector<std::string>{only});
  EXPECT_EQ(err_.str(), kCannotOpen + "sin escritorio\n");
}

// ---- --apps ----------------------------------------------------------------------------

std::vector<apps::App> someApps() {
  return {{"Chrome", "C:\\Apps\\Chrome", "C:\\Apps\\Chrome\\chrome.exe", "Google", "120.0"},
          {"Chromium", "C:\\Apps\\Chromium", "", "", ""},
          {"Notepad++", "C:\\Apps\\Npp", "C:\\Apps\\Npp\\notepad++.exe", "", "8.6"}};
}

TEST_F(CliRun, AppsListFilterOpenAndJson) {
  ops_.findApps = [](const std::function<bool(std::string_view)>& keep) -> base::Result<std::vector<apps::App>> {
    std::vector<apps::App> out;
    for (auto& a : someApps())
      if (keep(a.Name)) out.push_back(a);
    return out;
  };
  std::vector<std::string> revealed;
  ops_.revealApp = [&](const apps::App& a) {
    revealed.push_back(a.Dir + "|" + a.Exe);
    return base::Error();
  };

  EXPECT_EQ(run({"--apps", "chrom", "-o"}), 0);
  EXPECT_EQ(revealed, std::vector<std::string>{"C:\\Apps\\Chrome|C:\\Apps\\Chrome\\chrome.exe"});
  EXPECT_THAT(out_.str(), HasSubstr("  [1] Chrome  C:\\Apps\\Chrome  (120.0)\n"));
  EXPECT_THAT(out_.str(), HasSubstr("  [2] Chromium  C:\\Apps\\Chromium\n"));
  EXPECT_THAT(out_.str(), Not(HasSubstr("Notepad")));
  EXPECT_THAT(out_.str(), HasSubstr(kOpenedLabel + "C:\\Apps\\Chrome\n"));
  EXPECT_THAT(out_.str(), Not(HasSubstr("Analizadas")));
  EXPECT_EQ(err_.str(), "");

  revealed.clear();
  EXPECT_EQ(run({"--apps", "--json"}), 0);
  EXPECT_TRUE(revealed.empty());
  EXPECT_EQ(lines(out_.str()).size(), 3u);
  EXPECT_THAT(out_.str(), StartsWith("{\"name\":\"Chrome\",\"dir\":\"C:\\\\Apps\\\\Chrome\""));

  EXPECT_EQ(run({"--apps", "zzz", "-o"}), 1);
  EXPECT_TRUE(revealed.empty());
  EXPECT_THAT(out_.str(), HasSubstr("sin coincidencias"));
}

TEST_F(CliRun, AppsFailures) {
  ops_.findApps = [](const auto&) -> base::Result<std::vector<apps::App>> {
    return base::Fail("no se pudo leer la lista de programas instalados: acceso denegado");
  };
  EXPECT_EQ(run({"--apps"}), 2);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "error: no se pudo leer la lista de programas instalados: acceso denegado\n");

  ops_.findApps = [](const auto&) -> base::Result<std::vector<apps::App>> { return someApps(); };
  ops_.revealApp = [](const apps::App&) { return base::Error("explorer.exe no arranca"); };
  EXPECT_EQ(run({"--apps", "-o"}), 0);
  EXPECT_THAT(out_.str(), HasSubstr("[3]"));
  EXPECT_THAT(out_.str(), Not(HasSubstr(kOpenedLabel)));
  EXPECT_EQ(err_.str(), kCannotOpen + "explorer.exe no arranca\n");
}

// ---- --config ----------------------------------------------------------------------------

TEST_F(CliRun, ConfigCreatesOnceAndOpensNothingWithoutConsole) {
  testutil::TempDir tmp;
  const std::string file = tmp.at("sub/config.toml");
  testutil::ScopedEnv env("QLV_CONFIG", file);

  // Other options have no effect on this road.
  EXPECT_EQ(run({"--config", "-m", "nunca", "x"}), 0);
  EXPECT_EQ(out_.str(), "Configuración creada con la plantilla: " + file + "\n");
  EXPECT_EQ(err_.str(), "");
  EXPECT_TRUE(std::filesystem::exists(testutil::U8Path(file)));

  tmp.write("sub/config.toml", "mío");
  EXPECT_EQ(run({"--config"}), 0);
  EXPECT_EQ(out_.str(), "Configuración: " + file + "\n");
  EXPECT_EQ(loads_, 0);
  std::ifstream in(testutil::U8Path(file));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mío");

  // A file that cannot be created: its folder is a file.
  tmp.write("blocked", "");
  testutil::ScopedEnv env2("QLV_CONFIG", tmp.at("blocked/config.toml"));
  EXPECT_EQ(run({"--config"}), 2);
  EXPECT_THAT(err_.str(), StartsWith("error: no se pudo crear " + tmp.at("blocked/config.toml") + ": "));
}

}  // namespace
}  // namespace cli
