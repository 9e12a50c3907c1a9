// The names of HTTP status codes, as log lines show them ("InternalServerError" for 500).
//
// Threads: any.
#pragma once

#include <string>

namespace http {

// The status's name in upper camel case ("NotFound", "ServiceUnavailable"); the number in
// decimal for a code without a registered name (0 included: no answer arrived).
std::string StatusCodeName(int statusCode);

}  // namespace http
