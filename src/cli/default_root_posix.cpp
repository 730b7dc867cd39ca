// The root searched when none is given: the user's home folder.
#include "cli/cli_internal.h"

namespace cli {

std::string defaultRoot() { return "~"; }

}  // namespace cli
