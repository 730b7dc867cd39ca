#include "platform/wording.h"

namespace platform {

const Wording& Words() {
  static const Wording w{"el Explorador", "abrir en el Explorador", "Explorador"};
  return w;
}

std::string EditorName(std::string_view) { return "VS Code"; }

}  // namespace platform
