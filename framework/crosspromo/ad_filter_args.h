// What an ad filter is told about an ad it may reject.
#pragma once

#include <string>

namespace Pellago::CrossPromo {

struct AdFilterArgs {
  std::string bundleId;
  std::string numericId;
  std::string advertisingIdentifier;
  std::string idfv;
  std::string name;

  bool operator==(const AdFilterArgs&) const = default;
};

}  // namespace Pellago::CrossPromo
