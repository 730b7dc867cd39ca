// Messages and commands: the values Update deals in.
#include <memory>
#include <utility>

#include "termui/cmd_internal.h"
#include "termui/termui.h"

namespace termui {

using detail::CmdImpl;

std::string KeyMsg::Name() const {
  switch (type) {
    case KeyType::Runes: return text;
    case KeyType::Paste: return {};
    case KeyType::Enter: return "enter";
    case KeyType::Tab: return "tab";
    case KeyType::ShiftTab: return "shift+tab";
    case KeyType::Backspace: return "backspace";
    case KeyType::Delete: return "delete";
    case KeyType::Esc: return "esc";
    case KeyType::Up: return "up";
    case KeyType::Down: return "down";
    case KeyType::Left: return "left";
    case KeyType::Right: return "right";
    case KeyType::Home: return "home";
    case KeyType::End: return "end";
    case KeyType::PgUp: return "pgup";
    case KeyType::PgDown: return "pgdown";
    case KeyType::CtrlLeft: return "ctrl+left";
    case KeyType::CtrlRight: return "ctrl+right";
    case KeyType::CtrlC: return "ctrl+c";
    case KeyType::Other: return text;
  }
  return text;
}

Cmd::Cmd(std::function<Msg()> fn) {
  if (!fn) return;
  auto impl = std::make_shared<CmdImpl>();
  impl->fn = std::move(fn);
  impl_ = std::move(impl);
}

Cmd::operator bool() const { return impl_ != nullptr; }

Msg Cmd::Run() const {
  if (!impl_) return {};
  switch (impl_->kind) {
    case CmdImpl::Func: return impl_->fn();
    case CmdImpl::Timer: return impl_->onTimer(std::chrono::steady_clock::now());
    case CmdImpl::Batch: return BatchMsg{impl_->cmds};
    case CmdImpl::Quit: return QuitMsg{};
  }
  return {};
}

Cmd Batch(std::vector<Cmd> cmds) {
  std::erase_if(cmds, [](const Cmd& c) { return !c; });
  if (cmds.empty()) return {};
  if (cmds.size() == 1) return std::move(cmds.front());
  auto impl = std::make_shared<CmdImpl>();
  impl->kind = CmdImpl::Batch;
  impl->cmds = std::move(cmds);
  return Cmd(std::shared_ptr<const CmdImpl>(std::move(impl)));
}

Cmd Quit() {
  auto impl = std::make_shared<CmdImpl>();
  impl->kind = CmdImpl::Quit;
  return Cmd(std::shared_ptr<const CmdImpl>(std::move(impl)));
}

Cmd Tick(std::chrono::milliseconds delay, std::function<Msg(std::chrono::steady_clock::time_point)> fn) {
  if (!fn) return {};
  auto impl = std::make_shared<CmdImpl>();
  impl->kind = CmdImpl::Timer;
  impl->delay = delay;
  impl->onTimer = std::move(fn);
  return Cmd(std::shared_ptr<const CmdImpl>(std::move(impl)));
}

}  // namespace termui
