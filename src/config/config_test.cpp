#include "config/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/thread.h"
#include "base/utf8.h"
#include "config/config_internal.h"
#include "test_util.h"

namespace config {
namespace {

using testutil::ScopedCwd;
using testutil::ScopedEnv;
using testutil::TempDir;

class ConfigFile : public ::testing::Test {
 public:
  // Writes `content` as the configuration file and loads it.
  base::Result<Config> load(std::string_view content) { return LoadFile(tmp.write("config.toml", content)); }
  // The message of a failed load, without the "<path>: " every one starts with.
  std::string failure(std::string_view content) {
    auto got = load(content);
    if (got.has_value()) return "(loaded)";
    std::string prefix = tmp.at("config.toml") + ": ";
    const std::string& m = got.error().message();
    if (m.rfind(prefix, 0) != 0) return "(no path prefix) " + m;
    return m.substr(prefix.size());
  }
  // The same for a text that never goes to a file, for sweeps of thousands.
  static std::string decodeFailure(std::string_view content) {
    auto got = decodeConfig(content, "c");
    if (got.has_value()) return "(loaded)";
    return got.error().message().substr(3);
  }

  TempDir tmp;
};

TEST_F(ConfigFile, MissingFileIsTheDefault) {
  ScopedEnv env("QLV_CONFIG", tmp.at("nada/config.toml"));
  auto got = Load();
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_TRUE(got->Root.empty() && got->Exclude.empty() && got->Editor.empty() && got->Terminal.empty());
  EXPECT_FALSE(got->Hidden);
  EXPECT_FALSE(got->Recent.has_value());
  EXPECT_TRUE(got->Locations.empty());
  EXPECT_EQ(got->RecentLimit(), 5);
}

TEST_F(ConfigFile, EnvironmentPathIsTakenVerbatim) {
  {
    ScopedEnv env("QLV_CONFIG", "%APPDATA%/x.toml");
    EXPECT_EQ(Path().value(), "%APPDATA%/x.toml");
  }
  // A relative path is read against the working folder.
  tmp.write("sub/rel.toml", "editor = 'codium'\n");
  ScopedCwd cwd(tmp.path());
  ScopedEnv env("QLV_CONFIG", "sub/rel.toml");
  EXPECT_EQ(Path().value(), "sub/rel.toml");
  auto got = Load();
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->Editor, "codium");
}

TEST_F(ConfigFile, EverySetting) {
  auto got = load(
      "ubicacion = '%USERPROFILE%\\Documents'\n"
      "excluir = [\"node_modules\", \"Caché\"]\n"
      "editor = 'C:\\Program Files\\Editor\\ed.exe'\n"
      "terminal = \"WT\"\n"
      "Ocultas = true\n"
      "recientes = 9\n"
      "[[Ubicaciones]]\n"
      "nombre = \"Proyectos\"\n"
      "ruta = 'D:\\dev'\n"
      "[[Ubicaciones]]\n"
      "NOMBRE = \"Tesis\"\n"
      "Ruta = '~/tesis'\n");
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->Root, "%USERPROFILE%\\Documents");
  EXPECT_EQ(got->Exclude, (std::vector<std::string>{"node_modules", "Caché"}));
  EXPECT_EQ(got->Editor, "C:\\Program Files\\Editor\\ed.exe");
#ifdef _WIN32
  EXPECT_EQ(got->Terminal, "wt");
#else
  EXPECT_EQ(got->Terminal, "WT");  // a program's name: case counts
#endif
  EXPECT_TRUE(got->Hidden);
  EXPECT_EQ(got->Recent, 9);
  ASSERT_EQ(got->Locations.size(), 2u);
  EXPECT_EQ(got->Locations[0].Name, "Proyectos");
  EXPECT_EQ(got->Locations[0].Path, "D:\\dev");
  EXPECT_EQ(got->Locations[1].Name, "Tesis");
  EXPECT_EQ(got->Locations[1].Path, "~/tesis");
}

