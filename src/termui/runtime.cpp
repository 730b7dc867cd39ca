// The event loop: one thread (the caller's) owns the program; commands run on
// threads of their own and post their messages back; timers are the loop's.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <queue>
#include <thread>

#include "base/thread.h"
#include "termui/cmd_internal.h"
#include "termui/render.h"
#include "termui/terminal.h"
#include "termui/termui.h"

namespace termui::detail {

namespace {

using Clock = std::chrono::steady_clock;

// At most this many frames a second; updates in between are drawn together.
constexpr std::chrono::milliseconds kFrameInterval{16};

// Messages posted from other threads. Closed when the loop ends, so a
// command that finishes after that posts into nothing.
class Mailbox {
 public:
  void Post(Msg m) {
    std::lock_guard lock(mu_);
    if (closed_) return;
    q_.push_back(std::move(m));
    cv_.notify_one();
  }
  // Waits until a message is there or `deadline` passes; takes them all.
  std::deque<Msg> Wait(Clock::time_point deadline) {
    std::unique_lock lock(mu_);
    cv_.wait_until(lock, deadline, [this] { return !q_.empty(); });
    return std::exchange(q_, {});
  }
  void Close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    q_.clear();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Msg> q_;
  bool closed_ = false;
};

struct Timer {
  Clock::time_point at;
  std::uint64_t seq;  // first come, first fired
  std::shared_ptr<const CmdImpl> cmd;
  bool operator>(const Timer& o) const { return at != o.at ? at > o.at : seq > o.seq; }
};

class Loop {
 public:
  Loop(Program& p, Terminal& t, Workers& w) : program_(p), term_(t), workers_(w), mail_(std::make_shared<Mailbox>()) {}

  base::Error run() {
    size_ = term_.Size();
    term_.StartInput([mail = mail_](Msg m) { mail->Post(std::move(m)); });
    exec(program_.Init());
    handle(size_);
    Clock::time_point lastDraw{};
    while (!quit_) {
      if (dirty_ && Clock::now() >= lastDraw + kFrameInterval) {
        draw();
        lastDraw = Clock::now();
      }
      Clock::time_point deadline = Clock::now() + std::chrono::hours(1);
      if (!timers_.empty()) deadline = std::min(deadline, timers_.top().at);
      if (dirty_) deadline = std::min(deadline, lastDraw + kFrameInterval);
      for (Msg& m : mail_->Wait(deadline)) {
        if (quit_) break;
        handle(std::move(m));
      }
      while (!quit_ && !timers_.empty() && timers_.top().at <= Clock::now()) {
        Timer t = timers_.top();
        timers_.pop();
        handle(t.cmd->onTimer(t.at));
      }
    }
    mail_->Close();
    return err_;
  }

 private:
  void handle(Msg m) {
    if (!m.has_value()) return;
    if (std::any_cast<QuitMsg>(&m)) {
      quit_ = true;
      return;
    }
    if (auto* b = std::any_cast<BatchMsg>(&m)) {
      for (const Cmd& c : b->cmds) exec(c);
      return;
    }
    if (auto* lost = std::any_cast<TerminalLostMsg>(&m)) {
      err_ = lost->err;
      quit_ = true;
      return;
    }
    if (auto* ws = std::any_cast<WindowSizeMsg>(&m)) size_ = *ws;
    exec(program_.Update(m));
    dirty_ = true;
  }

  void exec(const Cmd& cmd) {
    const CmdImpl* c = cmd.impl();
    if (!c) return;
    switch (c->kind) {
      case CmdImpl::Quit: quit_ = true; return;
      case CmdImpl::Batch:
        for (const Cmd& sub : c->cmds) exec(sub);
        return;
      case CmdImpl::Timer: {
        timers_.push(Timer{Clock::now() + c->delay, ++seq_, keep(cmd)});
        return;
      }
      case CmdImpl::Func: {
        // A thread per command: they are few (a batch wait, a search, a
        // measurement) and may block for long. A command still running when
        // the loop ends posts into a closed mailbox; the run's result joins it.
        workers_.Start([mail = mail_, fn = c->fn] {
          Msg m;
          try {
            m = fn();
          } catch (...) {
            return;  // a command that fails delivers nothing
          }
          mail->Post(std::move(m));
        });
        return;
      }
    }
  }

  static std::shared_ptr<const CmdImpl> keep(const Cmd& cmd) {
    // A copy of the command owns its implementation.
    auto holder = std::make_shared<Cmd>(cmd);
    return std::shared_ptr<const CmdImpl>(holder, holder->impl());
  }

  void draw() {
    View v = program_.View();
    const Grid g = Grid::FromText(v.text, size_.width, size_.height);
    term_.Draw(g, v);
    dirty_ = false;
  }

  Program& program_;
  Terminal& term_;
  Workers& workers_;
  std::shared_ptr<Mailbox> mail_;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
  std::uint64_t seq_ = 0;
  WindowSizeMsg size_;
  bool quit_ = false, dirty_ = true;
  base::Error err_;
};

}  // namespace

struct Workers::Worker {
  base::Thread thread;
  std::atomic<bool> done{false};
};

void Workers::Start(std::function<void()> fn) {
  // Reap the threads that have ended, so a long session does not pile them up.
  std::erase_if(list_, [](const std::shared_ptr<Worker>& w) {
    if (!w->done.load(std::memory_order_acquire)) return false;
    w->thread.join();  // about to exit: returns at once
    return true;
  });
  auto w = std::make_shared<Worker>();
  w->thread = base::Thread([fn = std::move(fn), done = w.get()]() mutable {
    fn();
    fn = nullptr;  // the command's captures go before the thread counts as done
    done->done.store(true, std::memory_order_release);
  });
  list_.push_back(std::move(w));
}

bool Workers::JoinFor(std::chrono::milliseconds budget) {
  // Threads give no timed join: poll their flags, briefly, then join the
  // ones that have ended.
  const auto deadline = Clock::now() + budget;
  auto allDone = [this] {
    return std::all_of(list_.begin(), list_.end(),
                       [](const std::shared_ptr<Worker>& w) { return w->done.load(std::memory_order_acquire); });
  };
  while (!allDone() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::erase_if(list_, [](const std::shared_ptr<Worker>& w) {
    if (!w->done.load(std::memory_order_acquire)) return false;
    w->thread.join();
    return true;
  });
  return list_.empty();
}

void Workers::Join() {
  for (auto& w : list_)
    if (w->thread.joinable()) w->thread.join();
  list_.clear();
}

base::Error RunOn(Program& program, Terminal& term, Workers& workers) { return Loop(program, term, workers).run(); }

base::Error RunProgram(Program& program, Workers& workers) {
  auto term = OpenTerminal();
  if (!term) return term.error();
  // The terminal's destructor restores it too, should Update throw.
  base::Error err = RunOn(program, **term, workers);
  (*term)->Restore();
  return err;
}

}  // namespace termui::detail
