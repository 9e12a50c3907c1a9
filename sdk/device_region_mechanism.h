// DeviceRegionMechanism: the device's country as a two-letter code.
//
// The facade creates it on its child object "DeviceRegionMechanism" at start-up. The
// country lookup itself is not built yet.
//
// Main thread only.
#pragma once

#include "platform/engine/behaviour.h"

class DeviceRegionMechanism : public engine::Behaviour {};
