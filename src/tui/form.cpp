// The search form's keys, focus and validation.
#include "tui/form.h"

#include <algorithm>

#include "base/path.h"
#include "base/text.h"
#include "base/time.h"
#include "period/period.h"
#include "platform/wording.h"
#include "termui/style.h"
#include "tui/styles.h"

namespace tui {

const std::array<KindOption, 3> kKinds = {{
    {"Carpetas", "cualquier carpeta cuyo nombre coincida", query::Kind::Folders},
    {"Proyectos", "carpetas con .git, package.json, go.mod... (el nombre es opcional)", query::Kind::Projects},
    {"Apps", "aplicaciones instaladas: Enter abre su ubicación (el nombre es opcional)", query::Kind::Apps},
}};

const std::vector<DateOption> kDefaultDates = {
    {"Cualquiera", ""}, {"Hoy", "hoy"}, {"Ayer", "ayer"}, {"Últimos 7 días", "semana"}, {"Últimos 30 días", "mes"},
};

namespace {

constexpr int kFields = 5;

// (n + index + d) mod n: selectors wrap around at both ends.
int step(int index, int d, int n) { return (n + index + d) % n; }

// The input's display width for a window width.
int inputWidth(int width) { return std::max(width - 20, 10); }

// A typed path may be long: a network folder deep in a share.
constexpr int kPathLimit = 1024;

}  // namespace

Form newForm(const std::string& version, std::vector<Location> locations) {
  Form f;
  f.version = version;
  f.locations = std::move(locations);
  f.input.prompt = "";
  f.input.placeholder = "nombre o parte del nombre (ej. proyecto, tesis*)";
  f.input.charLimit = 200;
  f.input.width = inputWidth(f.width);
  f.input.Focus();
  f.pathInput.prompt = "";
  f.pathInput.placeholder = std::string(platform::Words().pathHint);
  f.pathInput.placeholderStyle = styles().mutedStyle;
  f.pathInput.charLimit = kPathLimit;
  f.fitPathInput();
  return f;
}

void Form::resize(int w) {
  width = w;
  input.width = inputWidth(w);
  fitPathInput();
}

void Form::fitPathInput() {
  // One space, the marker, the label, the selector and two spaces come first.
  pathInput.width = std::max(width - (valueWidth() + 20), 10);
}

Form Form::preset(const SearchRequest& r) const {
  Form f = *this;
  f.input.SetValue(r.Term);
  f.input.CursorEnd();
  f.hidden = r.Scope.Hidden;
  f.exclude = r.Scope.Exclude;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i].kind == r.Kind) {
      f.kindIndex = static_cast<int>(i);
      break;
    }
  }
  if (!r.Scope.Root.empty()) {
    auto it = std::find_if(f.locations.begin(), f.locations.end(),
                           [&](const Location& l) { return base::path::SameFolder(l.Path, r.Scope.Root); });
    if (it != f.locations.end()) {
      f.locIndex = static_cast<int>(it - f.locations.begin());
    } else {
      f.locations.insert(f.locations.begin(), Location{"Carpeta elegida", r.Scope.Root});
      f.locIndex = 0;
    }
  }
  if (!r.Period.empty()) {
    const std::string wanted = base::LowerCase(r.Period);
    auto it = std::find_if(f.dates.begin(), f.dates.end(), [&](const DateOption& d) { return d.value == wanted; });
    if (it != f.dates.end()) {
      f.dateIndex = static_cast<int>(it - f.dates.begin());
    } else {
      f.dates.push_back(DateOption{r.Period, r.Period});
      f.dateIndex = static_cast<int>(f.dates.size()) - 1;
    }
  }
  f.fitPathInput();
  return f;
}

query::Kind Form::kind() const { return kKinds[static_cast<std::size_t>(kindIndex)].kind; }

bool Form::applies(Field f) const { return kind() != query::Kind::Apps || f == Field::Term || f == Field::Kind; }

Field Form::nextField(int d) const {
  int f = static_cast<int>(focus);
  do {
    f = step(f, d, kFields);
  } while (!applies(static_cast<Field>(f)));
  return static_cast<Field>(f);
}

std::pair<Form, Cmd> Form::setFocus(Field f) const {
  Form m = *this;
  m.focus = f;
  // The typed location edits while its entry has the focus.
  const bool typing = f == Field::Location && m.typedLocation();
  if (typing) m.pathInput.Focus();
  else m.pathInput.Blur();
  if (f == Field::Term) {
    m.input.Focus();
    return {std::move(m), termui::TextInput::Blink()};
  }
  m.input.Blur();
  if (typing) return {std::move(m), termui::TextInput::Blink()};
  return {std::move(m), {}};
}

