// Running a termui program: the event loop on the process's terminal, and
// what it leaves behind (the final model, the error, the commands still
// running).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"
#include "termui/render.h"
#include "termui/terminal.h"
#include "termui/termui.h"

namespace termui {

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
template <Model P>
RunResult<P> Run(P model);

// ---- Implementation --------------------------------------------------------

namespace detail {

// The runtime works on a program behind this interface, whatever its model.
template <class M>
class Program {
 public:
  virtual ~Program() = default;
  virtual Cmd<M> Init() = 0;
  // Each message is handed over: a program may keep what it carries.
  virtual Cmd<M> Update(M msg) = 0;
  virtual termui::View View() = 0;
};

using Clock = std::chrono::steady_clock;

// At most one frame in this time while commands keep answering; updates in
// between are drawn together.
inline constexpr std::chrono::milliseconds kFrameInterval{16};

// When the loop draws the updates it has not drawn yet. While commands are
// under way their answers may come faster than a screen can show them (a
// walk's batches, a thousand a second on a fast disk), and drawing each would
// make the loop, not the work, set the pace: a frame then waits until an
// interval has passed since the last one, and the updates meanwhile are
// drawn together. Once no command is under way, nothing more is coming but
// the user and the timers: the frame is drawn at once, so the end of the work
// is on the screen as soon as it is known.
class FramePacer {
 public:
  explicit FramePacer(Clock::duration interval) : interval_(interval) {}

  // Whether undrawn updates are drawn at `now`; `answering`: commands are
  // still under way.
  bool due(Clock::time_point now, bool answering) const { return !drawn_ || !answering || now >= last_ + interval_; }
  // When undrawn updates are due at the latest, while commands answer.
  Clock::time_point next() const { return last_ + interval_; }
  void drew(Clock::time_point at) {
    last_ = at;
    drawn_ = true;
  }

 private:
  Clock::duration interval_;
  Clock::time_point last_{};
  bool drawn_ = false;
};

// How many of a stream's messages may wait for the loop before its next
// send waits: enough that a stream seldom waits for a loop that keeps up, few
// enough that a loop kept busy (a slow console, output stopped with Ctrl+S)
// holds back the work behind the stream rather than piling up its answers.
inline constexpr int kStreamAhead = 4;

// An answer of a command: a message for Update (none from a command that
// failed), and whether it is the command's last. A stream's other messages
// carry the count of its messages not yet handled.
template <class M>
struct Answer {
  std::optional<M> msg;
  bool last = true;
  std::shared_ptr<int> backlog;
};

// What reaches the loop from other threads: the terminal's input, or the
// answer of a command. Closed when the loop ends, so a command that
// finishes after that posts into nothing.
template <class M>
class Mailbox {
 public:
  using Item = std::variant<InputEvent, Answer<M>>;

  void Post(Item m) {
    std::lock_guard lock(mu_);
    if (closed_) return;
    q_.push_back(std::move(m));
    cv_.notify_one();
  }
  // Posts a stream's message once fewer than kStreamAhead of its earlier
  // ones wait for the loop; `backlog` counts them, under this lock.
  void PostHeld(Item m, const std::shared_ptr<int>& backlog) {
    std::unique_lock lock(mu_);
    room_.wait(lock, [&] { return closed_ || *backlog < kStreamAhead; });
    if (closed_) return;
    ++*backlog;
    q_.push_back(std::move(m));
    cv_.notify_one();
  }
  // The loop has handled one of a stream's messages.
  void Handled(const std::shared_ptr<int>& backlog) {
    std::lock_guard lock(mu_);
    --*backlog;
    room_.notify_all();
  }
  // Waits until an item is there or `deadline` passes; takes them all.
  std::deque<Item> Wait(Clock::time_point deadline) {
    std::unique_lock lock(mu_);
    cv_.wait_until(lock, deadline, [this] { return !q_.empty(); });
    return std::exchange(q_, {});
  }
  void Close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    q_.clear();
    room_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable room_;  // for streams held back
  std::deque<Item> q_;
  bool closed_ = false;
};

template <class M>
class Loop {
 public:
  Loop(Program<M>& p, Terminal& t, Workers& w)
      : program_(p), term_(t), workers_(w), mail_(std::make_shared<Mailbox<M>>()) {}

  base::Error Run() {
    size_ = term_.Size();
    term_.StartInput([mail = mail_](InputEvent e) { mail->Post(Item(std::in_place_index<0>, std::move(e))); });
    exec(program_.Init());
    deliver(M(size_));
    FramePacer pacer(kFrameInterval);
    while (!quit_) {
      if (dirty_ && pacer.due(Clock::now(), answering_ > 0)) {
        draw();
        pacer.drew(Clock::now());
      }
      Clock::time_point deadline = Clock::now() + std::chrono::hours(1);
      if (!timers_.empty()) deadline = std::min(deadline, timers_.top().at);
      if (dirty_) deadline = std::min(deadline, pacer.next());
      for (Item& item : mail_->Wait(deadline)) {
        if (quit_) break;
        handle(std::move(item));
      }
      while (!quit_ && !timers_.empty() && timers_.top().at <= Clock::now()) {
        Timer t = timers_.top();
        timers_.pop();
        deliver(t.cmd->onTimer(t.at));
      }
    }
    mail_->Close();
    return err_;
  }

