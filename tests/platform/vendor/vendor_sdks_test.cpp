// The attribution and social SDK stand-ins: what they answer, when, on which thread, and
// what they record.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/main_thread_queue.h"
#include "platform/engine/application.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "support/engine_test.h"
#include "platform/vendor/attribution_sdk.h"
#include "platform/vendor/social_sdk.h"

namespace vendor {
namespace {

using engine::testing::Strings;

// The attribution SDK's callback receiver: records "method(argument)" and whether each
// arrived on the main thread.
class Receiver : public engine::Behaviour {
 public:
  // Messages find their method by name, so these strings have to match the names the SDK sends,
  // letter for letter.
  Receiver() {
    RegisterMessageHandler("onConversionDataSuccess", &Receiver::Success);
    RegisterMessageHandler("onConversionDataFail", &Receiver::Fail);
    RegisterMessageHandler("onAppOpenAttribution", &Receiver::Open);
  }
  void Success(const std::string& text) { Note("onConversionDataSuccess", text); }
  void Fail(const std::string& text) { Note("onConversionDataFail", text); }
  void Open(const std::string& text) { Note("onAppOpenAttribution", text); }
  Strings got;
  bool allOnMainThread = true;

 private:
  // Writes the same "method(argument)" layout that the SDK's SentCallbacks uses, so tests can
  // compare or cut up either in the same way.
  void Note(const std::string& method, const std::string& text) {
    got.push_back(method + "(" + text + ")");
    // Once false it stays false, so a single message on another thread is enough to fail the check
    // at the end of a test.
    allOnMainThread = allOnMainThread && base::IsMainThread();
  }
};

class VendorSdkTest : public engine::testing::EngineTest {
 protected:
  VendorSdkTest() {
    attribution = AttributionSdk::Install();
    social = SocialSdk::Install();
    // The SDK addresses its receiver by the name of the game object, so this name and the one
    // given to InitSdk in StartAttribution must stay the same. The fixture keeps a plain pointer
    // and does not delete the component.
    receiver = engine::GameObject::Create("AttributionReceiver")->AddComponent<Receiver>();
  }
  ~VendorSdkTest() override {
    // Both SDKs may still have answers under way on threads of their own; waiting for them first
    // keeps those answers from running into the reset.
    attribution->WaitForAnswers();
    social->WaitForAnswers();
    AttributionSdk::Reset();
    SocialSdk::Reset();
  }
  // InitSdk has to come first, because it names the receiver; before it, SendCallback finds nobody
  // to send to and returns false.
  void StartAttribution() {
    AttributionSdk::InitSdk("dev-key", "com.ostrevan.arena", "AttributionReceiver");
    AttributionSdk::StartSdk();
  }

