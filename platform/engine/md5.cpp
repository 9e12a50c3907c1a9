#include "platform/engine/md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace engine {

Md5Digest ComputeMd5(std::span<const std::uint8_t> data) {
  Md5Digest digest{};
  unsigned int length = 0;
  // EVP_Digest allocates no context of ours and fails only when the digest is unavailable.
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("MD5 digest is unavailable");
  }
  return digest;
}

}  // namespace engine
