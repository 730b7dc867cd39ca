// The interactive program: a search form and a results screen on the termui
// framework. The whole state is one plain value, `model`; Update and View are
// pure functions of it, so they are tested without a terminal. Side effects
// (launching programs, finding applications, remembering folders) go through
// the `actions` table, and searches run on the walker's tasks and reach the
// model only as messages tagged with a generation number.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/apps.h"
#include "base/error.h"
#include "base/time.h"
#include "config/config.h"
#include "query/query.h"
#include "search/search.h"
#include "search/size.h"
#include "termui/spinner.h"
#include "termui/termui.h"
#include "termui/textinput.h"
#include "tui/locations.h"
#include "tui/reaper.h"
#include "tui/rows.h"
#include "tui/styles.h"

namespace tui {

// What the command line hands to the interactive program.
struct StartOptions {
  std::string Term;
  std::string Root;  // already resolved; empty when none was asked for
  bool Hidden = false;
  query::Kind Kind = query::KindFolders;
  std::string Modified;  // period as typed, already validated
  std::string CdFile;
  std::vector<std::string> Exclude;
  config::Config Prefs;
  // Writes the chosen folder to CdFile (the command line's atomic writer);
  // without it, choosing with a CdFile fails with a status message.
  std::function<base::Error(const std::string& path)> WriteCdFile;
};

class Ending;

// Runs the interactive program until the user quits. Returns once the
// terminal is restored, the chosen folder written (with a CdFile) and the
// running walk cancelled; what still runs is the Ending's to settle.
Ending Run(const std::string& version, const StartOptions& opts);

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

// The form's fields, which are also its focus positions, in screen order.
enum Field : std::intptr_t { FieldTerm = 0, FieldLocation, FieldKind, FieldDate, FieldHidden };
enum Screen : std::intptr_t { ScreenForm = 0, ScreenResults };

// The outside effects the interactive program may cause.
struct Actions {
  std::function<base::Error(const std::string& path)> explorer;
  std::function<base::Error(const std::string& path)> editor;  // the configured editor, VS Code by default
  std::function<base::Error(const std::string& path)> terminal;
  std::function<base::Error(const std::string& path)> copyPath;
  std::function<base::Error(const std::string& dir, const std::string& exe)> showApp;
  std::function<base::Result<std::vector<apps::App>>(const apps::NameFilter& filter)> findApps;
  std::function<void(const std::string& path)> remember;
  // Writes the chosen folder to the change-directory file.
  std::function<base::Error(const std::string& path)> writeChoice;
};

Actions actionsFor(const config::Config& prefs);

// Answers of background commands. Each carries the generation it was started
// for; answers of an older generation are dropped.
struct ResultsMsg {
  std::int64_t gen = 0;
  std::vector<search::Result> results;
  bool done = false;  // the walk has ended and its queue is closed
};

struct AppsMsg {
  std::int64_t gen = 0;
  std::vector<apps::App> list;
  base::Error err;
};

// The answer of choosing a folder with a change-directory file: written (and
// remembered), or why not.
struct ChosenMsg {
  std::string path;
  base::Error err;
};

// The running walk, owned explicitly. The model's copies share this handle;
// when the search is abandoned or the last copy lets go, the walk is
// cancelled and handed to the reaper, whose thread joins it: the event loop
// never waits for a listing.
struct RunningWalk {
  base::CancelSource source;
  search::Walk walk;  // none in tests
  std::shared_ptr<Reaper> reaper;

  RunningWalk() = default;
  RunningWalk(const RunningWalk&) = delete;
  RunningWalk& operator=(const RunningWalk&) = delete;
  ~RunningWalk();
};

// The answer of a details request: the folder's size and modification time.
struct DetailsMsg {
  std::int64_t gen = 0;
  std::string path;
  search::SizeInfo info;
  base::Time mod;
  base::Error err;
};

using Cmd = termui::Cmd;

struct Model {
  std::string version;
  int width = 80;
  int height = 24;
  tui::Screen screen = ScreenForm;
  Actions acts;
  std::string cdFile;
  Cmd initCmd;                         // a search started at start-up
  std::shared_ptr<Reaper> reaper;      // takes abandoned walks off the event loop
  std::string chosen;                  // the folder written to cdFile, once the program ends
  std::string editorName = "VS Code";  // the editor as the results screen names it

  Field focus = FieldTerm;
  termui::TextInput input;
  std::vector<Location> locations;
  int locIndex = 0;
  int kindIndex = 0;
  std::vector<DateOption> dates;
  int dateIndex = 0;
  bool hidden = false;
  std::vector<std::string> exclude;
  std::string formErr;

