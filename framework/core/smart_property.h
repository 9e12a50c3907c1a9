// SmartProperty<T>: a value holder that tells its observers when the value changes.
//
// Setting a value different from the current one stores it, then raises ValueChanged(new)
// and ValueChangedFrom(old, new), in that order; setting the current value raises nothing.
// Property trees hold their leaves as SmartProperty<std::string>, and the JSON layer's
// typed leaves derive from it, hence the virtual destructor and Clone.
//
// Owners (SmartPropertyOwner) are told of a change after both events. Property trees watch
// their leaves that way rather than through ValueChanged: a parsed document adds thousands of
// leaves, and an owner link costs a pointer where an event subscription costs several
// allocations and a lock.
//
// Thread safety: none; a property belongs to the thread that owns its tree (the main
// thread for configuration).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "base/event.h"

namespace Pellago {

// Told when a property it is attached to changes its value.
class SmartPropertyOwner {
 public:
  virtual void OnOwnedPropertyChanged() = 0;

 protected:
  ~SmartPropertyOwner() = default;
};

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
    NotifyOwners();
    return true;
  }

  // Attaches an owner; an owner attached twice is told twice and must detach twice.
  void AttachOwner(SmartPropertyOwner* owner) {
    if (owner_ == nullptr) {
      owner_ = owner;
    } else {
      moreOwners_.push_back(owner);
    }
  }
  // Detaches one attachment of `owner`.
  void DetachOwner(SmartPropertyOwner* owner) {
    if (owner_ == owner) {
      owner_ = nullptr;
      if (!moreOwners_.empty()) {
        owner_ = moreOwners_.back();
        moreOwners_.pop_back();
      }
      return;
    }
    for (auto it = moreOwners_.begin(); it != moreOwners_.end(); ++it) {
      if (*it == owner) {
        moreOwners_.erase(it);
        return;
      }
    }
  }

  // A new property with the same value (and, in subclasses, the same extra state), without
  // the observers.
  virtual std::shared_ptr<SmartProperty> Clone() const { return std::make_shared<SmartProperty>(value_); }

 private:
  // Owners may detach (themselves or others) while being told, so they are told from a
  // snapshot.
  void NotifyOwners() {
    if (moreOwners_.empty()) {
      if (owner_ != nullptr) owner_->OnOwnedPropertyChanged();
      return;
    }
    std::vector<SmartPropertyOwner*> owners;
    owners.reserve(moreOwners_.size() + 1);
    if (owner_ != nullptr) owners.push_back(owner_);
    owners.insert(owners.end(), moreOwners_.begin(), moreOwners_.end());
    for (SmartPropertyOwner* owner : owners) owner->OnOwnedPropertyChanged();
  }

  T value_{};
  SmartPropertyOwner* owner_ = nullptr;
  std::vector<SmartPropertyOwner*> moreOwners_;
};

}  // namespace Pellago
