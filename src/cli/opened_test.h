// How the report names the program that opens folders, as the tests expect
// it on each system: Explorer on Windows, the file manager on Linux.
#pragma once

#include <string>

namespace cli {

#ifdef _WIN32
inline const std::string kOpenedLabel = "Explorador : ";
inline const std::string kCannotOpen = "error: no se pudo abrir el Explorador: ";
#else
inline const std::string kOpenedLabel = "Abierta    : ";
inline const std::string kCannotOpen = "error: no se pudo abrir el gestor de archivos: ";
#endif

}  // namespace cli
