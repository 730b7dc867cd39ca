// The search form: the term input and the selectors of location, kind, date
// and hidden folders. A value like the text input it holds: Update takes a
// message and returns the next form, a command of its widgets and what the
// program is asked for (a search, or the way out); View draws it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "query/query.h"
#include "termui/termui.h"
#include "termui/textinput.h"
#include "tui/locations.h"
#include "tui/messages.h"

namespace tui {

struct DateOption {
  std::string label;
  std::string value;  // period text for query::New; empty: no period
};

struct KindOption {
  std::string label;
  std::string hint;
  query::Kind kind;
};

extern const std::array<KindOption, 3> kKinds;
extern const std::vector<DateOption> kDefaultDates;

// The last entry of the location selector, after every listed location:
// with it selected, the location is the folder typed in its row.
inline constexpr std::string_view kTypedLocation = "Otra carpeta…";

// The form's fields, which are also its focus positions, in screen order.
enum class Field : std::intptr_t { Term = 0, Location, Kind, Date, Hidden };

// A search as the command line asks for it: what the form's fields are set
// to at start. The texts are as typed; the period is already validated.
struct SearchRequest {
  std::string Term;
  query::Kind Kind = query::Kind::Folders;
  std::string Period;  // empty: any date
  query::Scope Scope;  // Root resolved, or empty when none was asked for; Prune is not used

  // Whether it asks for anything beyond the empty form.
  bool AsksForSearch() const { return !Term.empty() || Kind != query::Kind::Folders || !Period.empty(); }
};

// A search the form has accepted: the compiled query and where it walks
// (the root is empty for applications).
struct Search {
  query::Query query;
  query::Scope scope;
};

struct FormStep;

struct Form {
  std::string version;
  int width = 80;
  Field focus = Field::Term;
  termui::TextInput input;
  std::vector<Location> locations;
  int locIndex = 0;             // locations.size(): the location typed by hand
  termui::TextInput pathInput;  // the location typed by hand, edited while its entry has the focus
  int kindIndex = 0;
  std::vector<DateOption> dates = kDefaultDates;
  int dateIndex = 0;
  bool hidden = false;
  std::vector<std::string> exclude;
  std::string formErr;
  // The search asked for with the typed location, waiting for the location
  // to be resolved (off the event loop: a network folder can take seconds);
  // `awaiting` is the request's ticket, 0 when none is awaited.
  std::int64_t awaiting = 0;
  std::int64_t tickets = 0;
  Search locating;

  // Keys drive the fields; the input's blink goes to the input.
  FormStep Update(const termui::KeyMsg& key) const;
  FormStep Update(const termui::BlinkMsg& blink) const;
  std::string View() const;

  // The fields set as `r` asks, without searching.
  Form preset(const SearchRequest& r) const;
  // Validates the fields; a search when they make one.
  FormStep submit() const;
  void resize(int width);
  // The typed location's input as wide as its row leaves room for.
  void fitPathInput();

  query::Kind kind() const;
  bool applies(Field f) const;
  // Whether the selected location is the one typed by hand.
  bool typedLocation() const { return locIndex == static_cast<int>(locations.size()); }
  // The answer for the typed location: the search it was asked for, in that
  // folder; or the form refusing it with `err`'s message, the focus on the
  // location. None when it is not the answer awaited.
  FormStep located(const LocatedMsg& answer) const;
  // The field `d` places on (wrapping), skipping those that do not apply.
  Field nextField(int d) const;
  std::pair<Form, Cmd> setFocus(Field f) const;

  // ---- Drawing.
  int valueWidth() const;
  std::string formRow(Field f, const std::string& label, const std::string& value, const std::string& hint) const;
  std::string optionRow(Field f, const std::string& label, const std::string& value, const std::string& hint,
                        int w) const;
};

Form newForm(const std::string& version, std::vector<Location> locations);

// What a message made of the form, and what it asks of the program.
struct FormStep {
  // Locate: the search's root is the location typed by hand, to be resolved
  // first (its ticket is form.awaiting).
  enum class Intent { None, Search, Locate, Quit };

  Form form;
  Cmd cmd;  // the input's (its cursor's blink)
  Intent intent = Intent::None;
  Search search;  // with Intent::Search
};

// A selector's value framed by its arrows (active) or by spaces, padded to `w`.
std::string selector(const std::string& value, bool active, int w);

}  // namespace tui
