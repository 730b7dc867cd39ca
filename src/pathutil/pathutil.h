// Folder paths as users type them: %NAME% environment references, a leading
// ~ for the home folder, a bare drive letter ("D:" is the drive's root), and
// quotes pasted around the whole text. Resolve turns such a text into the
// absolute path of an existing folder or into a Spanish message that says
// what is wrong with it.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace pathutil {

// The absolute, clean path of the existing folder that `path` names. The
// errors are the user-facing messages: "la ruta está vacía", "ruta inválida
// %q: %w", "variable de entorno no definida: %s", "la ruta no existe: %s",
// "no se puede acceder a %s: %w", "la ruta no es una carpeta: %s".
base::Result<std::string> Resolve(std::string_view path);

// The root searched when none is given: "%USERPROFILE%" on Windows, "~"
// elsewhere, as a user would type it (Resolve expands it).
std::string DefaultRoot();

// `s` with every %NAME% reference (a name of one or more characters without
// '%' or white space) replaced by the value of that environment variable.
// Names compare without regard to case; an undefined variable stays as
// written, a variable defined as empty is replaced by nothing. Values are not
// scanned again. Never fails.
std::string ExpandEnv(std::string_view s);

}  // namespace pathutil
