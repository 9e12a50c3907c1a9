// The two consent status stores and the data-service operations the second one uses.
//
// PreferencesConsentStatusData keeps one integer per single type in the engine's
// preference store, under ConsentStatusDataUtility::GetConsentStatusPrefKey (0 Unknown,
// 1 Granted, 2 Denied; a missing key reads 0). The engine makes every preference durable
// when it is set, so saving has nothing left to do.
//
// DataServiceConsentStatusData keeps the same values as properties of the framework's
// data service (IDataContainerService, an extension of Data::IDataService). The data
// module is not part of this application: no class here implements the interface, so
// this store only works in a build that brings one.
//
// Threads: main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/event.h"
#include "base/task.h"
#include "framework/core/services/identifying_services.h"
#include "framework/core/smart_property.h"
#include "framework/privacy/consent_types.h"
#include "framework/privacy/i_data_container_service.h"
#include "framework/privacy/preferences_consent_status_data.h"
#include "framework/privacy/data_service_consent_status_data.h"

