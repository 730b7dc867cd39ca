// Writes a few preferences files as the fuzzer's starting corpus: the
// template, the template with its examples switched on, and files that take
// the reader's rarer roads: prefs_seeds <folder>.
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "config/config.h"

namespace {

// The template with the "# " of every example line taken away.
std::string switchedOn(std::string_view t) {
  std::string out;
  while (!t.empty()) {
    const std::size_t nl = t.find('\n');
    std::string_view line = t.substr(0, nl);
    t.remove_prefix(nl == std::string_view::npos ? t.size() : nl + 1);
    if (line.starts_with("# ") && (line.find(" = ") != std::string_view::npos || line.starts_with("# [["))) {
      line.remove_prefix(2);
    }
    out.append(line).push_back('\n');
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "uso: prefs_seeds <carpeta>\n";
    return 2;
  }
  const std::string seeds[] = {
      std::string(config::kTemplate),
      switchedOn(config::kTemplate),
      "\xEF\xBB\xBFubicaci\xC3\xB3n = \"/tmp\"\r\n",
      "editor = \"\"\"\nuno \\\n   \xC3\xB3pera\n\"\"\" # \xC3\xB1\n[[Ubicaciones]]\nNOMBRE = 'a'\nruta = "
      "\"C:\\\\dev\"\n",
      "a = { b.c = [1, 2.5, 1979-05-27T07:32:00Z, 'x', \"\\u00e9\"], d = true }\n[t.'q'.\"r\"]\nx = 0x1F\n",
  };
  int n = 0;
  for (const std::string& s : seeds) {
    std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(n++) + ".toml", std::ios::binary);
    out << s;
    if (!out) return 1;
  }
  return 0;
}
