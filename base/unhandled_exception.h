// Where exceptions go that nobody can catch: a detached task's failure, a posted work item
// that threw. The engine installs a handler that writes them to its log; until then they go
// to standard error. Never ends the process.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace base {

using UnhandledExceptionHandler = std::function<void(std::string_view context, std::exception_ptr error)>;

// Installs the handler (an empty one restores the default); returns the previous one.
UnhandledExceptionHandler SetUnhandledExceptionHandler(UnhandledExceptionHandler handler);

// Hands `error` to the installed handler. `context` names what was running ("the task
// started by X", "a posted work item").
void ReportUnhandledException(std::string_view context, std::exception_ptr error);

// The exception's message, or a placeholder for exceptions that are not std::exception.
std::string DescribeException(std::exception_ptr error);

}  // namespace base