FormStep Form::submit() const {
  const std::string term(base::TrimSpace(input.Value()));
  const query::Kind k = kind();
  // An application search has no date.
  const std::string periodText = k == query::Kind::Apps ? "" : dates[static_cast<std::size_t>(dateIndex)].value;

  auto q = query::New(term, k, periodText, base::Now());
  if (!q) {
    Form f = *this;
    Field to = Field::Term;
    if (Is(q.error(), query::ErrNothingToSearch)) {
      f.formErr = "Escribe el nombre (o parte del nombre) de la carpeta que buscas, o elige Proyectos o una fecha.";
    } else {
      f.formErr = q.error().message();
      if (Is(q.error(), period::ErrInvalidPeriod)) to = Field::Date;
    }
    auto [next, cmd] = f.setFocus(to);
    return {std::move(next), std::move(cmd)};
  }

  Search s{std::move(*q), {}};
  if (k != query::Kind::Apps) {
    if (typedLocation()) {
      const std::string typed = pathInput.Value();
      if (locations.empty() && base::TrimSpace(typed).empty()) {
        Form f = *this;
        f.formErr = "No hay ubicaciones disponibles para buscar.";
        return {std::move(f), {}};
      }
      // Resolved as -p is, off the event loop; the search starts with the answer.
      Form f = *this;
      f.awaiting = ++f.tickets;
      f.locating = Search{std::move(s.query), query::Scope{typed, hidden, exclude, false}};
      Search asked = f.locating;
      return {std::move(f), {}, FormStep::Intent::Locate, std::move(asked)};
    }
    // Folders inside a reported folder are reported too: no pruning.
    s.scope = query::Scope{locations[static_cast<std::size_t>(locIndex)].Path, hidden, exclude, false};
  }
  // The focus stays where it was for the way back; the cursor hides.
  Form f = *this;
  f.formErr.clear();
  f.input.Blur();
  return {std::move(f), {}, FormStep::Intent::Search, std::move(s)};
}

FormStep Form::located(const LocatedMsg& answer) const {
  if (awaiting == 0 || answer.ticket != awaiting) return {*this};
  Form f = *this;
  f.awaiting = 0;
  if (!answer.err.empty()) {
    f.formErr = answer.err.message();
    auto [next, cmd] = f.setFocus(Field::Location);
    return {std::move(next), std::move(cmd)};
  }
  Search s = std::move(f.locating);
  s.scope.Root = answer.path;
  f.locating = {};
  f.formErr.clear();
  f.input.Blur();
  f.pathInput.Blur();
  return {std::move(f), {}, FormStep::Intent::Search, std::move(s)};
}

FormStep Form::Update(const termui::BlinkMsg& blink) const {
  Form f = *this;
  Cmd cmd = termui::Batch<Msg>({f.input.Update(blink), f.pathInput.Update(blink)});
  return {std::move(f), std::move(cmd)};
}

FormStep Form::Update(const termui::KeyMsg& key) const {
  using termui::KeyType;
  switch (key.type) {
    case KeyType::Up:
    case KeyType::ShiftTab: {
      auto [f, cmd] = setFocus(nextField(-1));
      return {std::move(f), std::move(cmd)};
    }
    case KeyType::Down:
    case KeyType::Tab: {
      auto [f, cmd] = setFocus(nextField(+1));
      return {std::move(f), std::move(cmd)};
    }
    case KeyType::Enter: return submit();
    case KeyType::Esc: return {*this, {}, FormStep::Intent::Quit};
    default: break;
  }

  if ((key.type == KeyType::Left || key.type == KeyType::Right) && focus != Field::Term) {
    Form f = *this;
    const int d = key.type == KeyType::Left ? -1 : 1;
    switch (focus) {
      case Field::Location: {
        // The listed locations and, last, the one typed by hand.
        f.locIndex = step(f.locIndex, d, static_cast<int>(f.locations.size()) + 1);
        auto [next, cmd] = f.setFocus(Field::Location);
        return {std::move(next), std::move(cmd)};
      }
      case Field::Kind: f.kindIndex = step(f.kindIndex, d, static_cast<int>(kKinds.size())); break;
      case Field::Date: f.dateIndex = step(f.dateIndex, d, static_cast<int>(f.dates.size())); break;
      case Field::Hidden: f.hidden = !f.hidden; break;
      default: break;
    }
    return {std::move(f), {}};
  }

  // With the typed location selected, its row takes the editing keys.
  if (focus == Field::Location && typedLocation()) {
    Form f = *this;
    f.formErr.clear();
    Cmd cmd = f.pathInput.Update(key);
    return {std::move(f), std::move(cmd)};
  }

  // Typing or pasting while a selector has the focus jumps to the term and
  // puts the text there; a paste is text, whatever it reads.
  Form f = *this;
  Cmd focusCmd;
  const bool hasText = (key.type == KeyType::Runes || key.type == KeyType::Paste) && !key.text.empty();
  if (f.focus != Field::Term && hasText) {
    auto [next, cmd] = f.setFocus(Field::Term);
    f = std::move(next);
    focusCmd = std::move(cmd);
  }
  if (f.focus != Field::Term) return {std::move(f), {}};
  f.formErr.clear();
  Cmd inputCmd = f.input.Update(key);
  return {std::move(f), termui::Batch<Msg>({std::move(focusCmd), std::move(inputCmd)})};
}

}  // namespace tui
