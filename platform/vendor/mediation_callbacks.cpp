// The mediation SDK's callback bridge: any thread in, the main thread out, in sending order.
#include "platform/vendor/mediation_callbacks.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "base/main_thread_queue.h"

namespace vendor {

namespace {

// The bridge's queue. One drain is posted to the main thread at a time; it raises every
// queued callback in order, including those that arrive while it runs, so the order of
// sending is the order of raising. A drain that the main-thread queue drops unrun (the
// engine went away) gives up its turn, so the next Send posts again.
struct Bridge {
  std::mutex mutex;
  std::deque<MediationCallback> queue;
  bool drainPosted = false;
  std::atomic<std::uint64_t> delivered{0};
};

Bridge& TheBridge() {
  static Bridge bridge;
  return bridge;
}

struct DrainTurn {
  bool ran = false;
  ~DrainTurn() {
    if (ran) return;
    Bridge& bridge = TheBridge();
    std::lock_guard lock(bridge.mutex);
    bridge.drainPosted = false;
  }
};

void Raise(const MediationCallback& c) {
  using Kind = MediationCallback::Kind;
  if (c.kind == Kind::SdkInitialized) {
    MediationCallbacks::SdkInitialized(c.configuration);
    return;
  }
  MediationAdCallbacks& events = MediationCallbacks::Of(c.format);
  switch (c.kind) {
    case Kind::Loaded: events.Loaded(c.adUnitId, c.adInfo); break;
    case Kind::LoadFailed: events.LoadFailed(c.adUnitId, c.error); break;
    case Kind::Displayed: events.Displayed(c.adUnitId, c.adInfo); break;
    case Kind::DisplayFailed: events.DisplayFailed(c.adUnitId, c.error, c.adInfo); break;
    case Kind::Clicked: events.Clicked(c.adUnitId, c.adInfo); break;
    case Kind::Hidden: events.Hidden(c.adUnitId, c.adInfo); break;
    case Kind::RewardReceived: events.RewardReceived(c.adUnitId, c.reward, c.adInfo); break;
    case Kind::RevenuePaid: events.RevenuePaid(c.adUnitId, c.adInfo); break;
    case Kind::SdkInitialized: break;
  }
}

void Drain(DrainTurn& turn) {
  turn.ran = true;
  Bridge& bridge = TheBridge();
  for (;;) {
    MediationCallback next;
    {
      std::lock_guard lock(bridge.mutex);
      if (bridge.queue.empty()) {
        bridge.drainPosted = false;
        return;
      }
      next = std::move(bridge.queue.front());
      bridge.queue.pop_front();
    }
    bridge.delivered.fetch_add(1, std::memory_order_relaxed);
    // Raised without the lock: a handler may call the SDK, which may send again.
    Raise(next);
  }
}

}  // namespace

MediationAdCallbacks& MediationCallbacks::Interstitial() {
  static MediationAdCallbacks events;
  return events;
}

MediationAdCallbacks& MediationCallbacks::Rewarded() {
  static MediationAdCallbacks events;
  return events;
}

MediationAdCallbacks& MediationCallbacks::Banner() {
  static MediationAdCallbacks events;
  return events;
}

MediationAdCallbacks& MediationCallbacks::RewardedInterstitial() {
  static MediationAdCallbacks events;
  return events;
}

MediationAdCallbacks& MediationCallbacks::Of(MediationAdFormat format) {
  switch (format) {
    case MediationAdFormat::Rewarded: return Rewarded();
    case MediationAdFormat::Banner: return Banner();
    case MediationAdFormat::RewardedInterstitial: return RewardedInterstitial();
    case MediationAdFormat::Interstitial: break;
  }
  return Interstitial();
}

void MediationCallbacks::Send(MediationCallback callback) {
  Bridge& bridge = TheBridge();
  base::MainThreadQueue* main = base::MainThreadQueue::Current();
  if (main == nullptr) return;
  std::lock_guard lock(bridge.mutex);
  bridge.queue.push_back(std::move(callback));
  if (bridge.drainPosted) return;
  bridge.drainPosted = true;
  // Posted under the lock, so no later Send can slip a drain of its own in before this one.
  main->Post([turn = std::make_shared<DrainTurn>()] { Drain(*turn); });
}

std::size_t MediationCallbacks::Pending() {
  Bridge& bridge = TheBridge();
  std::lock_guard lock(bridge.mutex);
  return bridge.queue.size();
}

void MediationCallbacks::DropPending() {
  Bridge& bridge = TheBridge();
  std::lock_guard lock(bridge.mutex);
  bridge.queue.clear();
}

std::uint64_t MediationCallbacks::Delivered() { return TheBridge().delivered.load(std::memory_order_relaxed); }

std::string FormatName(MediationAdFormat format) {
  switch (format) {
    case MediationAdFormat::Interstitial: return "Interstitial";
    case MediationAdFormat::Rewarded: return "Rewarded";
    case MediationAdFormat::Banner: return "Banner";
    case MediationAdFormat::RewardedInterstitial: return "RewardedInterstitial";
  }
  return "Unknown";
}

std::string KindName(MediationCallback::Kind kind) {
  using Kind = MediationCallback::Kind;
  switch (kind) {
    case Kind::SdkInitialized: return "SdkInitialized";
    case Kind::Loaded: return "Loaded";
    case Kind::LoadFailed: return "LoadFailed";
    case Kind::Displayed: return "Displayed";
    case Kind::DisplayFailed: return "DisplayFailed";
    case Kind::Clicked: return "Clicked";
    case Kind::Hidden: return "Hidden";
    case Kind::RewardReceived: return "RewardReceived";
    case Kind::RevenuePaid: return "RevenuePaid";
  }
  return "Unknown";
}

}  // namespace vendor
