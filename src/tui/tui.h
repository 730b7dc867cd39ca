// The interactive program: a search form and a results screen on the termui
// framework. The root model holds three components, each a value with an
// Update and a View of its own: the form (which asks for searches), the
// results screen (which asks for actions on a row) and the session (which
// owns the running work). The root routes every message to its component
// and turns what the components ask for into commands; every side effect
// (launching programs, finding applications, remembering folders, writing
// the chosen folder) runs in a command through the `actions` table, never in
// Update.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/reaper.h"
#include "config/config.h"
#include "termui/run.h"
#include "termui/termui.h"
#include "tui/actions.h"
#include "tui/form.h"
#include "tui/locations.h"
#include "tui/messages.h"
#include "tui/results.h"
#include "tui/session.h"

namespace tui {

// What the command line hands to the interactive program.
struct StartOptions {
  SearchRequest Search;  // the form's fields at start; searched at once when it asks for something
  config::Config Prefs;
  // Writes the chosen folder to the change-directory file: with it, choosing
  // a folder writes it there and ends the program; none when there is no
  // file, and choosing opens the folder.
  std::function<base::Error(const std::string& path)> WriteCdFile;
};

class Ending;

// Runs the interactive program until the user quits. Returns once the
// terminal is restored, the chosen folder written (when the user chose one
// with a change-directory file) and the running walk cancelled; what still
// runs is the Ending's to settle.
Ending Run(const std::string& version, const StartOptions& opts);

enum class Screen : std::intptr_t { Form = 0, Results };

struct Model {
  using Msg = tui::Msg;

  Screen screen = Screen::Form;
  Actions acts;
  Cmd initCmd;  // a search started at start-up

  Form form;
  Results results;
  Session session;

  // ---- The framework's interface.
  Cmd Init() const;
  std::pair<Model, Cmd> Update(const Msg& msg) const;
  // A message handed over, as the runtime hands them: a walk's rows are
  // kept, not copied.
  std::pair<Model, Cmd> Update(Msg&& msg) const;
  termui::View View() const;

  // The start options applied: the form preset, and the search started when
  // they ask for one.
  Model apply(const StartOptions& opts) const;

 private:
  // One per message: Update visits them by type.
  std::pair<Model, Cmd> on(const termui::KeyMsg& key) const;
  std::pair<Model, Cmd> on(const termui::WindowSizeMsg& size) const;
  std::pair<Model, Cmd> on(const termui::BlinkMsg& blink) const;
  std::pair<Model, Cmd> on(const termui::SpinnerTickMsg& tick) const;
  std::pair<Model, Cmd> on(ResultsMsg batch) const;
  std::pair<Model, Cmd> on(const RememberedMsg& found) const;
  std::pair<Model, Cmd> on(const LocatedMsg& answer) const;
  std::pair<Model, Cmd> on(const AppsMsg& found) const;
  std::pair<Model, Cmd> on(const DetailsMsg& details) const;
  std::pair<Model, Cmd> on(const ActedMsg& acted) const;
  std::pair<Model, Cmd> on(const ChosenMsg& chosen) const;

  std::pair<Model, Cmd> onForm(FormStep step) const;
  std::pair<Model, Cmd> onResults(ResultsStep step) const;
  std::pair<Model, Cmd> start(const Search& s) const;
  std::pair<Model, Cmd> quit() const;
};

Model newModel(const std::string& version, std::vector<Location> locations, Actions acts);

// The command that runs a launch operation on `path` and answers with the
// status line of its outcome.
Cmd act(std::function<base::Error(const std::string&)> op, std::string path, std::string okPrefix,
        std::string errPrefix, std::int64_t gen);

// The command that resolves the location typed by hand as the command
// line's -p is resolved, and answers with a LocatedMsg tagged `ticket`.
Cmd locate(std::string typed, std::int64_t ticket);

// The command that records `path` among the recent folders (unless `app`)
// and writes it to the change-directory file with acts.writeCdFile, which
// must be set; it answers with a ChosenMsg.
Cmd keepChoice(Actions acts, std::string path, bool app);

// What the interactive program leaves behind once its loop has ended and the
// terminal is restored.
class Ending {
 public:
  base::Error err;  // the framework's error

  Ending(termui::RunResult<Model> run, std::shared_ptr<base::Reaper> reaper);
  Ending(Ending&&) = default;

  // Cancels the work still under way (a walk, a size computation, a batch
  // wait) and waits at most `budget` for it, for the application search,
  // which cannot be cancelled, and for a launch just asked for. False when
  // some of it is still blocked, in a listing the kernel holds, an
  // application search or a launch waiting for the clipboard: none of it
  // writes a file of ours, so the caller may end the process at once,
  // without running destructors; if it does not, the Ending's destructor
  // waits for good.
  bool Settle(std::chrono::milliseconds budget);

 private:
  termui::RunResult<Model> run_;
  std::shared_ptr<base::Reaper> reaper_;
};

}  // namespace tui
