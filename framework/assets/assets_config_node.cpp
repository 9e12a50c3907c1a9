/*
 * Looks up resources by name and picks one of their variants. The lookups return references or
 * pointers into the configuration itself, so nothing is copied and changes made through them alter
 * the node. They stay valid only while the vectors holding the entries are not resized. A failed
 * search throws ArgumentException instead of returning null.
 */
#include "framework/assets/assets_config_node.h"

#include "base/text.h"
#include "framework/assets/i_assets_service.h"
#include "framework/core/exceptions.h"
#include "framework/core/services/core.h"

namespace Pellago::Assets {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Taking the resource type as a parameter lets the const and non-const overloads share one search.
template <class Resource, class Variant>
Variant& SelectDefault(Resource& resource, const std::vector<std::string>& defaultVariants) {
  // Without variants the wanted names are not consulted, so even an empty list succeeds.
  if (resource.variants.empty()) return resource.defaultVariant;
  // The resource's order decides, not the order of the wanted names: variants ldpi, hdpi with
  // defaults hdpi, ldpi give ldpi.
  for (auto& variant : resource.variants) {
    for (const std::string& wanted : defaultVariants) {
      if (variant.identifier == wanted) return variant;
    }
  }
  throw ArgumentException(
      "Resource with identifier " + Quoted(resource.identifier) +
      " contains at least one variant. None from default variants were found. Use GetVariant with variantName instead.");
}

template <class Resource, class Variant>
Variant& SelectNamed(Resource& resource, std::string_view variantIdentifier) {
  if (resource.variants.empty()) {
    // Even a lone default variant must carry the requested name; otherwise the search ends in the
    // exception.
    if (resource.defaultVariant.identifier == variantIdentifier) return resource.defaultVariant;
  } else {
    for (auto& variant : resource.variants) {
      if (variant.identifier == variantIdentifier) return variant;
    }
  }
  throw ArgumentException("Variant with identifier " + Quoted(variantIdentifier) + " does not exist in " +
                          Quoted(resource.identifier) + " resource.");
}

}  // namespace

AssetsResourceVariant& AssetsResource::GetVariant(const std::vector<std::string>& defaultVariants) {
  return SelectDefault<AssetsResource, AssetsResourceVariant>(*this, defaultVariants);
}

const AssetsResourceVariant& AssetsResource::GetVariant(const std::vector<std::string>& defaultVariants) const {
  return SelectDefault<const AssetsResource, const AssetsResourceVariant>(*this, defaultVariants);
}

// With no assets service the list is empty, so only a resource without variants can be resolved;
// others throw.
AssetsResourceVariant& AssetsResource::GetVariant() {
  std::shared_ptr<IAssetsService> service = Core::Assets();
  return GetVariant(service ? service->GetDefaultVariants() : std::vector<std::string>{});
}

AssetsResourceVariant& AssetsResource::GetVariant(std::string_view variantIdentifier) {
  return SelectNamed<AssetsResource, AssetsResourceVariant>(*this, variantIdentifier);
}

const AssetsResourceVariant& AssetsResource::GetVariant(std::string_view variantIdentifier) const {
  return SelectNamed<const AssetsResource, const AssetsResourceVariant>(*this, variantIdentifier);
}

// The list is never empty, because the default variant stands in when there are no others.
std::vector<AssetsResourceVariant*> AssetsResource::GetVariants() {
  std::vector<AssetsResourceVariant*> list;
  if (variants.empty()) {
    list.push_back(&defaultVariant);
  } else {
    for (auto& variant : variants) list.push_back(&variant);
  }
  return list;
}

// With duplicate identifiers the first entry wins.
AssetsResource& AssetsConfigNode::FindResource(std::string_view identifier) {
  for (AssetsResource& resource : resources) {
    if (resource.identifier == identifier) return resource;
  }
  throw ArgumentException(base::Format("Could not find resource named \"{0}\" in Assets config.", identifier));
}

}  // namespace Pellago::Assets
