// A small full-screen program on termui, driven by the terminal tests: a text
// input, a spinner, the name of the last key, the window size and the result
// of a background command. Esc ends it and prints the input's value.
//
//   termui_demo [--pid-file FILE] [--crash-key]
//
// With --crash-key, keys crash the process, to test that a crash on any
// thread puts the terminal back: "X" aborts on the event loop, and the stack
// overflows on the event loop with "S", in a background command with "C"
// and on a thread with the 1 MiB stack of a walk's workers with "W".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <variant>

#include "base/thread.h"
#include "platform/console.h"
#include "termui/run.h"
#include "termui/spinner.h"
#include "termui/style.h"
#include "termui/termui.h"
#include "termui/textinput.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;

struct workDoneMsg {
  int n;
};

bool gCrashKey = false;

volatile bool gDeeper = true;  // never false: the recursion does not end
volatile char gSink;

// Uses up the stack, a page a call, until it overflows.
[[gnu::noinline]] void overflowStack(int depth) {
  volatile char frame[4096];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  if (gDeeper) overflowStack(depth + 1);
  gSink = frame[0];  // after the call: it is no tail call
}

struct demo {
  using Msg =
      std::variant<termui::KeyMsg, termui::WindowSizeMsg, termui::BlinkMsg, termui::SpinnerTickMsg, workDoneMsg>;
  using Cmd = termui::Cmd<Msg>;

  termui::TextInput input;
  termui::Spinner spinner{{"|", "/", "-", "\\"}, 100ms, termui::Style().Bold().Foreground(6)};
  std::string lastKey = "-";
  int width = 0, height = 0;
  int done = 0;

  Cmd Init() const { return termui::Batch<Msg>({termui::TextInput::Blink(), spinner.Tick()}); }

  std::pair<demo, Cmd> Update(const Msg& msg) const {
    return std::visit([this](const auto& m) { return on(m); }, msg);
  }

  std::pair<demo, Cmd> on(const termui::KeyMsg& k) const {
    demo m = *this;
    m.lastKey = k.Name();
    if (k.type == termui::KeyType::Paste) m.lastKey = "paste";
    if (k.type == termui::KeyType::Esc) return {m, termui::Quit()};
    if (gCrashKey && k.text == "X") std::abort();
    if (gCrashKey && k.text == "S") overflowStack(0);
    if (gCrashKey && k.text == "C")
      return {m, Cmd([] {
                overflowStack(0);
                return workDoneMsg{0};
              })};
    if (gCrashKey && k.text == "W") new base::Thread([] { overflowStack(0); }, 1u << 20);
    if (k.text == "!") {
      const int next = done + 1;
      return {m, Cmd([next] {
                std::this_thread::sleep_for(50ms);
                return workDoneMsg{next};
              })};
    }
    return {m, m.input.Update(k)};
  }
  std::pair<demo, Cmd> on(const termui::WindowSizeMsg& w) const {
    demo m = *this;
    m.width = w.width;
    m.height = w.height;
    return {m, {}};
  }
  std::pair<demo, Cmd> on(const workDoneMsg& d) const {
    demo m = *this;
    m.done = d.n;
    return {m, {}};
  }
  std::pair<demo, Cmd> on(const termui::SpinnerTickMsg& t) const {
    demo m = *this;
    return {m, m.spinner.Update(t)};
  }
  std::pair<demo, Cmd> on(const termui::BlinkMsg& b) const {
    demo m = *this;
    return {m, m.input.Update(b)};
  }

  termui::View View() const {
    const termui::Style title = termui::Style().Bold().Foreground(0).Background(6).PaddingX(1, 1);
    std::string s = title.Render("demo de termui") + " " + spinner.View() + "\n";
    s += "> " + input.View() + "\n";
    s += "tecla: " + lastKey + "\n";
    s += "tamaño: " + std::to_string(width) + "x" + std::to_string(height) + "\n";
    s += "hecho: " + std::to_string(done) + "\n";
    s += termui::Style().Foreground(3).Render("ancho: " + std::string(width, '=')) + "\n";
    return {s, "demo termui", true};
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--crash-key") gCrashKey = true;
    if (a == "--pid-file" && i + 1 < argc) std::ofstream(argv[++i]) << getpid() << "\n";
  }
  demo d;
  d.input.placeholder = "escribe algo";
  d.input.width = 20;
  d.input.charLimit = 200;
  d.input.Focus();
  auto [final, err] = termui::Run(d);
  if (!err.empty()) {
    std::fprintf(stderr, "error: %s\n", err.message().c_str());
    return 2;
  }
  // The console layer writes UTF-16 to a Windows console, whatever its code page.
  platform::StdOut().Write("final: [" + final.input.Value() + "]\n");
  return 0;
}