TEST_F(ConfigFile, RecentLimit) {
  struct {
    const char* content;
    std::int64_t want;
  } cases[] = {{"", 5}, {"recientes = 0", 0}, {"recientes = -3", 0}, {"recientes = 12", 12}};
  for (const auto& c : cases) {
    auto got = load(c.content);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->RecentLimit(), c.want) << c.content;
  }
}

TEST_F(ConfigFile, ExactKeyWinsOverOtherCase) {
  for (const char* content : {"editor = 'b'\nEDITOR = 'a'\n", "EDITOR = 'a'\neditor = 'b'\n"}) {
    auto got = load(content);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->Editor, "b") << content;
  }
}

TEST_F(ConfigFile, Messages) {
  struct {
    const char* content;
    const char* want;
  } cases[] = {
      {"[[ubicaciones]]\nnombre = 'a'\nruta = 'b'\n[[ubicaciones]]\nnombre = 'c'\n",
       "la ubicación 2 necesita nombre y ruta"},
      {"[[ubicaciones]]\nnombre = '   '\nruta = 'b'\n", "la ubicación 1 necesita nombre y ruta"},
      {"[[ubicaciones]]\nnombre = 'a'\nruta = \"\t\"\n", "la ubicación 1 necesita nombre y ruta"},
      // Unmatched keys: the first in file order, by its dotted path, before
      // any other check.
      {"ocultas = true\ncolor = 1\n", "clave desconocida \"color\""},
      {"zeta = 1\nalfa = 2\n", "clave desconocida \"zeta\""},
      {"terminal = 'bash'\nx = 1\n", "clave desconocida \"x\""},
      {"[[ubicaciones]]\nnombre = 'a'\nruta = 'b'\nrutta = 'c'\n", "clave desconocida \"ubicaciones.rutta\""},
      {"[otra]\nx = 1\n", "clave desconocida \"otra\""},
      {"\"mi clave\" = 1\n", "clave desconocida \"\\\"mi clave\\\"\""},
      // Values of the wrong type.
      {"ocultas = 'sí'", "línea 1: \"ocultas\" debe ser un booleano (true o false), no un texto"},
      {"\nrecientes = 2.5", "línea 2: \"recientes\" debe ser un número entero, no un número decimal"},
      {"excluir = ['a', 1]", "línea 1: \"excluir\" debe ser una lista de textos, no una lista con un número entero"},
      {"excluir = 'a'", "línea 1: \"excluir\" debe ser una lista de textos, no un texto"},
      {"editor = 3", "línea 1: \"editor\" debe ser un texto, no un número entero"},
      {"ubicaciones = 'D:'", "línea 1: \"ubicaciones\" debe ser una lista de tablas [[ubicaciones]], no un texto"},
      {"[[ubicaciones]]\nnombre = 1\nruta = 'b'\n",
       "línea 2: \"ubicaciones.nombre\" debe ser un texto, no un número entero"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.content), c.want) << c.content;
}

// Windows knows four terminals, named in any case; on Linux the setting is a
// terminal program's name or path, which keeps its case.
TEST_F(ConfigFile, TerminalSetting) {
  struct Case {
    const char* value;
    const char* kept;   // the loaded Terminal, or nullptr when refused
    const char* error;  // the message when refused
  };
  const Case cases[] = {
#ifdef _WIN32
      {"WT", "wt", nullptr},
      {"PowerShell", "powershell", nullptr},
      {"bash", nullptr, "terminal \"bash\" no válida: usa wt, pwsh, powershell, cmd"},
      {"Bash\"", nullptr, "terminal \"Bash\\\"\" no válida: usa wt, pwsh, powershell, cmd"},
      {"gnome-terminal", nullptr, "terminal \"gnome-terminal\" no válida: usa wt, pwsh, powershell, cmd"},
#else
      {"gnome-terminal", "gnome-terminal", nullptr},
      {" /opt/Mi Term/bin/Term ", "/opt/Mi Term/bin/Term", nullptr},
      // A file written for Windows still loads; the t key then opens the
      // default terminal.
      {"WT", "WT", nullptr},
#endif
  };
  for (const Case& c : cases) {
    const std::string content = std::string("terminal = '") + c.value + "'\n";
    if (c.kept) {
      auto got = load(content);
      ASSERT_TRUE(got.has_value()) << c.value << ": " << got.error().message();
      EXPECT_EQ(got->Terminal, c.kept);
    } else {
      EXPECT_EQ(failure(content), c.error) << c.value;
    }
  }
}

