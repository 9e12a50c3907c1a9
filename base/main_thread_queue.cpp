#include "base/main_thread_queue.h"

#include "base/unhandled_exception.h"

#include <atomic>
#include <exception>
#include <utility>

namespace base {

namespace {
std::atomic<MainThreadQueue*> g_current{nullptr};
}

MainThreadQueue::MainThreadQueue() : main_(std::this_thread::get_id()) {}

MainThreadQueue::~MainThreadQueue() {
  MainThreadQueue* self = this;
  g_current.compare_exchange_strong(self, nullptr);
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(items_);
  }
  // Destroyed outside the lock: a dropped item may post or destroy other work.
  dropped.clear();
}

void MainThreadQueue::BindToCurrentThread() {
  std::lock_guard lock(mutex_);
  main_ = std::this_thread::get_id();
}

bool MainThreadQueue::IsMainThread() const { return MainThreadId() == std::this_thread::get_id(); }

std::thread::id MainThreadQueue::MainThreadId() const {
  std::lock_guard lock(mutex_);
  return main_;
}

void MainThreadQueue::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(work));
  }
  cv_.notify_all();
}

std::size_t MainThreadQueue::Pump() {
  std::unique_lock lock(mutex_);
  woken_ = false;
  // Most frames post nothing; an empty deque still allocates, so an idle pump makes none.
  if (items_.empty()) return 0;
  std::deque<std::function<void()>> batch;
  batch.swap(items_);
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
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, timeout, [&] { return !items_.empty() || woken_; });
  woken_ = false;
  return !items_.empty();
}

void MainThreadQueue::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

std::size_t MainThreadQueue::PendingCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

MainThreadQueue* MainThreadQueue::Current() { return g_current.load(std::memory_order_acquire); }

void MainThreadQueue::SetCurrent(MainThreadQueue* queue) { g_current.store(queue, std::memory_order_release); }

bool IsMainThread() {
  MainThreadQueue* q = MainThreadQueue::Current();
  return q != nullptr && q->IsMainThread();
}

}  // namespace base
