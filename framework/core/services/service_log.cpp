/*
 * Passes the service framework's log lines on to the engine's debug log, unchanged, one function
 * per severity.
 */
#include "framework/core/services/service_log.h"

#include "platform/engine/debug.h"

namespace Pellago::ServicesLog {

void Info(std::string_view message) { engine::Debug::Log(message); }
void Warning(std::string_view message) { engine::Debug::LogWarning(message); }
void Error(std::string_view message) { engine::Debug::LogError(message); }

}  // namespace Pellago::ServicesLog
