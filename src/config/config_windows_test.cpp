/*
 * Checks three Windows behaviours of config: the exact template text, the path Path() builds from
 * APPDATA, and Create succeeding although the move of the new file is refused a few times. The
 * first two only read results under a controlled environment. The last replaces the shared hook
 * platform::moveFileEx with heldMove, which consults the counter heldFor; both must be set before
 * Create runs, and the hook must be put back afterwards.
 */
#include <gtest/gtest.h>

#include "config/config.h"
#include "test_util.h"

namespace config {
namespace {

using testutil::ScopedEnv;

// The Windows build writes the documented template, byte for byte.
TEST(ConfigTemplateWindows, TheDocumentedTextExactly) {
  constexpr std::string_view kDocumented =
      "# Configuración de quelvo\n"
      "#\n"
      "# Quita el \"#\" del principio de una línea para activarla.\n"
      "# Si el archivo tiene algún error, quelvo lo avisa y sigue con los valores de siempre.\n"
      "# Las rutas admiten %USERPROFILE%, %APPDATA%, ~ y letras de unidad como D:.\n"
      "# Entre comillas simples, como en 'D:\\dev', las barras invertidas no se duplican.\n"
      "\n"
      "# Carpeta donde se busca si no se indica -p.\n"
      "# ubicacion = '%USERPROFILE%\\Documents'\n"
      "\n"
      "# Carpetas que nunca se muestran ni se recorren, por nombre, sin distinguir\n"
      "# mayúsculas ni acentos. Aceleran mucho las búsquedas entre proyectos.\n"
      "# excluir = [\"node_modules\", \"venv\", \".venv\", \"$Recycle.Bin\"]\n"
      "\n"
      "# Incluir siempre las carpetas ocultas y de sistema, como -a.\n"
      "# ocultas = true\n"
      "\n"
      "# Editor de la tecla v del modo interactivo: code (Visual Studio Code, el\n"
      "# predeterminado), cursor, codium, notepad++ o la ruta completa de un .exe.\n"
      "# editor = \"cursor\"\n"
      "\n"
      "# Terminal de la tecla t: wt (Windows Terminal), pwsh, powershell o cmd.\n"
      "# terminal = \"wt\"\n"
      "\n"
      "# Cuántas carpetas elegidas hace poco se ofrecen en el formulario (0: ninguna).\n"
      "# recientes = 5\n"
      "\n"
      "# Ubicaciones propias: aparecen las primeras en el formulario.\n"
      "# [[ubicaciones]]\n"
      "# nombre = \"Proyectos\"\n"
      "# ruta = 'D:\\dev'\n"
      "#\n"
      "# [[ubicaciones]]\n"
      "# nombre = \"Tesis\"\n"
      "# ruta = '%USERPROFILE%\\OneDrive\\Tesis'\n";
  EXPECT_EQ(kTemplate, kDocumented);
}

TEST(ConfigPathWindows, AppData) {
  // With QLV_CONFIG set, that variable would decide the path, so it is removed to let APPDATA do
  // so.
  ScopedEnv none("QLV_CONFIG", std::nullopt);
  {
    ScopedEnv appdata("APPDATA", "C:\\Users\\ana\\AppData\\Roaming");
    EXPECT_EQ(Path().value(), "C:\\Users\\ana\\AppData\\Roaming\\quelvo\\config.toml");
  }
  // An empty APPDATA counts as undefined: Path() fails instead of building a path from an empty
  // folder.
  ScopedEnv appdata("APPDATA", "");
  auto got = Path();
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "no se encontró la carpeta de configuración: %APPDATA% no está definida");
}

}  // namespace
}  // namespace config

#include <windows.h>

#include "platform/files_windows.h"

namespace config {
namespace {

// An antivirus scanning the template just written holds it without delete
// sharing for a moment (Wine never does): the file is created all the same.
int heldFor = 0;
BOOL WINAPI heldMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
  // Started at 3, the counter goes 2, 1, 0 over three refused calls, and the fourth reaches the
  // real MoveFileExW. The error code is set because a caller of the real function learns the cause
  // from GetLastError.
  if (heldFor > 0) {
    --heldFor;
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  return MoveFileExW(from, to, flags);
}

TEST(ConfigCreateWindows, WaitsForABriefHoldOnTheNewFile) {
  // A destructor restores the hook even when the ASSERT below leaves the test early.
  struct Restore {
    ~Restore() { platform::moveFileEx = MoveFileExW; }
  } restore;
  platform::moveFileEx = heldMove;
  heldFor = 3;
  testutil::TempDir tmp;
  auto created = Create(tmp.at("quelvo/config.toml"));
  ASSERT_TRUE(created.has_value()) << created.error().message();
  EXPECT_TRUE(*created);
  // Zero shows that Create really met all three refusals; a success alone would not prove that the
  // hook was used.
  EXPECT_EQ(heldFor, 0);
  auto loaded = LoadFile(tmp.at("quelvo/config.toml"));
  EXPECT_TRUE(loaded.has_value());
}

}  // namespace
}  // namespace config
