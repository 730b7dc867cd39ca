// Driving the interactive model in tests: keys by name, and running commands
// on the calling thread the way the event loop would.
#pragma once

#include <string>
#include <vector>

#include "termui/termui.h"
#include "tui/tui.h"

namespace tui::testing {

inline termui::KeyMsg key(const std::string& name) {
  using termui::KeyType;
  static const std::vector<std::pair<std::string, KeyType>> named = {
      {"enter", KeyType::Enter},
      {"tab", KeyType::Tab},
      {"shift+tab", KeyType::ShiftTab},
      {"backspace", KeyType::Backspace},
      {"delete", KeyType::Delete},
      {"esc", KeyType::Esc},
      {"up", KeyType::Up},
      {"down", KeyType::Down},
      {"left", KeyType::Left},
      {"right", KeyType::Right},
      {"home", KeyType::Home},
      {"end", KeyType::End},
      {"pgup", KeyType::PgUp},
      {"pgdown", KeyType::PgDown},
      {"ctrl+c", KeyType::CtrlC},
  };
  termui::KeyMsg k;
  for (const auto& [n, t] : named) {
    if (n == name) {
      k.type = t;
      return k;
    }
  }
  k.type = KeyType::Runes;
  k.text = name;
  return k;
}

// The model after a sequence of keys, commands dropped.
inline Model press(Model m, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) m = m.Update(key(k)).first;
  return m;
}

// The messages a command produces, batches opened; timers fire at once.
inline std::vector<Msg> run(const Cmd& cmd) { return cmd.Run().msgs; }

// A walk the test watches in place of a real one: the model cancels it
// through its source.
inline std::shared_ptr<RunningWalk> watchedWalk() { return std::make_shared<RunningWalk>(); }

// Runs the commands of an action or a choice the way the event loop would
// and feeds their answer (an ActedMsg or a ChosenMsg) back: the model and
// command after it; `m` and no command when there was no such answer.
inline std::pair<Model, Cmd> answer(const Model& m, const Cmd& cmd) {
  for (const Msg& msg : run(cmd))
    if (std::holds_alternative<ChosenMsg>(msg) || std::holds_alternative<ActedMsg>(msg)) return m.Update(msg);
  return {m, {}};
}

// The model with the form's focus moved to `f`.
inline Model focused(Model m, Field f) {
  m.form = m.form.setFocus(f).first;
  return m;
}

inline bool quits(const Cmd& cmd) { return cmd.Run().quit; }

// Feeds the search answers (results, remembered folders and application
// lists) that `cmd`
// produces back into Update, in the order the command gives them, until the
// search has nothing more to say; ticks and blinks are left out, they would
// go on for ever.
inline Model settle(Model m, Cmd cmd) {
  std::vector<Cmd> todo{std::move(cmd)};
  while (!todo.empty()) {
    Cmd c = std::move(todo.back());
    todo.pop_back();
    for (Msg& msg : run(c)) {
      if (!std::holds_alternative<ResultsMsg>(msg) && !std::holds_alternative<AppsMsg>(msg) &&
          !std::holds_alternative<RememberedMsg>(msg))
        continue;
      auto [next, more] = m.Update(msg);
      m = std::move(next);
      if (more) todo.push_back(std::move(more));
    }
  }
  return m;
}

}  // namespace tui::testing
