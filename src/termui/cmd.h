// Commands: the work Update asks for, typed by the message they answer with.
// A Cmd<M> runs off the event loop (or, made by Tick, on the loop's timer)
// and its M comes back to Update; one made by Stream may answer many times. A widget's commands answer with the
// widget's own message; a program takes them as its own commands, whose
// message type holds the widget's (a Cmd<BlinkMsg> is a Cmd<M> for any M
// that can be made from a BlinkMsg).
#pragma once

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace termui {

template <class M>
class Cmd;

namespace detail {

enum class CmdKind { Func, Stream, Timer, Batch, Quit };

template <class M>
struct CmdImpl {
  CmdKind kind = CmdKind::Func;
  std::function<M()> fn;                                            // Func
  std::function<M(const std::function<void(M)>&)> stream;           // Stream
  std::chrono::milliseconds delay{0};                               // Timer
  std::function<M(std::chrono::steady_clock::time_point)> onTimer;  // Timer
  std::vector<Cmd<M>> cmds;                                         // Batch
};

}  // namespace detail

// How a command made by Stream hands a message to Update before its last.
template <class M>
using Send = std::function<void(M)>;

// What Quit returns: the end of the program, a command of every program.
struct QuitCmd {};

// A unit of work whose answer is an M; none when empty. Timers made by Tick
// are kept by the loop itself, never a thread each.
template <class M>
class Cmd {
 public:
  using Msg = M;

  Cmd() = default;
  Cmd(std::function<M()> fn);  // NOLINT: a function is a command
  Cmd(QuitCmd);                // NOLINT: so is the end
  // A widget's command as one of this program: its answer made an M.
  template <class W>
  requires(!std::same_as<W, M> && std::constructible_from<M, W>)
      Cmd(const Cmd<W>& other);  // NOLINT: the program's message holds the widget's

  explicit operator bool() const { return impl_ != nullptr; }

  // What the command does, for tests of Update: run on the calling thread,
  // the commands of a batch one after another, a Stream's messages as it
  // sends them and a Tick at once (with the current time), the messages in
  // that order; `quit` when it ends the program.
  struct Outcome {
    std::vector<M> msgs;
    bool quit = false;
  };
  Outcome Run() const;

  // For the runtime.
  explicit Cmd(std::shared_ptr<const detail::CmdImpl<M>> impl) : impl_(std::move(impl)) {}
  const detail::CmdImpl<M>* impl() const { return impl_.get(); }

 private:
  void runInto(Outcome& out) const;

  std::shared_ptr<const detail::CmdImpl<M>> impl_;
};

// Several commands run concurrently; empty ones are dropped. Batch of
// nothing (or of only empty commands) is none; of one, that command. With
// commands of several widgets, name the program's message type:
// Batch<Msg>({input.Blink(), spinner.Tick()}).
template <class M>
Cmd<M> Batch(std::vector<Cmd<M>> cmds);

// A command that answers more than once, for work that goes on and reports
// as it goes: `fn` runs off the loop and may call its Send any number of
// times, each message reaching Update in order, without waiting for the
// loop; its return value is its last answer. What it sends while Update is
// busy waits in the loop's mailbox, a few messages at most: a send beyond
// them waits until the loop has handled one.
template <class M>
Cmd<M> Stream(std::function<M(const Send<M>&)> fn);

// Ends the program after the current update; the runtime restores the
// terminal and returns the final model.
inline QuitCmd Quit() { return {}; }

// After `delay`, `fn` is called on the loop with the time it fired, and the
// message it returns is delivered to Update.
template <class F>
auto Tick(std::chrono::milliseconds delay, F fn)
    -> Cmd<std::invoke_result_t<F&, std::chrono::steady_clock::time_point>>;

// ---- Implementation --------------------------------------------------------

template <class M>
Cmd<M>::Cmd(std::function<M()> fn) {
  if (!fn) return;
  auto impl = std::make_shared<detail::CmdImpl<M>>();
  impl->fn = std::move(fn);
  impl_ = std::move(impl);
}

template <class M>
Cmd<M>::Cmd(QuitCmd) {
  auto impl = std::make_shared<detail::CmdImpl<M>>();
  impl->kind = detail::CmdKind::Quit;
  impl_ = std::move(impl);
}

template <class M>
template <class W>
requires(!std::same_as<W, M> && std::constructible_from<M, W>) Cmd<M>::Cmd(const Cmd<W>& other) {
  const detail::CmdImpl<W>* from = other.impl();
  if (!from) return;
  auto impl = std::make_shared<detail::CmdImpl<M>>();
  impl->kind = from->kind;
  switch (from->kind) {
    case detail::CmdKind::Func: impl->fn = [fn = from->fn] { return M(fn()); }; break;
    case detail::CmdKind::Stream:
      impl->stream = [fn = from->stream](const Send<M>& send) {
        return M(fn([&send](W w) { send(M(std::move(w))); }));
      };
      break;
    case detail::CmdKind::Timer:
      impl->delay = from->delay;
      impl->onTimer = [fn = from->onTimer](std::chrono::steady_clock::time_point at) { return M(fn(at)); };
      break;
    case detail::CmdKind::Batch:
      for (const Cmd<W>& c : from->cmds) impl->cmds.emplace_back(c);
      break;
    case detail::CmdKind::Quit: break;
  }
  impl_ = std::move(impl);
}

template <class M>
typename Cmd<M>::Outcome Cmd<M>::Run() const {
  Outcome out;
  runInto(out);
  return out;
}

template <class M>
void Cmd<M>::runInto(Outcome& out) const {
  if (!impl_) return;
  switch (impl_->kind) {
    case detail::CmdKind::Func: out.msgs.push_back(impl_->fn()); return;
    case detail::CmdKind::Stream: {
      M last = impl_->stream([&out](M m) { out.msgs.push_back(std::move(m)); });
      out.msgs.push_back(std::move(last));
      return;
    }
    case detail::CmdKind::Timer: out.msgs.push_back(impl_->onTimer(std::chrono::steady_clock::now())); return;
    case detail::CmdKind::Batch:
      for (const Cmd& c : impl_->cmds) c.runInto(out);
      return;
    case detail::CmdKind::Quit: out.quit = true; return;
  }
}

template <class M>
Cmd<M> Batch(std::vector<Cmd<M>> cmds) {
  std::erase_if(cmds, [](const Cmd<M>& c) { return !c; });
  if (cmds.empty()) return {};
  if (cmds.size() == 1) return std::move(cmds.front());
  auto impl = std::make_shared<detail::CmdImpl<M>>();
  impl->kind = detail::CmdKind::Batch;
  impl->cmds = std::move(cmds);
  return Cmd<M>(std::shared_ptr<const detail::CmdImpl<M>>(std::move(impl)));
}

template <class M>
Cmd<M> Stream(std::function<M(const Send<M>&)> fn) {
  if (!fn) return {};
  auto impl = std::make_shared<detail::CmdImpl<M>>();
  impl->kind = detail::CmdKind::Stream;
  impl->stream = std::move(fn);
  return Cmd<M>(std::shared_ptr<const detail::CmdImpl<M>>(std::move(impl)));
}

template <class F>
auto Tick(std::chrono::milliseconds delay, F fn)
    -> Cmd<std::invoke_result_t<F&, std::chrono::steady_clock::time_point>> {
  using M = std::invoke_result_t<F&, std::chrono::steady_clock::time_point>;
  auto impl = std::make_shared<detail::CmdImpl<M>>();
  impl->kind = detail::CmdKind::Timer;
  impl->delay = delay;
  impl->onTimer = std::move(fn);
  return Cmd<M>(std::shared_ptr<const detail::CmdImpl<M>>(std::move(impl)));
}

}  // namespace termui