  std::int64_t gen = 0;
  std::shared_ptr<search::ResultQueue> pending;
  std::shared_ptr<RunningWalk> walk;  // none when no walk runs
  std::shared_ptr<const search::Stats> stats;
  query::Query query;
  std::string root;  // empty for applications
  RowList results;
  std::vector<apps::App> appList;
  int cursor = 0;
  int offset = 0;
  bool searching = false;
  std::chrono::steady_clock::time_point started;
  std::chrono::nanoseconds elapsed{0};
  termui::Spinner spinner = newSpinner();
  bool ticking = false;
  std::string status;
  bool statusErr = false;
  std::int64_t detailsGen = 0;
  std::function<void()> detailsCancel;

  // ---- The framework's interface.
  Cmd Init() const;
  std::pair<Model, Cmd> Update(const termui::Msg& msg) const;
  termui::View View() const;

  // ---- Start-up.
  Model apply(const StartOptions& opts) const;
  query::Kind kind() const;
  void cancelSearch();
  void cancelDetails();

  // ---- The form.
  std::pair<Model, Cmd> updateForm(const termui::KeyMsg& key) const;
  std::pair<Model, Cmd> setFocus(Field f) const;
  Field nextField(int step) const;
  bool applies(Field f) const;
  std::pair<Model, Cmd> startSearch() const;
  Model begin(query::Query q, std::string rootPath) const;
  std::pair<Model, Cmd> withSpinner(Cmd cmd) const;

  // ---- The results screen.
  std::pair<Model, Cmd> updateResults(const termui::KeyMsg& key) const;
  int listHeight() const;
  void moveCursor(int step);
  void showApps(std::vector<apps::App> list, const base::Error& err);
  const search::Result& selected() const;
  std::pair<Model, Cmd> choose() const;
  std::pair<Model, Cmd> openSelected() const;
  void act(const std::function<base::Error(const std::string&)>& op, const std::string& okPrefix,
           const std::string& errPrefix);
  std::pair<Model, Cmd> requestDetails() const;
  void showDetails(const DetailsMsg& msg);

  // ---- Drawing.
  std::string viewForm() const;
  std::string viewResults() const;
  std::string resultsTitle() const;
  std::vector<std::string> emptyLines() const;
  std::string resultLine(int i, int w) const;
  struct RowParts {
    std::string name, tag, dir;
  };
  RowParts resultParts(int i) const;
  std::string statsLine() const;
  std::string header(const std::string& subtitle) const;
  std::string line(const std::string& text) const;
  int valueWidth() const;
  std::string formRow(Field f, const std::string& label, const std::string& value, const std::string& hint) const;
  std::string optionRow(Field f, const std::string& label, const std::string& value, const std::string& hint,
                        int w) const;

  static termui::Spinner newSpinner();
};

Model newModel(const std::string& version, std::vector<Location> locations, Actions acts);

// What the interactive program leaves behind once its loop has ended and the
// terminal is restored.
class Ending {
 public:
  std::string chosen;  // the folder written to the change-directory file; empty when none
  base::Error err;     // the framework's error

  Ending(termui::RunResult<Model> run, std::shared_ptr<Reaper> reaper);
  Ending(Ending&&) = default;

  // Cancels the work still under way (a walk, a size computation, a batch
  // wait) and waits at most `budget` for it and for the application search,
  // which cannot be cancelled. False when some of it is still blocked, in a
  // listing the kernel holds or an application search: nothing of it writes
  // anywhere, so the caller may end the process at once, without running
  // destructors; if it does not, the Ending's destructor waits for good.
  bool Settle(std::chrono::milliseconds budget);

 private:
  termui::RunResult<Model> run_;
  std::shared_ptr<Reaper> reaper_;
};

// The command that runs the application search with `filter` on its own task.
Cmd findApps(std::function<base::Result<std::vector<apps::App>>(const apps::NameFilter&)> find, apps::NameFilter filter,
             std::int64_t gen);

// The command that collects the next batch of a walk's results: up to 500,
// sent at most 30 ms after the first of them arrived.
Cmd waitForResults(std::shared_ptr<search::ResultQueue> queue, std::int64_t gen);

// The command that records `path` among the recent folders (unless `app`)
// and writes it to the change-directory file; it answers with a ChosenMsg.
Cmd keepChoice(Actions acts, std::string path, bool app);

// The command that measures `path` under `token` and answers with a
// detailsMsg tagged `gen`.
Cmd measure(std::string path, std::int64_t gen, base::CancelToken token);

// "dd/mm/yyyy hh:mm" of `t` in local time.
std::string formatDate(base::Time t);

// The name column's width for a window width: 2/5 of it, within 12..40.
int nameWidth(int width);

// `s` cut from the left to `k` columns behind "..."; empty when k < 4.
std::string truncateLeft(const std::string& s, int k);
std::string capitalize(const std::string& s);

// A selector's value framed by its arrows (active) or by spaces, padded to `w`.
std::string selector(const std::string& value, bool active, int w);

// A help line: key names and their descriptions, alternately.
std::string help(const std::vector<std::string>& pairs);

}  // namespace tui
