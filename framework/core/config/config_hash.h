// ConfigHash: the MD5 of the configuration document shipped with the build
// (content/Core/config.json), fixed when the program is built. CMake computes it and
// generates the definition of kHashValue; the configuration loader finds the class by its
// registered name and compares the text it loads with HashValue, which tells it whether a
// stored patch was made for this very document.
#pragma once

#include <string>

namespace Pellago::Data::Config {

class ConfigHash {
 public:
  // 32 lower-case hexadecimal digits.
  static const char* const kHashValue;

  const std::string HashValue = kHashValue;
};

}  // namespace Pellago::Data::Config
