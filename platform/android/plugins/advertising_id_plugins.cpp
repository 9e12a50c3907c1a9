// The advertising-identifier plugin stand-ins.
#include "platform/android/plugins/advertising_id_plugins.h"

#include "platform/android/java_runtime.h"

namespace android::plugins {

// Registers two scripted plugin classes with the Java runtime and turns each request into a later
// call on the caller's listener object. A request body captures the listener in a small lambda and
// passes it to Answer, which counts the request and hands the delivery to the scheduler under the
// mode set at that moment. Counts, mode and scripted answer live in one shared state, and its
// mutex is released before a listener is called.
void ScriptedIdentifierPlugin::SetAnswer(AdvertisingIdAnswer answer) {
  std::lock_guard lock(state_->mutex);
  state_->answer = std::move(answer);
}

void ScriptedIdentifierPlugin::SetMode(AnswerMode mode) {
  std::lock_guard lock(state_->mutex);
  state_->mode = mode;
}

int ScriptedIdentifierPlugin::RequestCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

int ScriptedIdentifierPlugin::AnswerCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->answers;
}

void ScriptedIdentifierPlugin::CountRequest() {
  std::lock_guard lock(state_->mutex);
  ++state_->requests;
}

void ScriptedIdentifierPlugin::Answer(std::function<void(const AdvertisingIdAnswer&)> deliver) {
  std::shared_ptr<State> state = state_;
  AnswerMode mode;
  {
    // The lock has to end before Schedule: with Immediately the answer runs on this thread and
    // locks the same non-recursive mutex.
    std::lock_guard lock(state->mutex);
    ++state->requests;
    mode = state->mode;
  }
  // The answer holds the shared state and the listener, never the plugin.
  scheduler_.Schedule(mode, [state, deliver = std::move(deliver)] {
    AdvertisingIdAnswer answer;
    {
      std::lock_guard lock(state->mutex);
      answer = state->answer;
      // Counted before the listener is called, so an answer whose listener throws still counts.
      // Under Never the request count rises and this one does not.
      ++state->answers;
    }
    deliver(answer);
  });
}

std::shared_ptr<AdvertisingIdPlugin> AdvertisingIdPlugin::Install(JavaRuntime& runtime) {
  auto plugin = std::make_shared<AdvertisingIdPlugin>();
  // The class body holds the plugin; the runtime keeps it until Reset.
  runtime.DefineClass(kClassName)
      .StaticMethod("fetchAdvertisingIdInfo", JavaType::Void, {JavaParam::Object(kListenerInterface)},
                    [plugin](const JavaArgs& a) {
                      JavaObjectPtr listener = Arg<JavaObjectPtr>(a, 0);
                      if (!listener) throw AndroidJavaException("java.lang.NullPointerException", "listener is null");
                      plugin->Answer([listener](const AdvertisingIdAnswer& answer) {
                        // Methods are matched by exact argument types, so the order matters:
                        // boolean, string, string here, but string, string, boolean in the other
                        // plugin.
                        listener->Invoke("AdvertisingIdInfoReceived",
                                         {answer.limitAdTracking, answer.id, answer.errorMessage});
                      });
                      return JavaValue();
                    });
  return plugin;
}

std::shared_ptr<NativeAdvertisementsPlugin> NativeAdvertisementsPlugin::Install(JavaRuntime& runtime) {
  auto plugin = std::make_shared<NativeAdvertisementsPlugin>();
  // getInstance returns this one object each time, which is how a listener stored on it is found
  // by a later determineAdvertisingInfo.
  auto instance = std::make_shared<JavaObject>(kClassName);
  runtime.DefineClass(kClassName)
      .StaticMethod("getInstance", JavaType::Object, {}, [instance](const JavaArgs&) { return JavaValue(instance); })
      .Method("setVessenProxyListener", JavaType::Void, {JavaParam::Object(kListenerInterface)},
              [](JavaObject& self, const JavaArgs& a) {
                self.SetField("listener", a[0]);
                return JavaValue();
              })
      .Method("determineAdvertisingInfo", JavaType::Void, {}, [plugin](JavaObject& self, const JavaArgs&) {
        JavaObjectPtr listener;
        // GetField throws for a field that was never set, so a request made before any listener
        // was stored must be caught here first.
        if (self.HasField("listener")) {
          JavaValue v = self.GetField("listener");
          if (auto* o = std::get_if<JavaObjectPtr>(&v)) listener = *o;
        }
        if (!listener) {
          plugin->CountRequest();  // nobody to tell
          return JavaValue();
        }
        plugin->Answer([listener](const AdvertisingIdAnswer& answer) {
          listener->Invoke("onAdvertisingIdentifierStatusReceived",
                           {answer.id, answer.errorMessage, answer.limitAdTracking});
        });
        return JavaValue();
      });
  return plugin;
}

}  // namespace android::plugins
