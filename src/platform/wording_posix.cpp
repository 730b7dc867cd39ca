#include "platform/wording.h"

#include "base/path.h"
#include "base/text.h"

namespace platform {

const Wording& Words() {
    // "abrir en el gestor de archivos" and "gestor de archivos" would push
  // their help lines past 80 columns.
  static const Wording w{"el gestor de archivos", "ver en el gestor de archivos", "abrir carpeta"};
  return w;
}

std::string EditorName(std::string_view editor) {
  const std::string_view program = base::TrimSpace(editor);
  if (program.empty() || base::EqualFold(program, "code")) return "VS Code";
  return std::string(base::path::BaseName(program));
}

}  // namespace platform
