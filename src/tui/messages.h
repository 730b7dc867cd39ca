// The messages of the interactive program: the framework's (keys, window
// sizes), its widgets' (the cursor's blink, the spinner's ticks) and the
// answers of its own commands. The root's Update handles every one of them
// by type: a message added here and not handled there does not compile.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "apps/apps.h"
#include "base/error.h"
#include "base/time.h"
#include "search/search.h"
#include "search/size.h"
#include "termui/spinner.h"
#include "termui/termui.h"
#include "termui/textinput.h"

namespace tui {

// Answers of background commands. Each carries the generation it was started
// for; answers of an older generation are dropped.
struct ResultsMsg {
  std::int64_t gen = 0;
  std::vector<search::Result> results;
  bool done = false;  // the walk has ended and its queue is closed
};

// The folders chosen before that the search under way reports, found beside
// its walk and shown first.
struct RememberedMsg {
  std::int64_t gen = 0;
  std::vector<search::Result> rows;  // most recently chosen first
};

// The location typed by hand, resolved as the command line's -p resolves
// it: the folder, or why it cannot be searched.
struct LocatedMsg {
  std::int64_t ticket = 0;  // of the request (Form::awaiting)
  std::string path;
  base::Error err;
};

struct AppsMsg {
  std::int64_t gen = 0;
  std::vector<apps::App> list;
  base::Error err;
};

// The answer of a details request: the folder's size and modification time.
struct DetailsMsg {
  std::int64_t gen = 0;
  std::string path;
  search::SizeInfo info;
  base::Time mod;
  base::Error err;
};

// The answer of an action on a row: the status line that tells its outcome.
struct ActedMsg {
  std::int64_t gen = 0;  // of the search whose row it was
  std::string status;
  bool failed = false;
};

// The answer of choosing a folder with a change-directory file: written (and
// remembered), or why not.
struct ChosenMsg {
  base::Error err;
};

using Msg = std::variant<termui::KeyMsg, termui::WindowSizeMsg, termui::BlinkMsg, termui::SpinnerTickMsg, ResultsMsg,
                         RememberedMsg, LocatedMsg, AppsMsg, DetailsMsg, ActedMsg, ChosenMsg>;
using Cmd = termui::Cmd<Msg>;

}  // namespace tui
