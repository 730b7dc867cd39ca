// The event loop on a fake terminal: commands, timers, batches and quitting.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <variant>

#include "base/cancel.h"
#include "termui/run.h"
#include "termui/terminal.h"

namespace termui::detail {
namespace {

using namespace std::chrono_literals;

class FakeTerminal final : public Terminal {
 public:
  std::vector<InputEvent> input;  // posted from an input thread once started
  std::vector<std::string> frames;
  std::thread reader;

  WindowSizeMsg Size() override { return {20, 3}; }
  void StartInput(std::function<void(InputEvent)> post) override {
    reader = std::thread([this, post] {
      for (auto& m : input) {
        std::this_thread::sleep_for(5ms);
        post(m);
      }
    });
  }
  void Draw(const Grid& g, const View&) override {
    std::string s;
    for (int x = 0; x < g.width(); ++x) s += g.at(x, 0).ch;
    frames.push_back(s);
  }
  void Restore() override {
    if (reader.joinable()) reader.join();
  }
  ~FakeTerminal() override { Restore(); }
};

struct DoneMsg {
  std::string what;
};

// The messages of the test programs.
using Msg = std::variant<KeyMsg, WindowSizeMsg, DoneMsg>;
using TestCmd = termui::Cmd<Msg>;

TestCmd done(std::string what) {
  return TestCmd([what] { return DoneMsg{what}; });
}

// Records what reaches Update, in order.
struct Recorder final : Program<Msg> {
  std::vector<std::string> log;
  std::thread::id loopThread = std::this_thread::get_id();
  bool offLoop = true;

  TestCmd Init() override {
    return Batch<Msg>({
        Tick(150ms, [](auto) { return DoneMsg{"late timer"}; }),
        Tick(40ms, [](auto) { return DoneMsg{"early timer"}; }),
        TestCmd([this] {
          offLoop = std::this_thread::get_id() != loopThread;
          std::this_thread::sleep_for(80ms);
          return DoneMsg{"command"};
        }),
    });
  }
  TestCmd Update(Msg m) override {
    if (const auto* w = std::get_if<WindowSizeMsg>(&m)) log.push_back("size " + std::to_string(w->width));
    if (const auto* k = std::get_if<KeyMsg>(&m)) {
      log.push_back("key " + k->Name());
      if (k->type == KeyType::Esc) return Quit();
    }
    if (const auto* d = std::get_if<DoneMsg>(&m)) {
      log.push_back(d->what);
      // A batch asked for by Update: a command at once and a timer after it.
      if (d->what == "late timer")
        return Batch<Msg>({done("from batch"), Tick(60ms, [](auto) { return DoneMsg{"batch timer"}; })});
      if (d->what == "batch timer") return TestCmd([] { return KeyMsg{KeyType::Esc, ""}; });
    }
    return {};
  }
  termui::View View() override { return {"n=" + std::to_string(log.size()), "t", true}; }
};

TEST(TermuiRuntime, RunsCommandsOffTheLoopAndTimersInOrder) {
  FakeTerminal term;
  term.input = {KeyMsg{KeyType::Runes, "a"}};
  Recorder prog;
  Workers workers;
  const base::Error err = RunOn(prog, term, workers);
  EXPECT_TRUE(err.empty());
  EXPECT_TRUE(prog.offLoop);
  const std::vector<std::string> want = {"size 20",    "key a",      "early timer", "command",
                                         "late timer", "from batch", "batch timer", "key esc"};
  EXPECT_EQ(prog.log, want);
  ASSERT_FALSE(term.frames.empty());
  EXPECT_EQ(term.frames.front().substr(0, 3), "n=1");
}

// The rule of when frames are drawn, at made-up times.
TEST(TermuiRuntime, FramesArePacedWhileCommandsAnswerAndDrawnAtOnceAfter) {
  const Clock::time_point t0 = Clock::time_point{} + 1h;
  FramePacer pacer(16ms);
  EXPECT_TRUE(pacer.due(t0, true));  // the first frame, whatever is under way
  pacer.drew(t0);
  const struct {
    std::chrono::milliseconds since;
    bool answering;
    bool due;
  } cases[] = {
      {1ms, true, false},                       // answers keep coming: drawn together, later
      {15ms, true, false}, {16ms, true, true},  // an interval on: drawn
      {1ms, false, true},                       // the last answer is in: drawn at once
      {0ms, false, true},
  };
  for (const auto& c : cases) EXPECT_EQ(pacer.due(t0 + c.since, c.answering), c.due) << c.since.count();
  EXPECT_EQ(pacer.next(), t0 + 16ms);
  pacer.drew(t0 + 20ms);
  EXPECT_FALSE(pacer.due(t0 + 30ms, true));
  EXPECT_EQ(pacer.next(), t0 + 36ms);
}

// A command streaming many answers, as a walk's batches come: each reaches
// Update in order, but frames are drawn far fewer than answers, and the
// last answer is on the screen.
struct Streamer final : Program<Msg> {
  int updates = 0;
  TestCmd Init() override {
    return Stream<Msg>([](const Send<Msg>& send) -> Msg {
      for (int i = 0; i < 300; ++i) {
        send(DoneMsg{"step"});
        // 0.2 ms apart, whatever the system's sleeping granularity.
        const auto until = Clock::now() + 200us;
        while (Clock::now() < until) {
        }
      }
      return DoneMsg{"last"};
    });
  }
  TestCmd Update(Msg m) override {
    ++updates;
    const auto* d = std::get_if<DoneMsg>(&m);
    // Quitting a moment later leaves the frame of the last answer shown.
    if (d && d->what == "last") return Tick(50ms, [](auto) { return DoneMsg{"quit"}; });
    if (d && d->what == "quit") return Quit();
    return {};
  }
  termui::View View() override { return {"n=" + std::to_string(updates), "t", true}; }
};

TEST(TermuiRuntime, AStreamsAnswersAreDrawnTogetherAndItsLastShown) {
  FakeTerminal term;
  Streamer prog;
  Workers workers;
  EXPECT_TRUE(RunOn(prog, term, workers).empty());
  EXPECT_EQ(prog.updates, 303);  // the size, 300 answers, the last, the timer
  ASSERT_FALSE(term.frames.empty());
  // 60 ms of answers or more: a frame each would be 300.
  EXPECT_LT(term.frames.size(), 100u);
  EXPECT_EQ(term.frames.back().substr(0, 5), "n=302");
}

// A stream's sends wait once a few of its messages wait for the loop, and
// go on as the loop handles them; a closed mailbox holds none back.
TEST(TermuiRuntime, AStreamWaitsForALoopThatFallsBehind) {
  Mailbox<Msg> mail;
  auto backlog = std::make_shared<int>(0);
  auto post = [&] { mail.PostHeld(Mailbox<Msg>::Item(Answer<Msg>{Msg(DoneMsg{"x"}), false, backlog}), backlog); };
  for (int i = 0; i < kStreamAhead; ++i) post();  // none of them waits
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    post();
    sent = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(sent.load());
  // Taken by the loop but not yet handled: still held.
  EXPECT_EQ(mail.Wait(Clock::now()).size(), static_cast<std::size_t>(kStreamAhead));
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(sent.load());
  mail.Handled(backlog);
  sender.join();
  EXPECT_TRUE(sent.load());

  std::thread late(post);  // the backlog is full again
  std::this_thread::sleep_for(20ms);
  mail.Close();
  late.join();
}

struct Quitter final : Program<Msg> {
  int updates = 0;
  TestCmd Init() override { return {}; }
  TestCmd Update(Msg m) override {
    ++updates;
    if (std::holds_alternative<KeyMsg>(m)) return Quit();
    return {};
  }
  termui::View View() override { return {}; }
};

TEST(TermuiRuntime, EndsOnQuitOrALostTerminal) {
  {
    FakeTerminal term;
    term.input = {KeyMsg{KeyType::CtrlC, ""}, KeyMsg{KeyType::Runes, "never"}};
    Quitter prog;
    Workers workers;
    EXPECT_TRUE(RunOn(prog, term, workers).empty());
    EXPECT_EQ(prog.updates, 2);  // the size, then the key that quits
  }
  {
    FakeTerminal term;
    term.input = {TerminalLostMsg{base::Error("sin terminal")}};
    Quitter prog;
    Workers workers;
    EXPECT_EQ(RunOn(prog, term, workers).message(), "sin terminal");
  }
}

// A command that blocks until its token is cancelled, as a batch wait does
// until its walk is cancelled.
struct Blocked {
  base::CancelToken token;
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

