// JsonObjectType: what kind of JSON value a parsed leaf held.
#pragma once

namespace Pellago {

enum class JsonObjectType { String = 0, Object = 1, Number = 2, Boolean = 3, Array = 4, Null = 5 };

}  // namespace Pellago
