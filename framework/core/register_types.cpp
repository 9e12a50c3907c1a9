/*
 * Enters the core module's types into the process-wide registry in one pass, so that they can be
 * found by their registered names. The module mark comes first and turns a repeated call into a
 * no-op.
 */
#include "framework/core/register_types.h"

#include "base/type_registry.h"
#include "framework/core/google_sheets_cache.h"
#include "framework/core/property_tree.h"
#include "framework/core/services/register_service_types.h"
#include "framework/core/text_utility.h"

namespace Pellago {

void RegisterCoreTypes() {
  auto& registry = base::TypeRegistry::Instance();
  if (!registry.MarkModuleRegistered("Pellago.Core")) return;
  constexpr const char* kModule = "Pellago.Core";

  registry.Class<PropertyTree>("Pellago.PropertyTree", kModule);
  RegisterServiceTypes(registry, kModule);

  // The quoted field names stand apart from the C++ member names, so renaming a member must not
  // change its string.
  registry.Class<GoogleSheetsCache>("Pellago.GoogleSheetsCache", kModule)
      .Field("url", &GoogleSheetsCache::url)
      .Field("sheetsNames", &GoogleSheetsCache::sheetsNames)
      .Field("sheetsGuids", &GoogleSheetsCache::sheetsGuids)
      .Field("preferredSheet", &GoogleSheetsCache::preferredSheet);

  // The numbers are written by hand and have to match the enumerator values.
  registry.Enum<Utility::TextCaseFormat>("Pellago.Utility.TextCaseFormat",
                                         {{"Raw", 0}, {"UpperCase", 1}, {"LowerCase", 2}, {"SentenceCase", 3},
                                          {"TitleCase", 4}},
                                         false, kModule);
}

}  // namespace Pellago
