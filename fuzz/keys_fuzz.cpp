// libFuzzer target for the terminal's key decoder: any bytes, in any pieces,
// must decode without a fault; the keys must not depend on how the bytes
// were cut into reads; typed characters must be valid UTF-8; the decoder
// holds no more than a piece of a paste or one short sequence; and a
// timeout must leave nothing waiting, an open paste included.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "termui/keys.h"

namespace {

using termui::KeyMsg;
using termui::KeyType;

void require(bool ok) {
  if (!ok) __builtin_trap();
}

void append(std::vector<KeyMsg>& to, std::vector<KeyMsg> keys) {
  for (KeyMsg& k : keys) {
    if (k.type == KeyType::Runes) require(!k.text.empty() && base::IsValidUtf8(k.text));
    to.push_back(std::move(k));
  }
}

bool same(const std::vector<KeyMsg>& a, const std::vector<KeyMsg>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].type != b[i].type || a[i].text != b[i].text) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte sets the length of the reads the bytes arrive in, the
  // second the size of a paste's pieces (small, so that inputs cut them).
  const std::size_t step = data[0] % 16 + 1;
  const std::size_t piece = data[1] % 32 + 8;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  // A paste's piece and an end marker begun, or the longest sequence held.
  const std::size_t held = std::max<std::size_t>(piece + 5, 33);

  termui::detail::KeyDecoder whole(piece), pieces(piece), timed(piece);
  std::vector<KeyMsg> a, b, c;
  append(a, whole.Feed(bytes));
  require(whole.Held() <= held);
  append(a, whole.Flush());
  for (std::size_t i = 0; i < bytes.size(); i += step) {
    append(b, pieces.Feed(bytes.substr(i, step)));
    require(pieces.Held() <= held);
  }
  append(b, pieces.Flush());
  require(same(a, b));
  for (const KeyMsg& k : a)
    if (k.type == KeyType::Paste) require(k.text.size() <= piece + 1);  // a CR LF at the cut stays whole

  // Reads with a timeout after each: what waits is taken as it stands.
  for (std::size_t i = 0; i < bytes.size(); i += step) {
    append(c, timed.Feed(bytes.substr(i, step)));
    append(c, timed.Flush());
    require(!timed.Timeout() && timed.Held() == 0);
  }
  return 0;
}
