// libFuzzer target for the preferences file: any bytes must give a Config or
// a message, without a fault (the TOML reader's own included) and without
// the reader's English (outside the texts it quotes from the file); every
// message names the file and is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "config/config.h"
#include "config/config_internal.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

// `m` without the texts in double quotes, which come from the file.
std::string ownWords(std::string_view m) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (quoted && m[i] == '\\') {
      ++i;
    } else if (m[i] == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      out += m[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const base::Result<config::Config> got = config::decodeConfig(text, "config.toml");
  if (got) return 0;
  const std::string& m = got.error().message();
  require(m.starts_with("config.toml: "));
  require(base::IsValidUtf8(m));
  const std::string own = ownWords(m);
  for (std::string_view english : {"Error", "error", "expected", "saw", "while", "parsing", "Encountered"}) {
    require(own.find(english) == std::string::npos);
  }
  return 0;
}
