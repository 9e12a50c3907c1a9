// The service framework's log lines, in one place.
//
// Every line of the framework goes through the Log facade; this header keeps the call
// sites short and leaves one spot to adjust should the facade's entry points change.
//
// Threads: like the facade, safe from any thread.
#pragma once

#include <string_view>

namespace Pellago::ServicesLog {

void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);

}  // namespace Pellago::ServicesLog
