/*
 * Stores typed values and the process-wide table of global variables. Types are matched strictly:
 * a getter asked for another type returns a default, and Set and Declare refuse a mismatch instead
 * of converting. Globals are handed out as shared pointers, so a holder and the table work on the
 * same Variable.
 */
#include "platform/fsm/variable.h"

#include "base/text.h"

namespace fsm {

namespace {

std::map<std::string, std::shared_ptr<Variable>, std::less<>>& Globals() {
  static std::map<std::string, std::shared_ptr<Variable>, std::less<>> globals;
  return globals;
}

// Indexed by the enum's number, as type() is by the variant's index: the names, VariableType and
// the variant's alternatives must keep one order. An int is alternative 2 and so "Int".
constexpr std::string_view kTypeNames[] = {"None", "Bool", "Int", "Float", "String"};

}  // namespace

std::string_view VariableTypeName(VariableType type) { return kTypeNames[static_cast<int>(type)]; }

std::optional<VariableType> ParseVariableType(std::string_view name) {
  for (int i = 0; i < 5; ++i)
    if (kTypeNames[i] == name) return static_cast<VariableType>(i);
  return std::nullopt;
}

TypedValue TypedValue::DefaultOf(VariableType type) {
  switch (type) {
    case VariableType::Bool: return TypedValue(false);
    case VariableType::Int: return TypedValue(0);
    case VariableType::Float: return TypedValue(0.0f);
    case VariableType::String: return TypedValue(std::string());
    case VariableType::None: break;
  }
  return TypedValue();
}

bool TypedValue::GetBool() const {
  const bool* v = std::get_if<bool>(&value_);
  return v != nullptr && *v;
}

int TypedValue::GetInt() const {
  const int* v = std::get_if<int>(&value_);
  return v != nullptr ? *v : 0;
}

float TypedValue::GetFloat() const {
  // Nothing is converted: an Int holding 3 reads as 0.0 here.
  const float* v = std::get_if<float>(&value_);
  return v != nullptr ? *v : 0.0f;
}

const std::string& TypedValue::GetString() const {
  static const std::string empty;
  const std::string* v = std::get_if<std::string>(&value_);
  return v != nullptr ? *v : empty;
}

std::string TypedValue::ToText() const {
  switch (type()) {
    case VariableType::Bool: return base::ToText(GetBool());
    case VariableType::Int: return base::ToText(GetInt());
    case VariableType::Float: return base::ToText(GetFloat());
    case VariableType::String: return GetString();
    case VariableType::None: break;
  }
  return {};
}

bool Variable::Set(TypedValue value) {
  if (value.type() != type()) return false;
  value_ = std::move(value);
  return true;
}

std::shared_ptr<Variable> GlobalVariables::Find(std::string_view name) {
  auto& globals = Globals();
  auto it = globals.find(name);
  return it == globals.end() ? nullptr : it->second;
}

std::shared_ptr<Variable> GlobalVariables::Declare(std::string_view name, const TypedValue& start) {
  auto& globals = Globals();
  auto it = globals.find(name);
  if (it == globals.end()) it = globals.emplace(std::string(name), std::make_shared<Variable>(std::string(name), start)).first;
  // An existing global keeps its value; start then serves only for the type check.
  return it->second->type() == start.type() ? it->second : nullptr;
}

// A later Declare of the same name makes a new Variable, separate from the one older holders still
// have.
void GlobalVariables::Clear() { Globals().clear(); }

EventData& EventData::Global() {
  static EventData data;
  return data;
}

}  // namespace fsm
