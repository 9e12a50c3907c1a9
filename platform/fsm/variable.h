// Variables of state machines: typed values by name, local to one machine or global to
// every machine, and the global event data that travels with an event.
//
// A variable has a name, a type (bool, int, float or text) and a value of that type. A
// graph declares its local variables with their start values; every machine running the
// graph gets its own copies. Global variables live in GlobalVariables, shared by every
// machine; a graph declares the ones it uses, and the first graph to declare a global
// creates it with its start value. Action settings bound to a variable read and write it
// (settings.h).
//
// EventData is one set of slots (bool, int, float, text) that a sender fills right before
// it sends an event, so that the state the event leads to can read what came with it.
//
// Main thread only, like the machines that use them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace fsm {

// The type of a variable or of a typed setting. None is an unset typed setting.
enum class VariableType { None, Bool, Int, Float, String };

// "None", "Bool", "Int", "Float" or "String".
std::string_view VariableTypeName(VariableType type);
// The type of that name; nullopt for another text.
std::optional<VariableType> ParseVariableType(std::string_view name);

// A typed value: the content of a variable or of a literal typed setting.
class TypedValue {
 public:
  TypedValue() = default;
  explicit TypedValue(bool v) : value_(v) {}
  explicit TypedValue(int v) : value_(v) {}
  explicit TypedValue(float v) : value_(v) {}
  explicit TypedValue(std::string v) : value_(std::move(v)) {}
  explicit TypedValue(const char* v) : value_(std::string(v)) {}
  // The type's default value (false, 0, 0.0, empty).
  static TypedValue DefaultOf(VariableType type);

  VariableType type() const { return static_cast<VariableType>(value_.index()); }

  // The value when it has that type, else the type's default.
  bool GetBool() const;
  int GetInt() const;
  float GetFloat() const;
  const std::string& GetString() const;

  // The value's text form: "True"/"False", decimal integers, the shortest float that reads
  // back, the text itself; empty for None.
  std::string ToText() const;

  friend bool operator==(const TypedValue&, const TypedValue&) = default;

 private:
  std::variant<std::monostate, bool, int, float, std::string> value_;
};

// A named variable. Its type is fixed when it is made: Set refuses (returns false, value
// unchanged) a value of another type.
class Variable {
 public:
  Variable(std::string name, TypedValue value) : name_(std::move(name)), value_(std::move(value)) {}

  const std::string& name() const { return name_; }
  VariableType type() const { return value_.type(); }
  const TypedValue& value() const { return value_; }
  bool Set(TypedValue value);

 private:
  std::string name_;
  TypedValue value_;
};

// The global variables of every machine.
class GlobalVariables {
 public:
  GlobalVariables() = delete;

  // The global of that name, or null.
  static std::shared_ptr<Variable> Find(std::string_view name);
  // The global of that name, made with `start` when there is none. Null when one exists
  // with another type.
  static std::shared_ptr<Variable> Declare(std::string_view name, const TypedValue& start);
  // Forgets every global (machines that hold one keep their copy alive). For a fresh run.
  static void Clear();
};

// The data that goes with an event. One set, shared by every machine: fill it, then send.
struct EventData {
  bool boolValue = false;
  int intValue = 0;
  float floatValue = 0.0f;
  std::string stringValue;

  static EventData& Global();
};

}  // namespace fsm
