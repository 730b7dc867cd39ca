// How the report names the program that opens folders and the folders that
// -a includes, as the tests expect it on each system: Explorer and hidden or
// system folders on Windows, the file manager and hidden folders on Linux.
#pragma once

#include <string>

namespace cli {

#ifdef _WIN32
inline const std::string kHiddenKinds = "ocultas/sistema";
inline const std::string kOpenedLabel = "Explorador : ";
inline const std::string kCannotOpen = "error: no se pudo abrir el Explorador: ";
#else
inline const std::string kHiddenKinds = "ocultas";
inline const std::string kOpenedLabel = "Abierta    : ";
inline const std::string kCannotOpen = "error: no se pudo abrir el gestor de archivos: ";
#endif

}  // namespace cli
