// `arena --check-config [FILE]`: the framework configuration checked against the node types
// that the program registers, each finding printed with its line and column.
#pragma once

#include <ostream>
#include <string>

namespace app {

// Reads FILE (at most 4 MiB) and prints each finding to `out` as "FILE:LINE:COLUMN: PATH:
// MESSAGE", then a closing line. Returns 0 when the document fits, 1 when there is any
// finding, 2 when the file cannot be read (the reason on `err`). The types must be registered.
int CheckConfig(const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace app
