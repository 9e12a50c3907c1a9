// The native plugin stand-ins, driven through the bridge as the system drives them.
#include "platform/android/plugins/native_plugins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "android_fixture.h"
#include "platform/android/android_java.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace android::testing {
namespace {

using plugins::AnswerMode;

class PluginsTest : public JavaRuntimeTest {
 protected:
  // The base fixture is constructed before this member, so the runtime exists when the plugins are
  // installed. Members of derived fixtures are built later still and find the Java classes in
  // place.
  plugins::NativePlugins plugins = plugins::InstallNativePlugins(runtime);
};

// Records the listener calls of the advertising-identifier plugins.
class IdListener : public AndroidJavaProxy {
 public:
  // The caller chooses the interface, so one class can pose as the listener of either plugin. Both
  // callbacks are registered whichever interface is given.
  explicit IdListener(const char* iface) : AndroidJavaProxy(iface) {
    // The flag comes first here but last in the callback below. The template arguments must follow
    // the order each plugin sends, while both handlers write the same text: id-1, limited, no
    // error gives "limited id-1 []".
    OnCall<bool, std::string, std::string>("AdvertisingIdInfoReceived", [this](bool limited, std::string id, std::string error) {
      Note((limited ? "limited " : "open ") + id + " [" + error + "]");
    });
    OnCall<std::string, std::string, bool>("onAdvertisingIdentifierStatusReceived",
                                           [this](std::string id, std::string error, bool limited) {
                                             Note((limited ? "limited " : "open ") + id + " [" + error + "]");
                                           });
  }
  // Answers can arrive on other threads, so both lists are changed under the lock. Each call adds
  // one entry to each list, which keeps their indexes in step.
  void Note(std::string what) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(what));
    threads.push_back(std::this_thread::get_id());
  }
  // Returns a copy made under the lock, so the caller can compare it without holding up a later
  // answer.
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
  std::mutex mutex;
  std::vector<std::string> calls;
  // No accessor locks this list, so read it only once WaitForAnswers has returned and no further
  // fetch is running.
  std::vector<std::thread::id> threads;
};

