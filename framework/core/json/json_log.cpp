/*
 * Hands the JSON layer's finished error text unchanged to the engine's debug log.
 */
#include "framework/core/json/json_log.h"

#include "platform/engine/debug.h"

namespace Pellago::detail {

void JsonLogError(const std::string& message) { engine::Debug::LogError(message); }

}  // namespace Pellago::detail
