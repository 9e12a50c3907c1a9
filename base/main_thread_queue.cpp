#include "base/main_thread_queue.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "base/unhandled_exception.h"

namespace base {

// What outlives the queue object while handles point at it. `closed` is set, under the lock,
// when the queue is destroyed: from then on nothing is accepted, so every item is either
// dropped by the destructor or refused to its poster.
struct MainThreadQueue::State {
  mutable std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::function<void()>> items;
  std::thread::id main = std::this_thread::get_id();
  bool woken = false;
  bool closed = false;

  bool Accept(std::function<void()>& work) {
    {
      std::lock_guard lock(mutex);
      if (closed) return false;
      items.push_back(std::move(work));
    }
    cv.notify_all();
    return true;
  }
  void Wake() {
    {
      std::lock_guard lock(mutex);
      woken = true;
    }
    cv.notify_all();
  }
  bool OnMainThread() const {
    std::lock_guard lock(mutex);
    return !closed && main == std::this_thread::get_id();
  }
};

namespace {
// The installed queue: the pointer for its own thread, a handle for everyone else.
std::mutex g_currentMutex;
MainThreadQueue* g_current = nullptr;
MainThreadQueue::Handle g_currentHandle;
}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] handles
//-----------------------------------------------------------------------------

bool MainThreadQueue::Handle::IsAlive() const {
  auto state = state_.lock();
  if (!state) return false;
  std::lock_guard lock(state->mutex);
  return !state->closed;
}

bool MainThreadQueue::Handle::IsMainThread() const {
  auto state = state_.lock();
  return state && state->OnMainThread();
}

bool MainThreadQueue::Handle::Post(std::function<void()> work) const {
  auto state = state_.lock();
  return state && state->Accept(work);
}

void MainThreadQueue::Handle::Wake() const {
  if (auto state = state_.lock()) state->Wake();
}

//-----------------------------------------------------------------------------
// [SECTION] the queue
//-----------------------------------------------------------------------------

MainThreadQueue::MainThreadQueue() : state_(std::make_shared<State>()) {}

MainThreadQueue::~MainThreadQueue() {
  {
    std::lock_guard lock(g_currentMutex);
    if (g_current == this) {
      g_current = nullptr;
      g_currentHandle = {};
    }
  }
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    dropped.swap(state_->items);
  }
  // Destroyed outside the lock: a dropped item may post (and be refused) or destroy other work.
  dropped.clear();
}

void MainThreadQueue::BindToCurrentThread() {
  std::lock_guard lock(state_->mutex);
  state_->main = std::this_thread::get_id();
}

bool MainThreadQueue::IsMainThread() const { return MainThreadId() == std::this_thread::get_id(); }

std::thread::id MainThreadQueue::MainThreadId() const {
  std::lock_guard lock(state_->mutex);
  return state_->main;
}

void MainThreadQueue::Post(std::function<void()> work) { state_->Accept(work); }

std::size_t MainThreadQueue::Pump() {
  std::unique_lock lock(state_->mutex);
  state_->woken = false;
  // Most frames post nothing; an empty deque still allocates, so an idle pump makes none.
  if (state_->items.empty()) return 0;
  std::deque<std::function<void()>> batch;
  batch.swap(state_->items);
  lock.unlock();
  std::size_t ran = 0;
  while (!batch.empty()) {
    auto work = std::move(batch.front());
    batch.pop_front();
    ++ran;
    // One failing item must not take the rest of the frame's work with it.
    try {
      work();
    } catch (...) {
      ReportUnhandledException("a posted work item", std::current_exception());
    }
  }
  return ran;
}

bool MainThreadQueue::WaitForWork(std::chrono::steady_clock::duration timeout) {
  std::unique_lock lock(state_->mutex);
  state_->cv.wait_for(lock, timeout, [&] { return !state_->items.empty() || state_->woken; });
  state_->woken = false;
  return !state_->items.empty();
}

void MainThreadQueue::Wake() { state_->Wake(); }

std::size_t MainThreadQueue::PendingCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->items.size();
}

MainThreadQueue* MainThreadQueue::Current() {
  std::lock_guard lock(g_currentMutex);
  return g_current;
}

MainThreadQueue::Handle MainThreadQueue::CurrentHandle() {
  std::lock_guard lock(g_currentMutex);
  return g_currentHandle;
}

void MainThreadQueue::SetCurrent(MainThreadQueue* queue) {
  std::lock_guard lock(g_currentMutex);
  g_current = queue;
  g_currentHandle = queue != nullptr ? queue->GetHandle() : Handle();
}

bool IsMainThread() { return MainThreadQueue::CurrentHandle().IsMainThread(); }

}  // namespace base
