// MD5 digests of bytes, as the device's runtime offers them (the system's code names
// content versions and shipped files by them; nothing here is for security).
//
// Thread safety: pure function, callable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace engine {

using Md5Digest = std::array<std::uint8_t, 16>;

// The MD5 digest (RFC 1321) of `data`.
Md5Digest ComputeMd5(std::span<const std::uint8_t> data);

}  // namespace engine
