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
#include <tuple>
#include <utility>
#include <vector>

#include "base/error.h"
#include "termui/key.h"

namespace termui {

// ---- Messages -------------------------------------------------------------

// Any value; programs define their own message records and test them with
// std::any_cast. The framework's own messages are below.
using Msg = std::any;

// KeyType and KeyMsg: see termui/key.h.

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
Cmd Tick(std::chrono::milliseconds delay, std::function<Msg(std::chrono::steady_clock::time_point)> fn);

// ---- View -----------------------------------------------------------------

struct View {
  std::string text;       // lines separated by '\n', styled with SGR sequences
  std::string title;      // the window title
  bool altScreen = true;  // draw on the alternate screen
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

namespace detail {

// The threads of one run's commands. Finished threads are joined as new ones
// start; the rest are joined by Join or the destructor, so none outlives the
// run's result. Used by one thread at a time: the loop's, then the caller's.
class Workers {
 public:
  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() { Join(); }

  // Runs `fn` on a thread of its own.
  void Start(std::function<void()> fn);
  // Waits until every thread started so far has ended.
  void Join();
  // Waits at most `budget` for them; true when every one has ended (and
  // been joined). The rest keep running, still owned here.
  bool JoinFor(std::chrono::milliseconds budget);

 private:
  struct Worker;
  std::vector<std::shared_ptr<Worker>> list_;
};

}  // namespace detail

// What Run returns: the final model and the error, if any, and the commands
// still running when the loop ended. Destroying it (or Join) waits for those
// commands, so the caller first makes its long work end, typically by
// cancelling through the final model:
//
//   auto [final, err] = termui::Run(std::move(m));
//   final.cancelWork();     // its long commands return soon after
//   return err;             // the commands are joined here
//
// A command that never ends makes this wait forever: every command must end
// by itself or on its program's cancellation. JoinFor bounds the wait for a
// caller that would rather end the process than wait on a command blocked in
// the system (see JoinFor).
template <class M>
class RunResult {
 public:
  M model;
  base::Error err;

  RunResult(M m, base::Error e, std::unique_ptr<detail::Workers> w)
      : model(std::move(m)), err(std::move(e)), workers_(std::move(w)) {}

  void Join() {
    if (workers_) workers_->Join();
  }
  // Waits at most `budget` for the commands; true when all have ended. When
  // false, the result must outlive them (or the process end first): its
  // destructor still waits.
  bool JoinFor(std::chrono::milliseconds budget) { return !workers_ || workers_->JoinFor(budget); }

  // Decomposes as {model, err}.
  template <std::size_t I>
  auto& get() & {
    if constexpr (I == 0) return model;
    else return err;
  }
  template <std::size_t I>
  const auto& get() const& {
    if constexpr (I == 0) return model;
    else return err;
  }
  template <std::size_t I>
  auto&& get() && {
    if constexpr (I == 0) return std::move(model);
    else return std::move(err);
  }

 private:
  std::unique_ptr<detail::Workers> workers_;  // last: joined before the model goes
};

// Runs the loop on the calling thread until a Quit command, Ctrl+C handled
// by the program as it likes (Ctrl+C arrives as a KeyMsg of type CtrlC on
// every platform), or a fatal terminal error. The terminal is restored on
// every way out. Commands still running at the end are not waited for here:
// the result joins them when it goes (see RunResult).
template <Model M>
RunResult<M> Run(M model);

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

base::Error RunProgram(Program& program, Workers& workers);

}  // namespace detail

template <Model M>
RunResult<M> Run(M model) {
  struct Adapter final : detail::Program {
    std::optional<M> m;
    Cmd Init() override { return m->Init(); }
    Cmd Update(const Msg& msg) override {
      auto [next, cmd] = m->Update(msg);
      m.emplace(std::move(next));
      return cmd;
    }
    termui::View View() override { return m->View(); }
  };
  Adapter a;
  a.m.emplace(std::move(model));
  auto workers = std::make_unique<detail::Workers>();
  base::Error err = detail::RunProgram(a, *workers);
  return RunResult<M>(std::move(*a.m), std::move(err), std::move(workers));
}

}  // namespace termui

template <class M>
struct std::tuple_size<termui::RunResult<M>> : std::integral_constant<std::size_t, 2> {};
template <class M>
struct std::tuple_element<0, termui::RunResult<M>> {
  using type = M;
};
template <class M>
struct std::tuple_element<1, termui::RunResult<M>> {
  using type = base::Error;
};