  TestCmd Make() const {
    return TestCmd([token = token, ended = ended] {
      std::mutex mu;
      std::condition_variable cv;
      bool cancelled = false;
      base::OnCancel wake(token, [&] {
        std::lock_guard g(mu);
        cancelled = true;
        cv.notify_all();
      });
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return cancelled; });
      std::this_thread::sleep_for(20ms);  // still busy a moment after the cancel
      ended->store(true);
      return DoneMsg{"blocked"};
    });
  }
};

struct BlockedProgram final : Program<Msg> {
  Blocked cmd;
  std::vector<std::string> log;
  TestCmd Init() override { return cmd.Make(); }
  TestCmd Update(Msg m) override {
    if (const auto* d = std::get_if<DoneMsg>(&m)) log.push_back(d->what);
    if (std::holds_alternative<KeyMsg>(m)) return Quit();
    return {};
  }
  termui::View View() override { return {}; }
};

TEST(TermuiRuntime, CommandsStillRunningAtTheEndAreJoinedAfterCancelling) {
  base::CancelSource cancel;
  FakeTerminal term;
  term.input = {KeyMsg{KeyType::Esc, ""}};
  BlockedProgram prog;
  prog.cmd.token = cancel.token();
  Workers workers;
  EXPECT_TRUE(RunOn(prog, term, workers).empty());
  EXPECT_FALSE(prog.cmd.ended->load());  // the loop ended without waiting

  cancel.cancel();
  workers.Join();
  EXPECT_TRUE(prog.cmd.ended->load());
  EXPECT_TRUE(prog.log.empty());  // its message came after the loop and went nowhere
}

// A stand-in for the program's final model: cancels its own work.
struct FinalModel {
  base::CancelSource* cancel;
  void cancelWork() const { cancel->cancel(); }
};

TEST(TermuiRuntime, RunResultJoinsWhenItGoesAfterTheCallerCancels) {
  base::CancelSource cancel;
  Blocked cmd{cancel.token()};
  {
    auto workers = std::make_unique<Workers>();
    workers->Start([c = cmd.Make()] { c.Run(); });
    auto [final, err] = RunResult<FinalModel>(FinalModel{&cancel}, base::Error("e"), std::move(workers));
    EXPECT_EQ(err.message(), "e");
    EXPECT_FALSE(cmd.ended->load());
    final.cancelWork();
  }
  EXPECT_TRUE(cmd.ended->load());
}

TEST(TermuiRuntime, WorkersReapFinishedThreadsAndJoinTheRest) {
  Workers workers;
  std::atomic<int> ran{0};
  for (int i = 0; i < 50; ++i) workers.Start([&ran] { ran.fetch_add(1); });
  workers.Join();
  EXPECT_EQ(ran.load(), 50);
  workers.Join();  // twice is harmless
}

}  // namespace
}  // namespace termui::detail
