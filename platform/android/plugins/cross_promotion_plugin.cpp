// CrossPromotionPlugin: records shows, checks their files and answers in order on a plugin
// thread.
#include "platform/android/plugins/cross_promotion_plugin.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/android/java_runtime.h"
#include "platform/engine/debug.h"

namespace android::plugins {

namespace {

// Gives the slot of a view in the arrays of three: Interstitial 0, Rewarded 1, Banner 2. A further
// view in the enum needs larger arrays.
int Index(WebView view) { return static_cast<int>(view); }

bool IsFile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  // The overload with an error code reports an unreadable path as false instead of throwing. A
  // directory is false too.
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

CrossPromotionPlugin::CrossPromotionPlugin() {
  for (auto& script : scripts_) script = {{"shown", "true"}};
  // Started last, when the scripts are filled in, because the worker takes answers as soon as it
  // runs.
  worker_ = std::thread([this] { Run(); });
}

// Answers still queued are dropped: Run checks stopping_ before it takes the next one. A delivery
// already under way is finished first, since join waits for it.
CrossPromotionPlugin::~CrossPromotionPlugin() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    held_ = false;
  }
  changed_.notify_all();
  worker_.join();
}

std::shared_ptr<CrossPromotionPlugin> CrossPromotionPlugin::Install(JavaRuntime& runtime) {
  auto plugin = std::make_shared<CrossPromotionPlugin>();
  // The class definitions hold the plugin weakly: the runtime keeps them until its next
  // Reset, and a plugin thread must never be the one that destroys its own plugin.
  std::weak_ptr<CrossPromotionPlugin> weak = plugin;
  const std::vector<JavaParam> three(3, JavaParam::String());
  const std::vector<JavaParam> listener{JavaParam::Object(kListenerInterface)};
  // Makes the handler for one view, so the three Show methods share one body. The locked pointer
  // keeps the plugin alive during the call; once the plugin is gone, the call does nothing.
  auto show = [weak](WebView view) {
    return [weak, view](const JavaArgs& a) {
      if (auto self = weak.lock()) self->OnShow(view, Arg<std::string>(a, 0), Arg<std::string>(a, 1), Arg<std::string>(a, 2));
      return JavaValue();
    };
  };
  auto setListener = [weak](WebView view) {
    return [weak, view](const JavaArgs& a) {
      if (auto self = weak.lock()) self->OnSetListener(view, Arg<JavaObjectPtr>(a, 0));
      return JavaValue();
    };
  };
  runtime.DefineClass(kInterstitialClass)
      .StaticMethod("ShowInterstitial", JavaType::Void, three, show(WebView::Interstitial))
      .StaticMethod("SetAdEventListener", JavaType::Void, listener, setListener(WebView::Interstitial));
  runtime.DefineClass(kRewardedClass)
      .StaticMethod("ShowRewarded", JavaType::Void, three, show(WebView::Rewarded))
      .StaticMethod("SetAdEventListener", JavaType::Void, listener, setListener(WebView::Rewarded));
  runtime.DefineClass(kBannerClass)
      .StaticMethod("SetAdEventListener", JavaType::Void, listener, setListener(WebView::Banner))
      .StaticMethod("ShowBanner", JavaType::Void, three, show(WebView::Banner))
      .StaticMethod("HideBanner", JavaType::Void, {}, [weak](const JavaArgs&) {
        if (auto self = weak.lock()) self->OnHideBanner();
        return JavaValue();
      })
      .StaticMethod("UnloadBanner", JavaType::Void, {}, [weak](const JavaArgs&) {
        if (auto self = weak.lock()) self->OnUnloadBanner();
        return JavaValue();
      });
  return plugin;
}

void CrossPromotionPlugin::SetShowScript(WebView view, std::vector<PluginEvent> events) {
  std::lock_guard lock(mutex_);
  // OnShow copies the script into its answers, so a change affects later shows and not answers
  // already queued.
  scripts_[Index(view)] = std::move(events);
}

void CrossPromotionPlugin::SetDeliveryThreads(DeliveryThreads threads) {
  std::lock_guard lock(mutex_);
  // Run reads this for each answer it takes, so the change also applies to answers already
  // waiting.
  threads_ = threads;
}

