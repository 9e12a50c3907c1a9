// CrossPromotionPlugin: stand-in for the publisher's native cross-promotion web views, the
// Java classes of the package com.ostrevan.crosspromotion.
//
// Static Java methods:
//   WebViewInterstitial.ShowInterstitial(id, hostPagePath, contentJson)
//   WebViewInterstitial.SetAdEventListener(WebViewAdEventListener)
//   WebViewRewarded.ShowRewarded(id, hostPagePath, contentJson)
//   WebViewRewarded.SetAdEventListener(WebViewAdEventListener)
//   WebViewBanner.SetAdEventListener(WebViewAdEventListener)
//   WebViewBanner.ShowBanner(id, hostPagePath, contentJson)
//   WebViewBanner.HideBanner()
//   WebViewBanner.UnloadBanner()
// and the listener interface WebViewAdEventListener with
//   OnAdEventReceived(String adId, String eventId, String data).
//
// Each show is recorded (view, identifier, host page, content JSON, and whether both files
// were found). The content JSON names the creative under "$asset_path_0$". A show whose host
// page or creative is missing answers "shown" with "false", as a page that cannot load
// would; otherwise the view answers with its show script (by default "shown" "true"). A
// banner shown while another is loaded first reports "override" for the earlier one;
// HideBanner answers "hidden", UnloadBanner "unloaded" for the loaded banner. Tests and the
// host program send any other event with Send ("click", "hidden" with the reward flag,
// "OnAdHidden", words no view knows).
//
// Answers go to the listener that the view has when the answer is delivered, never during
// the Java call, and always in the order they were made: one plugin thread delivers them
// (DeliveryThreads::One), or each on a new thread started once the previous answer was
// delivered (DeliveryThreads::NewPerAnswer). Held() keeps them until Release().
//
// Threads: every member may be called from any thread. The destructor waits for the plugin
// thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace android {
class JavaRuntime;
class JavaObject;
}  // namespace android

namespace android::plugins {

enum class WebView { Interstitial, Rewarded, Banner };

class CrossPromotionPlugin {
 public:
  static constexpr const char* kInterstitialClass = "com.ostrevan.crosspromotion.WebViewInterstitial";
  static constexpr const char* kRewardedClass = "com.ostrevan.crosspromotion.WebViewRewarded";
  static constexpr const char* kBannerClass = "com.ostrevan.crosspromotion.WebViewBanner";
  static constexpr const char* kListenerInterface = "com.ostrevan.crosspromotion.WebViewAdEventListener";
  // The key of the creative's path in the content JSON.
  static constexpr const char* kAssetPathKey = "$asset_path_0$";

  enum class DeliveryThreads { One, NewPerAnswer };

  struct PluginEvent {
    std::string eventId;
    std::string data;
  };
  struct ShowCall {
    WebView view = WebView::Interstitial;
    std::string identifier;
    std::string hostPagePath;
    std::string contentJson;
    // The creative's path read from the content JSON (empty when it names none).
    std::string contentPath;
    bool filesExist = false;
  };
  struct Delivery {
    WebView view = WebView::Interstitial;
    std::string adId;
    std::string eventId;
    std::string data;
    // Which plugin thread delivered it: 0 for the one plugin thread, n for the n-th thread
    // started for a single answer (thread ids are reused once a thread has ended).
    int thread = 0;
    bool hadListener = false;
  };

  CrossPromotionPlugin();
  ~CrossPromotionPlugin();
  CrossPromotionPlugin(const CrossPromotionPlugin&) = delete;
  CrossPromotionPlugin& operator=(const CrossPromotionPlugin&) = delete;

  // Defines the three Java classes in `runtime` (replacing earlier definitions).
  static std::shared_ptr<CrossPromotionPlugin> Install(JavaRuntime& runtime);

  // What each show of `view` answers once its files were found; empty: nothing.
  void SetShowScript(WebView view, std::vector<PluginEvent> events);
  void SetDeliveryThreads(DeliveryThreads threads);
  // While held, answers wait; Release() lets them go in order.
  void Hold();
  void Release();

  // Sends an event of `view` about `adId`, as the web view would.
  void Send(WebView view, std::string adId, std::string eventId, std::string data = {});
  // Waits until every answer made so far has been delivered (not while held).
  void WaitForAnswers();

  std::vector<ShowCall> Shows() const;
  std::vector<Delivery> Deliveries() const;
  int HideBannerCalls() const;
  int UnloadBannerCalls() const;
  // The banner the view has loaded (shown and neither unloaded nor replaced); empty if none.
  std::string LoadedBanner() const;
  // How often SetAdEventListener was called on `view`.
  int ListenerSets(WebView view) const;

  // The creative's path in a content JSON; empty when the text names none.
  static std::string ContentPathOf(const std::string& contentJson);

 private:
  struct Answer {
    WebView view;
    PluginEvent event;
    std::string adId;
    // Delivered only once the view's listener has been set this many times: a full-screen
    // view answers its show to the listener set right after it.
    int listenerSetsNeeded = 0;
  };
  // With the lock held: the first answer can go now.
  bool FrontReady() const;

  void OnShow(WebView view, std::string identifier, std::string hostPagePath, std::string contentJson);
  void OnSetListener(WebView view, std::shared_ptr<JavaObject> listener);
  void OnHideBanner();
  void OnUnloadBanner();
  void Enqueue(std::vector<Answer> answers);
  void Run();
  void Deliver(const Answer& answer, int thread);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::shared_ptr<JavaObject> listeners_[3];
  int listenerSets_[3] = {0, 0, 0};
  std::vector<PluginEvent> scripts_[3];
  std::vector<ShowCall> shows_;
  std::vector<Delivery> deliveries_;
  std::deque<Answer> pending_;
  int delivering_ = 0;
  int threadsStarted_ = 0;
  bool held_ = false;
  bool stopping_ = false;
  DeliveryThreads threads_ = DeliveryThreads::One;
  std::string loadedBanner_;
  int hideBannerCalls_ = 0;
  int unloadBannerCalls_ = 0;
  std::thread worker_;
};

}  // namespace android::plugins
