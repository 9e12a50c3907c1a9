/*
 * Moves plugin events from the calling thread to the main one, and reads the plugin's flag texts.
 * The proxy base routes the Java method by name to OnAdEventReceived, which queues a call of the
 * delegate.
 */
#include "framework/crosspromo/android_callback_handler.h"

#include <utility>

#include "base/text.h"
#include "framework/core/thread_utility.h"

namespace Pellago::CrossPromo {

AndroidCallbackHandler::AndroidCallbackHandler(AndroidAdEventReceivedDelegate onAdEventReceived)
    : android::AndroidJavaProxy(kListenerInterface), onAdEventReceived_(std::move(onAdEventReceived)) {
  OnCall<std::string, std::string, std::string>(
      "OnAdEventReceived", [this](std::string adId, std::string eventId, std::string data) {
        OnAdEventReceived(std::move(adId), std::move(eventId), std::move(data));
      });
}

void AndroidCallbackHandler::OnAdEventReceived(std::string adId, std::string eventId, std::string data) {
  if (!onAdEventReceived_) return;
  // Queued even on the main thread, so that an event never overtakes one queued before it.
  Utility::ThreadUtility::AddAwaitingCallback(
      [handler = onAdEventReceived_, adId = std::move(adId), eventId = std::move(eventId), data = std::move(data)] {
        // Works on copies of the delegate and the three texts, so it does not need this object to
        // be alive by the time it runs.
        handler(adId, eventId, data);
      });
}

bool ParsePluginFlag(const std::string& data) {
  std::size_t begin = 0, end = data.size();
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (begin < end && space(data[begin])) ++begin;
  while (end > begin && space(data[end - 1])) --end;
  const std::string_view word(data.data() + begin, end - begin);
  if (word.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    // T is 0x54 and becomes 0x74, which is t; so " TRUE " matches once trimmed, while "1" has
    // already failed on its length.
    const char c = static_cast<char>(word[i] | 0x20);  // ASCII letters to lower case
    if (c != "true"[i]) return false;
  }
  return true;
}

}  // namespace Pellago::CrossPromo
