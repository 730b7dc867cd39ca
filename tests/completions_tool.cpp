// Writes the shells' completion scripts from the option table into the
// installation files, or checks that they are current:
//
//   quelvo_completions write|check INSTALL_DIR
//   quelvo_completions print bash|zsh|fish|powershell
//
// INSTALL_DIR/completions holds the bash, zsh and fish scripts; the
// PowerShell one lives in INSTALL_DIR/shell/quelvo.ps1 between the lines
// "#region completion" and "#endregion completion".
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "cli/options.h"

namespace {

constexpr std::string_view kBegin = "#region completion\n";
constexpr std::string_view kEnd = "#endregion completion\n";

bool readFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  out = s.str();
  return true;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "print" && argc == 3) {
    const std::string script = cli::completionScript(argv[2]);
    if (script.empty()) {
      std::cerr << "unknown shell: " << argv[2] << "\n";
      return 2;
    }
    std::cout << script;
    return 0;
  }
  if ((mode != "write" && mode != "check") || argc != 3) {
    std::cerr << "usage: quelvo_completions write|check INSTALL_DIR | print SHELL\n";
    return 2;
  }
  const std::string dir = argv[2];
  struct Target {
    std::string path;
    std::string want;
  };
  Target targets[] = {
      {dir + "/completions/quelvo.bash", cli::completionScript("bash")},
      {dir + "/completions/_quelvo", cli::completionScript("zsh")},
      {dir + "/completions/quelvo.fish", cli::completionScript("fish")},
      {dir + "/shell/quelvo.ps1", {}},
  };
  std::string ps1;
  if (!readFile(targets[3].path, ps1)) {
    std::cerr << "cannot read " << targets[3].path << "\n";
    return 2;
  }
  const bool crlf = ps1.find("\r\n") != std::string::npos;
  std::erase(ps1, '\r');
  const auto begin = ps1.find(kBegin);
  const auto end = ps1.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    std::cerr << targets[3].path << " lacks the lines " << kBegin.substr(0, kBegin.size() - 1) << " and "
              << kEnd.substr(0, kEnd.size() - 1) << "\n";
    return 2;
  }
  targets[3].want = ps1.substr(0, begin + kBegin.size()) + cli::completionScript("powershell") + ps1.substr(end);
  // Git checks the Windows scripts out with CRLF line ends; the file keeps its own.
  if (crlf) {
    std::string withCr;
    for (char c : targets[3].want) {
      if (c == '\n') withCr += '\r';
      withCr += c;
    }
    targets[3].want = std::move(withCr);
  }

  int stale = 0;
  for (const Target& t : targets) {
    std::string have;
    if (readFile(t.path, have) && have == t.want) continue;
    if (mode == "check") {
      std::cerr << t.path << " is not what the option table gives; regenerate it with: quelvo_completions write " << dir
                << "\n";
      ++stale;
    } else if (!writeFile(t.path, t.want)) {
      std::cerr << "cannot write " << t.path << "\n";
      return 2;
    } else {
      std::cout << "written: " << t.path << "\n";
    }
  }
  return stale > 0 ? 1 : 0;
}
