// The preferences file on Linux: paths from ~ in the template, and the
// terminal setting any program, as $TERMINAL is.
#include "base/text.h"
#include "config/config.h"
#include "config/system.h"

namespace config {

const std::string_view kTemplate =
    "# Configuración de quelvo\n"
    "#\n"
    "# Quita el \"#\" del principio de una línea para activarla.\n"
    "# Si el archivo tiene algún error, quelvo lo avisa y sigue con los valores de siempre.\n"
    "# Las rutas admiten ~ para la carpeta personal, como en '~/dev', y variables de\n"
    "# entorno entre signos %, como %HOME% ($HOME no se expande).\n"
    "\n"
    "# Carpeta donde se busca si no se indica -p.\n"
    "# ubicacion = '~/Documentos'\n"
    "\n"
    "# Carpetas que nunca se muestran ni se recorren, por nombre, sin distinguir\n"
    "# mayúsculas ni acentos. Aceleran mucho las búsquedas entre proyectos.\n"
    "# excluir = [\"node_modules\", \"venv\", \".venv\", \"__pycache__\"]\n"
    "\n"
    "# Incluir siempre las carpetas ocultas (las que empiezan por punto), como -a.\n"
    "# ocultas = true\n"
    "\n"
    "# Editor de la tecla v del modo interactivo: code (Visual Studio Code, el\n"
    "# predeterminado), codium, cursor, subl o la ruta completa de un programa.\n"
    "# editor = \"codium\"\n"
    "\n"
    "# Terminal de la tecla t: gnome-terminal, konsole, kitty u otra, por su nombre\n"
    "# o su ruta; sin ella (o si no arranca), $TERMINAL o x-terminal-emulator.\n"
    "# terminal = \"gnome-terminal\"\n"
    "\n"
    "# Cuántas carpetas elegidas hace poco se ofrecen en el formulario (0: ninguna).\n"
    "# recientes = 5\n"
    "\n"
    "# Ubicaciones propias: aparecen las primeras en el formulario.\n"
    "# [[ubicaciones]]\n"
    "# nombre = \"Proyectos\"\n"
    "# ruta = '~/dev'\n"
    "#\n"
    "# [[ubicaciones]]\n"
    "# nombre = \"Tesis\"\n"
    "# ruta = '~/Documentos/Tesis'\n";

// Any program can be the terminal: the t key starts it in the folder, and
// falls back to the default terminal when it does not start.
base::Error checkTerminal(const std::string&) { return {}; }

// Program names and paths keep their case.
std::string keptTerminal(std::string_view terminal) { return std::string(base::TrimSpace(terminal)); }

}  // namespace config
