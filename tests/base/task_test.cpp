#include "base/task.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/event.h"

namespace base {
namespace {

Task<int> AddOne(Task<int> in) { co_return co_await in + 1; }

TEST(TaskTest, WorkerCompletionResumesMainAwaiterOnlyAtNextPump) {
  MainThreadQueue queue;
  MainThreadQueue::SetCurrent(&queue);
  TaskCompletionSource<int> tcs;
  std::thread::id resumedOn;
  auto body = [&]() -> Task<int> {
    int v = co_await tcs.GetTask();
    resumedOn = std::this_thread::get_id();
    co_return v;
  };
  Task<int> t = body();
  std::thread worker([&] { tcs.SetResult(41); });
  worker.join();
  EXPECT_FALSE(t.IsCompleted());
  EXPECT_EQ(queue.Pump(), 1u);
  EXPECT_TRUE(t.IsCompleted());
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  EXPECT_EQ(AddOne(t).Result(), 42);
  MainThreadQueue::SetCurrent(nullptr);
}

}  // namespace
}  // namespace base
