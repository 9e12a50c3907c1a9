/*
 * Chains the three group registrations, the SDK's first because it brings in the layers below.
 */
#include "game/register_types.h"

#include "game/customization/register_types.h"
#include "game/presentation/register_types.h"
#include "sdk/register_types.h"

void RegisterGameTypes() {
  RegisterSdkTypes();
  RegisterCustomizationTypes();
  RegisterPresentationTypes();
}
