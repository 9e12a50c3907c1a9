// NativeClass, in a header named after it; firebase_services.h tells how it fits with the rest.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/event.h"
#include "framework/core/services/core_service.h"
#include "platform/android/android_java.h"

namespace Pellago::Privacy {
class IConsentService;
}

namespace Pellago::Firebase {

// A native wrapper class held for a service's run: bound at start, released at stop. Calls
// made outside the run use a handle of their own, so they still reach the class (or fail
// with the bridge's error).
class NativeClass {
 public:
  explicit NativeClass(const char* className) : className_(className) {}
  void Bind() { handle_ = std::make_unique<android::AndroidJavaClass>(className_); }
  void Release() { handle_.reset(); }
  bool IsBound() const { return handle_ != nullptr; }
  template <class R = void, class... A>
  R CallStatic(const std::string& method, const A&... args) {
    if (handle_) return handle_->CallStatic<R>(method, args...);
    return android::AndroidJavaClass(className_).CallStatic<R>(method, args...);
  }

 private:
  const char* className_;
  std::unique_ptr<android::AndroidJavaClass> handle_;
};

}  // namespace Pellago::Firebase
