// AssetsServerConfig: a file server of the assets service.
#pragma once

#include <string>

namespace Pellago::Assets {

class AssetsServerConfig {
 public:
  // The base address of a file server.
  std::string url;
};

}  // namespace Pellago::Assets
