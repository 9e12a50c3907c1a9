// PrivacyPopupPlugin: records the popup's texts and sends the closing message.
#include "platform/android/plugins/privacy_popup_plugin.h"

#include "base/main_thread_queue.h"
#include "platform/android/java_runtime.h"
#include "platform/engine/message_delivery.h"
#include "platform/engine/time.h"

namespace android::plugins {

std::shared_ptr<PrivacyPopupPlugin> PrivacyPopupPlugin::Install(JavaRuntime& runtime) {
  // Must be owned by a shared_ptr, because ScheduleAutoClose calls weak_from_this.
  auto plugin = std::make_shared<PrivacyPopupPlugin>();
  // The length of this signature has to match the eight arguments OnShow's record is built from
  // below.
  std::vector<JavaParam> eight(8, JavaParam::String());
  runtime.DefineClass(kClassName)
      .StaticMethod("ConfigureTosAndPrivacyPolicyPopup", JavaType::Void, {JavaParam::Boolean()},
                    [plugin](const JavaArgs& a) {
                      std::lock_guard lock(plugin->mutex_);
                      plugin->configureCalls_.push_back(Arg<bool>(a, 0));
                      return JavaValue();
                    })
      .StaticMethod("ShowTosAndPrivacyPolicyPopup", JavaType::Void, eight, [plugin](const JavaArgs& a) {
        plugin->OnShow({Arg<std::string>(a, 0), Arg<std::string>(a, 1), Arg<std::string>(a, 2), Arg<std::string>(a, 3),
                        Arg<std::string>(a, 4), Arg<std::string>(a, 5), Arg<std::string>(a, 6),
                        Arg<std::string>(a, 7)});
        return JavaValue();
      });
  return plugin;
}

std::vector<bool> PrivacyPopupPlugin::ConfigureCalls() const {
  std::lock_guard lock(mutex_);
  return configureCalls_;
}

std::vector<PrivacyPopupPlugin::Shown> PrivacyPopupPlugin::Shows() const {
  std::lock_guard lock(mutex_);
  return shows_;
}

bool PrivacyPopupPlugin::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void PrivacyPopupPlugin::SetAutoClose(std::optional<double> seconds) {
  std::lock_guard lock(mutex_);
  autoClose_ = seconds;
}

// The flag is flipped under the lock, so of two threads closing the same popup only one returns
// true and sends the message. The message goes out after the lock is released, because the mutex
// is not recursive and code reached from the send may ask the plugin for its state.
bool PrivacyPopupPlugin::Close() {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    open_ = false;
  }
  engine::SendMessageToObject(kReceiverObjectName, kClosedMessage, "");
  return true;
}

void PrivacyPopupPlugin::OnShow(Shown shown) {
  std::optional<double> delay;
  int generation = 0;
  {
    std::lock_guard lock(mutex_);
    shows_.push_back(std::move(shown));
    open_ = true;
    // A show while another popup is open leaves open_ true and takes a new number, so one Close()
    // ends both and the earlier automatic close becomes stale.
    generation = ++generation_;
    // Copied at show time: a later SetAutoClose affects later popups, not this one. Shown at 10.0
    // with a delay of 2.5, the popup is due at 12.5.
    delay = autoClose_;
  }
  if (delay) ScheduleAutoClose(engine::Time::realtimeSinceStartupAsDouble() + *delay, generation);
}

void PrivacyPopupPlugin::ScheduleAutoClose(double due, int generation) {
  // Checked once per pump (once per frame) until due; weak holds let the plugin and the
  // engine go.
  base::MainThreadQueue::Handle queue = base::MainThreadQueue::CurrentHandle();
  std::weak_ptr<PrivacyPopupPlugin> weak = weak_from_this();
  queue.Post([weak, due, generation] {
    auto self = weak.lock();
    if (!self) return;
    {
      std::lock_guard lock(self->mutex_);
      // Stops without posting again once the popup is closed or replaced. If show 1 is closed by
      // hand and show 2 opens before show 1 was due, the check carrying 1 finds 2 here and ends,
      // leaving show 2 to its own check.
      if (!self->open_ || self->generation_ != generation) return;
    }
    // Runs outside the lock above, since Close() takes the same mutex.
    if (engine::Time::realtimeSinceStartupAsDouble() >= due) {
      self->Close();
    } else {
      self->ScheduleAutoClose(due, generation);
    }
  });
}

}  // namespace android::plugins
