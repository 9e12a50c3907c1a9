// AssetsResource: a configured resource and the choice of its variant (see
// assets_config_node.h).
//
// Threads: main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/assets_resource_variant.h"

namespace Pellago::Assets {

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

}  // namespace Pellago::Assets
