#include "termui/spinner.h"

#include <atomic>

namespace termui {

namespace {
int nextSpinnerId() {
  static std::atomic<int> last{0};
  return ++last;
}
}  // namespace

Spinner::Spinner(std::vector<std::string> frames, std::chrono::milliseconds interval, Style style)
    : frames_(std::move(frames)), interval_(interval), style_(style), id_(nextSpinnerId()) {}

Cmd<SpinnerTickMsg> Spinner::Tick() const {
  const int id = id_, tag = tag_;
  return termui::Tick(interval_, [id, tag](auto) { return SpinnerTickMsg{id, tag}; });
}

Cmd<SpinnerTickMsg> Spinner::Update(const SpinnerTickMsg& msg) {
  // Another spinner's tick, or one of a chain that a newer one replaced.
  if (msg.id != id_ || msg.tag != tag_) return {};
  if (!frames_.empty()) frame_ = (frame_ + 1) % static_cast<int>(frames_.size());
  ++tag_;
  return Tick();
}

std::string Spinner::View() const {
  if (frames_.empty()) return {};
  return style_.Render(frames_[static_cast<std::size_t>(frame_)]);
}

}  // namespace termui
