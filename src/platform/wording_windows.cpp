#include "platform/wording.h"

namespace platform {

const Wording& Words() {
  static const Wording w{
      .system = "Windows",
      .installNote =
          "Instalado con el instalador o con el script, también ofrece el comando corto\n"
          "qv, y qcd <término>, que busca una carpeta y entra en ella desde la terminal.",
      .pathHelp =
          "Carpeta raíz (por defecto %USERPROFILE%). Acepta\n"
          "%APPDATA%, %LOCALAPPDATA%, %PROGRAMDATA%, ~ y una\n"
          "unidad como D:.",
      .allHelp = "Incluye carpetas ocultas y de sistema.",
      .appsHelp =
          "Busca aplicaciones instaladas por nombre (las de\n"
          "Configuración, Aplicaciones); con -o abre su\n"
          "ubicación con el ejecutable seleccionado.",
      .configHelp =
          "Crea el archivo de configuración si no existe\n"
          "(%APPDATA%\\quelvo\\config.toml) y lo abre.",
      .openHelp = "Abre la primera coincidencia en el Explorador de Windows.",
      .examples =
          "quelvo -n proyecto\n"
          "quelvo cancion\n"
          "quelvo \"tesis*\" -p D:\\ -o\n"
          "quelvo --projects\n"
          "quelvo -m ayer -p %USERPROFILE%\\Documents\n"
          "quelvo node_modules --size -p C:\\dev\n"
          "quelvo --apps chrome -o",
      .hiddenKinds = "ocultas/sistema",
      .hiddenHint = "carpetas ocultas y de sistema",
      .pathHint = "escribe la ruta: D:\\dev, %USERPROFILE%\\Documents, \\\\servidor\\datos",
      .openedLabel = "Explorador",
      .fileManager = "el Explorador",
      .enterKeyHelp = "abrir en el Explorador",
      .fileManagerKey = "Explorador",
  };
  return w;
}

std::string EditorName(std::string_view) { return "VS Code"; }

}  // namespace platform
