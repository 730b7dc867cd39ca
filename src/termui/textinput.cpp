#include "termui/textinput.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "termui/scan.h"

namespace termui {

namespace {

constexpr std::chrono::milliseconds kBlinkInterval{530};

// Typed or pasted text as characters: escapes and control characters
// dropped, a tab as a space.
std::vector<std::string> splitChars(std::string_view text) {
  std::vector<std::string> out;
  detail::Scanner sc(text);
  for (detail::Segment seg; sc.Next(seg);) {
    if (seg.kind == detail::Segment::Cluster) out.emplace_back(seg.bytes);
    else if (seg.bytes == "\t") out.emplace_back(" ");
  }
  return out;
}

bool isSpace(const std::string& c) { return c == " "; }

}  // namespace

int TextInput::nextId() {
  // From 1: a BlinkMsg with id 0 starts a chain.
  static std::atomic<int> last{0};
  return ++last;
}

std::vector<std::string> TextInput::chars() const { return splitChars(value_); }

const std::string& TextInput::Value() const { return value_; }

void TextInput::SetValue(std::string value) {
  std::vector<std::string> cs = splitChars(value);
  if (charLimit > 0 && static_cast<int>(cs.size()) > charLimit) cs.resize(static_cast<std::size_t>(charLimit));
  value_.clear();
  for (const auto& c : cs) value_ += c;
  cursor_ = std::min(cursor_, static_cast<int>(cs.size()));
  offset_ = firstShown(offset_);
}

int TextInput::Cursor() const { return cursor_; }

void TextInput::SetCursor(int pos) {
  cursor_ = std::clamp(pos, 0, static_cast<int>(chars().size()));
  offset_ = firstShown(offset_);
}

void TextInput::CursorEnd() { SetCursor(static_cast<int>(chars().size())); }

void TextInput::Focus() {
  focused_ = true;
  cursorOn_ = true;
}

void TextInput::Blur() {
  focused_ = false;
  cursorOn_ = false;
}

bool TextInput::Focused() const { return focused_; }

void TextInput::insert(const std::string& text) {
  std::vector<std::string> cs = chars();
  std::vector<std::string> add = splitChars(text);
  if (charLimit > 0) {
    const int room = std::max(0, charLimit - static_cast<int>(cs.size()));
    if (static_cast<int>(add.size()) > room) add.resize(static_cast<std::size_t>(room));
  }
  std::string before, after;
  for (int i = 0; i < static_cast<int>(cs.size()); ++i)
    (i < cursor_ ? before : after) += cs[static_cast<std::size_t>(i)];
  for (const auto& c : add) before += c;
  // A combining mark typed after a letter joins it: count characters again.
  cursor_ = static_cast<int>(splitChars(before).size());
  value_ = before + after;
}

Cmd<BlinkMsg> TextInput::restartBlink() {
  cursorOn_ = true;
  const int id = id_, tag = ++blinkTag_;
  return Tick(kBlinkInterval, [id, tag](auto) { return BlinkMsg{id, tag}; });
}

Cmd<BlinkMsg> TextInput::Blink() {
  return Cmd<BlinkMsg>([] { return BlinkMsg{}; });
}

Cmd<BlinkMsg> TextInput::Update(const BlinkMsg& blink) {
  // The chain of blink ticks runs while blurred too (the cursor stays off),
  // so the cursor blinks again as soon as the input has the focus back.
  if (blink.id == 0) {
    Cmd<BlinkMsg> next = restartBlink();
    cursorOn_ = focused_;
    return next;
  }
  // Ticks of an older chain, or of another input, end here.
  if (blink.id != id_ || blink.tag != blinkTag_) return {};
  const bool on = focused_ && !cursorOn_;
  Cmd<BlinkMsg> next = restartBlink();
  cursorOn_ = on;
  return next;
}

Cmd<BlinkMsg> TextInput::Update(const KeyMsg& key) {
  if (!focused_) return {};

  std::vector<std::string> cs = chars();
  const int n = static_cast<int>(cs.size());
  auto at = [&cs](int i) -> const std::string& { return cs[static_cast<std::size_t>(i)]; };
  auto joinWithout = [&cs](int from, int to) {  // the value without [from, to)
    std::string s;
    for (int i = 0; i < static_cast<int>(cs.size()); ++i)
      if (i < from || i >= to) s += cs[static_cast<std::size_t>(i)];
    return s;
  };
  switch (key.type) {
    case KeyType::Runes:
    case KeyType::Paste: insert(key.text); break;
    case KeyType::Backspace:
      if (cursor_ > 0) {
        value_ = joinWithout(cursor_ - 1, cursor_);
        --cursor_;
      }
      break;
    case KeyType::Delete:
      if (cursor_ < n) value_ = joinWithout(cursor_, cursor_ + 1);
      break;
    case KeyType::Left: cursor_ = std::max(0, cursor_ - 1); break;
    case KeyType::Right: cursor_ = std::min(n, cursor_ + 1); break;
    case KeyType::Home: cursor_ = 0; break;
    case KeyType::End: cursor_ = n; break;
    case KeyType::CtrlLeft:
      while (cursor_ > 0 && isSpace(at(cursor_ - 1))) --cursor_;
      while (cursor_ > 0 && !isSpace(at(cursor_ - 1))) --cursor_;
      break;
    case KeyType::CtrlRight:
      while (cursor_ < n && isSpace(at(cursor_))) ++cursor_;
      while (cursor_ < n && !isSpace(at(cursor_))) ++cursor_;
      break;
    default: return {};
  }
  offset_ = firstShown(offset_);
  // The cursor stays lit while the user types.
  return restartBlink();
}

int TextInput::firstShown(int hint) const {
  if (width <= 0) return 0;
  const std::vector<std::string> cs = chars();
  const int n = static_cast<int>(cs.size());
  auto w = [&cs, n](int i) { return i < n ? Width(cs[static_cast<std::size_t>(i)]) : 1; };  // the end cell
  int start = std::clamp(hint, 0, cursor_);
  auto span = [&w](int from, int to) {  // width of [from, to]
    int s = 0;
    for (int i = from; i <= to; ++i) s += w(i);
    return s;
  };
  while (start < cursor_ && span(start, cursor_) > width) ++start;
  // Scrolled further than needed (text deleted, or a wider area): show more on the left.
  const int last = cursor_ == n ? n : n - 1;
  while (start > 0 && span(start - 1, last) <= width) --start;
  return start;
}

std::string TextInput::View() const {
  const bool showCursor = focused_ && cursorOn_;
  if (value_.empty() && !placeholder.empty()) {
    std::string ph = width > 0 ? Truncate(placeholder, width) : placeholder;
    if (!showCursor) return prompt + placeholderStyle.Render(ph);
    std::vector<std::string> pcs = splitChars(ph);
    std::string rest;
    for (std::size_t i = 1; i < pcs.size(); ++i) rest += pcs[i];
    return prompt + cursorStyle.Render(pcs.empty() ? " " : pcs[0]) + placeholderStyle.Render(rest);
  }

  const std::vector<std::string> cs = chars();
  const int n = static_cast<int>(cs.size());
  const int start = firstShown(offset_);
  std::string before, under, after;
  int used = 0;
  for (int i = start; i <= n; ++i) {
    const std::string c = i < n ? cs[static_cast<std::size_t>(i)] : std::string(" ");
    const int cw = Width(c);
    if (width > 0 && used + cw > width) break;
    used += cw;
    if (i == n) {
      if (i == cursor_ && showCursor) under = c;
      break;
    }
    (i < cursor_ ? before : i == cursor_ ? under : after) += c;
  }
  std::string out = prompt;
  if (!before.empty()) out += textStyle.Render(before);
  if (!under.empty()) out += showCursor ? cursorStyle.Render(under) : textStyle.Render(under);
  if (!after.empty()) out += textStyle.Render(after);
  return out;
}

}  // namespace termui