TEST_F(ConfigFile, DeeplyNestedFilesAreOnlyAWarning) {
  auto repeat = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string tooDeep = "más de 64 niveles anidados";
  std::string tables;  // 62 levels each
  for (int i = 0; i < 50; ++i) {
    tables.append("[").append(repeat("t.", 50)).append("t").append(std::to_string(i)).append("]\n");
    tables.append(repeat("k.", 10)).append("k = 1\n");
  }
  struct {
    std::string content;
    std::string want;
  } cases[] = {
      // Dotted keys, table headers, inline arrays and tables, and all of
      // them together: refused before the TOML reader recurses into them.
      {repeat("a.", 30000) + "a = 1\n", "línea 1: " + tooDeep},
      {"ocultas = true\n\n" + repeat("a.", 64) + "a = 1\n", "línea 3: " + tooDeep},
      {"[" + repeat("a.", 64) + "a]\n", "línea 1: " + tooDeep},
      {"[[" + repeat("\"a\".", 63) + "a]]\n", "línea 1: " + tooDeep},
      {"a = " + repeat("[", 65) + repeat("]", 65) + "\n", "línea 1: " + tooDeep},
      {"a = [\n" + repeat("[\n", 64) + "]\n", "línea 64: " + tooDeep},
      {"a = " + repeat("{b.c = ", 33) + "1" + repeat("}", 33) + "\n", "línea 1: " + tooDeep},
      {"[" + repeat("a.", 29) + "a]\n" + repeat("b.", 20) + "b = " + repeat("[", 15) + "\n", "línea 2: " + tooDeep},
      {"\xEF\xBB\xBF[" + repeat("a.", 64) + "a]\n", "línea 1: " + tooDeep},
      // As deep as allowed: an unknown key like any other.
      {repeat("a.", 63) + "a = 1\n", "clave desconocida \"a\""},
      {"[" + repeat("a.", 63) + "a]\n", "clave desconocida \"a\""},
      {"[[ubicaciones]]\nnombre = 'a'\nruta = 'b'\nx = " + repeat("[", 61) + repeat("]", 61) + "\n",
       "clave desconocida \"ubicaciones.x\""},
      // Dots and brackets in strings, comments, numbers and dates are no
      // levels; each line and each header starts afresh.
      {"excluir = [\"" + repeat("a.[{", 100) + "\", '" + repeat(".[", 100) + "']\n# " + repeat("a.[", 100) +
           "\neditor = \"\"\"\n" + repeat("x.[\n", 100) + "\"\"\"\" # " + repeat("[", 100) + "\nterminal = '''" +
           repeat("'.[", 100) + "'''\nx = [" + repeat("1.5, 1979-05-27T07:32:00.25Z, ", 100) + "]\n" + tables,
       "clave desconocida \"x\""},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.content), c.want) << c.content.substr(0, 60);
  // 100,000 levels in 200 KB: no preferences file is that large.
  EXPECT_EQ(failure(repeat("a.", 100000) + "a = 1\n"), "el archivo supera el tamaño máximo de 65536 bytes");

  // The refused files and the deepest keys and headers allowed, again on a
  // thread with the 1 MB stack of Windows' threads: the reader never gets
  // to recurse deeper than the bound.
  base::Thread small(
      [&] {
        for (int i = 0; i < 11; ++i) EXPECT_EQ(failure(cases[i].content), cases[i].want) << i;
      },
      1u << 20);
  small.join();
}

