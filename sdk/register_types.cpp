#include "sdk/register_types.h"

#include "framework/register_types.h"

void RegisterSdkTypes() {
  // The SDK names no class in configuration or content yet; its registrations go below.
  Pellago::RegisterFrameworkTypes();
}
