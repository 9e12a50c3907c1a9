/*
 * Keeps one process-wide handler behind a mutex and passes reported exceptions to it, or prints
 * their DescribeException text to standard error when none is set.
 */
#include "base/unhandled_exception.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace base {

namespace {
std::mutex g_mutex;
// Built on first use, so static initializers elsewhere can install a handler; callers hold
// g_mutex.
UnhandledExceptionHandler& Handler() {
  static UnhandledExceptionHandler handler;
  return handler;
}
}  // namespace

UnhandledExceptionHandler SetUnhandledExceptionHandler(UnhandledExceptionHandler handler) {
  std::lock_guard lock(g_mutex);
  return std::exchange(Handler(), std::move(handler));
}

void ReportUnhandledException(std::string_view context, std::exception_ptr error) {
  UnhandledExceptionHandler handler;
  {
    std::lock_guard lock(g_mutex);
    // Copied so the call runs unlocked: a handler that reports or installs another would otherwise
    // deadlock on this non-recursive mutex.
    handler = Handler();
  }
  if (handler) {
    handler(context, error);
    return;
  }
  std::string text = DescribeException(error);
  // The precision bounds the read, since a string_view need not end in a null.
  std::fprintf(stderr, "Unhandled exception in %.*s: %s\n", static_cast<int>(context.size()), context.data(),
               text.c_str());
}

std::string DescribeException(std::exception_ptr error) {
  if (!error) return "(no exception)";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace base