void CrossPromotionPlugin::Hold() {
  std::lock_guard lock(mutex_);
  // Stops the next answer from being taken; one already being delivered goes on.
  held_ = true;
}

void CrossPromotionPlugin::Release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  changed_.notify_all();
}

void CrossPromotionPlugin::Send(WebView view, std::string adId, std::string eventId, std::string data) {
  // listenerSetsNeeded stays 0 here, so a sent event doesn't wait for a listener to be set, but it
  // still queues behind earlier answers.
  Enqueue({{view, {std::move(eventId), std::move(data)}, std::move(adId)}});
}

// Must not be called from a listener: delivering_ is then at least 1 and can't fall to 0 until
// that listener returns.
void CrossPromotionPlugin::WaitForAnswers() {
  std::unique_lock lock(mutex_);
  // An answer that waits for a listener nobody sets would wait for ever: that counts as idle.
  changed_.wait(lock, [&] { return delivering_ == 0 && (held_ || pending_.empty() || !FrontReady()); });
}

std::vector<CrossPromotionPlugin::ShowCall> CrossPromotionPlugin::Shows() const {
  std::lock_guard lock(mutex_);
  return shows_;
}

std::vector<CrossPromotionPlugin::Delivery> CrossPromotionPlugin::Deliveries() const {
  std::lock_guard lock(mutex_);
  return deliveries_;
}

int CrossPromotionPlugin::HideBannerCalls() const {
  std::lock_guard lock(mutex_);
  return hideBannerCalls_;
}

int CrossPromotionPlugin::UnloadBannerCalls() const {
  std::lock_guard lock(mutex_);
  return unloadBannerCalls_;
}

std::string CrossPromotionPlugin::LoadedBanner() const {
  std::lock_guard lock(mutex_);
  return loadedBanner_;
}

int CrossPromotionPlugin::ListenerSets(WebView view) const {
  std::lock_guard lock(mutex_);
  return listenerSets_[Index(view)];
}

std::string CrossPromotionPlugin::ContentPathOf(const std::string& contentJson) {
  const std::string key = std::string("\"") + kAssetPathKey + "\"";
  std::size_t i = contentJson.find(key);
  if (i == std::string::npos) return {};
  i += key.size();
  auto skipSpace = [&] {
    while (i < contentJson.size() && (contentJson[i] == ' ' || contentJson[i] == '\t' || contentJson[i] == '\n' || contentJson[i] == '\r')) ++i;
  };
  skipSpace();
  if (i >= contentJson.size() || contentJson[i] != ':') return {};
  ++i;
  skipSpace();
  if (i >= contentJson.size() || contentJson[i] != '"') return {};
  std::string path;
  for (++i; i < contentJson.size(); ++i) {
    const char c = contentJson[i];
    if (c == '"') return path;
    if (c != '\\') {
      path += c;
      continue;
    }
    if (++i >= contentJson.size()) return {};
    switch (contentJson[i]) {
      case '"': path += '"'; break;
      case '\\': path += '\\'; break;
      case '/': path += '/'; break;
      case 'n': path += '\n'; break;
      case 't': path += '\t'; break;
      default: return {};  // no path needs more than these
    }
  }
  return {};  // unterminated
}

void CrossPromotionPlugin::OnShow(WebView view, std::string identifier, std::string hostPagePath,
                                  std::string contentJson) {
  ShowCall call{view, identifier, hostPagePath, contentJson, ContentPathOf(contentJson), false};
  // Checked before the lock is taken, so slow disk access doesn't hold up other threads.
  call.filesExist = IsFile(call.hostPagePath) && IsFile(call.contentPath);
  std::vector<Answer> answers;
  {
    std::lock_guard lock(mutex_);
    if (view == WebView::Banner) {
      // With "a" loaded, showing "b" queues "override" for "a" ahead of the answers for "b".
      // Showing "a" again queues no override.
      if (!loadedBanner_.empty() && loadedBanner_ != identifier)
        answers.push_back({view, {"override", ""}, loadedBanner_});
      loadedBanner_ = identifier;
    }
    // A full-screen view set up twice before gets 3 here, so its answers wait for the next
    // SetAdEventListener call. A banner gets 0 and doesn't wait.
    const int needed = view == WebView::Banner ? 0 : listenerSets_[Index(view)] + 1;
    if (!call.filesExist) {
      answers.push_back({view, {"shown", "false"}, identifier, needed});
    } else {
      for (const PluginEvent& event : scripts_[Index(view)]) answers.push_back({view, event, identifier, needed});
    }
    shows_.push_back(std::move(call));
  }
  // Called after the lock is released, because Enqueue locks the same non-recursive mutex.
  Enqueue(std::move(answers));
}

