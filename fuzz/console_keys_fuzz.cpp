// libFuzzer target for the console key decoder: any sequence of key-event
// records, read in any batches, with any clipboard text, must decode without
// a fault, and every text it gives (typed, pasted or read from the
// clipboard) must be valid UTF-8. Builds on Linux against the few Win32
// definitions in fuzz/win32_console.h.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "termui/keys_windows.h"

namespace {

using termui::KeyMsg;
using termui::KeyType;

void require(bool ok) {
  if (!ok) __builtin_trap();
}

// Virtual keys the decoder treats apart; any other byte is taken as it is.
constexpr WORD kKeys[] = {VK_RETURN,  VK_TAB,  VK_BACK, VK_DELETE, VK_ESCAPE, VK_UP,      VK_DOWN,  VK_LEFT,
                          VK_RIGHT,   VK_HOME, VK_END,  VK_PRIOR,  VK_NEXT,   VK_INSERT,  VK_MENU,  VK_SHIFT,
                          VK_CONTROL, 'C',     'V',     VK_F1,     VK_F12,    VK_NUMPAD0, VK_SPACE, 0};

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // First the clipboard: a length and that many UTF-16 units.
  const std::size_t clipLen = std::min<std::size_t>(data[0] % 32, (size - 1) / 2);
  std::wstring clip;
  for (std::size_t i = 0; i < clipLen; ++i) clip.push_back(static_cast<wchar_t>(u16(data + 1 + 2 * i)));
  std::size_t at = 1 + 2 * clipLen;

  termui::detail::ConsoleKeyDecoder dec([&clip] { return clip; });
  auto check = [](const std::vector<KeyMsg>& keys) {
    for (const KeyMsg& k : keys) {
      if (k.type == KeyType::Runes || k.type == KeyType::Paste) require(!k.text.empty() && base::IsValidUtf8(k.text));
    }
  };

  // Then records of six bytes: flags (key down, last of its batch, repeat
  // count), virtual key, character, control-key state.
  std::vector<KEY_EVENT_RECORD> batch;
  for (; at + 6 <= size; at += 6) {
    const std::uint8_t flags = data[at];
    KEY_EVENT_RECORD r{};
    r.bKeyDown = flags & 1;
    // A long repeat count only makes copies; a few keep the fuzzer fast.
    r.wRepeatCount = static_cast<WORD>((flags >> 2) & 3);
    const std::uint8_t vk = data[at + 1];
    r.wVirtualKeyCode = vk < std::size(kKeys) ? kKeys[vk] : vk;
    r.uChar.UnicodeChar = static_cast<wchar_t>(u16(data + at + 2));
    r.dwControlKeyState = u16(data + at + 4) & 0x1FF;
    batch.push_back(r);
    if (flags & 2) {
      check(dec.Feed(batch));
      batch.clear();
    }
  }
  check(dec.Feed(batch));
  return 0;
}