// The reader's own messages are English; the user reads each common one in
// Spanish, at the reader's line and column.
TEST_F(ConfigFile, SyntaxErrorsInSpanishWithLineAndColumn) {
  const std::string escape =
      "secuencia de escape no válida: entre comillas dobles cada \\ empieza un escape; escribe las rutas entre "
      "comillas simples ('C:\\dev') o dobla cada \\";
  struct {
    std::string content;
    std::string want;
  } cases[] = {
      {"editor = cursor\n",
       "línea 1, columna 10: valor no válido: los textos van entre comillas, como \"cursor\", y los booleanos son true "
       "o false"},
      {"[[ubicaciones]]\nruta = \"D:\\dev\"\n", "línea 2, columna 12: " + escape},
      {"ruta = \"C:\\Users\\ana\"\n", "línea 1, columna 13: " + escape},
      {"editor = 'a'\neditor = 'b'\n", "línea 2, columna 10: la clave \"editor\" ya está definida"},
      {"[a]\n[a]\n", "línea 2, columna 1: la sección \"a\" ya está definida"},
      {"[[ubicaciones]\n",
       "línea 1, columna 15: se esperaba \"]\" al final del nombre de la sección, no el final de la línea"},
      {"ocultas = \n", "línea 1, columna 11: falta el valor después de \"=\""},
      {"ocultas = True\n", "línea 1, columna 11: un booleano se escribe true o false, en minúsculas"},
      {"editor = \"abc\n", "línea 1, columna 14: falta la comilla que cierra el texto antes del final de la línea"},
      {"editor = 'abc", "línea 1, columna 14: falta la comilla que cierra el texto"},
      {"excluir = [\"a\", \"b\"", "línea 1, columna 20: falta el \"]\" que cierra la lista"},
      {"excluir = [\"a\" \"b\"]", "línea 1, columna 16: se esperaba una coma o \"]\" en la lista, no \"\\\"\""},
      {"recientes = 05\n", "línea 1, columna 15: un número no puede empezar por 0"},
      {"recientes = 99999999999999999999\n", "línea 1, columna 33: número demasiado grande"},
      {"editor = \"a\" x\n", "línea 1, columna 14: sobra \"x\" al final de la línea (un comentario empieza por \"#\")"},
      {"a b = 1\n", "línea 1, columna 3: se esperaba \"=\" después de la clave, no \"b\""},
      {"= 1\n", "línea 1, columna 1: se esperaba una clave, una sección o un comentario, no \"=\""},
      {"x = 1979-13-01\n", "línea 1, columna 12: fecha no válida"},
      // A time that starts with a letter breaks an assumption of the reader's,
      // which (built without assertions) goes on and finds the error itself.
      {"x = 1979-05-27TfoE7:32:00Z\n", "línea 1, columna 16: hora no válida"},
      {"editor = \"\\uD800\"\n", "línea 1, columna 17: la secuencia \\u o \\U no nombra un carácter Unicode"},
      {"ocultas = true\r", "línea 1, columna 16: retorno de carro (\\r) sin salto de línea detrás"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.content), c.want) << c.content;

  // Whatever breaks a file, the reader's English never shows: every prefix
  // of a file that uses each kind of value, and the file without each one
  // of its bytes.
  const std::string file =
      "# Preferencias\nubicacion = '~/dev'\nexcluir = [\"node_modules\", 'x\\y']\neditor = \"\"\"\ncodium \\\n  "
      "\"\"\"\nocultas = true\nrecientes = +1_0\n[[ubicaciones]]\nnombre = \"Año\"\nruta = '''D:\\a'''\n"
      "x = { a.b = [1.5e3, 0x1F, 0o7, 0b1, inf, 1979-05-27T07:32:00.5+01:00, 07:32:00, 1979-05-27] }\n";
  std::vector<std::string> broken;
  for (std::size_t n = 0; n < file.size(); ++n) {
    broken.push_back(file.substr(0, n));
    broken.push_back(file.substr(0, n) + file.substr(n + 1));
  }
  for (const std::string& content : broken) {
    const std::string m = decodeFailure(content);
    // Loaded, or decoded and then refused by the checks of the values.
    if (m == "(loaded)" || m.starts_with("clave desconocida ") || m.starts_with("la ubicación ")) continue;
    EXPECT_TRUE(m.starts_with("línea ")) << content << "\n -> " << m;
    for (const char* english : {"Error", "expected", "saw", "parsing", "sintaxis TOML no válida"}) {
      EXPECT_EQ(m.find(english), std::string::npos) << content << "\n -> " << m;
    }
  }
}

