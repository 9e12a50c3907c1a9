// VelkorRemoteKey: remote-configuration switches a graph can name in a setting. A member's
// name is the key it stands for; a switch whose remote value is exactly "FALSE" is off.
#pragma once

#include <cstdint>

enum class VelkorRemoteKey : std::int32_t {
  NONE = 0,
  REWARDED_ACTIVE = 1,
  LEVEL_PRIZE_VIDEO_ACTIVE = 2,
};
