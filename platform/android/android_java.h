// The engine's bridge to the Android runtime: handles to Java classes and objects, and
// native objects that implement a Java interface.
//
//   android::AndroidJavaClass popup("com.ostrevan.privacy.PrivacyPopup");
//   popup.CallStatic("ConfigureTosAndPrivacyPolicyPopup", true);
//   android::AndroidJavaObject bundle("android.os.Bundle");
//   bundle.Call("putInt", "level", 3);
//   std::string language = locale.Call<std::string>("getLanguage");
//
// Calls are found by method name and the exact types of the arguments and of the result
// type asked for (bool, std::int32_t, std::int64_t, float, double, text, objects; a
// 64-bit integer is a Java long, never an int). A missing class, method or field throws
// AndroidJavaException. An object result comes back as a new AndroidJavaObject handle,
// empty for Java null.
//
// Handles: every non-empty handle counts as made when created and as released when
// Dispose() is called or it is destroyed (JavaRuntime::HandlesCreated/HandlesReleased), so
// tests can check that code releases what it makes. Handles are move-only.
//
// AndroidJavaProxy: derive from it to implement a Java interface on the native side; make
// it with std::make_shared and pass it as an argument. The Java side (a plugin stand-in)
// calls its methods by name, on any thread; a call of a method the proxy does not handle
// throws AndroidJavaException ("java.lang.NoSuchMethodError").
//
// Threads: handles may be used from any thread, one thread at a time per handle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/android/java_runtime.h"

namespace android {

class AndroidJavaObject;

namespace detail {

template <class T>
constexpr bool kIsLong = std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) == 8;
template <class T>
constexpr bool kIsInt = std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 4 && !std::is_same_v<T, char>;

JavaValue ToJava(const AndroidJavaObject& value);
inline JavaValue ToJava(const JavaValue& value) { return value; }
inline JavaValue ToJava(std::nullptr_t) { return JavaValue(); }
inline JavaValue ToJava(const char* value) { return value == nullptr ? JavaValue() : JavaValue(std::string(value)); }
inline JavaValue ToJava(std::string_view value) { return JavaValue(std::string(value)); }
inline JavaValue ToJava(const std::string& value) { return JavaValue(value); }
template <class T>
  requires std::is_base_of_v<JavaObject, T>
JavaValue ToJava(const std::shared_ptr<T>& value) {
  return JavaValue(JavaObjectPtr(value));
}
template <class T>
  requires std::is_arithmetic_v<T>
JavaValue ToJava(T value) {
  if constexpr (std::is_same_v<T, bool>) return JavaValue(value);
  else if constexpr (std::is_same_v<T, float>) return JavaValue(value);
  else if constexpr (std::is_same_v<T, double>) return JavaValue(value);
  else if constexpr (kIsLong<T>) return JavaValue(static_cast<std::int64_t>(value));
  else {
    static_assert(kIsInt<T>, "pass text as a string and 64-bit numbers as Java longs");
    return JavaValue(static_cast<std::int32_t>(value));
  }
}

template <class R>
constexpr JavaType ResultType() {
  if constexpr (std::is_void_v<R>) return JavaType::Void;
  else if constexpr (std::is_same_v<R, bool>) return JavaType::Boolean;
  else if constexpr (std::is_same_v<R, std::int32_t>) return JavaType::Int;
  else if constexpr (std::is_same_v<R, std::int64_t>) return JavaType::Long;
  else if constexpr (std::is_same_v<R, float>) return JavaType::Float;
  else if constexpr (std::is_same_v<R, double>) return JavaType::Double;
  else if constexpr (std::is_same_v<R, std::string>) return JavaType::String;
  else {
    static_assert(std::is_same_v<R, AndroidJavaObject>, "results are primitives, text or AndroidJavaObject");
    return JavaType::Object;
  }
}

template <class R>
R FromJava(JavaValue value);

template <class... A>
JavaArgs Pack(const A&... args) {
  JavaArgs out;
  out.reserve(sizeof...(A));
  (out.push_back(ToJava(args)), ...);
  return out;
}

// The C++ parameter type of a proxy method as a Java parameter.
template <class T>
JavaParam ParamFor() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) return JavaParam::Boolean();
  else if constexpr (std::is_same_v<U, std::int32_t>) return JavaParam::Int();
  else if constexpr (std::is_same_v<U, std::int64_t>) return JavaParam::Long();
  else if constexpr (std::is_same_v<U, float>) return JavaParam::Float();
  else if constexpr (std::is_same_v<U, double>) return JavaParam::Double();
  else if constexpr (std::is_same_v<U, std::string>) return JavaParam::String();
  else {
    static_assert(std::is_same_v<U, JavaObjectPtr>, "proxy parameters are primitives, text or objects");
    return JavaParam::Object();
  }
}

}  // namespace detail

// A handle to a Java object (or to null).
class AndroidJavaObject {
 public:
  AndroidJavaObject() = default;
  // Constructs a new object of `className` with the constructor that takes these arguments.
  template <class... A>
  explicit AndroidJavaObject(const std::string& className, const A&... args)
      : AndroidJavaObject(JavaRuntime::Instance().Construct(className, detail::Pack(args...))) {}
  // A handle to an existing Java object (null gives an empty handle).
  explicit AndroidJavaObject(JavaObjectPtr object);
  ~AndroidJavaObject() { Dispose(); }
  AndroidJavaObject(AndroidJavaObject&& other) noexcept : object_(std::move(other.object_)) { other.object_.reset(); }
  AndroidJavaObject& operator=(AndroidJavaObject&& other) noexcept;
  AndroidJavaObject(const AndroidJavaObject&) = delete;
  AndroidJavaObject& operator=(const AndroidJavaObject&) = delete;