// Outside strings TOML holds only ASCII, and the reader must never see any
// other character there: toml++ 3.3 reaches undefined behaviour for the code
// points U+00A1-U+0499, U+2C5E-U+3057 (U+3000 aside) and U+FB26-U+FEFE
// wherever it looks for a blank, which is everywhere outside a string and,
// for a value that starts bare, up to its end over quotes too. Each is
// refused with its own line and column, in every place; the sanitizer build
// fails on any that gets through.
TEST_F(ConfigFile, CharactersBeyondAsciiOutsideStringsAreRefusedWhereTheyStand) {
  EXPECT_EQ(failure("ubicación = \"/tmp\"\n"),
            "línea 1, columna 8: una clave no puede llevar \"ó\": las claves se escriben sin tildes, como ubicacion");
  EXPECT_EQ(failure("ocultas = true\neditor = cursór\n"),
            "línea 2, columna 14: \"ó\" fuera de comillas: los textos van entre comillas, como \"cursor\"");
  EXPECT_EQ(failure("ocultas\xC2\xA0= true\n"),
            "línea 1, columna 8: carácter invisible \"\\u00a0\" fuera de comillas: entre los elementos solo valen "
            "espacios y tabuladores");
  EXPECT_EQ(failure("recientes = [1, 2\"ó\"]\n"), "línea 1, columna 18: sobra \"\\\"\" después del valor");

  // "@" marks where the character goes; the refusal is there, or at the
  // quote glued to a bare value, marked "^".
  const char* places[] = {
      "@ = 1",
      "a@ = 1",
      "a.@b = 1",
      "[@]",
      "[[a@]]",
      "[a.'b'.@]",
      "a = @",
      "a = 1@",
      "a = tru@",
      "a = [1, 2@]",
      "a = { b = 1@ }",
      "a = { @ = 1 }",
      "a = 'x' @",
      "a = 1^\"@\"",
      "a = [1979-05-2^'@']",
      "a = 07:32^\"x@\"",
      "a = \"\"\"\nx\\@\"\"\"",
      "a = \"\"\"x\\  @\n\"\"\"",
  };
  std::vector<char32_t> points = {0x80, 0x9F, 0xE9, 0x1F600};
  for (const auto& [from, to] : {std::pair{0xA0, 0x49A}, {0x2C5D, 0x3058}, {0xFB25, 0xFEFF}}) {
    for (int cp = from; cp <= to; ++cp) points.push_back(static_cast<char32_t>(cp));
  }
  for (std::string_view place : places) {
    const std::size_t mark = place.find('^') != std::string_view::npos ? place.find('^') : place.find('@');
    const std::size_t newline = place.rfind('\n', mark);
    const std::size_t column = mark - (newline == std::string_view::npos ? 0 : newline + 1) + 1;
    const std::size_t line = 1 + std::count(place.begin(), place.begin() + mark, '\n');
    const std::string want = "línea " + std::to_string(line) + ", columna " + std::to_string(column) + ": ";
    for (char32_t cp : points) {
      if (cp == 0xFEFF && mark == 0) continue;  // a byte-order mark, and skipped as one
      std::string content;
      for (char c : place) {
        if (c == '@') {
          base::AppendRune(content, cp);
        } else if (c != '^') {
          content += c;
        }
      }
      const std::string m = decodeFailure(content + "\n");
      ASSERT_TRUE(m.starts_with(want)) << place << " U+" << std::hex << static_cast<unsigned>(cp) << " -> " << m;
    }
  }
}

