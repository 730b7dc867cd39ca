// termui: a small model-update-view framework for full-screen terminal
// programs. It knows nothing of quelvo.
//
// One event-loop thread owns the program's model. Every event (a key, a new
// window size, the result of a command, a timer) reaches Update as a Msg;
// Update returns the next model and an optional Cmd. A Cmd runs off the loop
// and its return value comes back to Update as a further Msg. After updates
// the runtime asks View for the screen's text (styled with SGR sequences) and
// draws only the cells that changed, at a capped frame rate.
//
// This header is the interface the rest of the program codes against; the
// pieces live in their own headers below.
#pragma once

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace termui {

// ---- Messages -------------------------------------------------------------

// Any value; programs define their own message records and test them with
// std::any_cast. The framework's own messages are below.
using Msg = std::any;

enum class KeyType {
  Runes,  // text: one or more characters in `text` (several when pasted)
  Enter, Tab, ShiftTab, Backspace, Delete, Esc,
  Up, Down, Left, Right, Home, End, PgUp, PgDown,
  CtrlLeft, CtrlRight, CtrlC,
  Other,  // any other key; `text` holds its name when known ("ctrl+a", "f1")
};

struct KeyMsg {
  KeyType type = KeyType::Other;
  std::string text;    // UTF-8, for Runes only
  bool paste = false;  // the text arrived as one bracketed paste

  // The keystroke's name: the text itself for Runes ("a", "ñ", " "), else
  // "enter", "tab", "shift+tab", "backspace", "delete", "esc", "up", "down",
  // "left", "right", "home", "end", "pgup", "pgdown", "ctrl+left",
  // "ctrl+right", "ctrl+c"; for Other, `text` (possibly empty).
  std::string Name() const;
};

struct WindowSizeMsg {
  int width = 80;
  int height = 24;
};

// ---- Commands -------------------------------------------------------------

namespace detail {
struct CmdImpl;
}

// A unit of work run off the event loop; none when empty. Timers made by
// Tick are kept by the loop itself, never a thread each.
class Cmd {
 public:
  Cmd() = default;
  Cmd(std::function<Msg()> fn);  // NOLINT: a function is a command

  explicit operator bool() const;

  // Runs the command on the calling thread and returns its message, for
  // tests of Update: a Tick returns its message at once, without waiting; a
  // Batch returns a BatchMsg.
  Msg Run() const;

  // For the runtime.
  explicit Cmd(std::shared_ptr<const detail::CmdImpl> impl) : impl_(std::move(impl)) {}
  const detail::CmdImpl* impl() const { return impl_.get(); }

 private:
  std::shared_ptr<const detail::CmdImpl> impl_;
};

// Several commands run concurrently; empty ones are dropped. Batch of
// nothing (or of only empty commands) is none; of one, that command.
Cmd Batch(std::vector<Cmd> cmds);
struct BatchMsg {
  std::vector<Cmd> cmds;
};

// Ends the program after the current update; the runtime restores the
// terminal and returns the final model.
Cmd Quit();
struct QuitMsg {};

// After `delay`, `fn` is called on the loop with the time it fired and its
// message is delivered to Update.
Cmd Tick(std::chrono::milliseconds delay,
         std::function<Msg(std::chrono::steady_clock::time_point)> fn);

// ---- View -----------------------------------------------------------------

struct View {
  std::string text;        // lines separated by '\n', styled with SGR sequences
  std::string title;       // the window title
  bool altScreen = true;   // draw on the alternate screen
};

// ---- Running a program ----------------------------------------------------

// The program's model: a value with
//   termui::Cmd Init() const;
//   std::pair<Model, termui::Cmd> Update(const termui::Msg&) const;
//   termui::View View() const;
template <class M>
concept Model = requires(const M m, const Msg& msg) {
  { m.Init() } -> std::same_as<Cmd>;
  { m.Update(msg) } -> std::same_as<std::pair<M, Cmd>>;
  { m.View() } -> std::same_as<View>;
};

// Runs the loop on the calling thread until a Quit command, Ctrl+C handled
// by the program as it likes (Ctrl+C arrives as a KeyMsg of type CtrlC on
// every platform), or a fatal terminal error. The terminal is restored on
// every way out. Returns the final model and the error, if any.
template <Model M>
std::pair<M, base::Error> Run(M model);

// ---- Implementation --------------------------------------------------------

namespace detail {

// The runtime works on a program behind this interface, whatever its model.
class Program {
 public:
  virtual ~Program() = default;
  virtual Cmd Init() = 0;
  virtual Cmd Update(const Msg& msg) = 0;
  virtual termui::View View() = 0;
};

base::Error RunProgram(Program& program);

}  // namespace detail

template <Model M>
std::pair<M, base::Error> Run(M model) {
  struct adapter final : detail::Program {
    std::optional<M> m;
    Cmd Init() override { return m->Init(); }
    Cmd Update(const Msg& msg) override {
      auto [next, cmd] = m->Update(msg);
      m.emplace(std::move(next));
      return cmd;
    }
    termui::View View() override { return m->View(); }
  };
  adapter a;
  a.m.emplace(std::move(model));
  base::Error err = detail::RunProgram(a);
  return {std::move(*a.m), std::move(err)};
}

}  // namespace termui