  // Releases the handle (once); the handle reads as empty afterwards.
  void Dispose();
  bool IsNull() const { return object_ == nullptr; }
  explicit operator bool() const { return object_ != nullptr; }
  const JavaObjectPtr& Raw() const { return object_; }
  std::string ClassName() const { return object_ ? object_->ClassName() : std::string(); }

  // Instance call; throws AndroidJavaException for a missing method and std::logic_error on
  // an empty handle.
  template <class R = void, class... A>
  R Call(const std::string& method, const A&... args) {
    JavaValue result = Require().Invoke(method, detail::Pack(args...), detail::ResultType<R>());
    if constexpr (!std::is_void_v<R>) return detail::FromJava<R>(std::move(result));
  }
  template <class R>
  R Get(const std::string& field) const {
    return detail::FromJava<R>(Require().GetField(field));
  }
  template <class V>
  void Set(const std::string& field, const V& value) {
    Require().SetField(field, detail::ToJava(value));
  }

 private:
  JavaObject& Require() const;
  JavaObjectPtr object_;
};

// A handle to a Java class, for static calls and fields.
class AndroidJavaClass {
 public:
  // Throws AndroidJavaException ("java.lang.ClassNotFoundException") for an unknown class.
  explicit AndroidJavaClass(std::string className);
  ~AndroidJavaClass() { Dispose(); }
  AndroidJavaClass(AndroidJavaClass&& other) noexcept : className_(std::move(other.className_)), live_(other.live_) {
    other.live_ = false;
  }
  AndroidJavaClass& operator=(AndroidJavaClass&&) = delete;
  AndroidJavaClass(const AndroidJavaClass&) = delete;
  AndroidJavaClass& operator=(const AndroidJavaClass&) = delete;

  void Dispose();
  bool IsDisposed() const { return !live_; }
  const std::string& ClassName() const { return className_; }

  template <class R = void, class... A>
  R CallStatic(const std::string& method, const A&... args) {
    Require();
    JavaValue result = JavaRuntime::Instance().CallStatic(className_, method, detail::Pack(args...), detail::ResultType<R>());
    if constexpr (!std::is_void_v<R>) return detail::FromJava<R>(std::move(result));
  }
  template <class R>
  R GetStatic(const std::string& field) const {
    Require();
    return detail::FromJava<R>(JavaRuntime::Instance().GetStatic(className_, field));
  }
  template <class V>
  void SetStatic(const std::string& field, const V& value) {
    Require();
    JavaRuntime::Instance().SetStatic(className_, field, detail::ToJava(value));
  }

 private:
  void Require() const;
  std::string className_;
  bool live_ = false;
};

// A native object that implements the Java interface `javaInterface`.
class AndroidJavaProxy : public JavaObject {
 public:
  explicit AndroidJavaProxy(std::string javaInterface);
  const std::string& JavaInterface() const { return ExtraInterfaces().front(); }

  // Called by the Java side. Dispatches to the handler registered for the name and the
  // argument types.
  JavaValue Invoke(const std::string& method, const JavaArgs& args, JavaType result = JavaType::Void) override;

 protected:
  // Registers a void method whose parameters are the handler's (bool, std::int32_t,
  // std::int64_t, float, double, std::string, JavaObjectPtr):
  //   OnCall<bool, std::string, std::string>("AdvertisingIdInfoReceived",
  //       [this](bool limited, std::string id, std::string error) { ... });
  template <class... A, class F>
  void OnCall(std::string method, F handler) {
    AddHandler(std::move(method), {detail::ParamFor<A>()...},
               [handler = std::move(handler)](const JavaArgs& args) mutable {
                 CallWith<A...>(handler, args, std::index_sequence_for<A...>{});
               });
  }

 private:
  struct Handler {
    std::string name;
    std::vector<JavaParam> params;
    std::function<void(const JavaArgs&)> body;
  };
  template <class... A, class F, std::size_t... I>
  static void CallWith(F& handler, const JavaArgs& args, std::index_sequence<I...>) {
    handler(Arg<std::remove_cvref_t<A>>(args, I)...);
  }
  void AddHandler(std::string method, std::vector<JavaParam> params, std::function<void(const JavaArgs&)> body);

  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

namespace detail {

template <class R>
R FromJava(JavaValue value) {
  if constexpr (std::is_same_v<R, AndroidJavaObject>) {
    if (auto* o = std::get_if<JavaObjectPtr>(&value)) return AndroidJavaObject(*o);
    if (std::holds_alternative<std::monostate>(value)) return AndroidJavaObject();
    throw AndroidJavaException("java.lang.ClassCastException", "the value is not an object");
  } else if constexpr (std::is_same_v<R, std::string>) {
    if (std::holds_alternative<std::monostate>(value)) return std::string();
    if (auto* s = std::get_if<std::string>(&value)) return std::move(*s);
    throw AndroidJavaException("java.lang.ClassCastException", "the value is not a string");
  } else {
    if (auto* p = std::get_if<R>(&value)) return *p;
    throw AndroidJavaException("java.lang.ClassCastException", "the value has another primitive type");
  }
}

}  // namespace detail

}  // namespace android