// What is valid TOML beyond ASCII still loads: in strings and comments, in
// quoted keys, and after a line-ending backslash, where the reader would trip
// over it too and gets it as its escape instead. A later error on that line
// still names the file's column.
TEST_F(ConfigFile, CharactersBeyondAsciiInStringsAndCommentsLoad) {
  auto got = load(
      "# Configuración: ñandú\n"
      "editor = \"\"\"\nCarpeta \\\n    ópera \\\n\n  😀 \\\n\t、\"\"\"  # ¡sí!\n"
      "[[ubicaciones]]\nnombre = 'Música'\nruta = '''/home/ana/Música'''\n");
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(got->Editor, "Carpeta ópera 😀 、");
  ASSERT_EQ(got->Locations.size(), 1u);
  EXPECT_EQ(got->Locations[0].Name, "Música");

  EXPECT_EQ(failure("\"ubicación\" = 1\n"), "clave desconocida \"\\\"ubicación\\\"\"");
  EXPECT_EQ(failure("editor = \"\"\"a\\\nó\"\"\" x\n"),
            "línea 2, columna 6: sobra \"x\" al final de la línea (un comentario empieza por \"#\")");
  EXPECT_EQ(failure("editor = \"\"\"a\\\n😀\\\n  ó\"\"\" 1\nx = 1"),
            "línea 3, columna 8: sobra \"1\" al final de la línea (un comentario empieza por \"#\")");
}

// A file in another encoding (Windows' ANSI code page, as an old editor
// saves it) is named as such, at the first byte that is not UTF-8, wherever
// it stands.
TEST_F(ConfigFile, BytesThatAreNotUtf8AreRefusedWhereTheyStand) {
  const std::string why = "el archivo no está en UTF-8 (byte 0xF3): guárdalo con la codificación UTF-8";
  struct {
    std::string content;
    std::string at;
  } cases[] = {
      {"ubicaci\xF3n = 1\n", "línea 1, columna 8"},
      {"# Configuraci\xF3n\n", "línea 1, columna 14"},
      {"nombre = 'ni\xC3\xB1o'\nruta = \"Canci\xF3n\"\n", "línea 2, columna 14"},
      {"ruta = '''\n\xC3\xB3\xF3'''\n", "línea 2, columna 2"},
      {"editor = \"\"\"a\\\n  \xF3\"\"\"\n", "línea 2, columna 3"},
      {"x = 1\xF3\n", "línea 1, columna 6"},
      {"\xEF\xBB\xBF\xF3", "línea 1, columna 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.content), c.at + ": " + why) << c.content;
}

TEST_F(ConfigFile, UnreadableFileIsAnError) {
  std::string dir = tmp.mkdir("carpeta.toml");
  auto got = LoadFile(dir);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message().rfind(dir + ": ", 0), 0u) << got.error().message();
}

std::vector<std::string_view> templateLines() {
  std::vector<std::string_view> lines;
  std::string_view t = kTemplate;
  for (std::size_t i = 0; i < t.size();) {
    std::size_t nl = t.find('\n', i);
    lines.push_back(t.substr(i, nl - i));
    i = nl == std::string_view::npos ? t.size() : nl + 1;
  }
  return lines;
}

TEST(ConfigTemplate, Shape) {
  std::string_view t = kTemplate;
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), '\n');
  EXPECT_EQ(t.find('\r'), std::string_view::npos);
  EXPECT_NE(t.substr(0, 3), "\xEF\xBB\xBF");
  const std::vector<std::string_view> lines = templateLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    if (!l.empty()) {
      EXPECT_TRUE(l == "#" || l.substr(0, 2) == "# ") << "line " << i + 1 << ": " << l;
    }
  }
  EXPECT_EQ(lines[0], "# Configuración de quelvo");
  EXPECT_EQ(lines[1], "#");
#ifdef _WIN32
  ASSERT_EQ(lines.size(), 35u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool blank = i + 1 == 7 || i + 1 == 10 || i + 1 == 14 || i + 1 == 17 || i + 1 == 21 || i + 1 == 24 || i + 1 == 27;
    EXPECT_EQ(lines[i].empty(), blank) << "line " << i + 1;
  }
  EXPECT_EQ(lines[7], "# Carpeta donde se busca si no se indica -p.");
  EXPECT_EQ(lines[8], "# ubicacion = '%USERPROFILE%\\Documents'");
  EXPECT_EQ(lines[12], "# excluir = [\"node_modules\", \"venv\", \".venv\", \"$Recycle.Bin\"]");
  EXPECT_EQ(lines[14], "# Incluir siempre las carpetas ocultas y de sistema, como -a.");
  EXPECT_EQ(lines[15], "# ocultas = true");
  EXPECT_EQ(lines[19], "# editor = \"cursor\"");
  EXPECT_EQ(lines[22], "# terminal = \"wt\"");
  EXPECT_EQ(lines[24], "# Cuántas carpetas elegidas hace poco se ofrecen en el formulario (0: ninguna).");
  EXPECT_EQ(lines[25], "# recientes = 5");
  EXPECT_EQ(lines[27], "# Ubicaciones propias: aparecen las primeras en el formulario.");
  EXPECT_EQ(lines[31], "#");
