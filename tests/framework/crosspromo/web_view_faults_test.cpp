// The cross-promotion web view misbehaving while an interstitial is up: it never answers the
// show, answers everything twice, answers after the ad has ended or after the framework has
// stopped, or answers each event from a new thread. The table is the one place that says
// what the caller hears in each case (docs/reliability.md repeats it). The plugin always
// calls back from threads of its own, hence "Thread" in the test's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cross_promo_fixture.h"
#include "framework/core/thread_utility.h"
#include "framework/crosspromo/interstitial.h"

namespace crosspromo_test {
namespace {

using android::plugins::CrossPromotionPlugin;
using android::plugins::WebView;
using Pellago::Utility::ThreadUtility;
using Events = std::vector<std::string>;
using Script = std::vector<CrossPromotionPlugin::PluginEvent>;

struct WebViewFault {
  const char* name;
  CrossPromotionPlugin::DeliveryThreads threads;
  // What the view answers to the show ...
  Script answers;
  // ... and what it sends once those were handled (the ad has ended by then, or not).
  Script later;
  // Whether the framework stops before `later` arrives and starts again after it: the events
  // wait for the main thread's dispatch, which the next start runs before the new service
  // has its controllers.
  bool stopFirst = false;
  // What the caller hears, the impressions offered to the targets, and the lines logged (a
  // line as often as it is listed).
  Events heard;
  std::size_t impressions;
  std::vector<std::string> lines;
};

TEST_F(CrossPromoServiceTest, ThreadEachMisbehaviourOfTheWebViewIsHeardOnceOnTheMainThreadOrLogged) {
  using Threads = CrossPromotionPlugin::DeliveryThreads;
  const std::vector<WebViewFault> faults = {
      {"never answers", Threads::One, {}, {}, false, {}, 0, {}},
      {"answers everything twice",
       Threads::One,
       {{"shown", "true"}, {"shown", "true"}, {"click", ""}, {"click", ""}, {"hidden", ""}, {"hidden", ""}},
       {},
       false,
       {"Shown", "Shown", "Clicked", "Clicked", "Hidden"},
       1,
       {"Received a 'hidden' event for interstitial which is no longer available."}},
      {"answers after the ad ended",
       Threads::One,
       {{"shown", "true"}, {"hidden", ""}},
       {{"click", ""}, {"hidden", ""}},
       false,
       {"Shown", "Hidden"},
       1,
       {"Received a 'clicked' event for interstitial which is no longer available.",
        "Received a 'hidden' event for interstitial which is no longer available."}},
      {"answers after the framework stopped",
       Threads::One,
       {{"shown", "true"}},
       {{"click", ""}, {"hidden", ""}},
       true,
       {"Shown"},
       1,
       {"[CP] Interstitial event received, but the controller is not set!",
        "[CP] Interstitial event received, but the controller is not set!"}},
      {"answers each event from a new thread",
       Threads::NewPerAnswer,
       {{"shown", "true"}, {"click", ""}, {"hidden", ""}},
       {},
       false,
       {"Shown", "Clicked", "Hidden"},
       1,
       {}},
  };
  RecordingClickTarget::answer = TargetAnswer::Accept;
  for (const WebViewFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    ASSERT_TRUE(Start());
    Fill(AdUnit::Interstitial, Entries({"a"}));
    RecordingImpressionTarget::Reset();
    plugins.crossPromotion->SetDeliveryThreads(fault.threads);
    plugins.crossPromotion->SetShowScript(WebView::Interstitial, fault.answers);
    const std::size_t deliveriesBefore = plugins.crossPromotion->Deliveries().size();
    logs.Clear();

    auto ad = service->GetAd<Interstitial>();
    ASSERT_NE(ad, nullptr);
    struct Seen {
      Events events;
      bool allOnMainThread = true;
      void Note(std::string what) {
        allOnMainThread = allOnMainThread && ThreadUtility::IsMainThread();
        events.push_back(std::move(what));
      }
    } seen;
    ad->Shown.Subscribe([&] { seen.Note("Shown"); });
    ad->Hidden.Subscribe([&] { seen.Note("Hidden"); });
    ad->ShowFailed.Subscribe([&] { seen.Note("ShowFailed"); });
    ad->Clicked.Subscribe([&] { seen.Note("Clicked"); });
    const std::string id = ad->Identifier();
    ad->Show();
    Settle();
    Ticks(3);
    if (fault.stopFirst) StopCore();
    for (const auto& event : fault.later) plugins.crossPromotion->Send(WebView::Interstitial, id, event.eventId, event.data);
    plugins.crossPromotion->WaitForAnswers();
    if (fault.stopFirst) {
      ASSERT_TRUE(Start());
    }
    Settle();
    Ticks(3);

    EXPECT_EQ(seen.events, fault.heard);
    EXPECT_TRUE(seen.allOnMainThread);
    EXPECT_EQ(RecordingImpressionTarget::Offered().size(), fault.impressions);
    for (const std::string& line : fault.lines)
      EXPECT_EQ(logs.Count(line), static_cast<std::size_t>(std::count(fault.lines.begin(), fault.lines.end(), line))) << line;
    EXPECT_TRUE(logs.Texts(engine::LogType::Exception).empty());
    if (fault.threads == Threads::NewPerAnswer) {
      std::set<int> threads;
      const auto deliveries = plugins.crossPromotion->Deliveries();
      for (std::size_t i = deliveriesBefore; i < deliveries.size(); ++i) threads.insert(deliveries[i].thread);
      EXPECT_EQ(threads.size(), fault.answers.size()) << "each answer came on a thread of its own";
    }
    ad.reset();
    StopCore();
    Tick();
  }
}

}  // namespace
}  // namespace crosspromo_test
