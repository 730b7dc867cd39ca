// The user's preferences: an optional TOML file with Spanish keys. This module
// locates the file, reads and validates it, and creates it from a commented
// template on request. It only reads and checks; the callers apply the values
// (paths are resolved by whoever uses them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace config {

// One of the user's own locations ([[ubicaciones]]).
struct Location {
  std::string Name;  // nombre: label shown in the form
  std::string Path;  // ruta: as written; references, ~ and drives resolved by the caller
};

struct Config {
  std::string Root;                    // ubicacion: default root, as written (unresolved)
  std::vector<std::string> Exclude;    // excluir: folder names neither shown nor entered
  std::string Editor;                  // editor: empty means the default editor
  std::string Terminal;                // terminal: empty for the default; Windows: "wt", "pwsh",
                                       // "powershell" or "cmd" (lower case); Linux: a program
  bool Hidden = false;                 // ocultas: always include hidden and system folders
  std::optional<std::int64_t> Recent;  // recientes: unset when the key is absent
  std::vector<Location> Locations;     // ubicaciones, in file order

  // How many recently chosen folders to offer: 5 when unset, never negative.
  std::int64_t RecentLimit() const;
};

// The configuration file's path: QLV_CONFIG verbatim when set and not empty,
// else <user configuration folder>/quelvo/config.toml. Fails with "no se
// encontró la carpeta de configuración: %w" when that folder is unknown.
base::Result<std::string> Path();

// Path then LoadFile. A missing file is not an error and gives the default
// Config. Every error's message starts with the file's path and a colon
// (except Path's own); callers go on with the default Config.
base::Result<Config> Load();
base::Result<Config> LoadFile(const std::string& path);

// Creates the file (and its missing folders) from the template. True when it
// was created; false with no error when it already exists, which is then left
// untouched. The file never appears half-written.
base::Result<bool> Create(const std::string& path);

// The template written by Create, exactly: in Windows' terms on Windows, in
// Linux's on Linux.
extern const std::string_view kTemplate;

}  // namespace config
