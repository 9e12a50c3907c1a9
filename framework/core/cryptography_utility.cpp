#include "framework/core/cryptography_utility.h"

#include "platform/engine/md5.h"

namespace Pellago::Utility {

namespace {

std::string Md5Hex(std::span<const std::uint8_t> data) {
  const engine::Md5Digest digest = engine::ComputeMd5(data);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(digest.size() * 2, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace

// Our texts are UTF-8 already, so the text's bytes are the UTF-8 encoding.
std::string CryptographyUtility::MD5(std::string_view input) {
  return Md5Hex({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
}

std::string CryptographyUtility::MD5(std::span<const std::uint8_t> data) { return Md5Hex(data); }

}  // namespace Pellago::Utility
