// JsonProperty: a leaf of a tree parsed from JSON text.
//
// It holds the value's text like any SmartProperty<std::string> and remembers what kind of
// JSON value it was, so that writing the tree again quotes strings and leaves numbers,
// booleans and null bare. Leaves that other code adds as plain SmartProperty<std::string>
// values count as strings.
#pragma once

#include <memory>
#include <string>

#include "framework/core/json/json_object_type.h"
#include "framework/core/smart_property.h"

namespace Pellago {

class JsonProperty : public SmartProperty<std::string> {
 public:
  JsonProperty() = default;
  JsonProperty(std::string value, JsonObjectType type) : SmartProperty(std::move(value)), objectType_(type) {}

  JsonObjectType ObjectType() const { return objectType_; }
  void SetObjectType(JsonObjectType type) { objectType_ = type; }

  // Whether the value is written in double quotes: exactly when it is a string.
  bool EnquoteValue() const { return objectType_ == JsonObjectType::String; }

  std::shared_ptr<SmartProperty<std::string>> Clone() const override {
    return std::make_shared<JsonProperty>(Value(), objectType_);
  }

 private:
  JsonObjectType objectType_ = JsonObjectType::String;
};

// Whether `property` is written quoted: a JsonProperty that holds a string, or any other
// leaf.
inline bool IsQuotedLeaf(const SmartProperty<std::string>& property) {
  const auto* json = dynamic_cast<const JsonProperty*>(&property);
  return json == nullptr || json->EnquoteValue();
}

}  // namespace Pellago
