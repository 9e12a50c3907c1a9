// Message delivery by object name and method name.
#include "platform/engine/message_delivery.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/main_thread_queue.h"
#include "platform/engine/behaviour.h"
#include "support/engine_test.h"
#include "support/log_recorder.h"

namespace engine::testing {
namespace {

// Appends each message to a list owned by the test and notes whether every delivery came on the
// main thread.
class Receiver : public Behaviour {
 public:
  explicit Receiver(Strings* got) : got_(got) {
    RegisterMessageHandler("NativePopupClosed", &Receiver::OnClosed);
  }
  void OnClosed(const std::string& message) {
    got_->push_back(message);
    // Once false it stays false, so one delivery on another thread is enough to fail the check.
    seenOnMainThread = seenOnMainThread && base::IsMainThread();
  }
  bool seenOnMainThread = true;

 private:
  Strings* got_;
};

using MessageDeliveryTest = EngineTest;

TEST_F(MessageDeliveryTest, DeliversOnTheNextPumpToEveryHandlerOfTheNamedObject) {
  Strings got;
  GameObject* go = GameObject::Create("core_default_pp_tos_view");
  go->AddComponent<Receiver>(&got);
  go->AddComponent<Receiver>(&got);
  // Has the same handler and writes to the same list, so a message sent to the wrong object would
  // show up as a third "done".
  GameObject::Create("other")->AddComponent<Receiver>(&got);

  SendMessageToObject("core_default_pp_tos_view", "NativePopupClosed", "done");
  EXPECT_TRUE(got.empty()) << "delivery waits for the main-thread pump";
  Tick();
  EXPECT_EQ(got, (Strings{"done", "done"}));
}

TEST_F(MessageDeliveryTest, MissingObjectOrHandlerOnlyWarns) {
  LogRecorder logs;
  Strings got;
  GameObject::Create("receiver")->AddComponent<Receiver>(&got);
  SendMessageToObject("nobody", "NativePopupClosed", "");
  SendMessageToObject("receiver", "SomethingElse", "");
  Tick();
  EXPECT_TRUE(got.empty());
  auto warnings = logs.OfType(LogType::Warning);
  // One warning per undeliverable message, in sending order: first the missing object, then the
  // missing handler.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].text, "SendMessage: object nobody not found!");
  EXPECT_NE(warnings[1].text.find("SomethingElse"), std::string::npos);
}

TEST_F(MessageDeliveryTest, InactiveObjectsAreNotFound) {
  LogRecorder logs;
  Strings got;
  GameObject* go = GameObject::Create("receiver");
  go->AddComponent<Receiver>(&got);
  // The object and its handler still exist, so only its inactive state can keep the message from
  // arriving.
  go->SetActive(false);
  SendMessageToObject("receiver", "NativePopupClosed", "x");
  Tick();
  EXPECT_TRUE(got.empty());
}

TEST_F(MessageDeliveryTest, ThreadSentMessagesArriveOnTheMainThread) {
  Strings got;
  auto* receiver = GameObject::Create("receiver")->AddComponent<Receiver>(&got);
  std::thread sender([] { SendMessageToObject("receiver", "NativePopupClosed", "from a plugin thread"); });
  // Joining before the Tick makes sure the message is already queued when the main thread pumps.
  sender.join();
  Tick();
  EXPECT_EQ(got, (Strings{"from a plugin thread"}));
  EXPECT_TRUE(receiver->seenOnMainThread);
}

TEST_F(MessageDeliveryTest, HandlerExceptionIsReportedAndOthersStillRun) {
  class Thrower : public Behaviour {
   public:
    Thrower() { RegisterMessageHandler("Go", &Thrower::Go); }
    void Go(const std::string&) { throw std::runtime_error("boom"); }
  };
  class Counter : public Behaviour {
   public:
    Counter() { RegisterMessageHandler("Go", &Counter::Go); }
    void Go(const std::string&) { ++calls; }
    int calls = 0;
  };
  GameObject* go = GameObject::Create("target");
  // Added before the Counter, so the exception comes up while another handler is still waiting for
  // its turn.
  go->AddComponent<Thrower>();
  auto* counter = go->AddComponent<Counter>();
  // SendMessage calls the handlers directly, with no Tick, and answers true although one of them
  // threw.
  EXPECT_TRUE(SendMessage(*go, "Go", ""));
  EXPECT_EQ(counter->calls, 1);
  // The exception does not reach the caller; it ends up once in the fixture's list of reported
  // errors.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("boom"), std::string::npos);
}

}  // namespace
}  // namespace engine::testing
