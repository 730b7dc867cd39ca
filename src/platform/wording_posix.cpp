#include "platform/wording.h"

#include "base/path.h"
#include "base/text.h"

namespace platform {

// Paths take ~ for the home folder (not ~user) and %NAME% for a variable;
// the shell has already expanded any $NAME, so the help names ~ alone.
const Wording& Words() {
  static const Wording w{
      .system = "Linux",
      .installNote =
          "Instalado con install.sh, también ofrece el comando corto qv, y qcd <término>,\n"
          "que busca una carpeta y entra en ella desde la terminal (con el paquete .deb,\n"
          "tras cargar /usr/share/quelvo/quelvo.sh o quelvo.fish en el inicio del shell).",
      .pathHelp =
          "Carpeta raíz (por defecto ~, la carpeta personal).\n"
          "Acepta ~ y ~/carpeta; una ruta relativa parte de\n"
          "la carpeta actual.",
      .allHelp =
          "Incluye carpetas ocultas (las que empiezan por\n"
          "punto).",
      .appsHelp =
          "Busca aplicaciones instaladas por nombre (las del\n"
          "menú de aplicaciones); con -o abre su carpeta en\n"
          "el gestor de archivos.",
      .configHelp =
          "Crea el archivo de configuración si no existe\n"
          "(~/.config/quelvo/config.toml, o en\n"
          "$XDG_CONFIG_HOME/quelvo) y lo abre.",
      .openHelp =
          "Abre la primera coincidencia en el gestor de\n"
          "archivos.",
      .examples =
          "quelvo -n proyecto\n"
          "quelvo cancion\n"
          "quelvo 'tesis*' -p /media/datos -o\n"
          "quelvo --projects\n"
          "quelvo -m ayer -p ~/Documentos\n"
          "quelvo node_modules --size -p ~/dev\n"
          "quelvo --apps firefox -o",
      .hiddenKinds = "ocultas",
      // Short enough to stay whole on an 80-column form beside a value
      // column as wide as "Punto de montaje /home".
      .hiddenHint = "carpetas ocultas (empiezan por punto)",
      .pathHint = "escribe la ruta: ~/proyectos, /media/datos, ../otra",
      .openedLabel = "Abierta",
      .fileManager = "el gestor de archivos",
      // "abrir en el gestor de archivos" and "gestor de archivos" would push
      // their help lines past 80 columns.
      .enterKeyHelp = "ver en el gestor de archivos",
      .fileManagerKey = "abrir carpeta",
  };
  return w;
}

std::string EditorName(std::string_view editor) {
  const std::string_view program = base::TrimSpace(editor);
  if (program.empty() || base::EqualFold(program, "code")) return "VS Code";
  return std::string(base::path::BaseName(program));
}

}  // namespace platform
