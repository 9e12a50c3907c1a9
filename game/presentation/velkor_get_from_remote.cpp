/*
 * Turns one remote text into a typed graph variable in a single pass on enter. The variable's own
 * type picks the parser, and two type checks run before the remote value is fetched. An empty text
 * and an unrecognised boolean fall back to the default, whereas a failed number leaves the
 * variable as it was.
 */
#include "game/presentation/velkor_get_from_remote.h"

#include <cstdint>
#include <optional>
#include <string>

#include "base/text.h"
#include "framework/core/culture_info.h"
#include "game/presentation/velkor_action_support.h"
#include "platform/engine/debug.h"

namespace {

using fsm::TypedValue;
using fsm::VariableType;

// Why `text` does not read as a number of that type: it is no number, or out of range.
std::string NumberError(const std::string& text, bool integer) {
  // The wider parsers tell the two failures apart: "3000000000" doesn't fit 32 bits but reads as a
  // 64-bit integer, so it is reported as out of range, while "abc" fails them all.
  const bool isNumber = integer ? base::ParseInt64(text).has_value() || base::ParseDouble(text).has_value()
                                : base::ParseDouble(text).has_value();
  if (isNumber)
    return integer ? " '" + text + "' is outside the range of a 32-bit integer"
                   : " '" + text + "' is outside the range of a 32-bit float";
  return " '" + text + "' is not a number";
}

}  // namespace

void VelkorGetFromRemote::OnEnter() {
  Read();
  // Finishing here rather than in Read() covers each of its early returns.
  Finish();
}

void VelkorGetFromRemote::StoreDefault() { storeVariable.CopyFrom(defaultValue); }

void VelkorGetFromRemote::Read() {
  const VariableType type = storeVariable.type();
  // Checked first because StoreDefault() copies the default over the variable; on a mismatch
  // nothing is stored, not even the default.
  if (defaultValue.type() != type) {
    engine::Debug::LogError("Ambiguous types for defaultValue and storeVariable fields. Make sure expected types are same for those variables.");
    return;
  }
  if (type != VariableType::Float && type != VariableType::Int && type != VariableType::Bool &&
      type != VariableType::String) {
    engine::Debug::LogError("Unsupported variable type, should be Int, Float, Bool or String.");
    StoreDefault();
    return;
  }
  const std::string key = keyName.Value();
  const std::string value = velkor_actions::RemoteValue(key);
  if (value.empty()) {
    engine::Debug::Log("Remote config value empty for key [" + key + "], using default");
    StoreDefault();
    return;
  }
  switch (type) {
    case VariableType::Float:
      if (std::optional<float> number = base::ParseFloat(value)) {
        storeVariable.Set(TypedValue(*number));
        engine::Debug::Log(base::Format("Remote config value [{0}] for key [{1}] successfully retrieved as float", *number, key));
      } else {
        // StoreDefault() is not called here: a variable that held 5 still holds 5 after the text
        // "abc".
        engine::Debug::LogWarning("Remote config parse to float error for key [" + key + "]:" + NumberError(value, false));
      }
      return;
    case VariableType::Int:
      if (std::optional<std::int32_t> number = base::ParseInt32(value)) {
        storeVariable.Set(TypedValue(static_cast<int>(*number)));
        engine::Debug::Log(base::Format("Remote config value [{0}] for key [{1}] successfully retrieved as int", *number, key));
      } else {
        engine::Debug::LogWarning("Remote config parse to int error for key [" + key + "]:" + NumberError(value, true));
      }
      return;
    case VariableType::Bool: {
      // "true", "True" and "TRUE" all match, but nothing is trimmed, so a text with a space around
      // it ends in the default.
      const std::string upper = Pellago::Utility::CultureInfo::InvariantCulture().ToUpper(value);
      if (upper == "TRUE" || upper == "FALSE") {
        const bool flag = upper == "TRUE";
        storeVariable.Set(TypedValue(flag));
        engine::Debug::Log(base::Format("Remote config value [{0}] for key [{1}] successfully retrieved as bool", flag, key));
      } else {
        engine::Debug::LogWarning("Remote config expected bool value for key [" + key + "] is neither FALSE nor TRUE, using default");
        StoreDefault();
      }
      return;
    }
    // Only String gets here, since the check above lets through just the four types.
    default:
      storeVariable.Set(TypedValue(value));
      engine::Debug::Log("Remote config value string [" + value + "] for key [" + key + "] successfully retrieved");
      return;
  }
}
