#include "framework/core/cryptography_utility.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace Pellago::Utility {

namespace {

std::string Md5Hex(const void* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest allocates no context of ours and fails only when the digest is unavailable.
  if (EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 digest is unavailable");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(static_cast<std::size_t>(length) * 2, '0');
  for (unsigned int i = 0; i < length; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace

// Our texts are UTF-8 already, so the text's bytes are the UTF-8 encoding.
std::string CryptographyUtility::MD5(std::string_view input) { return Md5Hex(input.data(), input.size()); }

std::string CryptographyUtility::MD5(std::span<const std::uint8_t> data) { return Md5Hex(data.data(), data.size()); }

}  // namespace Pellago::Utility
