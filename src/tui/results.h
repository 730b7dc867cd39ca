// The results screen: the rows received so far, the selection and the view
// of the list, the statistics, status and help lines. A value like the
// spinner it holds: Update takes a message and returns the next screen and
// what the user asks for (an intent: open, editor, terminal, copy, details,
// choose, back, quit); the program turns intents into commands. View draws it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/apps.h"
#include "base/error.h"
#include "base/time.h"
#include "query/query.h"
#include "search/search.h"
#include "search/size.h"
#include "termui/spinner.h"
#include "termui/termui.h"
#include "tui/messages.h"
#include "tui/rows.h"

namespace tui {

// What the user asks of the program on the results screen.
struct Intent {
  enum class Act { None, Open, Editor, Terminal, Copy, Details, Choose, Back, Quit };

  Act act = Act::None;
  std::string path;              // the selected row's, for the acts on it
  std::optional<apps::App> app;  // the selected application, on an application row
};

struct ResultsStep;

struct Results {
  int width = 80;
  int height = 24;
  bool entersFolder = false;           // Enter hands the folder to the shell, which changes into it
  std::string editorName = "VS Code";  // the editor as the help line names it

  query::Query query;  // of the current or last search
  std::string root;    // empty for applications
  bool hidden = false;
  std::shared_ptr<const search::Stats> stats;  // the walk's counters; none for applications
  RowList rows;
  // The first `remembered` rows are folders chosen before, shown as soon as
  // the search knew it reports them; the walk's own report of each is not
  // added again.
  std::size_t remembered = 0;
  std::vector<apps::App> appList;
  int cursor = 0;
  int offset = 0;
  bool searching = false;
  std::chrono::steady_clock::time_point started;
  std::chrono::nanoseconds elapsed{0};
  termui::Spinner spinner = newSpinner();
  bool ticking = false;  // a chain of spinner ticks is under way
  std::string status;
  bool statusErr = false;

  // Keys move the selection or become intents; spinner ticks turn the
  // spinner while a search runs.
  ResultsStep Update(const termui::KeyMsg& key) const;
  ResultsStep Update(const termui::SpinnerTickMsg& tick) const;
  std::string View() const;

  // A freshly started search for `q` in `root`; the command starts the
  // spinner unless it is already turning.
  std::pair<Results, Cmd> begin(query::Query q, std::string root, bool hidden,
                                std::shared_ptr<const search::Stats> stats) const;
  // The search has ended: its time is taken.
  void finish();
  // A batch of the walk; `done` ends the search.
  void append(std::vector<search::Result> batch, bool done);
  // The folders chosen before that the search reports: put first.
  void showRemembered(const std::vector<search::Result>& found);
  // Whether `path` is one of the remembered rows.
  bool isRemembered(const std::string& path) const;
  // The answer of an application search ends it.
  void showApps(std::vector<apps::App> list, const base::Error& err);
  void showDetails(const std::string& path, const search::SizeInfo& info, base::Time mod, const base::Error& err);
  void showStatus(std::string text, bool failed);

  // A new window size; the selection stays in view.
  void resize(int newWidth, int newHeight);

  int listHeight() const;
  void moveCursor(int step);
  const search::Result& selected() const;
  Intent intent(Intent::Act act) const;

  // ---- Drawing.
  std::string resultsTitle() const;
  // Help line 0 or 1: the keys of resultsKeys() shown on it.
  std::string helpLine(int n) const;
  std::vector<std::string> emptyLines() const;
  std::string resultLine(int i, int w) const;
  struct RowParts {
    std::string name, tag, dir;
    std::string mark;  // after the tag: "reciente" on a remembered row
  };
  RowParts resultParts(int i) const;
  std::string statsLine() const;

  static termui::Spinner newSpinner();
};

// What a key of the results screen does.
enum class KeyAction {
  Up,
  Down,
  PageUp,
  PageDown,
  First,
  Last,
  Choose,
  Back,
  Quit,
  Open,
  Copy,
  Editor,
  Terminal,
  Details
};

// A keystroke: its type, and for typed text the letter, compared exactly
// (only the lower-case letters act; a paste is never a key).
struct Keystroke {
  termui::KeyType type;
  std::string_view text = {};

  bool matches(const termui::KeyMsg& key) const {
    return key.type == type && (type != termui::KeyType::Runes || key.text == text);
  }
};

// One key of the results screen: the keystrokes that press it, what it does,
// and how the help lines name it. Update and the help lines both read this
// table, so a key added here is handled and explained at once.
struct ResultsKey {
  std::vector<Keystroke> keys;
  KeyAction action;
  std::string_view helpKey;   // the key as the help names it; empty: not in the help
  int helpLine = 0;           // 0 or 1
  std::string_view helpText;  // what the help says it does
  // What it says when that depends on the screen (in place of helpText);
  // empty leaves the key out.
  std::string (*helpFor)(const Results&) = nullptr;
};

// The results screen's keys, in the order the help lines name them.
const std::vector<ResultsKey>& resultsKeys();

// What a message made of the results screen, and what it asks of the program.
struct ResultsStep {
  Results results;
  Cmd cmd;  // the spinner's next tick
  Intent intent;
};

// The name column's width for a window width: 2/5 of it, within 12..40.
int nameWidth(int width);

}  // namespace tui