  std::shared_ptr<AttributionSdk> attribution;
  std::shared_ptr<SocialSdk> social;
  Receiver* receiver = nullptr;
};

TEST_F(VendorSdkTest, StartAnswersTheScriptedConversionAsAMessageAtTheNextPump) {
  struct Case {
    ConversionAnswer answer;
    std::string method;
    std::string status;  // "af_status" of the parsed answer; empty for a failure
  };
  // The Raw case gives "af_status" as a number instead of a string, to show that the value still
  // reads as the text "7".
  const std::vector<Case> cases = {
      {{.kind = ConversionKind::Organic}, "onConversionDataSuccess", "Organic"},
      {{.kind = ConversionKind::NonOrganic, .mediaSource = "net", .campaign = "spring"}, "onConversionDataSuccess",
       "Non-organic"},
      {{.kind = ConversionKind::Failure, .error = "timeout"}, "onConversionDataFail", ""},
      {{.kind = ConversionKind::Raw, .raw = "{\"af_status\": 7}"}, "onConversionDataSuccess", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.status);
    // The receiver is shared by the cases, so it is emptied before each start; the size of 1 below
    // then counts this start's answer alone.
    receiver->got.clear();
    attribution->SetConversion(c.answer);
    StartAttribution();
    EXPECT_TRUE(receiver->got.empty()) << "never inside the start";
    Tick();
    ASSERT_EQ(receiver->got.size(), 1u);
    // rfind with position 0 can match only at the very beginning, so a result of 0 means that the
    // message starts with the method's name and a bracket.
    EXPECT_EQ(receiver->got[0].rfind(c.method + "(", 0), 0u) << receiver->got[0];
    if (!c.status.empty()) {
      const std::string text = attribution->SentCallbacks().back();
      // Strips "method(" and the closing bracket. For the 23 letters of onConversionDataSuccess
      // and a text of 41 characters, it takes 41 - 23 - 2 = 16 characters from position 24.
      const std::string argument = text.substr(c.method.size() + 1, text.size() - c.method.size() - 2);
      CallbackData data = AttributionSdk::ParseCallbackData(argument);
      EXPECT_EQ(CallbackValueText(data.at("af_status")), c.status);
      // The source and the campaign were set for this kind alone, so they are looked up for it
      // alone.
      if (c.answer.kind == ConversionKind::NonOrganic) {
        EXPECT_EQ(CallbackValueText(data.at("media_source")), "net");
        EXPECT_EQ(CallbackValueText(data.at("campaign")), "spring");
      }
    } else {
      // A failure carries its plain error text, not an object, so it is compared directly and not
      // parsed.
      EXPECT_EQ(receiver->got[0], "onConversionDataFail(timeout)");
    }
  }
}

TEST_F(VendorSdkTest, NeverAndHeldAnswersWaitAsScripted) {
  attribution->SetConversion({.kind = ConversionKind::Never});
  StartAttribution();
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_TRUE(receiver->got.empty());

  attribution->SetConversion({.kind = ConversionKind::Organic});
  attribution->SetAnswerMode(AnswerMode::Held);
  // Started again without a second InitSdk: the receiver named the first time still applies.
  AttributionSdk::StartSdk();
  Tick();
  EXPECT_TRUE(receiver->got.empty());
  // A later callback the test sends itself, as a late answer would come.
  EXPECT_TRUE(attribution->SendCallback("onAppOpenAttribution", "{}"));
  Tick();
  // The single line shows two things: SendCallback is not held back by the Held mode, and the
  // conversion answer is still waiting.
  EXPECT_EQ(receiver->got, (Strings{"onAppOpenAttribution({})"}));
}

TEST_F(VendorSdkTest, ThreadAnswersFromTheSdksThreadsReachTheReceiverOnTheMainThread) {
  attribution->SetAnswerMode(AnswerMode::OnPluginThread);
  StartAttribution();
  // The first answer has to be sent before the mode changes. No Tick follows here, so it waits in
  // the queue, and the one Tick below delivers it together with the released answer.
  attribution->WaitForAnswers();
  attribution->SetAnswerMode(AnswerMode::Held);
  AttributionSdk::StartSdk();
  EXPECT_EQ(attribution->ReleaseHeld(), 1);
  attribution->WaitForAnswers();
  Tick();
  EXPECT_EQ(receiver->got.size(), 2u);
  EXPECT_TRUE(receiver->allOnMainThread);
}

TEST_F(VendorSdkTest, CallsAreRecordedInOrderWithTheirArguments) {
  // This refused send and the SetDeviceId below leave no entry in the recorded calls, whose first
  // name is InitSdk.
  EXPECT_FALSE(attribution->SendCallback("onAppOpenAttribution", "{}")) << "no receiver before InitSdk";
  attribution->SetDeviceId("device-7");
  StartAttribution();
  AttributionSdk::SetCustomerUserId("user-1");
  AdRevenueModule::Start();
  // Given with "b" before "a" on purpose: a container that sorts its keys would put "a" first and
  // fail the check below.
  AttributionSdk::SetAdditionalData({{"b", "2"}, {"a", "1"}});
  EXPECT_EQ(AttributionSdk::GetDeviceId(), "device-7");
  AdRevenueModule::LogAdRevenue("network", 3, 0.25, "USD", {{"ad_format", "banner"}});
  AttributionSdk::AttributeAndOpenStore("com.ostrevan.other", "cross", {{"pid", "arena"}});
  AttributionSdk::UpdateUninstallToken("token-1");

  EXPECT_EQ(attribution->CallNames(),
            (Strings{"InitSdk", "StartSdk", "SetCustomerUserId", "AdRevenue.Start", "SetAdditionalData", "GetDeviceId",
                     "AdRevenue.LogAdRevenue", "AttributeAndOpenStore", "UpdateUninstallToken"}));
  // The indexes follow the list of names above: 0 is InitSdk and 2 is SetCustomerUserId.
  EXPECT_EQ(attribution->Calls()[0].arguments, (Strings{"dev-key", "com.ostrevan.arena", "AttributionReceiver"}));
  EXPECT_EQ(attribution->Calls()[2].arguments, (Strings{"user-1"}));
  const auto additional = attribution->AdditionalData();
  ASSERT_EQ(additional.size(), 2u);
  EXPECT_EQ(additional[0].first, "b") << "kept in the order given";
  ASSERT_EQ(attribution->AdRevenueEvents().size(), 1u);
  EXPECT_EQ(attribution->AdRevenueEvents()[0].mediationNetwork, 3);
  EXPECT_EQ(attribution->AdRevenueEvents()[0].parameters.at("ad_format"), "banner");
  // An assertion rather than an expectation, because back() on an empty list is undefined.
  ASSERT_FALSE(engine::Application::OpenedURLs().empty());
  // The store link is built from the app id; the campaign and the parameters do not appear in it.
  EXPECT_EQ(engine::Application::OpenedURLs().back(), "market://details?id=com.ostrevan.other");
}

// Needs no fixture: parsing is a static function that works without an installed SDK.
TEST(AttributionCallbackDataTest, ParsesObjectsAndRefusesEverythingElseWithAReason) {
  const CallbackData data = AttributionSdk::ParseCallbackData(
      R"({"s": "text", "n": null, "t": true, "i": -12, "u": 18446744073709551615, "d": 2.5, "o": {"k": [1]}})");
  EXPECT_EQ(CallbackValueText(data.at("s")), "text");
  EXPECT_TRUE(IsNull(data.at("n")));
  // A null and an empty string read as the same empty text, so IsNull is what tells them apart.
  EXPECT_EQ(CallbackValueText(data.at("n")), "");
  EXPECT_EQ(CallbackValueText(data.at("t")), "True");
  EXPECT_EQ(std::get<std::int64_t>(data.at("i")), -12);
  // The value is above the largest std::int64_t, 9223372036854775807, so it is held as a double.
  // The literal here rounds in the same way, which makes the exact comparison valid.
  EXPECT_EQ(std::get<double>(data.at("u")), 18446744073709551615.0);
  EXPECT_EQ(CallbackValueText(data.at("d")), "2.5");
  // A nested object reads as compact JSON: the space after the colon in the input is gone.
  EXPECT_EQ(CallbackValueText(data.at("o")), R"({"k":[1]})");

  // A hundred nested objects, each properly closed, so the nesting depth is the one reason to
  // refuse this text.
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "{\"a\":";
  deep += "1";
  for (int i = 0; i < 100; ++i) deep += "}";
  // The last text is well formed as well and is refused for its length of 70009 characters. The
  // array and the string are valid JSON but not objects.
  const std::vector<std::string> bad = {"", "not json", "[1, 2]", "\"text\"", "{\"a\": ", deep,
                                        "{\"a\": \"" + std::string(70000, 'x') + "\"}"};
  for (const std::string& text : bad) {
    // Cut to 20 characters, so that a failure does not print the text of 70009.
    SCOPED_TRACE(text.substr(0, 20));
    try {
      AttributionSdk::ParseCallbackData(text);
      ADD_FAILURE() << "parsed";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()), "");
    }
  }
}

