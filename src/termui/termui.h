// termui: a small model-update-view framework for full-screen terminal
// programs. It knows nothing of quelvo.
//
// One event-loop thread owns the program's model. Every event (a key, a new
// window size, the answer of a command, a timer) reaches Update as a message
// of the program's own type, Model::Msg: a std::variant of the records the
// program handles, the framework's KeyMsg and WindowSizeMsg among them, and
// the messages of the widgets it uses (BlinkMsg, SpinnerTickMsg). Update
// returns the next model and an optional Cmd<Msg>. A command runs off the
// loop and its answer comes back to Update as a further message (a command
// made by Stream answers many times). After updates the runtime asks View
// for the screen's text (styled with SGR sequences) and draws only the cells
// that changed: at once when no command is under way, and at a capped frame
// rate while commands keep answering.
//
// An Update that dispatches with std::visit, one overload per message,
// makes a message the program does not handle a compile error rather than
// one silently dropped.
//
// This header is the interface a program's model codes against: messages,
// commands (termui/cmd.h) and the view. The widgets and styles have headers
// of their own (textinput.h, spinner.h, style.h); running a program is
// termui/run.h.
#pragma once

#include <concepts>
#include <string>
#include <utility>

#include "termui/cmd.h"
#include "termui/key.h"

namespace termui {

// ---- Messages -------------------------------------------------------------

// KeyType and KeyMsg: see termui/key.h.

struct WindowSizeMsg {
  int width = 80;
  int height = 24;
};

// ---- View -----------------------------------------------------------------

struct View {
  std::string text;       // lines separated by '\n', styled with SGR sequences
  std::string title;      // the window title
  bool altScreen = true;  // draw on the alternate screen
};

// ---- The program ------------------------------------------------------------

// The program's model: a value with
//   using Msg = std::variant<termui::KeyMsg, termui::WindowSizeMsg, ...>;
//   termui::Cmd<Msg> Init() const;
//   std::pair<Model, termui::Cmd<Msg>> Update(const Msg&) const;
//   termui::View View() const;
// Msg can be made from a KeyMsg and from a WindowSizeMsg: the runtime
// delivers both. The runtime hands every message over: a model that also
// has Update(Msg&&) gets them there and may keep what they carry without
// a copy.
template <class P>
concept Model = std::constructible_from<typename P::Msg, KeyMsg> &&
    std::constructible_from<typename P::Msg, WindowSizeMsg> && requires(const P m, const typename P::Msg& msg) {
  { m.Init() } -> std::same_as<Cmd<typename P::Msg>>;
  { m.Update(msg) } -> std::same_as<std::pair<P, Cmd<typename P::Msg>>>;
  { m.View() } -> std::same_as<termui::View>;
};

}  // namespace termui
