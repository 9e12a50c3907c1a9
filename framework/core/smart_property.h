// SmartProperty<T>: a value holder that tells its observers when the value changes.
//
// Setting a value different from the current one stores it, then raises ValueChanged(new)
// and ValueChangedFrom(old, new), in that order; setting the current value raises nothing.
// Property trees hold their leaves as SmartProperty<std::string>, and the JSON layer's
// typed leaves derive from it, hence the virtual destructor and Clone.
//
// Thread safety: none; a property belongs to the thread that owns its tree (the main
// thread for configuration).
#pragma once

#include <memory>
#include <utility>

#include "base/event.h"

namespace Pellago {

template <class T>
class SmartProperty {
 public:
  SmartProperty() = default;
  explicit SmartProperty(T value) : value_(std::move(value)) {}
  virtual ~SmartProperty() = default;

  SmartProperty(const SmartProperty&) = delete;
  SmartProperty& operator=(const SmartProperty&) = delete;

  base::Event<const T&> ValueChanged;
  base::Event<const T&, const T&> ValueChangedFrom;

  const T& Value() const { return value_; }

  // Returns whether the value changed.
  bool SetValue(T value) {
    if (value == value_) return false;
    T old = std::exchange(value_, std::move(value));
    ValueChanged.Raise(value_);
    ValueChangedFrom.Raise(old, value_);
    return true;
  }

  // A new property with the same value (and, in subclasses, the same extra state), without
  // the observers.
  virtual std::shared_ptr<SmartProperty> Clone() const { return std::make_shared<SmartProperty>(value_); }

 private:
  T value_{};
};

}  // namespace Pellago
