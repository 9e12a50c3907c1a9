// The app-services wrapper stand-ins.
#include "platform/android/plugins/app_services_plugins.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

namespace android::plugins {

namespace {

// Registers Java classes for analytics, remote configuration and crash reporting whose bodies
// record the calls they receive, and the getters hand out copies of those records. For the first
// two, the listener is kept as a field of the single Java object, looked up on each request and
// answered through a scheduler once the state lock is released. A successful remote fetch copies
// the loaded values over the active ones, which are what the entry list is built from. Installing
// crash reports also replaces the default uncaught-exception handler and keeps the earlier one to
// pass crashes on to.
JavaObjectPtr ListenerOf(JavaObject& self) {
  if (!self.HasField("listener")) return nullptr;
  JavaValue v = self.GetField("listener");
  auto* o = std::get_if<JavaObjectPtr>(&v);
  return o != nullptr ? *o : nullptr;
}

// Writes the field that ListenerOf reads, so both must use the same name. A second call replaces
// the listener for later requests, while answers already scheduled keep the one they captured.
InstanceBody StoreListener() {
  return [](JavaObject& self, const JavaArgs& a) {
    self.SetField("listener", a[0]);
    return JavaValue();
  };
}

}  // namespace

// ----------------------------------------------------------------------------------------
// [SECTION] Analytics
// ----------------------------------------------------------------------------------------

std::shared_ptr<AnalyticsPlugin> AnalyticsPlugin::Install(JavaRuntime& runtime) {
  auto plugin = std::make_shared<AnalyticsPlugin>();
  // The recording bodies need nothing but the state and capture it alone. getAppInstanceId also
  // needs the scheduler, so it captures the plugin, which then lives at least as long as the class
  // definition.
  std::shared_ptr<State> state = plugin->state_;
  auto instance = std::make_shared<JavaObject>(kClassName);
  using P = JavaParam;
  runtime.DefineClass(kClassName)
      .StaticMethod("getInstance", JavaType::Object, {}, [instance](const JavaArgs&) { return JavaValue(instance); })
      .StaticMethod("logEvent", JavaType::Void, {P::String()},
                    [state](const JavaArgs& a) {
                      std::lock_guard lock(state->mutex);
                      // The false here and the true in the overload below tell a call without a
                      // bundle from one whose bundle was empty or null.
                      state->events.push_back({Arg<std::string>(a, 0), false, {}});
                      return JavaValue();
                    })
      .StaticMethod("logEvent", JavaType::Void, {P::String(), P::Object("android.os.Bundle")},
                    [state](const JavaArgs& a) {
                      LoggedEvent e{Arg<std::string>(a, 0), true, {}};
                      // The entries are copied now, so a later Put on the same bundle does not
                      // change the recorded event. This happens before the state lock is taken,
                      // which keeps the bundle's own mutex from being locked inside it.
                      if (auto bundle = std::dynamic_pointer_cast<Bundle>(Arg<JavaObjectPtr>(a, 1)))
                        e.parameters = bundle->Entries();
                      std::lock_guard lock(state->mutex);
                      state->events.push_back(std::move(e));
                      return JavaValue();
                    })
      .StaticMethod("setConsent", JavaType::Void, {P::Boolean()},
                    [state](const JavaArgs& a) {
                      std::lock_guard lock(state->mutex);
                      state->consent.push_back(Arg<bool>(a, 0));
                      return JavaValue();
                    })
      .StaticMethod("setUserId", JavaType::Void, {P::String()},
                    [state](const JavaArgs& a) {
                      std::lock_guard lock(state->mutex);
                      state->userIds.push_back(Arg<std::string>(a, 0));
                      return JavaValue();
                    })
      .StaticMethod("setUserProperty", JavaType::Void, {P::String(), P::String()},
                    [state](const JavaArgs& a) {
                      std::lock_guard lock(state->mutex);
                      // The last value for a name wins, whereas user ids and consent calls are
                      // appended and keep their whole history.
                      state->userProperties[Arg<std::string>(a, 0)] = Arg<std::string>(a, 1);
                      return JavaValue();
                    })
      .Method("setVessenProxyListener", JavaType::Void, {P::Object(kListenerInterface)}, StoreListener())
      .Method("getAppInstanceId", JavaType::Void, {}, [plugin](JavaObject& self, const JavaArgs&) {
        JavaObjectPtr listener = ListenerOf(self);
        std::shared_ptr<State> st = plugin->state_;
        AnswerMode mode;
        {
          std::lock_guard lock(st->mutex);
          ++st->appInstanceIdRequests;
          mode = st->mode;
        }
        // The request has been counted by this point, so AppInstanceIdRequests also includes calls
        // made with no listener set.
        if (!listener) return JavaValue();
        // The id is read when the answer runs, so SetAppInstanceId still affects a held answer.
        // The mode, in contrast, was fixed when the request came in.
        plugin->scheduler_.Schedule(mode, [st, listener] {
          std::string id;
          {
            std::lock_guard lock(st->mutex);
            id = st->appInstanceId;
          }
          listener->Invoke("AppInstanceIdReceived", {id});
        });
        return JavaValue();
      });
  return plugin;
}

std::vector<AnalyticsPlugin::LoggedEvent> AnalyticsPlugin::Events() const {
  std::lock_guard lock(state_->mutex);
  return state_->events;
}

// Names come in the order logged, with repeats kept.
std::vector<std::string> AnalyticsPlugin::EventNames() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (const LoggedEvent& e : state_->events) out.push_back(e.name);
  return out;
}

