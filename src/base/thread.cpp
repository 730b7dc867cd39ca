// pthreads on both platforms: MinGW-w64's posix thread model provides them
// (winpthreads), and they are the only portable way to choose a stack size.
#include "base/thread.h"

#include <pthread.h>

#include <cstdlib>
#include <utility>

namespace base {

struct Thread::State {
  std::function<void()> body;
  pthread_t handle{};
  bool joinable = false;
};

namespace {

// The thread keeps its own reference to the state, so a detached thread can
// outlive its Thread object.
void* threadMain(void* arg) {
  auto* ref = static_cast<std::shared_ptr<Thread::State>*>(arg);
  (*ref)->body();
  delete ref;
  return nullptr;
}

}  // namespace

Thread::Thread(std::function<void()> body, std::size_t stack_bytes) : state_(std::make_shared<State>()) {
  state_->body = std::move(body);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  auto* ref = new std::shared_ptr<State>(state_);
  const int rc = pthread_create(&state_->handle, &attr, &threadMain, ref);
  pthread_attr_destroy(&attr);
  // Without threads a walk cannot run at all; there is nothing sensible to
  // fall back to.
  if (rc != 0) std::abort();
  state_->joinable = true;
}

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

void Thread::detach() {
  if (!joinable()) return;
  pthread_detach(state_->handle);
  state_->joinable = false;
}

}  // namespace base