TEST_F(VendorSdkTest, SocialInitCompletesOnTheMainThreadAfterTheCallNeverInsideIt) {
  int completions = 0;
  bool onMain = false;
  // The lambda refers to locals of this test, so the completion has to run, as it does in the Tick
  // below, before the test returns.
  SocialSdk::Init({.appId = "100", .onInitComplete = [&] {
                     ++completions;
                     // One flag for two conditions, read inside the completion: it runs on the
                     // main thread, and IsInitialized is already true by then.
                     onMain = base::IsMainThread() && SocialSdk::IsInitialized();
                   }});
  EXPECT_FALSE(SocialSdk::IsInitialized());
  EXPECT_EQ(completions, 0);
  Tick();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(onMain) << "initialised before the completion runs";
  ASSERT_EQ(social->InitCalls().size(), 1u);
  EXPECT_EQ(social->InitCalls()[0].appId, "100");
  // The call gave no locale, so this is the default of the options.
  EXPECT_EQ(social->InitCalls()[0].locale, "en_US");
}

TEST_F(VendorSdkTest, SocialInitHeldOrNeverLeavesTheSdkUninitialised) {
  int completions = 0;
  social->SetAnswerMode(AnswerMode::Never);
  SocialSdk::Init({.appId = "100", .onInitComplete = [&] { ++completions; }});
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_FALSE(SocialSdk::IsInitialized());
  EXPECT_EQ(completions, 0);
}

