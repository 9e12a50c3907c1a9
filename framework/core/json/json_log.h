// Where the JSON layer's error lines go.
#pragma once

#include <string>

namespace Pellago::detail {

void JsonLogError(const std::string& message);

}  // namespace Pellago::detail
