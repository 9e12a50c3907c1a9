/*
 * Reads one size-limited text file, hands it to the framework's checker and turns the findings
 * into printed lines and an exit status. A file that cannot be read ends the run before the
 * checker is called.
 */
#include "config_check.h"

#include <cstddef>

#include "tap_file.h"
#include "framework/core/config/config_checker.h"

namespace app {

namespace {
// 4 shifted left by 20 bits is 4 x 1,048,576 = 4,194,304 bytes.
constexpr std::size_t kMaxConfigBytes = std::size_t{4} << 20;
}

int CheckConfig(const std::string& file, std::ostream& out, std::ostream& err) {
  std::string text;
  std::string error;
  if (!ReadBoundedText(file, kMaxConfigBytes, "configuration document", text, error)) {
    err << "arena: --check-config: " << error << "\n";
    return 2;
  }
  const std::vector<Pellago::ConfigFinding> findings = Pellago::ConfigChecker::Check(text);
  for (const Pellago::ConfigFinding& finding : findings) out << Pellago::ConfigChecker::Format(finding, file) << "\n";
  if (findings.empty()) {
    out << file << ": fits the " << Pellago::ConfigChecker::NodeTypes().size() << " registered node types\n";
    return 0;
  }
  out << file << ": " << findings.size() << (findings.size() == 1 ? " finding" : " findings") << "\n";
  return 1;
}

}  // namespace app
