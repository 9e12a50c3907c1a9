/*
 * Finds an interface's table entry by exact name in a linear scan, and throws if the name is
 * unknown.
 */
#include "framework/core/services/identifying_services.h"

#include <stdexcept>

namespace Pellago {

const IdentifyingServiceInfo& IdentifyingService(std::string_view typeName) {
  for (const IdentifyingServiceInfo& info : kIdentifyingServices) {
    if (info.typeName == typeName) return info;
  }
  throw std::out_of_range("no identifying service interface is named '" + std::string(typeName) + "'");
}

}  // namespace Pellago