TEST_F(PluginsTest, ThreadAdvertisingIdAnswersEachFetchOnceOnAThreadOfItsOwn) {
  plugins.advertisingId->SetAnswer({"id-1", true, ""});
  auto listener = std::make_shared<IdListener>(plugins::AdvertisingIdPlugin::kListenerInterface);
  AndroidJavaClass gaid(plugins::AdvertisingIdPlugin::kClassName);
  gaid.CallStatic("fetchAdvertisingIdInfo", listener);
  gaid.CallStatic("fetchAdvertisingIdInfo", listener);
  // Without this wait the checks could run before the answering threads have reached the listener.
  plugins.advertisingId->WaitForAnswers();
  EXPECT_EQ(plugins.advertisingId->FetchCount(), 2);
  // Both fetches carry the same answer, so the comparison holds whichever thread finishes first.
  EXPECT_EQ(listener->Calls(), (std::vector<std::string>{"limited id-1 []", "limited id-1 []"}));
  // Note adds a thread id with every call, so two recorded calls mean that this loop has two ids
  // to check.
  for (auto id : listener->threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(PluginsTest, ThreadAdvertisingIdHeldAndLostAnswers) {
  auto listener = std::make_shared<IdListener>(plugins::AdvertisingIdPlugin::kListenerInterface);
  AndroidJavaClass gaid(plugins::AdvertisingIdPlugin::kClassName);
  // In Held mode a fetch is counted but its answer is kept back until ReleaseHeld.
  plugins.advertisingId->SetMode(AnswerMode::Held);
  gaid.CallStatic("fetchAdvertisingIdInfo", listener);
  // Returns even though an answer is being held, so a held answer does not count as one to wait
  // for. Only then does the empty list prove that nothing was delivered.
  plugins.advertisingId->WaitForAnswers();
  EXPECT_TRUE(listener->Calls().empty());
  // The answer given is the one set when it is delivered.
  plugins.advertisingId->SetAnswer({"later", false, "no service"});
  // The result is the number of answers let go. Delivery may still be under way when it returns,
  // hence the second wait.
  EXPECT_EQ(plugins.advertisingId->ReleaseHeld(), 1);
  plugins.advertisingId->WaitForAnswers();
  EXPECT_EQ(listener->Calls(), (std::vector<std::string>{"open later [no service]"}));

  plugins.advertisingId->SetMode(AnswerMode::Never);
  gaid.CallStatic("fetchAdvertisingIdInfo", listener);
  // Never mode drops the answer instead of storing it, so there is nothing to release.
  EXPECT_EQ(plugins.advertisingId->ReleaseHeld(), 0);
  plugins.advertisingId->WaitForAnswers();
  EXPECT_EQ(listener->Calls().size(), 1u);
  // Fetches are counted whether or not they are answered: one held and one dropped make two,
  // against a single recorded call.
  EXPECT_EQ(plugins.advertisingId->FetchCount(), 2);
}

TEST_F(PluginsTest, ThreadNativeAdvertisementsAnswersThroughItsListener) {
  plugins.nativeAdvertisements->SetAnswer({"ad-9", true, "err"});
  auto listener = std::make_shared<IdListener>(plugins::NativeAdvertisementsPlugin::kListenerInterface);
  AndroidJavaClass cls(plugins::NativeAdvertisementsPlugin::kClassName);
  AndroidJavaObject instance = cls.CallStatic<AndroidJavaObject>("getInstance");
  // This plugin takes its listener once, on the instance, and not with each request. It must be
  // set before determineAdvertisingInfo for the answer to have somewhere to go.
  instance.Call("setVessenProxyListener", listener);
  instance.Call("determineAdvertisingInfo");
  plugins.nativeAdvertisements->WaitForAnswers();
  EXPECT_EQ(listener->Calls(), (std::vector<std::string>{"limited ad-9 [err]"}));
  // The other plugin's listener interface does not fit.
  auto wrong = std::make_shared<IdListener>(plugins::AdvertisingIdPlugin::kListenerInterface);
  // The proxy is built for another interface than the method's parameter asks for, so the call is
  // refused with a Java exception although the C++ type is the same.
  EXPECT_THROW(instance.Call("setVessenProxyListener", wrong), AndroidJavaException);
}

// Counts the close messages that the popup sends into the engine.
class PopupReceiver : public engine::Behaviour {
 public:
  // The handler is registered by message name in the constructor, so the component can receive as
  // soon as AddComponent returns. The name must match the one sent, or the count stays at zero.
  PopupReceiver() { RegisterMessageHandler("NativePopupClosed", &PopupReceiver::Closed); }
  void Closed(const std::string&) { ++closed; }
  // A count, not a flag, so that a close reported twice would be noticed.
  int closed = 0;
};

// Adds an engine on a manual clock, so popup delays depend on the values given to Tick and not on
// how fast the test runs.
class PopupTest : public PluginsTest {
 protected:
  // Must stay declared above the engine: members are initialised in declaration order and the
  // engine settings take this clock.
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::Engine engine{engine::EngineSettings{.clock = clock}};

  // Makes the two static calls that bring the popup up, configuration first. The eight texts all
  // differ, so a swapped label or URL would show in the record.
  void Show() {
    AndroidJavaClass popup(plugins::PrivacyPopupPlugin::kClassName);
    popup.CallStatic("ConfigureTosAndPrivacyPolicyPopup", false);
    popup.CallStatic("ShowTosAndPrivacyPolicyPopup", "title", "text", "tos label", "pp label", "ok", "https://t",
                     "https://p", "cancel");
  }
};

TEST_F(PopupTest, RecordsTheEightTextsAndClosesWhenTold) {
  auto* receiver = engine::GameObject::Create("core_default_pp_tos_view")->AddComponent<PopupReceiver>();
  Show();
  // Stops the test if nothing was recorded, because the next line takes the first element.
  ASSERT_EQ(plugins.privacyPopup->Shows().size(), 1u);
  auto shown = plugins.privacyPopup->Shows()[0];
  EXPECT_EQ(shown.title, "title");
  EXPECT_EQ(shown.termsOfServiceButtonLabel, "tos label");
  EXPECT_EQ(shown.privacyPolicyButtonLabel, "pp label");
  EXPECT_EQ(shown.termsOfServiceUrl, "https://t");
  EXPECT_EQ(shown.privacyPolicyUrl, "https://p");
  EXPECT_EQ(shown.cancelMessage, "cancel");
  EXPECT_EQ(plugins.privacyPopup->ConfigureCalls(), (std::vector<bool>{false}));
  EXPECT_TRUE(plugins.privacyPopup->IsOpen());

  engine.Tick(0.1);
  EXPECT_EQ(receiver->closed, 0) << "the popup waits for the user";
  // Close reports whether it closed anything: true for the open popup, false for the repeat.
  EXPECT_TRUE(plugins.privacyPopup->Close());
  EXPECT_FALSE(plugins.privacyPopup->Close()) << "only an open popup closes";
  engine.Tick(0.1);
  // Exactly one message, so the refused second Close sent none.
  EXPECT_EQ(receiver->closed, 1);
}

TEST_F(PopupTest, ClosesByItselfAfterTheDelayInEngineRealTime) {
  auto* receiver = engine::GameObject::Create("core_default_pp_tos_view")->AddComponent<PopupReceiver>();
  // Set before Show, so the delay is already known when the popup opens.
  plugins.privacyPopup->SetAutoClose(2.0);
  Show();
  engine.Tick(1.0);
  // 1.0 + 0.5 = 1.5 seconds have passed, short of the delay of 2.0, so the popup must still be
  // open.
  engine.Tick(0.5);
  EXPECT_EQ(receiver->closed, 0);
  EXPECT_TRUE(plugins.privacyPopup->IsOpen());
  // Brings the total to 2.5 seconds, past the delay.
  engine.Tick(1.0);
  // Runs one more frame without adding time, so the result is checked after a full frame has
  // followed the deadline.
  engine.Tick(0.0);
  EXPECT_EQ(receiver->closed, 1);
  EXPECT_FALSE(plugins.privacyPopup->IsOpen());
}

TEST_F(PluginsTest, AnalyticsRecordsEventsParametersAndProperties) {
  AndroidJavaClass analytics(plugins::AnalyticsPlugin::kClassName);
  analytics.CallStatic("logEvent", "plain");
  AndroidJavaObject bundle("android.os.Bundle");
  // The literal is a C++ int and crosses the bridge as a Java int, which is why it is read back
  // below as std::int32_t.
  bundle.Call("putInt", "level", 4);
  analytics.CallStatic("logEvent", "with", bundle);
  analytics.CallStatic("setConsent", true);
  analytics.CallStatic("setUserProperty", "tier", "gold");
  analytics.CallStatic("setUserId", "u1");
  auto events = plugins.analytics->Events();
  // The size checks here and below are fatal because the lines after them index into the lists.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[0].withParameters);
  ASSERT_EQ(events[1].parameters.size(), 1u);
  // std::get throws if the variant holds another type, so this checks the stored type as well as
  // the value.
  EXPECT_EQ(std::get<std::int32_t>(events[1].parameters[0].second), 4);
  EXPECT_EQ(plugins.analytics->ConsentCalls(), (std::vector<bool>{true}));
  EXPECT_EQ(plugins.analytics->UserProperties().at("tier"), "gold");
  EXPECT_EQ(plugins.analytics->UserIds(), (std::vector<std::string>{"u1"}));
}

// Notes callbacks by name in arrival order. It serves as listener for both the analytics and the
// remote config plugin, so it registers the callbacks of both.
class RecordingProxy : public AndroidJavaProxy {
 public:
  explicit RecordingProxy(const char* iface) : AndroidJavaProxy(iface) {
    // The lambda copies the pointer, not the text. That works because string literals live as long
    // as the program.
    for (const char* name : {"InitializeSucceeded", "FetchSucceeded", "FetchFailed"})
      OnCall<>(name, [this, name] { Note(name); });
    OnCall<std::string>("AppInstanceIdReceived", [this](std::string id) { Note("id " + id); });
  }
  void Note(std::string what) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(what));
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
  std::mutex mutex;
  std::vector<std::string> calls;
};

TEST_F(PluginsTest, AnalyticsAnswersTheAppInstanceIdImmediatelyWhenAsked) {
  // With immediate answers the callback has run by the time getAppInstanceId returns, so this test
  // needs no wait.
  plugins.analytics->SetMode(AnswerMode::Immediately);
  plugins.analytics->SetAppInstanceId("abc");
  auto proxy = std::make_shared<RecordingProxy>(plugins::AnalyticsPlugin::kListenerInterface);
  AndroidJavaClass analytics(plugins::AnalyticsPlugin::kClassName);
  AndroidJavaObject instance = analytics.CallStatic<AndroidJavaObject>("getInstance");
  instance.Call("setVessenProxyListener", proxy);
  instance.Call("getAppInstanceId");
  EXPECT_EQ(proxy->Calls(), (std::vector<std::string>{"id abc"}));
}

TEST_F(PluginsTest, RemoteConfigServesScriptedValuesOnSuccessfulFetches) {
  auto& rc = *plugins.remoteConfig;
  rc.SetInitializeMode(AnswerMode::Immediately);
  rc.SetFetchMode(AnswerMode::Immediately);
  rc.SetValues({{"a", "1"}, {"b", "two"}});
  auto proxy = std::make_shared<RecordingProxy>(plugins::RemoteConfigPlugin::kListenerInterface);
  AndroidJavaClass cls(plugins::RemoteConfigPlugin::kClassName);
  AndroidJavaObject wrapper = cls.CallStatic<AndroidJavaObject>("getInstance");
  wrapper.Call("setVessenProxyListener", proxy);
  // A plain 3600 is passed as a Java int and matches no overload; only the std::int64_t below
  // becomes a long.
  EXPECT_THROW(wrapper.Call("initialize", 3600), AndroidJavaException) << "the interval is a long";
  wrapper.Call("initialize", std::int64_t{3600});
  // One entry only: the refused int call never reached the plugin.
  EXPECT_EQ(rc.InitializeCalls(), (std::vector<std::int64_t>{3600}));

  // Reads the active entries through the Java list and its fields, as an app would, and joins each
  // as "key=value". The size is asked for once, before the loop.
  auto entries = [&] {
    std::vector<std::string> out;
    AndroidJavaObject list = wrapper.Call<AndroidJavaObject>("getConfigEntries");
    for (std::int32_t i = 0, n = list.Call<std::int32_t>("size"); i < n; ++i) {
      AndroidJavaObject e = list.Call<AndroidJavaObject>("get", i);
      out.push_back(e.Get<std::string>("key") + "=" + e.Get<std::string>("value"));
    }
    return out;
  };
  EXPECT_TRUE(entries().empty()) << "nothing is active before a fetch";
  wrapper.Call("fetch");
  EXPECT_EQ(entries(), (std::vector<std::string>{"a=1", "b=two"}));
  // Changes the scripted values just before a fetch that fails. The old pairs must stay active,
  // which shows that scripted and active values are kept apart.
  rc.SetValues({{"c", "3"}});
  rc.SetFetchSucceeds(false);
  wrapper.Call("fetch");
  EXPECT_EQ(entries(), (std::vector<std::string>{"a=1", "b=two"})) << "a failed fetch activates nothing";
  EXPECT_EQ(proxy->Calls(), (std::vector<std::string>{"InitializeSucceeded", "FetchSucceeded", "FetchFailed"}));
  // The failed fetch counts too.
  EXPECT_EQ(rc.FetchCount(), 2);
}

TEST_F(PluginsTest, RemoteConfigReadsAJsonFileOfPairsInFileOrder) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  auto dir = std::filesystem::temp_directory_path() / ("arena-rc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const char* text) {
    // The temporary stream is destroyed at the end of this statement, so the file is written out
    // and closed before its path is handed on.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  auto& rc = *plugins.remoteConfig;
  rc.SetFetchMode(AnswerMode::Immediately);
  // The result is an optional failure, so an empty one means success. Numbers and booleans are
  // accepted and become text: 5 is served as "5" and true as "true".
  EXPECT_FALSE(rc.LoadValuesFromFile(write("good.json", R"({"z": "last", "a": 5, "flag": true})")).has_value());
  // Three ways to fail: text that is not JSON, valid JSON whose top level is not an object, and a
  // file that does not exist. The final check shows that none of them disturbs the values loaded
  // before.
  EXPECT_TRUE(rc.LoadValuesFromFile(write("bad.json", "{ nope")).has_value());
  EXPECT_TRUE(rc.LoadValuesFromFile(write("list.json", "[1, 2]")).has_value());
  EXPECT_TRUE(rc.LoadValuesFromFile((dir / "missing.json").string()).has_value());
  // The folder goes before the fetch, so the values served must come from memory.
  std::filesystem::remove_all(dir);

  auto proxy = std::make_shared<RecordingProxy>(plugins::RemoteConfigPlugin::kListenerInterface);
  AndroidJavaObject wrapper = AndroidJavaClass(plugins::RemoteConfigPlugin::kClassName).CallStatic<AndroidJavaObject>("getInstance");
  wrapper.Call("setVessenProxyListener", proxy);
  wrapper.Call("fetch");
  EXPECT_EQ(rc.ActiveValues(),
            (plugins::RemoteConfigPlugin::Values{{"z", "last"}, {"a", "5"}, {"flag", "true"}}));
}

TEST_F(PluginsTest, RemoteConfigRefusesDocumentsNestedTooDeepAndReadsManyKeysInOrder) {
  auto dir = std::filesystem::temp_directory_path() / ("arena-rc-deep-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  auto& rc = *plugins.remoteConfig;
  rc.SetValues({{"kept", "1"}});

  struct Case {
    const char* name;
    std::string text;
    const char* reason;  // empty: loads
  };
  // 511 arrays inside the enclosing object of limit.json make exactly 512 levels, the deepest
  // document that still loads.
  const std::string deepest = std::string(511, '[') + std::string(511, ']');
  // The unclosed case is also malformed, yet the depth is what must be reported: the limit has to
  // stop the reader before it reaches the missing brackets.
  const Case cases[] = {
      {"deep-array.json", "{\"k\": " + std::string(65000, '[') + std::string(65000, ']') + "}", "nests values deeper than 512 levels"},
      {"deep-object.json", [] {
         std::string t;
         // Each pass opens one more object, and the return below closes all 65000 around the value
         // 1.
         for (int i = 0; i < 65000; ++i) t += "{\"a\":";
         return t + "1" + std::string(65000, '}');
       }(), "nests values deeper than 512 levels"},
      {"unclosed.json", std::string(65000, '['), "nests values deeper than 512 levels"},
      {"limit.json", "{\"k\": " + deepest + "}", ""},
  };
  for (const Case& c : cases) {
    std::optional<std::string> failure = rc.LoadValuesFromFile(write(c.name, c.text));
    if (*c.reason == '\0') {
      EXPECT_FALSE(failure.has_value()) << c.name << ": " << failure.value_or("");
    } else {
      ASSERT_TRUE(failure.has_value()) << c.name;
      // Searches for a part of the message, since the text also carries the file name checked
      // next.
      EXPECT_NE(failure->find(c.reason), std::string::npos) << *failure;
      EXPECT_NE(failure->find(c.name), std::string::npos) << "names the file: " << *failure;
    }
  }

  // Many keys keep their file order; a repeated key keeps its first place and its last value.
  constexpr int kKeys = 100000;
  std::string many = "{";
  // Writes key99999 down to key0, so file order differs from sorted order. The comma left after
  // key0 is completed by the repeated key7 that follows.
  for (int i = kKeys - 1; i >= 0; --i) many += "\"key" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  many += "\"key7\": \"again\"}";
  ASSERT_FALSE(rc.LoadValuesFromFile(write("many.json", many)).has_value());
  std::filesystem::remove_all(dir);

  auto proxy = std::make_shared<RecordingProxy>(plugins::RemoteConfigPlugin::kListenerInterface);
  AndroidJavaObject wrapper = AndroidJavaClass(plugins::RemoteConfigPlugin::kClassName).CallStatic<AndroidJavaObject>("getInstance");
  wrapper.Call("setVessenProxyListener", proxy);
  rc.SetFetchMode(AnswerMode::Immediately);
  wrapper.Call("fetch");
  const plugins::RemoteConfigPlugin::Values values = rc.ActiveValues();
  // 100001 pairs were written but only 100000 keys differ. The exact size also shows that loading
  // replaces earlier values, as neither "kept" nor the "k" of limit.json remains.
  ASSERT_EQ(values.size(), static_cast<std::size_t>(kKeys));
  EXPECT_EQ(values.front(), (std::pair<std::string, std::string>{"key" + std::to_string(kKeys - 1), std::to_string(kKeys - 1)}));
  EXPECT_EQ(values.back(), (std::pair<std::string, std::string>{"key0", "0"}));
  // Key i stands at index kKeys - 1 - i, so key7 is at 99992. It holds "again" instead of "7",
  // while key0 is still last because the repeat was not appended.
  EXPECT_EQ(values[kKeys - 1 - 7], (std::pair<std::string, std::string>{"key7", "again"}));
}

TEST_F(PluginsTest, CrashReportRecordsTypedKeysMessagesAndExceptions) {
  AndroidJavaClass crash(plugins::CrashReportPlugin::kClassName);
  // The C++ argument type picks the Java overload: string, int, float and boolean in turn. The
  // std::get calls below fail if a value was stored under another type.
  crash.CallStatic("setCustomKey", "version", "1.2");
  crash.CallStatic("setCustomKey", "count", 3);
  crash.CallStatic("setCustomKey", "ratio", 0.5f);
  crash.CallStatic("setCustomKey", "on", true);
  EXPECT_THROW(crash.CallStatic("setCustomKey", "d", 0.5), AndroidJavaException) << "no double overload";
  crash.CallStatic("logMessage", "hello");
  crash.CallStatic("setCrashlyticsCollectionEnabled", false);
  // The exception's message is what the plugin records, as the check on Exceptions shows.
  AndroidJavaObject error("java.lang.Exception", "it broke");
  crash.CallStatic("logException", error);
  auto keys = plugins.crashReport->CustomKeys();
  EXPECT_EQ(std::get<std::string>(keys.at("version")), "1.2");
  EXPECT_EQ(std::get<std::int32_t>(keys.at("count")), 3);
  EXPECT_EQ(std::get<float>(keys.at("ratio")), 0.5f);
  EXPECT_EQ(std::get<bool>(keys.at("on")), true);
  EXPECT_EQ(plugins.crashReport->Messages(), (std::vector<std::string>{"hello"}));
  EXPECT_EQ(plugins.crashReport->CollectionEnabledCalls(), (std::vector<bool>{false}));
  EXPECT_EQ(plugins.crashReport->Exceptions(), (std::vector<std::string>{"it broke"}));
}

TEST_F(PluginsTest, TheCrashReporterRecordsACrashAndThenLetsItEndTheProcess) {
  AndroidJavaObject thread = AndroidJavaClass("java.lang.Thread").CallStatic<AndroidJavaObject>("currentThread");
  AndroidJavaObject error("java.lang.Exception", std::string("boom"));
  // Calls the thread's handler by hand, as the system would for an exception nobody caught, so the
  // test itself carries on.
  thread.Call<AndroidJavaObject>("getUncaughtExceptionHandler").Call("uncaughtException", thread, error);
  EXPECT_EQ(plugins.crashReport->Crashes(), (std::vector<std::string>{"boom"}));
  EXPECT_TRUE(plugins.crashReport->Exceptions().empty()) << "a crash is not a logged exception";
  // The entry joins thread name and message. It shows that the plugin's handler passed the crash
  // on to the runtime after recording it.
  EXPECT_EQ(runtime.UncaughtExceptions(), (std::vector<std::string>{"main: boom"}));
}

TEST_F(PluginsTest, TheDeviceUtilityAnswersTheScriptedCountryNoneOrAJavaError) {
  // This plugin is reached through a static field, not through a getInstance method.
  AndroidJavaObject utility = AndroidJavaClass(plugins::DeviceUtilityPlugin::kClassName).GetStatic<AndroidJavaObject>("instance");
  ASSERT_FALSE(utility.IsNull());
  // A null Java string arrives in C++ as an empty string, so the two cannot be told apart here.
  EXPECT_EQ(utility.Call<std::string>("getISOCountry"), "") << "null until a country is set";
  plugins.deviceUtility->SetCountry("deu");
  EXPECT_EQ(utility.Call<std::string>("getISOCountry"), "deu") << "given as it stands";
  plugins.deviceUtility->SetFailure("no telephony service");
  try {
    utility.Call<std::string>("getISOCountry");
    // Reached only if nothing was thrown. A try block is used because both the Java class and the
    // message of the exception are examined.
    ADD_FAILURE() << "the call should have failed";
  } catch (const AndroidJavaException& e) {
    EXPECT_EQ(e.JavaClass(), "java.lang.IllegalStateException");
    EXPECT_NE(std::string(e.what()).find("no telephony service"), std::string::npos);
  }
  // Failure and country are separate settings, so each has to be cleared to get back to the null
  // answer.
  plugins.deviceUtility->SetFailure(std::nullopt);
  plugins.deviceUtility->SetCountry(std::nullopt);
  EXPECT_EQ(utility.Call<std::string>("getISOCountry"), "");
  // Null, "deu", the failure and null again: a request that ends in an exception is counted as
  // well.
  EXPECT_EQ(plugins.deviceUtility->CountryRequests(), 4);
}

}  // namespace
}  // namespace android::testing