std::vector<bool> AnalyticsPlugin::ConsentCalls() const {
  std::lock_guard lock(state_->mutex);
  return state_->consent;
}

std::vector<std::string> AnalyticsPlugin::UserIds() const {
  std::lock_guard lock(state_->mutex);
  return state_->userIds;
}

std::map<std::string, std::string> AnalyticsPlugin::UserProperties() const {
  std::lock_guard lock(state_->mutex);
  return state_->userProperties;
}

int AnalyticsPlugin::AppInstanceIdRequests() const {
  std::lock_guard lock(state_->mutex);
  return state_->appInstanceIdRequests;
}

void AnalyticsPlugin::SetAppInstanceId(std::string id) {
  std::lock_guard lock(state_->mutex);
  state_->appInstanceId = std::move(id);
}

void AnalyticsPlugin::SetMode(AnswerMode mode) {
  std::lock_guard lock(state_->mutex);
  state_->mode = mode;
}

// ----------------------------------------------------------------------------------------
// [SECTION] Remote configuration
// ----------------------------------------------------------------------------------------

std::shared_ptr<RemoteConfigPlugin> RemoteConfigPlugin::Install(JavaRuntime& runtime) {
  auto plugin = std::make_shared<RemoteConfigPlugin>();
  auto instance = std::make_shared<JavaObject>(kClassName);
  using P = JavaParam;
  // Defined without members because an entry carries its key and value as object fields, set in
  // getConfigEntries.
  runtime.DefineClass(kEntryClassName);
  runtime.DefineClass(kClassName)
      .StaticMethod("getInstance", JavaType::Object, {}, [instance](const JavaArgs&) { return JavaValue(instance); })
      .Method("setVessenProxyListener", JavaType::Void, {P::Object(kListenerInterface)}, StoreListener())
      .Method("initialize", JavaType::Void, {P::Long()},
              [plugin](JavaObject& self, const JavaArgs& a) {
                JavaObjectPtr listener = ListenerOf(self);
                std::shared_ptr<State> st = plugin->state_;
                AnswerMode mode;
                {
                  std::lock_guard lock(st->mutex);
                  st->initializeCalls.push_back(Arg<std::int64_t>(a, 0));
                  mode = st->initializeMode;
                }
                // Initialization has no failure answer: whatever the recorded argument, a listener
                // is told of success unless the mode withholds it.
                if (listener) plugin->scheduler_.Schedule(mode, [listener] { listener->Invoke("InitializeSucceeded", {}); });
                return JavaValue();
              })
      .Method("fetch", JavaType::Void, {},
              [plugin](JavaObject& self, const JavaArgs&) {
                JavaObjectPtr listener = ListenerOf(self);
                std::shared_ptr<State> st = plugin->state_;
                AnswerMode mode;
                {
                  std::lock_guard lock(st->mutex);
                  ++st->fetches;
                  mode = st->fetchMode;
                }
                if (!listener) return JavaValue();
                plugin->scheduler_.Schedule(mode, [st, listener] {
                  bool ok;
                  {
                    std::lock_guard lock(st->mutex);
                    // Outcome and values are read together when the answer runs. With fetch held
                    // after a=1 was set, then a=2 set and the answer released, a=2 becomes active.
                    // A failed fetch leaves the active values as they were.
                    ok = st->fetchSucceeds;
                    if (ok) st->active = st->values;  // fetched and activated
                  }
                  // Called after the lock is dropped and the values are in place, so a listener
                  // that asks for getConfigEntries at once gets the new values. Under the lock
                  // that call would block on the same mutex.
                  listener->Invoke(ok ? "FetchSucceeded" : "FetchFailed", {});
                });
                return JavaValue();
              })
      .Method("getConfigEntries", JavaType::Object, {}, [plugin](JavaObject&, const JavaArgs&) {
        auto list = std::make_shared<JavaList>();
        // The loop walks a copy, so the state is not locked while the Java objects are built, and
        // a fetch finishing meanwhile cannot change this list.
        for (const auto& [key, value] : plugin->ActiveValues()) {
          auto entry = std::make_shared<JavaObject>(kEntryClassName);
          entry->SetField("key", key);
          entry->SetField("value", value);
          list->Add(JavaObjectPtr(entry));
        }
        return JavaValue(JavaObjectPtr(list));
      });
  return plugin;
}

