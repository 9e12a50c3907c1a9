// The assets service's settings: the "CoreAssets" node with its servers and resources.
//
//   const AssetsResource& hero = node->FindResource("hero");
//   AssetsResourceVariant& variant = hero.GetVariant("hdpi");
//
// A resource is a named file (a texture or an asset bundle) with one or more variants (per
// screen density, language, ...); each variant says where the file is on the server, which
// version is needed, and where a packaged copy is. A resource without variants has only its
// defaultVariant.
//
// Configuration is input too: identifiers and paths here end up in file names under the
// cache folder, so the service checks them before it touches a file (see assets_paths.h).
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/assets_resource.h"
#include "framework/assets/assets_resource_variant.h"
#include "framework/assets/assets_server_config.h"
#include "framework/core/config/config_node.h"

namespace Pellago::Assets {

class AssetsConfigNode : public ConfigNode {
 public:
  static constexpr const char* ConfigKey = "CoreAssets";
  std::string Key() const override { return ConfigKey; }

  // The time limit of one download, in milliseconds.
  int timeout = 60000;
  // Temporary files not accessed for longer than this many days are deleted at start-up.
  int temporaryResourcesRetention = 7;
  // When above zero, temporary files are also deleted, least recently accessed first, at
  // start-up and after each finished download until they take no more than this many
  // bytes (files being downloaded or loaded are never deleted). Zero: only the retention.
  std::int64_t temporaryResourcesMaxBytes = 0;
  AssetsServerConfig serverConfig;
  std::vector<AssetsResource> resources;

  // ArgumentException "Could not find resource named "<identifier>" in Assets config."
  AssetsResource& FindResource(std::string_view identifier);
};

// The same node under its other name.
using AssetsConfig = AssetsConfigNode;

}  // namespace Pellago::Assets