TEST_F(VendorSdkTest, ThreadHeldSocialInitCompletesOnTheMainThreadOnceReleased) {
  bool onMain = false;
  social->SetAnswerMode(AnswerMode::Held);
  SocialSdk::Init({.appId = "100", .onInitComplete = [&] { onMain = base::IsMainThread(); }});
  Tick();
  EXPECT_FALSE(SocialSdk::IsInitialized());
  EXPECT_EQ(social->ReleaseHeld(), 1);
  // Without this wait the Tick below could run before the released answer has reached the main
  // thread's queue.
  social->WaitForAnswers();
  Tick();
  EXPECT_TRUE(SocialSdk::IsInitialized());
  EXPECT_TRUE(onMain);
}

TEST_F(VendorSdkTest, SocialFlagsAndPurchasesAreRecorded) {
  SocialSdk::SetAdvertiserTrackingEnabled(true);
  SocialSdk::SetAdvertiserTrackingEnabled(false);
  SocialSdk::SetDataProcessingOptions({});
  SocialSdk::SetDataProcessingOptions({"LDU"}, 0, 0);
  SocialSdk::LogPurchase(0.5f, "USD", {{"ad_platform", "example"}});
  EXPECT_EQ(social->AdvertiserTrackingCalls(), (std::vector<bool>{true, false}));
  // An empty list is recorded as an entry of its own, so clearing the options can be told from not
  // calling at all.
  EXPECT_EQ(social->DataProcessingOptionsCalls(), (std::vector<std::vector<std::string>>{{}, {"LDU"}}));
  // Index 3 is the second options call, after two tracking calls and the first options call. The
  // list is written in brackets and the numbers as text.
  EXPECT_EQ(social->Calls()[3].arguments, (Strings{"[LDU]", "0", "0"}));
  ASSERT_EQ(social->Purchases().size(), 1u);
  // 0.5 is exact in binary, so comparing floats for equality is sound here.
  EXPECT_EQ(social->Purchases()[0].amount, 0.5f);
  EXPECT_EQ(social->Purchases()[0].parameters.at("ad_platform"), "example");
}

}  // namespace
}  // namespace vendor