void CrossPromotionPlugin::OnSetListener(WebView view, std::shared_ptr<JavaObject> listener) {
  {
    std::lock_guard lock(mutex_);
    listeners_[Index(view)] = std::move(listener);
    // Counts each call, even one that passes null. The worker may be waiting for this count, hence
    // the notification below.
    ++listenerSets_[Index(view)];
  }
  changed_.notify_all();
}

// Looks only at the first answer, so one waiting for its listener also holds back those of other
// views behind it. That keeps the order.
bool CrossPromotionPlugin::FrontReady() const {
  if (held_ || pending_.empty()) return false;
  const Answer& front = pending_.front();
  return listenerSets_[Index(front.view)] >= front.listenerSetsNeeded;
}

void CrossPromotionPlugin::OnHideBanner() {
  std::string banner;
  {
    std::lock_guard lock(mutex_);
    ++hideBannerCalls_;
    // The banner stays loaded, so hiding it again answers again.
    banner = loadedBanner_;
  }
  if (!banner.empty()) Send(WebView::Banner, banner, "hidden");
}

void CrossPromotionPlugin::OnUnloadBanner() {
  std::string banner;
  {
    std::lock_guard lock(mutex_);
    ++unloadBannerCalls_;
    // Clears the loaded banner in the same step, so a second unload is counted but answers
    // nothing.
    banner = std::exchange(loadedBanner_, std::string());
  }
  if (!banner.empty()) Send(WebView::Banner, banner, "unloaded");
}

void CrossPromotionPlugin::Enqueue(std::vector<Answer> answers) {
  if (answers.empty()) return;
  {
    std::lock_guard lock(mutex_);
    for (Answer& answer : answers) pending_.push_back(std::move(answer));
  }
  changed_.notify_all();
}

void CrossPromotionPlugin::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || FrontReady(); });
    if (stopping_) return;
    Answer answer = std::move(pending_.front());
    pending_.pop_front();
    // Raised before the lock is released; otherwise WaitForAnswers could see an empty queue and
    // return while this answer is still on its way.
    ++delivering_;
    const DeliveryThreads threads = threads_;
    const int thread = threads == DeliveryThreads::One ? 0 : ++threadsStarted_;
    // Deliver takes the lock itself, possibly on another thread, so it must be free here.
    lock.unlock();
    if (threads == DeliveryThreads::One) {
      Deliver(answer, thread);
    } else {
      // A thread of its own for this answer; the next starts only after it, so the order holds.
      std::thread([this, &answer, thread] { Deliver(answer, thread); }).join();
    }
    lock.lock();
    --delivering_;
    changed_.notify_all();
  }
}

void CrossPromotionPlugin::Deliver(const Answer& answer, int thread) {
  std::shared_ptr<JavaObject> listener;
  {
    std::lock_guard lock(mutex_);
    listener = listeners_[Index(answer.view)];
    // Recorded before the listener is called, and also when there is none.
    deliveries_.push_back(
        {answer.view, answer.adId, answer.event.eventId, answer.event.data, thread, listener != nullptr});
  }
  if (!listener) return;  // a view that nobody listens to drops its events
  try {
    // Called without the lock, so the listener may call back into the plugin, for example Send.
    // The local shared pointer keeps it alive if another listener is set meanwhile.
    listener->Invoke("OnAdEventReceived", {answer.adId, answer.event.eventId, answer.event.data});
  } catch (...) {
    engine::Debug::LogUnhandledException("the answer of the native plugin WebViewAdEventListener",
                                         std::current_exception());
  }
}

}  // namespace android::plugins