// Changes what the next successful fetch will activate, not what getConfigEntries returns now.
void RemoteConfigPlugin::SetValues(Values values) {
  std::lock_guard lock(state_->mutex);
  state_->values = std::move(values);
}

namespace {

// Remote values are flat pairs; a nested value is kept as its JSON text. Far deeper than any
// real value, and shallow enough that writing one back out (a recursive walk) is safe.
constexpr int kMaxRemoteConfigDepth = 512;
// Far more than a remote configuration holds; a bigger file is not read at all.
constexpr std::uintmax_t kMaxRemoteConfigBytes = 64u << 20;

// Thrown by the parse callback to abandon the document at once. Switching off the parser's
// exceptions covers its own errors only, so this one still reaches the catch in
// LoadValuesFromFile.
struct TooDeep {};

}  // namespace

// Returns an error text, or nullopt on success. Each error return comes before SetValues, so a
// rejected file leaves the earlier values in place. Loaded values still need a successful fetch to
// become active.
std::optional<std::string> RemoteConfigPlugin::LoadValuesFromFile(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return "cannot open '" + path + "'";
  // A file of exactly 67108864 bytes is accepted, one byte more is not; the message shifts that
  // limit back to 64.
  if (size > kMaxRemoteConfigBytes)
    return "'" + path + "' is larger than " + std::to_string(kMaxRemoteConfigBytes >> 20) + " MiB";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open '" + path + "'";
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // If the file shrank after its size was taken, this cuts off the unread zero bytes, which would
  // otherwise reach the parser as content.
  text.resize(static_cast<std::size_t>(in.gcount()));

  // The document is read into a sorted object (each key costs log n, where an
  // insertion-ordered one costs n), and the file order of the top-level keys is recorded on
  // the way; the depth is checked as each object or array opens.
  std::vector<std::string> order;
  std::unordered_set<std::string> seen;
  auto callback = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    // The root opens at depth 0, so 512 nested containers occupy depths 0 to 511 and pass, and the
    // 513th opens at 512 and is refused.
    if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxRemoteConfigDepth)
      throw TooDeep{};
    // Keys of the root object arrive at depth 1, deeper ones at 2 or more. For {"a":{"b":1}} just
    // a is recorded.
    if (event == Event::key && depth == 1) {
      std::string key = parsed.get<std::string>();
      // A repeated key keeps its first position, while the parsed object keeps its last value:
      // {"a":1,"b":2,"a":3} yields a=3, then b=2.
      if (seen.insert(key).second) order.push_back(std::move(key));
    }
    // Returning false would drop the element from the document, and the lookup of a recorded key
    // below could then fail.
    return true;
  };
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text, callback, /*allow_exceptions=*/false);
  } catch (const TooDeep&) {
    return "'" + path + "' nests values deeper than " + std::to_string(kMaxRemoteConfigDepth) + " levels";
  }
  // With exceptions off, a syntax error is reported as a discarded value; an empty file ends here
  // too.
  if (doc.is_discarded()) return "'" + path + "' is not valid JSON";
  if (!doc.is_object()) return "'" + path + "' does not hold a JSON object of key/value pairs";
  Values values;
  values.reserve(order.size());
  for (std::string& key : order) {
    const nlohmann::json& value = doc.at(key);
    // Strings are stored without their quotes and everything else as compact JSON, so "x" becomes
    // x, 5 becomes 5 and [1, 2] becomes [1,2]. Keys inside a nested object come out sorted, not in
    // file order.
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    values.emplace_back(std::move(key), std::move(text));
  }
  SetValues(std::move(values));
  return std::nullopt;
}

