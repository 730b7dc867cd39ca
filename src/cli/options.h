// The one description of the command line's options and the parser beside
// it. The parser takes the names and fields from the table, the help prints
// its entries in order, and the shells' completion scripts are generated
// from it, so none of the three can name an option the others do not know;
// the options refused beside --apps are one list, which checkApps and the
// scripts both read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/cli.h"

namespace cli {

// What follows an option, which also tells a shell how to complete it.
enum class Arg {
  None,    // a switch (or the help request)
  Term,    // free text: the search term
  Folder,  // a folder path
  Period,  // one of kPeriodWords, a number of days or a date
  File,    // a file path
  Names,   // free text: comma-separated folder names
};

struct OptionDef {
  std::string_view shortName;  // "n"; empty when there is none
  std::string_view longName;   // "name"
  Arg arg = Arg::None;
  std::string_view placeholder;  // the value's name in the help ("<término>")
  // The field a value or a switch writes. An option with a value but no
  // text field is --exclude, whose raw text the parser splits; a switch
  // without a flag is the help request.
  std::string Options::*text = nullptr;
  bool Options::*flag = nullptr;
  bool hidden = false;       // left out of the help (--cd-file)
  std::string_view summary;  // one short line for the shells' menus
  std::string_view help;     // the help's description, lines wrapped for its column
};

// Every option in the help's order, the hidden ones last.
const std::vector<OptionDef>& optionTable();

// The entry with the short or long name `name` (no dashes), or null.
const OptionDef* findOption(std::string_view name);

// Whether checkApps refuses the option together with --apps.
bool refusedWithApps(const OptionDef& o);

// The parser's answer to -h/--help (and -help, --h): not a failure, a request.
extern const base::Error ErrHelp;

// The record is filled as far as parsing got; callers ignore it when err is set.
struct Parsed {
  Options opt;
  base::Error err;
};

// Options with one or two dashes, "=value", loose words before, between and
// after options (joined with spaces into the term), and "--" ending the
// options. Errors are the user's, in Spanish: "opción desconocida: -x",
// "falta el valor de la opción -p", "argumentos inválidos: ..." for any other
// misuse of an option, "argumentos inesperados: ..." for loose words beside
// -n, and those of checkApps.
Parsed parseArgs(const std::vector<std::string>& args);

// The first option given that makes no sense with --apps; empty when there is none.
base::Error checkApps(const Options& c);

// The named periods that -m offers.
inline constexpr std::string_view kPeriodWords[] = {"hoy", "ayer", "semana", "mes", "año"};

// The shells whose completion script completionScript writes; "zsh-compctl"
// is zsh's for a shell without its completion system (compinit).
inline constexpr std::string_view kCompletionShells[] = {"bash", "zsh", "zsh-compctl", "fish", "powershell"};

// The completion script for `shell` (one of kCompletionShells) for the
// commands quelvo, qv and qcd; empty for any other name.
std::string completionScript(std::string_view shell);

}  // namespace cli
