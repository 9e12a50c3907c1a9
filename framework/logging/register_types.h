// Registration of the logging module's types with the type registry: the severity flags,
// the output and loader interfaces and their built-in classes (so that configurations can
// name output kinds and the logger can find its loaders), and the logger configuration
// node with its field classes (so that the configuration's JSON reader can fill it).
//
// Call once at start-up, after base::RegisterBaseTypes() and before the first log call
// (the logger looks for loaders when it is constructed); safe to call again.
#pragma once

namespace Pellago::FilteredLogger {

void RegisterLoggingTypes();

}  // namespace Pellago::FilteredLogger