RemoteConfigPlugin::Values RemoteConfigPlugin::ActiveValues() const {
  std::lock_guard lock(state_->mutex);
  return state_->active;
}

// Separate from the fetch mode, so one kind of answer can be held while the other is delivered.
// Requests already scheduled keep the mode they were given.
void RemoteConfigPlugin::SetInitializeMode(AnswerMode mode) {
  std::lock_guard lock(state_->mutex);
  state_->initializeMode = mode;
}

void RemoteConfigPlugin::SetFetchMode(AnswerMode mode) {
  std::lock_guard lock(state_->mutex);
  state_->fetchMode = mode;
}

// Also decides fetches that are still waiting to be answered, since the flag is read at delivery.
void RemoteConfigPlugin::SetFetchSucceeds(bool succeeds) {
  std::lock_guard lock(state_->mutex);
  state_->fetchSucceeds = succeeds;
}

std::vector<std::int64_t> RemoteConfigPlugin::InitializeCalls() const {
  std::lock_guard lock(state_->mutex);
  return state_->initializeCalls;
}

int RemoteConfigPlugin::FetchCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->fetches;
}

// ----------------------------------------------------------------------------------------
// [SECTION] Crash reports
// ----------------------------------------------------------------------------------------

std::shared_ptr<CrashReportPlugin> CrashReportPlugin::Install(JavaRuntime& runtime) {
  auto plugin = std::make_shared<CrashReportPlugin>();
  using P = JavaParam;
  auto builder = runtime.DefineClass(kClassName);
  // The runtime picks a method by its exact argument types, so each value type needs an overload
  // of its own.
  for (const P& valueType : {P::String(), P::Int(), P::Float(), P::Boolean()}) {
    builder.StaticMethod("setCustomKey", JavaType::Void, {P::String(), valueType}, [plugin](const JavaArgs& a) {
      std::lock_guard lock(plugin->mutex_);
      // The value is stored with its Java type, so the int 1 and the string "1" stay distinct.
      // Setting a key again overwrites it.
      plugin->customKeys_[Arg<std::string>(a, 0)] = a[1];
      return JavaValue();
    });
  }
  // Makes a body that appends its first argument to whichever member list is named, since
  // logMessage and setUserId differ in nothing else.
  auto recordText = [plugin](std::vector<std::string> CrashReportPlugin::*list) {
    return [plugin, list](const JavaArgs& a) {
      std::lock_guard lock(plugin->mutex_);
      ((*plugin).*list).push_back(Arg<std::string>(a, 0));
      return JavaValue();
    };
  };
  builder.StaticMethod("logMessage", JavaType::Void, {P::String()}, recordText(&CrashReportPlugin::messages_))
      .StaticMethod("setUserId", JavaType::Void, {P::String()}, recordText(&CrashReportPlugin::userIds_))
      .StaticMethod("logException", JavaType::Void, {P::Object("java.lang.Throwable")},
                    [plugin](const JavaArgs& a) {
                      JavaObjectPtr e = Arg<JavaObjectPtr>(a, 0);
                      std::string message;
                      // A null exception, or one without a string message, is recorded as empty
                      // text, so there is still one entry per logException call.
                      if (e && e->HasField("message")) {
                        JavaValue m = e->GetField("message");
                        if (auto* s = std::get_if<std::string>(&m)) message = *s;
                      }
                      std::lock_guard lock(plugin->mutex_);
                      plugin->exceptions_.push_back(message);
                      return JavaValue();
                    })
      .StaticMethod("setCrashlyticsCollectionEnabled", JavaType::Void, {P::Boolean()}, [plugin](const JavaArgs& a) {
        std::lock_guard lock(plugin->mutex_);
        plugin->collectionEnabled_.push_back(Arg<bool>(a, 0));
        return JavaValue();
      });

  const std::string handlerClass = std::string(kClassName) + "$CrashHandler";
  // Has to be read before SetStatic below. Read afterwards, it would be the new handler itself,
  // and a crash would be forwarded to it without end.
  JavaValue previous = runtime.GetStatic("java.lang.Thread", "defaultUncaughtExceptionHandler");
  runtime.DefineClass(handlerClass, {}, {"java.lang.Thread$UncaughtExceptionHandler"})
      .Method("uncaughtException", JavaType::Void, {P::Object("java.lang.Thread"), P::Object("java.lang.Throwable")},
              [plugin, previous, &runtime](JavaObject&, const JavaArgs& a) {
                {
                  // The lock covers just the recording, so the next handler runs with this mutex
                  // free.
                  std::lock_guard lock(plugin->mutex_);
                  plugin->crashes_.push_back(JavaRuntime::ThrowableMessage(a[1]));
                }
                // An earlier handler gets the same thread and exception, and its result is
                // returned. Without one, this handler is the end of the chain and must record the
                // exception with the runtime itself, or it would be missing from
                // UncaughtExceptions.
                if (const auto* next = std::get_if<JavaObjectPtr>(&previous); next != nullptr && *next != nullptr)
                  return (*next)->Invoke("uncaughtException", a);
                runtime.NoteUncaughtException(a[0], a[1]);
                return JavaValue();
              });
  // Done last, when the handler class and its uncaughtException method are already defined, so an
  // exception arriving right away finds a method to call.
  runtime.SetStatic("java.lang.Thread", "defaultUncaughtExceptionHandler",
                    JavaObjectPtr(std::make_shared<JavaObject>(handlerClass)));
  return plugin;
}

std::map<std::string, JavaValue> CrashReportPlugin::CustomKeys() const {
  std::lock_guard lock(mutex_);
  return customKeys_;
}

std::vector<std::string> CrashReportPlugin::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<std::string> CrashReportPlugin::UserIds() const {
  std::lock_guard lock(mutex_);
  return userIds_;
}

std::vector<std::string> CrashReportPlugin::Exceptions() const {
  std::lock_guard lock(mutex_);
  return exceptions_;
}

// Holds exceptions that reached the uncaught handler; those reported through logException are in
// Exceptions instead.
std::vector<std::string> CrashReportPlugin::Crashes() const {
  std::lock_guard lock(mutex_);
  return crashes_;
}

// One entry per call in order, so the last is the latest setting. The flag is recorded and nothing
// more: messages, keys and crashes are still kept after a false.
std::vector<bool> CrashReportPlugin::CollectionEnabledCalls() const {
  std::lock_guard lock(mutex_);
  return collectionEnabled_;
}

}  // namespace android::plugins
