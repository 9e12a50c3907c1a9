// HeldCrossPromoAd: a cross-promotion ad that a mechanism holds, with its handlers on the
// ad's four events.
//
//   held.Hold(ad, {.clicked = ..., .shown = ..., .hidden = ..., .showFailed = ...});
//   held.Release();   // unsubscribes; the caller destroys the ad
//
// The handlers run on the main thread, in the order the ad raised its events (an event
// raised elsewhere is queued through the framework's main-thread dispatch), and only while
// this ad is held: an event that is still on its way when the ad is released is dropped.
//
// Main thread only (the ad's events may come from anywhere).
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "base/event.h"
#include "framework/core/thread_utility.h"
#include "framework/crosspromo/i_ad.h"

template <class Ad = Pellago::CrossPromo::IAd>
class HeldCrossPromoAd {
 public:
  struct Handlers {
    std::function<void()> clicked;
    std::function<void()> shown;
    std::function<void()> hidden;
    std::function<void()> showFailed;
  };

  HeldCrossPromoAd() = default;
  HeldCrossPromoAd(const HeldCrossPromoAd&) = delete;
  HeldCrossPromoAd& operator=(const HeldCrossPromoAd&) = delete;
  ~HeldCrossPromoAd() { Release(); }

  // Holds `ad` (releasing one held before) and subscribes the handlers; null holds nothing.
  void Hold(std::shared_ptr<Ad> ad, Handlers handlers) {
    Release();
    if (!ad) return;
    ad_ = std::move(ad);
    token_ = std::make_shared<char>();
    clicked_ = ad_->Clicked.Subscribe(OnMainThread(std::move(handlers.clicked)));
    shown_ = ad_->Shown.Subscribe(OnMainThread(std::move(handlers.shown)));
    hidden_ = ad_->Hidden.Subscribe(OnMainThread(std::move(handlers.hidden)));
    showFailed_ = ad_->ShowFailed.Subscribe(OnMainThread(std::move(handlers.showFailed)));
  }

  // Unsubscribes the handlers and gives the ad back (null when none was held).
  std::shared_ptr<Ad> Release() {
    if (!ad_) return nullptr;
    ad_->Clicked.Unsubscribe(clicked_);
    ad_->Shown.Unsubscribe(shown_);
    ad_->Hidden.Unsubscribe(hidden_);
    ad_->ShowFailed.Unsubscribe(showFailed_);
    token_.reset();
    return std::exchange(ad_, nullptr);
  }

  Ad* get() const { return ad_.get(); }
  Ad* operator->() const { return ad_.get(); }
  explicit operator bool() const { return ad_ != nullptr; }

 private:
  std::function<void()> OnMainThread(std::function<void()> handler) const {
    return [token = std::weak_ptr<char>(token_), handler = std::move(handler)] {
      Pellago::Utility::ThreadUtility::ExecuteOnMainThread([token, handler] {
        if (token.lock() && handler) handler();
      });
    };
  }

  std::shared_ptr<Ad> ad_;
  std::shared_ptr<char> token_;
  base::Subscription clicked_{};
  base::Subscription shown_{};
  base::Subscription hidden_{};
  base::Subscription showFailed_{};
};
