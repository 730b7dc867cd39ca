#include "cli/options.h"

#include "platform/wording.h"

namespace cli {

const std::vector<OptionDef>& optionTable() {
  const platform::Wording& w = platform::Words();
  static const std::vector<OptionDef> table = {
      {.shortName = "n",
       .longName = "name",
       .arg = Arg::Term,
       .placeholder = "<término>",
       .text = &Options::term,
       .summary = "Término o patrón a buscar",
       .help = "Término a buscar; no distingue mayúsculas ni\n"
               "acentos (\"cancion\" encuentra \"Canción\"). Sin\n"
               "comodines coincide con cualquier parte del\n"
               "nombre; con *, ? o [ ] debe cubrir el nombre\n"
               "completo."},
      {.shortName = "p",
       .longName = "path",
       .arg = Arg::Folder,
       .placeholder = "<ruta>",
       .text = &Options::root,
       .refusedWithApps = true,
       .summary = "Carpeta raíz de la búsqueda",
       .help = w.pathHelp},
      {.shortName = "m",
       .longName = "modified",
       .arg = Arg::Period,
       .placeholder = "<periodo>",
       .text = &Options::modified,
       .refusedWithApps = true,
       .summary = "Solo carpetas modificadas en el periodo",
       .help = "Solo carpetas modificadas en el periodo: hoy, ayer,\n"
               "semana, mes, año, un número de días (\"3d\") o una\n"
               "fecha (\"2026-09-01\")."},
      {.longName = "projects",
       .flag = &Options::projects,
       .refusedWithApps = true,
       .summary = "Busca carpetas de proyecto",
       .help = "Busca carpetas de proyecto (Git, Node.js, Python,\n"
               "Go, .NET, Java, Unity...) en lugar de cualquier\n"
               "carpeta."},
      {.longName = "apps", .flag = &Options::apps, .summary = "Busca aplicaciones instaladas", .help = w.appsHelp},
      {.shortName = "s",
       .longName = "size",
       .flag = &Options::size,
       .refusedWithApps = true,
       .summary = "Mide cada carpeta y ordena por tamaño",
       .help = "Mide cada carpeta encontrada y ordena de mayor a\n"
               "menor tamaño."},
      {.shortName = "a",
       .longName = "all",
       .flag = &Options::all,
       .refusedWithApps = true,
       .summary = "Incluye carpetas ocultas",
       .help = w.allHelp},
      {.longName = "exclude",
       .arg = Arg::Names,
       .placeholder = "<a,b>",
       .refusedWithApps = true,
       .summary = "Carpetas que ni se muestran ni se recorren",
       .help = "Carpetas que ni se muestran ni se recorren\n"
               "(node_modules, venv...); se suman a las del\n"
               "archivo de configuración."},
      {.longName = "json",
       .flag = &Options::json,
       .summary = "Una línea JSON por resultado",
       .help = "Escribe una línea JSON por resultado, para scripts,\n"
               "sin encabezado ni resumen."},
      {.longName = "config",
       .flag = &Options::editConf,
       .summary = "Crea y abre el archivo de configuración",
       .help = w.configHelp},
      {.shortName = "o",
       .longName = "open",
       .flag = &Options::open,
       .summary = "Abre la primera coincidencia",
       .help = w.openHelp},
      {.shortName = "v",
       .longName = "version",
       .flag = &Options::version,
       .summary = "Muestra la versión",
       .help = "Muestra la versión."},
      {.shortName = "h", .longName = "help", .summary = "Muestra la ayuda", .help = "Muestra esta ayuda."},
      {.longName = "cd-file",
       .arg = Arg::File,
       .text = &Options::cdFile,
       .hidden = true,
       .summary = "Escribe la carpeta elegida en este archivo"},
  };
  return table;
}

const OptionDef* findOption(std::string_view name) {
  for (const OptionDef& o : optionTable()) {
    if (name == o.longName || (!o.shortName.empty() && name == o.shortName)) return &o;
  }
  return nullptr;
}

}  // namespace cli
