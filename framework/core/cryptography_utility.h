// CryptographyUtility: text digests. The configuration loader uses MD5 to recognise which
// shipped configuration a stored patch was made for.
//
// Thread safety: pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Pellago::Utility {

class CryptographyUtility {
 public:
  // The MD5 digest of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
  static std::string MD5(std::string_view input);
  // The MD5 digest of the bytes, same form.
  static std::string MD5(std::span<const std::uint8_t> data);
};

}  // namespace Pellago::Utility
