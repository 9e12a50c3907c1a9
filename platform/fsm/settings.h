// Action settings: the fields of actions that graphs fill.
//
// Any setting of an action may be a literal written in the graph or stand for a variable of
// the machine (local) or a global one; the action reads and writes it the same way:
//
//   BoolSetting, IntSetting, FloatSetting, StringSetting
//       a value of that type. In a graph: a literal (true, 3, 0.5, "DEFAULT"), or
//       {"variable": "name"} / {"global": "name"} naming a variable of the same type.
//   AnySetting
//       a value whose type the graph chooses: {"variable": "name"}, {"global": "name"} or a
//       literal {"type": "Int", "value": 3}; unset it has type None.
//   EventSetting
//       an event of the graph by name ("SUCCESS"), or none (null, "" or left out).
//
// Writing a setting writes the variable it stands for; an unbound setting keeps the written
// value for itself. Setting types are read only by the graph loader (graph.cpp), which binds
// them when it builds a machine. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "base/type_desc.h"
#include "platform/fsm/variable.h"

namespace fsm {

template <class T>
constexpr VariableType VariableTypeOf() {
  if constexpr (std::is_same_v<T, bool>)
    return VariableType::Bool;
  else if constexpr (std::is_same_v<T, int>)
    return VariableType::Int;
  else if constexpr (std::is_same_v<T, float>)
    return VariableType::Float;
  else {
    static_assert(std::is_same_v<T, std::string>, "settings are bool, int, float or std::string");
    return VariableType::String;
  }
}

// A setting of one type: a literal, or a variable of that type.
template <class T>
class Setting {
 public:
  using ValueType = T;
  static constexpr VariableType kType = VariableTypeOf<T>();

  Setting() = default;
  Setting(T literal) : literal_(std::move(literal)) {}  // NOLINT: a literal reads as a setting
  Setting& operator=(T literal) {
    literal_ = std::move(literal);
    variable_.reset();
    return *this;
  }

  T Value() const {
    if (variable_ == nullptr) return literal_;
    if constexpr (kType == VariableType::Bool)
      return variable_->value().GetBool();
    else if constexpr (kType == VariableType::Int)
      return variable_->value().GetInt();
    else if constexpr (kType == VariableType::Float)
      return variable_->value().GetFloat();
    else
      return variable_->value().GetString();
  }
  void Set(T value) {
    if (variable_ != nullptr)
      variable_->Set(TypedValue(std::move(value)));
    else
      literal_ = std::move(value);
  }

  bool IsBound() const { return variable_ != nullptr; }
  const std::shared_ptr<Variable>& variable() const { return variable_; }
  // Binds the setting to `variable` (of type kType; the loader checks).
  void Bind(std::shared_ptr<Variable> variable) { variable_ = std::move(variable); }

 private:
  T literal_{};
  std::shared_ptr<Variable> variable_;
};

using BoolSetting = Setting<bool>;
using IntSetting = Setting<int>;
using FloatSetting = Setting<float>;
using StringSetting = Setting<std::string>;

// A setting whose type the graph chooses.
class AnySetting {
 public:
  AnySetting() = default;
  explicit AnySetting(TypedValue literal) : literal_(std::move(literal)) {}

  VariableType type() const { return variable_ != nullptr ? variable_->type() : literal_.type(); }
  const TypedValue& Value() const { return variable_ != nullptr ? variable_->value() : literal_; }
  // The value's text form (TypedValue::ToText).
  std::string ToText() const { return Value().ToText(); }
  // Writes a value of this setting's type; false (nothing written) for another type.
  bool Set(TypedValue value);
  // Copies the value of `other` when both have the same type; false otherwise.
  bool CopyFrom(const AnySetting& other) { return Set(other.Value()); }

  bool IsBound() const { return variable_ != nullptr; }
  const std::shared_ptr<Variable>& variable() const { return variable_; }
  void Bind(std::shared_ptr<Variable> variable) { variable_ = std::move(variable); }

 private:
  TypedValue literal_;
  std::shared_ptr<Variable> variable_;
};

inline bool AnySetting::Set(TypedValue value) {
  if (variable_ != nullptr) return variable_->Set(std::move(value));
  if (value.type() != literal_.type()) return false;
  literal_ = std::move(value);
  return true;
}

// An event of the graph, or none.
class EventSetting {
 public:
  EventSetting() = default;
  explicit EventSetting(std::string name) : name_(std::move(name)) {}

  bool IsSet() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace fsm

// The graph loader reads settings itself; to the registry they are opaque member types.
template <class T>
struct base::IsOpaqueType<fsm::Setting<T>> : std::true_type {};
template <>
struct base::IsOpaqueType<fsm::AnySetting> : std::true_type {};
template <>
struct base::IsOpaqueType<fsm::EventSetting> : std::true_type {};
