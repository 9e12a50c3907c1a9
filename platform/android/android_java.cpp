// The bridge handles and native proxies.
#include "platform/android/android_java.h"

#include <stdexcept>

namespace android {

JavaValue detail::ToJava(const AndroidJavaObject& value) {
  // A null handle becomes the empty JavaValue, which stands for Java null, not an object value
  // holding a null pointer.
  return value.IsNull() ? JavaValue() : JavaValue(value.Raw());
}

AndroidJavaObject::AndroidJavaObject(JavaObjectPtr object) : object_(std::move(object)) {
  // Empty handles aren't counted, matching the early return in Dispose(), so created and released
  // stay balanced.
  if (object_) JavaRuntime::Instance().NoteHandleCreated(object_->ClassName());
}

AndroidJavaObject& AndroidJavaObject::operator=(AndroidJavaObject&& other) noexcept {
  // Without this check a self-move would dispose the very object it is meant to keep. The move
  // itself changes no counts beyond releasing the old object, as the incoming one was counted when
  // its handle was made.
  if (this != &other) {
    Dispose();
    object_ = std::move(other.object_);
    other.object_.reset();
  }
  return *this;
}

void AndroidJavaObject::Dispose() {
  if (!object_) return;
  // Noted before the reset because the class name is read from the object.
  JavaRuntime::Instance().NoteHandleReleased(object_->ClassName());
  object_.reset();
}

JavaObject& AndroidJavaObject::Require() const {
  if (!object_) throw std::logic_error("the Java object handle is empty or was released");
  return *object_;
}

AndroidJavaClass::AndroidJavaClass(std::string className) : className_(std::move(className)) {
  // Throws for an unknown class before the handle is counted; as a failed constructor runs no
  // destructor, the counts stay untouched.
  JavaRuntime::Instance().RequireClass(className_);
  JavaRuntime::Instance().NoteHandleCreated(className_);
  live_ = true;
}

void AndroidJavaClass::Dispose() {
  // Also covers a moved-from handle, whose destructor would otherwise count a second release.
  if (!live_) return;
  live_ = false;
  JavaRuntime::Instance().NoteHandleReleased(className_);
}

void AndroidJavaClass::Require() const {
  if (!live_) throw std::logic_error("the Java class handle for " + className_ + " was released");
}

AndroidJavaProxy::AndroidJavaProxy(std::string javaInterface)
    : JavaObject("java.lang.reflect.Proxy", {std::move(javaInterface)}) {}

void AndroidJavaProxy::AddHandler(std::string method, std::vector<JavaParam> params,
                                  std::function<void(const JavaArgs&)> body) {
  std::lock_guard lock(mutex_);
  handlers_.push_back({std::move(method), std::move(params), std::move(body)});
}

JavaValue AndroidJavaProxy::Invoke(const std::string& method, const JavaArgs& args, JavaType result) {
  std::function<void(const JavaArgs&)> body;
  {
    // The body is copied under the lock and called after it is released, so a handler may add
    // handlers or cause another call to this proxy without deadlocking.
    std::lock_guard lock(mutex_);
    for (const Handler& h : handlers_) {
      // Handlers return nothing, so asking for any other result type matches none of them and ends
      // in the exception below.
      if (h.name != method || h.params.size() != args.size() || result != JavaType::Void) continue;
      bool fits = true;
      for (std::size_t i = 0; i < args.size() && fits; ++i) {
        const JavaParam& p = h.params[i];
        if (p.type == JavaType::String || p.type == JavaType::Object) {
          // Null fits text and object parameters but no primitive. Primitives need the exact type:
          // an int argument doesn't fit a long parameter.
          fits = IsNull(args[i]) || TypeOfValue(args[i]) == p.type;
        } else {
          fits = TypeOfValue(args[i]) == p.type;
        }
      }
      if (fits) {
        // The first fit in registration order wins, which matters when a null argument fits
        // several overloads.
        body = h.body;
        break;
      }
    }
  }
  if (!body)
    throw AndroidJavaException("java.lang.NoSuchMethodError",
                               "the proxy for " + JavaInterface() + " does not implement '" + method + "' with these arguments");
  body(args);
  return JavaValue();
}

}  // namespace android
