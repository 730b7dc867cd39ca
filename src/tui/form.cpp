// The search form's keys and focus.
#include "tui/tui.h"

namespace tui {

namespace {

constexpr int kFields = 5;

// (n + index + d) mod n: selectors wrap around at both ends.
int step(int index, int d, int n) { return (n + index + d) % n; }

}  // namespace

bool Model::applies(Field f) const { return kind() != query::KindApps || f == FieldTerm || f == FieldKind; }

Field Model::nextField(int step) const {
  int f = focus;
  do {
    f = (f + step + kFields) % kFields;
  } while (!applies(static_cast<Field>(f)));
  return static_cast<Field>(f);
}

std::pair<Model, Cmd> Model::setFocus(Field f) const {
  Model m = *this;
  m.focus = f;
  if (f == FieldTerm) {
    m.input.Focus();
    return {std::move(m), termui::TextInput::Blink()};
  }
  m.input.Blur();
  return {std::move(m), {}};
}

std::pair<Model, Cmd> Model::updateForm(const termui::KeyMsg& key) const {
  using termui::KeyType;
  switch (key.type) {
    case KeyType::Up:
    case KeyType::ShiftTab: return setFocus(nextField(-1));
    case KeyType::Down:
    case KeyType::Tab: return setFocus(nextField(+1));
    case KeyType::Enter: return startSearch();
    case KeyType::Esc: return {*this, termui::Quit()};
    default: break;
  }

  if ((key.type == KeyType::Left || key.type == KeyType::Right) && focus != FieldTerm) {
    Model m = *this;
    const int d = key.type == KeyType::Left ? -1 : 1;
    switch (focus) {
      case FieldLocation:
        if (!m.locations.empty()) m.locIndex = step(m.locIndex, d, static_cast<int>(m.locations.size()));
        break;
      case FieldKind: m.kindIndex = step(m.kindIndex, d, static_cast<int>(kKinds.size())); break;
      case FieldDate: m.dateIndex = step(m.dateIndex, d, static_cast<int>(m.dates.size())); break;
      case FieldHidden: m.hidden = !m.hidden; break;
      default: break;
    }
    return {std::move(m), {}};
  }

  // Typing or pasting while a selector has the focus jumps to the term and
  // puts the text there; a paste is text, whatever it reads.
  Model m = *this;
  Cmd focusCmd;
  const bool hasText = (key.type == KeyType::Runes || key.type == KeyType::Paste) && !key.text.empty();
  if (m.focus != FieldTerm && hasText) {
    auto [next, cmd] = m.setFocus(FieldTerm);
    m = std::move(next);
    focusCmd = std::move(cmd);
  }
  if (m.focus != FieldTerm) return {std::move(m), {}};
  m.formErr.clear();
  Cmd inputCmd = m.input.Update(key);
  return {std::move(m), termui::Batch({std::move(focusCmd), std::move(inputCmd)})};
}

}  // namespace tui
