#include "framework/core/thread_utility.h"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/unhandled_exception.h"
#include "framework/logging/log.h"

namespace Pellago::Utility {

namespace {

// One entry of the waiting list. The list is a stack of immutable nodes: adding pushes a
// node with one compare-and-swap and never reads another node, and the pump takes the
// whole stack with one exchange, so no node is read by anyone but its one owner once it
// has been taken, and none needs a lock or deferred freeing.
struct Node {
  ThreadUtility::Callback callback;
  ThreadUtility::CallbackToken token = 0;
  bool removal = false;  // a request to drop the latest waiting entry with `token`
  Node* next = nullptr;
};

std::atomic<Node*> g_head{nullptr};
std::atomic<ThreadUtility::CallbackToken> g_nextToken{1};
std::atomic<int> g_nextThreadId{1};

void Push(Node* node) {
  node->next = g_head.load(std::memory_order_relaxed);
  while (!g_head.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

// Takes the whole list, oldest first.
std::vector<std::unique_ptr<Node>> TakeAll() {
  Node* node = g_head.exchange(nullptr, std::memory_order_acquire);
  std::vector<std::unique_ptr<Node>> taken;
  for (; node != nullptr; node = node->next) taken.emplace_back(node);
  std::vector<std::unique_ptr<Node>> ordered(std::make_move_iterator(taken.rbegin()),
                                             std::make_move_iterator(taken.rend()));
  return ordered;
}

void NameThisThread(const std::string& name) {
  // The system keeps at most 15 characters of a thread's name.
  std::string shortName = name.substr(0, 15);
  pthread_setname_np(pthread_self(), shortName.c_str());
}

bool IsAbort(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const ThreadAbortException&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Whether the exception carries a thread abort as its inner exception.
bool HasNestedAbort(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) {
    if (IsAbort(own->InnerException())) return true;
  }
  if (const auto* nested = dynamic_cast<const std::nested_exception*>(&error)) {
    if (IsAbort(nested->nested_ptr())) return true;
  }
  return false;
}

// Runs `body` and logs its outcome; the outcome text for the result line. Only an awaited
// task can end as cancelled: a plain method that throws a cancellation failed like any other.
template <class Body>
std::string RunReported(const std::string& name, bool awaitsTask, Body&& body) {
  try {
    body();
    return "Success";
  } catch (const ThreadAbortException&) {
    Log::Error("Thread aborted while executing " + name);
    return "Aborted";
  } catch (const base::TaskCanceledException& error) {
    if (awaitsTask) return "Async task cancelled.";
    Log::ErrorFormat("Exception while executing thread:\n{0}", std::string(error.what()));
    return "Unexpected error";
  } catch (const std::exception& error) {
    if (HasNestedAbort(error)) {
      Log::Error("Thread aborted with nested exception while executing " + name);
      return "Aborted with nested exception";
    }
    Log::ErrorFormat("Exception while executing thread:\n{0}", std::string(error.what()));
    return "Unexpected error";
  } catch (...) {
    Log::ErrorFormat("Exception while executing thread:\n{0}", base::DescribeException(std::current_exception()));
    return "Unexpected error";
  }
}

template <class Body>
void WorkerBody(const std::string& name, bool hasMethod, bool awaitsTask, Body&& body,
                const ThreadUtility::Callback& callback) {
  NameThisThread(name);
  if (!hasMethod) {
    Log::Error("Target method passed to the thread is null");
    return;
  }
  Log::InfoFormat("[Thread / {0}] Started", name);
  std::string result = RunReported(name, awaitsTask, body);
  Log::InfoFormat("[Thread / {0}] Result: {1}", name, result);
  if (callback) callback();
}

}  // namespace

void ThreadUtility::SetMainThreadId() { mainThreadId_.store(CurrentThreadId(), std::memory_order_release); }

int ThreadUtility::CurrentThreadId() {
  thread_local const int id = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
  return id;
}

void ThreadUtility::ExecuteOnMainThread(Callback callback) {
  if (!callback) return;
  const bool onMain = IsMainThread();
  if (onMain && !wasDispatched()) {
    Log::Warning("The main thread dispatcher method was never called. Make sure that the method ThreadUtility.InvokeAwaitingCallbacks is invoked, or that TolvaneHost service is installed for Vessen.");
  }
  if (onMain) {
    callback();
    return;
  }
  AddAwaitingCallback(std::move(callback));
}

ThreadUtility::CallbackToken ThreadUtility::AddAwaitingCallback(Callback callback) {
  if (!callback) return 0;
  auto node = std::make_unique<Node>();
  node->callback = std::move(callback);
  node->token = g_nextToken.fetch_add(1, std::memory_order_relaxed);
  const CallbackToken token = node->token;
  Push(node.release());
  return token;
}

void ThreadUtility::RemoveAwaitingCallback(CallbackToken token) {
  if (token == 0) return;
  auto node = std::make_unique<Node>();
  node->token = token;
  node->removal = true;
  Push(node.release());
}

void ThreadUtility::InvokeAwaitingCallbacks() {
  wasDispatched_.store(true, std::memory_order_release);
  std::vector<std::unique_ptr<Node>> batch = TakeAll();
  // A removal drops the latest entry of its token queued before it in this batch; one
  // whose entry was taken by an earlier pump finds nothing.
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (!batch[i]->removal) continue;
    for (std::size_t j = i; j-- > 0;) {
      if (!batch[j]->removal && batch[j]->token == batch[i]->token && batch[j]->callback) {
        batch[j]->callback = nullptr;
        break;
      }
    }
  }
  // One failing callback must not lose the work queued behind it (worker completions,
  // answers of plugins): it is reported like a failing posted work item and the batch goes on.
  for (const auto& node : batch) {
    if (!node->callback) continue;
    try {
      node->callback();
    } catch (...) {
      base::ReportUnhandledException("a main-thread callback", std::current_exception());
    }
  }
}

std::thread ThreadUtility::RunMethodInThread(ThreadMethod targetMethod, Callback callback) {
  return std::thread([target = std::move(targetMethod), callback = std::move(callback)] {
    WorkerBody(target.name, static_cast<bool>(target.method), /*awaitsTask=*/false, [&] { target.method(); }, callback);
  });
}

std::thread ThreadUtility::RunMethodInThreadAsync(AsyncThreadMethod targetMethod, Callback callback) {
  return std::thread([target = std::move(targetMethod), callback = std::move(callback)] {
    WorkerBody(
        target.name, static_cast<bool>(target.method), /*awaitsTask=*/true,
        [&] {
          base::Task<> task = target.method();
          if (!task.Valid()) return;
          // This thread has no frame loop to resume on: wait here for the completion.
          auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
          auto finished = std::make_shared<bool>(false);
          task.OnCompleted([done, finished] {
            std::lock_guard lock(done->first);
            *finished = true;
            done->second.notify_all();
          });
          std::unique_lock lock(done->first);
          done->second.wait(lock, [&] { return *finished; });
          lock.unlock();
          task.Result();
        },
        callback);
  });
}

void ThreadUtility::ResetForTests() {
  mainThreadId_.store(0, std::memory_order_release);
  wasDispatched_.store(false, std::memory_order_release);
  (void)TakeAll();
}

}  // namespace Pellago::Utility
