// Writes the shells' completion scripts from the option table into the
// installation files, or checks that they are current:
//
//   quelvo_completions write|check INSTALL_DIR
//   quelvo_completions print bash|zsh|zsh-compctl|fish|powershell
//
// INSTALL_DIR/completions holds the bash, zsh and fish scripts; the
// PowerShell one lives in INSTALL_DIR/shell/quelvo.ps1 and the one for zsh
// without its completion system in INSTALL_DIR/shell/quelvo.sh, each between
// marked lines (Region below).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/options.h"

namespace {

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

// A generated block inside a hand-written file, between the lines
// "#region completion" and "#endregion completion" (quelvo.ps1) or
// "#region zsh completion" and "#endregion zsh completion" (quelvo.sh).
struct Region {
  std::string path;
  std::string shell;
};

// The file at r.path with the block replaced by the one the table gives.
bool splice(const Region& r, std::string& out) {
  const std::string name = r.shell == "powershell" ? "completion" : "zsh completion";
  const std::string begin = "#region " + name + "\n", end = "#endregion " + name + "\n";
  std::string text;
  if (!readFile(r.path, text)) {
    std::cerr << "cannot read " << r.path << "\n";
    return false;
  }
  const bool crlf = text.find("\r\n") != std::string::npos;
  std::erase(text, '\r');
  const auto b = text.find(begin);
  const auto e = text.find(end);
  if (b == std::string::npos || e == std::string::npos || e < b) {
    std::cerr << r.path << " lacks the lines " << begin.substr(0, begin.size() - 1) << " and "
              << end.substr(0, end.size() - 1) << "\n";
    return false;
  }
  out = text.substr(0, b + begin.size()) + cli::completionScript(r.shell) + text.substr(e);
  // Git checks the Windows scripts out with CRLF line ends; the file keeps its own.
  if (crlf) {
    std::string withCr;
    for (char c : out) {
      if (c == '\n') withCr += '\r';
      withCr += c;
    }
    out = std::move(withCr);
  }
  return true;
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
  std::vector<Target> targets = {
      {dir + "/completions/quelvo.bash", cli::completionScript("bash")},
      {dir + "/completions/_quelvo", cli::completionScript("zsh")},
      {dir + "/completions/quelvo.fish", cli::completionScript("fish")},
  };
  for (const Region& r :
       {Region{dir + "/shell/quelvo.ps1", "powershell"}, Region{dir + "/shell/quelvo.sh", "zsh-compctl"}}) {
    std::string want;
    if (!splice(r, want)) return 2;
    targets.push_back({r.path, std::move(want)});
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
