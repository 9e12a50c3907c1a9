// The cross-promotion web-view stand-in, driven through the bridge as the ad units drive it.
#include "platform/android/plugins/cross_promotion_plugin.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "android_fixture.h"
#include "platform/android/android_java.h"

namespace android::testing {
namespace {

using plugins::CrossPromotionPlugin;
using plugins::WebView;

// Records what the web-view plugin reports while the tests call its static show, hide and unload
// methods through the bridge. The plugin answers on threads of its own, so the listener collects
// calls under a mutex, and a test has to call WaitForAnswers before it compares them. An answer to
// a show made without a listener is kept until one is set. The fixture supplies real files in a
// temporary folder, because a show whose host page or clip is missing is answered with shown
// false.
class WebViewListener : public AndroidJavaProxy {
 public:
  WebViewListener() : AndroidJavaProxy(CrossPromotionPlugin::kListenerInterface) {
    OnCall<std::string, std::string, std::string>("OnAdEventReceived",
                                                  [this](std::string id, std::string event, std::string data) {
                                                    std::lock_guard lock(mutex);
                                                    // Each call becomes "id event data". Empty data
                                                    // leaves a trailing space, which is why expected
                                                    // texts such as "b1 override " end in one.
                                                    calls.push_back(id + " " + event + " " + data);
                                                    threads.insert(std::this_thread::get_id());
                                                  });
  }
  // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
  std::mutex mutex;
  std::vector<std::string> calls;
  // Read without the lock, so only after WaitForAnswers.
  std::set<std::thread::id> threads;
};

class CrossPromotionPluginTest : public JavaRuntimeTest {
 protected:
  CrossPromotionPluginTest() {
    // mkdtemp replaces the six X in place, so it needs a writable buffer. Afterwards pattern holds
    // the name of the new folder, unique to this test.
    std::string pattern = (std::filesystem::temp_directory_path() / "arena-webview-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any show looks for it.
    std::ofstream(folder / "host.html") << "<html></html>";
    std::ofstream(folder / "clip.mp4") << "video";
  }
  ~CrossPromotionPluginTest() override {
    // Must come before the folder is removed and the members are destroyed, since a pending answer
    // calls into the listener through its captured this.
    plugin->WaitForAnswers();
    // With an error code remove_all reports failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::string Host() const { return (folder / "host.html").string(); }
  // The path goes into the JSON unescaped, so it must not contain quotes or backslashes.
  std::string Content(const std::string& name = "clip.mp4") const {
    return std::string(R"({"$asset_path_0$":")") + (folder / name).string() + "\"}";
  }

  std::filesystem::path folder;
  // The base class is constructed first and has already reset the runtime, so the plugin's classes
  // are installed into a fresh one.
  std::shared_ptr<CrossPromotionPlugin> plugin = CrossPromotionPlugin::Install(runtime);
  std::shared_ptr<WebViewListener> listener = std::make_shared<WebViewListener>();
};

TEST_F(CrossPromotionPluginTest, ShowIsRecordedAndAnsweredToTheListenerSetAfterIt) {
  AndroidJavaClass view(CrossPromotionPlugin::kInterstitialClass);
  // Holding the answers until both calls are made fixes the order. Otherwise the plugin's thread
  // could run between the show and the setting of the listener.
  plugin->Hold();
  view.CallStatic("ShowInterstitial", std::string("ad-1"), Host(), Content());
  view.CallStatic("SetAdEventListener", listener);
  plugin->Release();
  plugin->WaitForAnswers();

  ASSERT_EQ(plugin->Shows().size(), 1u);
  const auto show = plugin->Shows()[0];
  EXPECT_EQ(show.identifier, "ad-1");
  EXPECT_EQ(show.hostPagePath, Host());
  EXPECT_EQ(show.contentJson, Content());
  EXPECT_EQ(show.contentPath, (folder / "clip.mp4").string());
  EXPECT_TRUE(show.filesExist);
  EXPECT_EQ(listener->Calls(), (std::vector<std::string>{"ad-1 shown true"}));
  EXPECT_FALSE(listener->threads.contains(std::this_thread::get_id())) << "answers come on the plugin's thread";
}

TEST_F(CrossPromotionPluginTest, AMissingFileAnswersShownFalseWhateverTheScript) {
  AndroidJavaClass view(CrossPromotionPlugin::kRewardedClass);
  // The script promises shown and then hidden. For a missing file it is dropped entirely: the
  // answer is a single shown false with no hidden after it.
  plugin->SetShowScript(WebView::Rewarded, {{"shown", "true"}, {"hidden", "true"}});
  view.CallStatic("ShowRewarded", std::string("unheard"), Host(), Content());
  plugin->WaitForAnswers();
  EXPECT_TRUE(listener->Calls().empty()) << "a show is answered to the listener set after it";
  // Setting the listener delivers the two answers kept from the "unheard" show, so they come first
  // in the list below.
  view.CallStatic("SetAdEventListener", listener);
  plugin->WaitForAnswers();
  const std::pair<std::string, std::string> shows[] = {{"no-host", (folder / "gone.html").string()},
                                                       {"no-clip", Host()},
                                                       {"ok", Host()}};
  for (const auto& [id, host] : shows) {
    view.CallStatic("ShowRewarded", id, host, Content(id == "no-clip" ? "gone.mp4" : "clip.mp4"));
    // The listener is set again after each show because a show is answered to the one set after
    // it.
    view.CallStatic("SetAdEventListener", listener);
  }
  plugin->WaitForAnswers();
  EXPECT_EQ(listener->Calls(),
            (std::vector<std::string>{"unheard shown true", "unheard hidden true", "no-host shown false",
                                      "no-clip shown false", "ok shown true", "ok hidden true"}));
}

TEST_F(CrossPromotionPluginTest, BannerOverrideHideAndUnload) {
  AndroidJavaClass view(CrossPromotionPlugin::kBannerClass);
  view.CallStatic("SetAdEventListener", listener);
  view.CallStatic("ShowBanner", std::string("b1"), Host(), Content());
  // b1 is still loaded when b2 is shown, so b1 is told "override" before b2 reports shown.
  view.CallStatic("ShowBanner", std::string("b2"), Host(), Content());
  view.CallStatic("HideBanner");
  view.CallStatic("UnloadBanner");
  // Nothing is loaded any more, so the second unload sends no event. It is still counted, which
  // gives two calls but only one "unloaded".
  view.CallStatic("UnloadBanner");
  plugin->WaitForAnswers();
  EXPECT_EQ(listener->Calls(), (std::vector<std::string>{"b1 shown true", "b1 override ", "b2 shown true",
                                                         "b2 hidden ", "b2 unloaded "}));
  EXPECT_EQ(plugin->HideBannerCalls(), 1);
  EXPECT_EQ(plugin->UnloadBannerCalls(), 2);
  EXPECT_EQ(plugin->LoadedBanner(), "");
}

TEST_F(CrossPromotionPluginTest, ThreadAnswersOnNewThreadsKeepTheirOrder) {
  plugin->SetDeliveryThreads(CrossPromotionPlugin::DeliveryThreads::NewPerAnswer);
  AndroidJavaClass(CrossPromotionPlugin::kInterstitialClass).CallStatic("SetAdEventListener", listener);
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    // The running number travels as the data, so any two answers that change places make the lists
    // differ.
    plugin->Send(WebView::Interstitial, "ad", "click", std::to_string(i));
    expected.push_back("ad click " + std::to_string(i));
  }
  plugin->WaitForAnswers();
  EXPECT_EQ(listener->Calls(), expected);
  // Counted from the plugin's own thread numbers. The system may reuse a std::thread::id once a
  // thread has ended, so the listener's set could hold fewer than 20.
  std::set<int> threads;
  for (const auto& delivery : plugin->Deliveries()) threads.insert(delivery.thread);
  EXPECT_EQ(threads.size(), 20u) << "each answer had a thread of its own";
}

TEST(CrossPromotionPluginContentTest, CreativePathFromTheContentText) {
  struct Case {
    std::string json;
    std::string path;
  };
  const Case cases[] = {
      {R"({"$asset_path_0$":"/data/Temp/a.mp4"})", "/data/Temp/a.mp4"},
      {R"({ "$asset_path_0$" : "C:\\clips\/b \"x\".mp4" })", R"(C:\clips/b "x".mp4)"},
      {R"({"other":"/a"})", ""},
      {R"({"$asset_path_0$":"/unterminated)", ""},
      {R"({"$asset_path_0$":7})", ""},
      {R"({"$asset_path_0$":"\u0041"})", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CrossPromotionPlugin::ContentPathOf(c.json), c.path) << c.json;
}

}  // namespace
}  // namespace android::testing
