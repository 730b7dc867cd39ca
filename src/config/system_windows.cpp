// The preferences file on Windows: Windows paths in the template, and the
// terminal setting one of the four kinds the t key knows, in any case.
#include <algorithm>
#include <array>

#include "base/quote.h"
#include "base/text.h"
#include "config/config.h"
#include "config/system.h"

namespace config {

// Each setting is commented out, so the template as written changes no preference.
// ConfigTemplateWindows compares this text byte for byte, so an edit here needs the same edit
// there.
const std::string_view kTemplate =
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

namespace {

// Entries must be lower case, since checkTerminal lowers the setting before comparing. Their order
// is also the order in its error message.
constexpr std::array<std::string_view, 4> kTerminals = {"wt", "pwsh", "powershell", "cmd"};

}  // namespace

// Accepts a setting when its lower-case form equals a whole entry of kTerminals: "WT" becomes "wt"
// and passes, while "bash" gives an error ending in "usa wt, pwsh, powershell, cmd". The message
// quotes the setting as the user wrote it, not the lowered form.
base::Error checkTerminal(const std::string& terminal) {
  if (std::find(kTerminals.begin(), kTerminals.end(), base::LowerCase(terminal)) != kTerminals.end()) return {};
  std::string names;
  // The separator goes before each name except the first, when the list is still empty.
  for (std::string_view t : kTerminals) names += (names.empty() ? "" : ", ") + std::string(t);
  return base::Error("terminal " + base::Quote(terminal) + " no válida: usa " + names);
}

// Gives callers the same spelling that checkTerminal matched, so "PowerShell" comes out as
// "powershell". The Linux counterpart differs: it keeps the case and trims the surrounding space.
std::string keptTerminal(std::string_view terminal) { return base::LowerCase(terminal); }

}  // namespace config
