// The publisher modules built into this SDK, and the SDK's version.
//
// VelkorCoreModules::Modules() lists each module with its version text ("version/channel"),
// in a fixed order, followed by three entries about the application itself. The facade
// writes every entry into crash reports; the attribution provider reports some versions.
//
// Threads: any thread (the application entries read engine::Application).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class VelkorVersion {
 public:
  static constexpr const char* Version = "1.42.0";
};

class VelkorCoreModules {
 public:
  using Module = std::pair<std::string, std::string>;
  // Name and version text, in order.
  static std::vector<Module> Modules();
  // The version part of a module's entry (the text before the first '/'), or the empty text
  // when the module is not built in.
  static std::string ModuleVersion(std::string_view name);
};
