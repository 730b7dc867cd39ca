// The shells' completion scripts, written from the option table. Every
// script completes quelvo, qv and qcd alike: option names with their short
// forms, the named periods after -m, folders after -p, files after
// --cd-file, nothing after -n and --exclude (free text), and no option that
// checkApps would refuse together with one already given (--apps against
// --projects, -p, -m, -s, -a and --exclude). A value completes wherever the
// parser takes it: in the next word or after "=", behind any of an option's
// spellings (-m, --m, -modified, --modified), except that PowerShell
// completes no path after "=" and fish nothing after --m= or -modified=.
// zsh has two scripts: one for its completion system, one for a zsh
// without it.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "cli/options.h"

namespace cli {
namespace {

constexpr std::string_view kGenerated =
    "# Generated from quelvo's option table (src/cli/options.cpp); do not edit.\n"
    "# Regenerate: build/linux/tests/quelvo_completions write install\n";

std::string dashed(const OptionDef& o, bool longName) {
  return longName ? "--" + std::string(o.longName) : "-" + std::string(o.shortName);
}

// The option's names as typed most often: -n and --name.
std::string names(const OptionDef& o, std::string_view sep) {
  std::string out;
  if (!o.shortName.empty()) (out += dashed(o, false)) += sep;
  return out + dashed(o, true);
}

// Every spelling the parser takes: one or two dashes before either name.
std::string spellings(const OptionDef& o, std::string_view sep) {
  std::string out;
  for (std::string_view n : {o.shortName, o.longName}) {
    if (n.empty()) continue;
    for (std::string_view dashes : {"-", "--"}) {
      if (!out.empty()) out += sep;
      (out += dashes) += n;
    }
  }
  return out;
}

bool isApps(const OptionDef& o) { return o.flag == &Options::apps; }

// The options offered when `keep` says so, space-separated.
template <typename Keep>
std::string offered(Keep keep) {
  std::string out;
  for (const OptionDef& o : optionTable()) {
    if (!keep(o)) continue;
    if (!out.empty()) out += ' ';
    out += names(o, " ");
  }
  return out;
}

std::string periodList(std::string_view sep) {
  std::string out;
  for (std::string_view p : kPeriodWords) {
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

// ---- bash --------------------------------------------------------------------

std::string bash() {
  std::string s = "# bash completion for quelvo, qv and qcd.\n";
  s += kGenerated;
  s += "# Needs nothing but bash: bash-completion loads it for quelvo on demand,\n"
       "# and quelvo.sh loads it for qv and qcd.\n"
       "_quelvo() {\n"
       "  # compgen -W splits its list at IFS, and so does the assignment of its\n"
       "  # answer: blanks, whatever IFS the caller has.\n"
       "  local IFS=$' \\t\\n' cur prev word i apps=0 refused=0\n"
       "  cur=${COMP_WORDS[COMP_CWORD]}\n"
       "  prev=\n"
       "  if [ \"$COMP_CWORD\" -gt 0 ]; then prev=${COMP_WORDS[COMP_CWORD-1]}; fi\n"
       "  # bash splits --path=x at the \"=\".\n"
       "  if [ \"$cur\" = = ]; then\n"
       "    cur=\n"
       "  elif [ \"$prev\" = = ] && [ \"$COMP_CWORD\" -ge 2 ]; then\n"
       "    prev=${COMP_WORDS[COMP_CWORD-2]}\n"
       "  fi\n"
       "  COMPREPLY=()\n"
       "  case $prev in\n";
  for (const OptionDef& o : optionTable()) {
    if (o.arg == Arg::None) continue;
    s += "    " + spellings(o, "|") + ")\n";
    switch (o.arg) {
      case Arg::Folder: s += "      _quelvo_paths -d\n"; break;
      case Arg::File: s += "      _quelvo_paths -f\n"; break;
      case Arg::Period: s += "      COMPREPLY=($(compgen -W '" + periodList(" ") + "' -- \"$cur\"))\n"; break;
      default: break;  // free text
    }
    s += "      return 0 ;;\n";
  }
  s += "  esac\n"
       "  case $cur in\n"
       "    -*) ;;\n"
       "    *) return 0 ;;  # a word of the term\n"
       "  esac\n"
       "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
       "    word=${COMP_WORDS[i]}\n"
       "    case $word in\n"
       "      --) return 0 ;;  # no options after it\n"
       "      -apps|--apps|-apps=*|--apps=*) apps=1 ;;\n";
  std::string refusedSpellings;
  for (const OptionDef& o : optionTable()) {
    if (!refusedWithApps(o)) continue;
    if (!refusedSpellings.empty()) refusedSpellings += '|';
    refusedSpellings += spellings(o, "|");
  }
  s += "      " + refusedSpellings + ") refused=1 ;;\n";
  s += "    esac\n"
       "  done\n"
       "  local opts\n"
       "  if [ $apps = 1 ]; then\n"
       "    opts='" +
       offered([](const OptionDef& o) { return !refusedWithApps(o); }) +
       "'\n"
       "  elif [ $refused = 1 ]; then\n"
       "    opts='" +
       offered([](const OptionDef& o) { return !isApps(o); }) +
       "'\n"
       "  else\n"
       "    opts='" +
       offered([](const OptionDef&) { return true; }) +
       "'\n"
       "  fi\n"
       "  COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
       "}\n"
       "\n"
       "# Folders (-d) or files and folders (-f) that begin with the word, quoted\n"
       "# by bash as file names: spaces, accents and quotes survive.\n"
       "_quelvo_paths() {\n"
       "  local IFS=$'\\n' word=$cur\n"
       "  # The word as typed; compgen wants it without its opening quote or its\n"
       "  # backslashes (never evaluated: Tab must not run what the line holds).\n"
       "  case $word in\n"
       "    \\'*|\\\"*) word=${word:1} ;;\n"
       "    *) word=${word//\\\\/} ;;\n"
       "  esac\n"
       "  compopt -o filenames 2>/dev/null\n"
       "  COMPREPLY=($(compgen \"$1\" -- \"$word\"))\n"
       "}\n"
       "\n"
       "complete -F _quelvo quelvo qv qcd\n";
  return s;
}

// ---- zsh ---------------------------------------------------------------------

// Text inside an _arguments entry in single quotes: no quote, colon or bracket
// may end it early.
std::string zshEscape(std::string_view t) {
  std::string out;
  for (char c : t) {
    if (c == '\'') {
      out += "'\\''";
      continue;
    }
    if (c == ':' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// One name, or several in braces, which zsh expands into one entry each.
std::string zshNames(const std::vector<std::string>& n) {
  if (n.size() == 1) return n[0];
  std::string out = "{";
  for (const std::string& one : n) (out += one) += ',';
  out.back() = '}';
  return out;
}

std::string zsh() {
  std::string s = "#compdef quelvo qv qcd\n# zsh completion for quelvo, qv and qcd.\n";
  s += kGenerated;
  s += "_arguments -S \\\n";
  std::string refused;
  for (const OptionDef& o : optionTable()) {
    if (refusedWithApps(o)) refused += ' ' + names(o, " ");
  }
  for (const OptionDef& o : optionTable()) {
    // Each option excludes its own names; --apps and what it refuses exclude
    // each other.
    std::string excl = names(o, " ");
    if (isApps(o)) excl += refused;
    if (refusedWithApps(o)) excl += " --apps";
    std::string action;
    switch (o.arg) {
      case Arg::None: break;
      case Arg::Term: action = ":término: "; break;
      case Arg::Names: action = ":carpetas: "; break;
      case Arg::Folder: action = ":ruta:_files -/"; break;
      case Arg::File: action = ":archivo:_files"; break;
      case Arg::Period: action = ":periodo:(" + periodList(" ") + ")"; break;
    }
    const bool value = o.arg != Arg::None;
    // Offered: -m and --modified (its value in the next word or after "=").
    std::vector<std::string> shown, unlisted;
    if (!o.shortName.empty()) shown.push_back(dashed(o, false));
    shown.push_back(dashed(o, true) + (value ? "=" : ""));
    // Not offered but understood, so that their values complete and their
    // exclusions hold: -m=semana (same word only, or -m would be offered
    // as -m=), --m and -modified.
    if (!o.shortName.empty()) {
      if (value) unlisted.push_back(dashed(o, false) + "=-");
      unlisted.push_back("-" + dashed(o, false) + (value ? "=" : ""));
    }
    unlisted.push_back(std::string("-") + std::string(o.longName) + (value ? "=" : ""));
    s += "  '(" + excl + ")'" + zshNames(shown) + "'[" + zshEscape(o.summary) + "]" + action + "' \\\n";
    s += "  '!(" + excl + ")'" + zshNames(unlisted) + (action.empty() ? "" : "'" + action + "'") + " \\\n";
  }
  // The words of the term: nothing to offer. (A message here would make a
  // unique option look ambiguous: zsh would list it instead of inserting it.)
  s += "  '*:término:_nothing'\n";
  return s;
}

// ---- zsh without its completion system ---------------------------------------

// For zsh without compinit, where Tab runs the older compctl (always loaded):
// the same completions as _quelvo, for quelvo, qv and qcd alone. Spliced
// into quelvo.sh, which runs it only when the completion system is off; bash
// parses it there too, so it keeps to syntax that bash reads.
std::string zshCompctl() {
  std::string s;
  for (std::size_t i = 0; i < kGenerated.size();) {  // indented like the block
    const std::size_t eol = kGenerated.find('\n', i) + 1;
    s += "    " + std::string(kGenerated.substr(i, eol - i));
    i = eol;
  }
  s += "    # Options: the word begins with a dash and no -- stands before it.\n"
       "    _qlv_compctl() {\n"
       "      emulate -L zsh\n"
       "      local -a words\n"
       "      local cword i apps=0 refused=0\n"
       "      read -Ac words\n"
       "      read -cn cword\n"
       "      reply=()\n"
       "      [[ ${words[cword]} == -* ]] || return 0\n"
       "      for ((i = 2; i < cword; i++)); do\n"
       "        case ${words[i]%%=*} in\n"
       "          --) return 0 ;;\n";
  std::string appsSpellings, refusedSpellings;
  for (const OptionDef& o : optionTable()) {
    if (isApps(o)) appsSpellings += spellings(o, "|");
    if (!refusedWithApps(o)) continue;
    if (!refusedSpellings.empty()) refusedSpellings += '|';
    refusedSpellings += spellings(o, "|");
  }
  s += "          " + appsSpellings + ") apps=1 ;;\n";
  s += "          " + refusedSpellings + ") refused=1 ;;\n";
  s += "        esac\n"
       "      done\n"
       "      if ((apps)); then\n"
       "        reply=(" +
       offered([](const OptionDef& o) { return !refusedWithApps(o); }) +
       ")\n"
       "      elif ((refused)); then\n"
       "        reply=(" +
       offered([](const OptionDef& o) { return !isApps(o); }) +
       ")\n"
       "      else\n"
       "        reply=(" +
       offered([](const OptionDef&) { return true; }) +
       ")\n"
       "      fi\n"
       "    }\n"
       "    # Values: after the option's word, or after \"=\" in the same word.\n"
       "    compctl -K _qlv_compctl -x";
  for (const OptionDef& o : optionTable()) {
    if (o.arg == Arg::None) continue;
    std::string after, joined;
    for (std::string_view n : {o.shortName, o.longName}) {
      if (n.empty()) continue;
      for (std::string_view dashes : {"-", "--"}) {
        (after += "[-1,") += std::string(dashes) + std::string(n) + "]";
        (joined += "[") += std::string(dashes) + std::string(n) + "=]";
      }
    }
    std::string values;
    switch (o.arg) {
      case Arg::None: break;
      case Arg::Term:
      case Arg::Names: values = "-k '()'"; break;  // free text
      case Arg::Folder: values = "-/"; break;
      case Arg::File: values = "-f"; break;
      case Arg::Period: values = "-k '(" + periodList(" ") + ")'"; break;
    }
    s += " \\\n      'c" + after + ",s" + joined + "' " + values + " -";
  }
  s += "- quelvo qv qcd\n";  // the last pattern ends with --
  return s;
}

// ---- fish --------------------------------------------------------------------

std::string fishQuote(std::string_view t) {
  std::string out = "'";
  for (char c : t) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// What completes the value of `o`, or nothing for free text.
std::string fishValue(const OptionDef& o) {
  switch (o.arg) {
    case Arg::None: return {};
    case Arg::Term:
    case Arg::Names: return " -x";
    case Arg::Folder: return " -x -a '(__fish_complete_directories (commandline -ct))'";
    case Arg::File: return " -r -F";
    case Arg::Period: return " -x -a " + fishQuote(periodList(" "));
  }
  return {};
}

std::string fish() {
  std::string s = "# fish completion for quelvo (qv and qcd wrap it).\n";
  s += kGenerated;
  s += "# quelvo takes -m semana and -m=semana, never -msemana nor -as for -a -s:\n"
       "# to fish its short names are old-style options (-o), which behave so.\n"
       "# The words of the term are no file names.\n"
       "complete -c quelvo -f\n"
       "\n"
       "# Whether a word before the one being completed (and before any --) is\n"
       "# one of these names, alone or with \"=value\".\n"
       "function __quelvo_given\n"
       "    set -l words (commandline -opc)\n"
       "    set -e words[1]\n"
       "    for word in $words\n"
       "        test \"x$word\" = x--; and return 1\n"
       "        contains -- (string replace -r '=.*' '' -- $word) $argv; and return 0\n"
       "    end\n"
       "    return 1\n"
       "end\n"
       "\n";
  std::string refused;
  for (const OptionDef& o : optionTable()) {
    if (refusedWithApps(o)) refused += ' ' + spellings(o, " ");
  }
  std::string appsSpellings;
  for (const OptionDef& o : optionTable()) {
    if (isApps(o)) appsSpellings += ' ' + spellings(o, " ");
  }
  for (const OptionDef& o : optionTable()) {
    s += "complete -c quelvo";
    if (!o.shortName.empty()) s += " -o " + std::string(o.shortName);
    s += " -l " + std::string(o.longName);
    if (isApps(o)) s += " -n " + fishQuote("not __quelvo_given" + refused);
    if (refusedWithApps(o)) s += " -n " + fishQuote("not __quelvo_given" + appsSpellings);
    s += fishValue(o) + " -d " + fishQuote(o.summary) + "\n";
  }
  // The other spellings the parser takes (--m, -modified) are not offered,
  // but the value after them completes too.
  for (const OptionDef& o : optionTable()) {
    if (o.arg == Arg::None || o.arg == Arg::Term || o.arg == Arg::Names) continue;
    std::string others;
    if (!o.shortName.empty()) others += " -" + dashed(o, false);
    others += " -" + std::string(o.longName);
    s += "complete -c quelvo -n " + fishQuote("contains -- (commandline -opc)[-1]" + others) +
         (o.arg == Arg::File ? " -F" : fishValue(o)) + "\n";
  }
  return s;
}

// ---- PowerShell ------------------------------------------------------------

// A PowerShell string of ASCII alone: Windows PowerShell 5.1 reads a script
// without a byte-order mark in the ANSI code page, which would garble "año".
// Other characters become $([char]0x...) inside double quotes.
std::string psQuote(std::string_view t) {
  bool ascii = true;
  for (char c : t) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string out = "'";
    for (char c : t) {
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + "'";
  }
  std::string out = "\"";
  for (std::size_t i = 0; i < t.size();) {
    const base::Rune r = base::DecodeRune(t, i);
    i += r.size;
    if (r.cp >= 0x80) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(r.cp));
      out += "$([char]0x" + std::string(hex) + ")";
      continue;
    }
    const char c = static_cast<char>(r.cp);
    if (c == '"' || c == '$' || c == '`') out += '`';
    out += c;
  }
  return out + "\"";
}

std::string powershell() {
  std::string s = "# Tab completion for quelvo, qv and qcd.\n";
  s += kGenerated;
  s += "# PowerShell asks this block for the arguments of the program and of the\n"
       "# two functions above; names compare with case, as the program does.\n"
       "Register-ArgumentCompleter -Native -CommandName 'quelvo', 'quelvo.exe', 'qv', 'qv.exe', 'qcd' -ScriptBlock {\n"
       "    param($wordToComplete, $commandAst, $cursorPosition)\n"
       "    $options = @(\n";
  for (const OptionDef& o : optionTable()) {
    std::string spelled;
    for (std::string_view n : {o.shortName, o.longName}) {
      if (n.empty()) continue;
      for (std::string_view dashes : {"-", "--"}) {
        if (!spelled.empty()) spelled += ", ";
        spelled += psQuote(std::string(dashes) + std::string(n));
      }
    }
    std::string shown =
        o.shortName.empty() ? psQuote(dashed(o, true)) : psQuote(dashed(o, false)) + ", " + psQuote(dashed(o, true));
    std::string arg;
    switch (o.arg) {
      case Arg::None: arg = "none"; break;
      case Arg::Term: arg = "text"; break;
      case Arg::Names: arg = "text"; break;
      case Arg::Folder: arg = "folder"; break;
      case Arg::File: arg = "file"; break;
      case Arg::Period: arg = "period"; break;
    }
    s += "        @{ Names = @(" + shown + "); Spellings = @(" + spelled + "); Arg = '" + arg + "'; Apps = $" +
         (isApps(o) ? "true" : "false") + "; Refused = $" + (refusedWithApps(o) ? "true" : "false") +
         "; Tip = " + psQuote(o.summary) + " }\n";
  }
  s += "    )\n";
  s += "    $periods = @(";
  bool first = true;
  for (std::string_view p : kPeriodWords) {
    if (!first) s += ", ";
    first = false;
    s += psQuote(p);
  }
  s += ")\n";
  s += "    # The words before the one being completed, without the command.\n"
       "    $before = @($commandAst.CommandElements | Select-Object -Skip 1 |\n"
       "        Where-Object { $_.Extent.EndOffset -lt $cursorPosition } | ForEach-Object { $_.Extent.Text })\n"
       "    $prev = if ($before.Count -gt 0) { $before[-1] } else { '' }\n"
       "    # A value after \"=\" in the word itself (--modified=semana): the periods,\n"
       "    # each written after the option's name as typed.\n"
       "    if ($wordToComplete -match '^(--?[^=]+)=(.*)$') {\n"
       "        $name = $Matches[1]\n"
       "        $value = $Matches[2]\n"
       "        if ($options | Where-Object { $_.Arg -eq 'period' -and $_.Spellings -ccontains $name }) {\n"
       "            $periods | Where-Object { $_ -like \"$value*\" } | ForEach-Object {\n"
       "                [System.Management.Automation.CompletionResult]::new(\"$name=$_\", $_, 'ParameterValue', $_)\n"
       "            }\n"
       "        }\n"
       "        return\n"
       "    }\n"
       "    $taking = $options | Where-Object { $_.Arg -ne 'none' -and $_.Spellings -ccontains $prev } |\n"
       "        Select-Object -First 1\n"
       "    if ($taking) {\n"
       "        switch ($taking.Arg) {\n"
       "            'period' {\n"
       "                $periods | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {\n"
       "                    [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)\n"
       "                }\n"
       "            }\n"
       "            'folder' {\n"
       "                [System.Management.Automation.CompletionCompleters]::CompleteFilename($wordToComplete) |\n"
       "                    Where-Object { $_.ResultType -eq 'ProviderContainer' }\n"
       "            }\n"
       "            'file' { [System.Management.Automation.CompletionCompleters]::CompleteFilename($wordToComplete) }\n"
       "        }\n"
       "        return\n"
       "    }\n"
       "    if ($before -contains '--' -or ($wordToComplete -and -not $wordToComplete.StartsWith('-'))) { return }\n"
       "    $apps = [bool]($options | Where-Object { $_.Apps -and ($_.Spellings | Where-Object { $before -ccontains $_ "
       "}) })\n"
       "    $refused = [bool]($options | Where-Object { $_.Refused -and ($_.Spellings | Where-Object { $before "
       "-ccontains $_ }) })\n"
       "    foreach ($o in $options) {\n"
       "        if (($apps -and $o.Refused) -or ($refused -and $o.Apps)) { continue }\n"
       "        foreach ($n in $o.Names) {\n"
       "            if ($n.StartsWith($wordToComplete, [System.StringComparison]::Ordinal)) {\n"
       "                [System.Management.Automation.CompletionResult]::new($n, $n, 'ParameterName', $o.Tip)\n"
       "            }\n"
       "        }\n"
       "    }\n"
       "}\n";
  return s;
}

}  // namespace

std::string completionScript(std::string_view shell) {
  if (shell == "bash") return bash();
  if (shell == "zsh") return zsh();
  if (shell == "zsh-compctl") return zshCompctl();
  if (shell == "fish") return fish();
  if (shell == "powershell") return powershell();
  return {};
}

}  // namespace cli
