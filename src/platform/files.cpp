// What both platforms' files share.
#include "platform/files.h"

#include <string>

namespace platform {

const base::Error ErrNotAFile("no es un archivo normal");

const base::Error ErrExists("el archivo ya existe");

base::Error TooLarge(std::size_t limit) {
  return base::Error("el archivo supera el tamaño máximo de " + std::to_string(limit) + " bytes");
}

}  // namespace platform