 private:
  using Item = typename Mailbox<M>::Item;

  struct Timer {
    Clock::time_point at;
    std::uint64_t seq;  // first come, first fired
    std::shared_ptr<const CmdImpl<M>> cmd;
    bool operator>(const Timer& o) const { return at != o.at ? at > o.at : seq > o.seq; }
  };

  void handle(Item item) {
    if (Answer<M>* a = std::get_if<Answer<M>>(&item)) {
      if (a->last) --answering_;
      if (a->msg) deliver(std::move(*a->msg));
      if (a->backlog) mail_->Handled(a->backlog);
      return;
    }
    InputEvent& e = std::get<InputEvent>(item);
    if (auto* lost = std::get_if<TerminalLostMsg>(&e)) {
      err_ = lost->err;
      quit_ = true;
      return;
    }
    if (auto* ws = std::get_if<WindowSizeMsg>(&e)) {
      size_ = *ws;
      deliver(M(*ws));
      return;
    }
    deliver(M(std::move(std::get<KeyMsg>(e))));
  }

  void deliver(M m) {
    exec(program_.Update(std::move(m)));
    dirty_ = true;
  }

  void exec(const Cmd<M>& cmd) {
    const CmdImpl<M>* c = cmd.impl();
    if (!c) return;
    switch (c->kind) {
      case CmdKind::Quit: quit_ = true; return;
      case CmdKind::Batch:
        for (const Cmd<M>& sub : c->cmds) exec(sub);
        return;
      case CmdKind::Timer: {
        timers_.push(Timer{Clock::now() + c->delay, ++seq_, keep(cmd)});
        return;
      }
      case CmdKind::Func:
      case CmdKind::Stream: {
        // A thread per command: they are few (a walk's batches, a search, a
        // measurement) and may block for long. A command still running when
        // the loop ends posts into a closed mailbox; the run's result joins it.
        ++answering_;
        workers_.Start([mail = mail_, fn = c->fn, stream = c->stream] {
          Answer<M> last;
          try {
            if (stream) {
              auto backlog = std::make_shared<int>(0);
              last.msg.emplace(stream([&mail, &backlog](M m) {
                mail->PostHeld(Item(Answer<M>{std::move(m), false, backlog}), backlog);
              }));
            } else {
              last.msg.emplace(fn());
            }
          } catch (...) {
            last.msg.reset();  // a command that fails delivers nothing more
          }
          mail->Post(Item(std::move(last)));
        });
        return;
      }
    }
  }

  static std::shared_ptr<const CmdImpl<M>> keep(const Cmd<M>& cmd) {
    // A copy of the command owns its implementation.
    auto holder = std::make_shared<Cmd<M>>(cmd);
    return std::shared_ptr<const CmdImpl<M>>(holder, holder->impl());
  }

  void draw() {
    termui::View v = program_.View();
    const Grid g = Grid::FromText(v.text, size_.width, size_.height);
    term_.Draw(g, v);
    dirty_ = false;
  }

  Program<M>& program_;
  Terminal& term_;
  Workers& workers_;
  std::shared_ptr<Mailbox<M>> mail_;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
  std::uint64_t seq_ = 0;
  int answering_ = 0;  // commands started whose last answer has not been handled
  WindowSizeMsg size_;
  bool quit_ = false, dirty_ = true;
  base::Error err_;
};

// Runs `program` on `term` until it quits. Commands run on `workers`; those
// still running at the end are left to the caller.
template <class M>
base::Error RunOn(Program<M>& program, Terminal& term, Workers& workers) {
  return Loop<M>(program, term, workers).Run();
}

// RunOn on the process's own terminal, restored on the way out.
template <class M>
base::Error RunProgram(Program<M>& program, Workers& workers) {
  auto term = OpenTerminal();
  if (!term) return term.error();
  // The terminal's destructor restores it too, should Update throw.
  base::Error err = RunOn(program, **term, workers);
  (*term)->Restore();
  return err;
}

}  // namespace detail

template <Model P>
RunResult<P> Run(P model) {
  using M = typename P::Msg;
  struct Adapter final : detail::Program<M> {
    std::optional<P> m;
    Cmd<M> Init() override { return m->Init(); }
    // A model with an Update for messages handed over gets them so.
    Cmd<M> Update(M msg) override {
      auto [next, cmd] = m->Update(std::move(msg));
      m.emplace(std::move(next));
      return cmd;
    }
    termui::View View() override { return m->View(); }
  };
  Adapter a;
  a.m.emplace(std::move(model));
  auto workers = std::make_unique<detail::Workers>();
  base::Error err = detail::RunProgram<M>(a, *workers);
  return RunResult<P>(std::move(*a.m), std::move(err), std::move(workers));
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
