// AndroidCallbackHandler: the native object the cross-promotion web views call back,
// implementing their listener interface com.ostrevan.crosspromotion.WebViewAdEventListener.
//
// The plugin calls OnAdEventReceived(adId, eventId, data) on a thread of its own. The
// handler never runs the controller's reaction there: every reaction ends in events that
// callers answer with engine calls, so each event is queued for the main thread through
// ThreadUtility's waiting list and handled at its next dispatch, in the order the plugin
// sent them (the list keeps the order it was filled in, whichever threads filled it).
//
// Threads: OnAdEventReceived from any thread; the delegate runs on the main thread.
#pragma once

#include <functional>
#include <string>

#include "platform/android/android_java.h"

namespace Pellago::CrossPromo {

using AndroidAdEventReceivedDelegate =
    std::function<void(const std::string& adId, const std::string& eventId, const std::string& data)>;

class AndroidCallbackHandler : public android::AndroidJavaProxy {
 public:
  static constexpr const char* kListenerInterface = "com.ostrevan.crosspromotion.WebViewAdEventListener";

  explicit AndroidCallbackHandler(AndroidAdEventReceivedDelegate onAdEventReceived);

  void OnAdEventReceived(std::string adId, std::string eventId, std::string data);

 private:
  AndroidAdEventReceivedDelegate onAdEventReceived_;
};

// The plugin's flag texts: true or false in any letter case, white space around them
// allowed; anything else reads as false.
bool ParsePluginFlag(const std::string& data);

}  // namespace Pellago::CrossPromo
