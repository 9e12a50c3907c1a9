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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/config/config_node.h"

namespace Pellago::Assets {

class AssetRequest;

class AssetsServerConfig {
 public:
  // The base address of a file server.
  std::string url;
};

class AssetsResourceVariant {
 public:
  // The variant's name; may be empty for the default variant.
  std::string identifier;
  // The name of an already loaded engine asset bundle that satisfies this variant.
  std::string resourceName;
  // The lowest acceptable version of the file.
  std::uint32_t requiredVersion = 1;
  // The file's path on the server; also where older builds cached it.
  std::string serverRelativePath;
  // Used instead of the default server when its url is set.
  AssetsServerConfig customServerConfig;
  // The packaged copy inside the application package, and its version.
  std::string streamingAssetsPath;
  std::uint32_t versionInStreamingAssets = 1;

  // The request downloading this variant now (run time only, never configured).
  std::shared_ptr<AssetRequest> DownloadRequest;
};

class AssetsResource {
 public:
  std::string identifier;
  // The variant when `variants` is empty.
  AssetsResourceVariant defaultVariant;
  std::vector<AssetsResourceVariant> variants;

  // Without variants the default variant; otherwise the first variant (configuration order)
  // named in `defaultVariants`. ArgumentException when none is.
  AssetsResourceVariant& GetVariant(const std::vector<std::string>& defaultVariants);
  const AssetsResourceVariant& GetVariant(const std::vector<std::string>& defaultVariants) const;
  // The same with the running assets service's default variants.
  AssetsResourceVariant& GetVariant();
  // The variant of that identifier; ArgumentException when there is none.
  AssetsResourceVariant& GetVariant(std::string_view variantIdentifier);
  const AssetsResourceVariant& GetVariant(std::string_view variantIdentifier) const;
  // The variants, or the default variant alone.
  std::vector<AssetsResourceVariant*> GetVariants();
};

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