#endif
}

// The template with the "# " of every example line removed, as a user
// switches them all on.
std::string everyExampleOn() {
  std::string out;
  for (std::string_view l : templateLines()) {
    bool example = l.substr(0, 4) == "# [[" || (l.size() > 2 && l.find(" = ") != std::string_view::npos &&
                                                l.find_first_not_of("abcdefghijklmnopqrstuvwxyz", 2) == l.find(" = "));
    out += example ? l.substr(2) : l;
    out += '\n';
  }
  return out;
}

// Removing the "# " of every example line gives a working file, in this
// system's terms.
TEST_F(ConfigFile, TemplateExamplesAreValidSettings) {
  const std::string out = everyExampleOn();
  auto got = load(out);
  ASSERT_TRUE(got.has_value()) << got.error().message() << "\n" << out;
  EXPECT_TRUE(got->Hidden);
  EXPECT_EQ(got->Recent, 5);
  ASSERT_EQ(got->Locations.size(), 2u);
  EXPECT_EQ(got->Locations[0].Name, "Proyectos");
  EXPECT_EQ(got->Locations[1].Name, "Tesis");
#ifdef _WIN32
  EXPECT_EQ(got->Root, "%USERPROFILE%\\Documents");
  EXPECT_EQ(got->Exclude, (std::vector<std::string>{"node_modules", "venv", ".venv", "$Recycle.Bin"}));
  EXPECT_EQ(got->Editor, "cursor");
  EXPECT_EQ(got->Terminal, "wt");
  EXPECT_EQ(got->Locations[0].Path, "D:\\dev");
  EXPECT_EQ(got->Locations[1].Path, "%USERPROFILE%\\OneDrive\\Tesis");
#else
  EXPECT_EQ(got->Root, "~/Documentos");
  EXPECT_EQ(got->Exclude, (std::vector<std::string>{"node_modules", "venv", ".venv", "__pycache__"}));
  EXPECT_EQ(got->Editor, "codium");
  EXPECT_EQ(got->Terminal, "gnome-terminal");
  EXPECT_EQ(got->Locations[0].Path, "~/dev");
  EXPECT_EQ(got->Locations[1].Path, "~/Documentos/Tesis");
#endif
}

TEST_F(ConfigFile, CreateMakesTheFolderAndNeverOverwrites) {
  std::string path = tmp.at("a/b/config.toml");
  auto first = Create(path);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_TRUE(*first);
  EXPECT_EQ(testutil::ReadAll(path), kTemplate);
  auto loaded = LoadFile(path);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_EQ(loaded->RecentLimit(), 5);
  EXPECT_TRUE(loaded->Locations.empty());

  tmp.write("a/b/config.toml", "editor = 'mío'\n");
  auto second = Create(path);
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_FALSE(*second);
  EXPECT_EQ(testutil::ReadAll(path), "editor = 'mío'\n");

  // Nothing but the file itself is left behind.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(testutil::U8Path(tmp.at("a/b")))) {
    names.push_back(testutil::U8String(e.path().filename()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"config.toml"}));
}

TEST_F(ConfigFile, CreateFailsWhereAFileBlocksTheFolder) {
  tmp.write("bloque", "x");
  auto got = Create(tmp.at("bloque/config.toml"));
  EXPECT_FALSE(got.has_value());
  EXPECT_TRUE(std::filesystem::is_regular_file(testutil::U8Path(tmp.at("bloque"))));
}

}  // namespace
}  // namespace config
