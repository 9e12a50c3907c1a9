// Debug: the engine log.
//
// Every line of the engine, the framework's engine output and the game ends here. A line
// has a type (LogType), a text and a stack-trace text, and optionally a context object: the
// engine object the line is about. The context is kept opaque: the log never dereferences
// it, it only hands it on with the entry (entryLogged) so that a listener can find the
// object.
//
// Outputs: standard error (on by default) and a log file (off until SetLogFile). Each entry
// is written to each enabled output with one write call, so lines from different threads
// never interleave, and the file is written through at once: a process that dies right
// after a log call still has the line on disk.
//
// Threads: every function may be called from any thread. The message events are raised on
// the logging thread, after the outputs were written, with no lock held, so a handler may
// log again; such nested lines go to the outputs but do not raise the events a second time
// (a handler that logs would otherwise feed itself).
#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/event.h"
#include "base/unhandled_exception.h"

namespace engine {

class Object;

// The kind of a log entry. The order is part of the contract: listeners compare values.
enum class LogType { Error, Assert, Warning, Log, Exception };

// "Error", "Assert", "Warning", "Log" or "Exception".
std::string_view LogTypeName(LogType type);

// One entry as the richer event sees it.
struct LogEntry {
  LogType type = LogType::Log;
  std::string text;
  std::string stackTrace;
  const Object* context = nullptr;
};

class Debug {
 public:
  Debug() = delete;

  // Raised for every entry with (text, stack trace, type).
  static constinit inline base::Event<const std::string&, const std::string&, LogType> logMessageReceived;

  // Raised for every entry, after logMessageReceived, with the context object as well.
  static constinit inline base::Event<const LogEntry&> entryLogged;

  static void Log(std::string_view message, const Object* context = nullptr);
  static void LogWarning(std::string_view message, const Object* context = nullptr);
  static void LogError(std::string_view message, const Object* context = nullptr);

  // Writes "<exception type>: <what()>" as an Exception entry. Nested exceptions
  // (std::nested_exception) are listed in the stack-trace text, outermost first.
  static void LogException(const std::exception& error, const Object* context = nullptr);
  static void LogException(std::exception_ptr error, const Object* context = nullptr);

  // An exception that nobody could catch; `where` names what was running ("the task
  // started by X") and leads the stack-trace text.
  static void LogUnhandledException(std::string_view where, std::exception_ptr error);

  // Routes base::ReportUnhandledException into this log (LogUnhandledException). Returns
  // the handler that was installed before, so that a caller can put it back.
  static base::UnhandledExceptionHandler InstallUnhandledExceptionHandler();

  // Opens `path` for appending (created when missing) and writes every later entry to it;
  // an empty path closes the file. Returns false, and logs an error to the other outputs,
  // when the file cannot be opened; the log then has no file.
  static bool SetLogFile(const std::filesystem::path& path);
  static std::filesystem::path LogFile();

  static void SetStandardErrorEnabled(bool enabled);
  static bool StandardErrorEnabled();

  // The text of an exception as its entry shows it: "<type>: <what()>".
  static std::string DescribeException(const std::exception& error);
};

}  // namespace engine
