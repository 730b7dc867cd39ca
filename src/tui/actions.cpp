#include "tui/actions.h"

#include "config/recent.h"
#include "launch/launch.h"

namespace tui {

Actions actionsFor(const config::Config& prefs) {
  Actions a;
  a.explorer = [](const std::string& path) { return launch::Explorer(path); };
  a.editor = [editor = prefs.Editor](const std::string& path) { return launch::Editor(editor, path); };
  a.terminal = [kind = prefs.Terminal](const std::string& path) { return launch::TerminalWith(kind, path); };
  a.copyPath = [](const std::string& path) { return launch::CopyPath(path); };
  a.showApp = [](const std::string& dir, const std::string& exe) { return launch::ShowApp(dir, exe); };
  a.findApps = [](const apps::NameFilter& filter) { return apps::Find(filter); };
  if (prefs.RecentLimit() > 0) a.remember = [](const std::string& path) { (void)config::AddRecent(path); };
  else a.remember = [](const std::string&) {};
  return a;
}

}  // namespace tui
