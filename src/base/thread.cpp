// pthreads on both platforms: MinGW-w64's posix thread model provides them
// (winpthreads), and they are the only portable way to choose a stack size.
#include "base/thread.h"

#include <pthread.h>

#include <cstdlib>
#include <utility>

namespace base {

// The state lives on the heap, so it stays where the thread finds it when
// the Thread object is moved; the Thread joins before it goes.
struct Thread::State {
  std::function<void()> body;
  pthread_t handle{};
  bool joinable = false;

  static void* run(void* arg) {
    ReserveCrashStack();
    static_cast<State*>(arg)->body();
    return nullptr;
  }
};

Thread::Thread(std::function<void()> body, std::size_t stack_bytes) : state_(std::make_unique<State>()) {
  state_->body = std::move(body);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stack_bytes > 0) pthread_attr_setstacksize(&attr, stack_bytes);
  const int rc = pthread_create(&state_->handle, &attr, &State::run, state_.get());
  pthread_attr_destroy(&attr);
  // Without threads a walk cannot run at all; there is nothing sensible to
  // fall back to.
  if (rc != 0) std::abort();
  state_->joinable = true;
}

Thread::Thread() = default;

Thread::Thread(std::function<void()> body) : Thread(std::move(body), 0) {}

Thread::Thread(Thread&&) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    join();
    state_ = std::move(other.state_);
  }
  return *this;
}

Thread::~Thread() { join(); }

bool Thread::joinable() const { return state_ && state_->joinable; }

void Thread::join() {
  if (!joinable()) return;
  pthread_join(state_->handle, nullptr);
  state_->joinable = false;
}

}  // namespace base
