/*
 * Turns log calls and exceptions into entries, writes them to standard error and the log file,
 * then raises the message events. The public logging calls end in Write, which formats the entry,
 * writes it under the mutex of the shared Outputs and raises the events after releasing it.
 * Exceptions pass through AppendNested first, which turns nested causes into stack-trace text.
 * SetLogFile and the standard-error switch change the same Outputs under the same mutex.
 */
#include "platform/engine/debug.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <typeinfo>
#include <utility>

namespace engine {

namespace {

// The mutex guards the other fields and stays held during the writes, so a descriptor cannot be
// closed halfway through an entry. With no file open, fileDescriptor is -1 and filePath is empty.
struct Outputs {
  std::mutex mutex;
  bool standardError = true;
  int fileDescriptor = -1;
  std::filesystem::path filePath;
};

// Never destroyed: threads may still log while the process exits.
Outputs& DebugOutputs() {
  static Outputs* outputs = new Outputs;
  return *outputs;
}

// Set while this thread runs the message-event handlers.
thread_local bool t_raising = false;

// Writes all of `text`, retrying short writes and interruptions.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Any other failure drops the rest of the text; logging an error from here would need the
      // mutex the caller already holds.
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// "[Type] text", then the stack trace indented by two spaces, one line each.
std::string FormatEntry(LogType type, std::string_view text, std::string_view stackTrace) {
  std::string out;
  // The 16 extra bytes cover the longest prefix, "[Exception] ", and the newline (13 characters);
  // indents may still make the string grow.
  out.reserve(text.size() + stackTrace.size() + 16);
  out += '[';
  out += LogTypeName(type);
  out += "] ";
  out += text;
  out += '\n';
  while (!stackTrace.empty()) {
    std::size_t end = stackTrace.find('\n');
    std::string_view line = stackTrace.substr(0, end);
    out += "  ";
    out += line;
    out += '\n';
    if (end == std::string_view::npos) break;
    // Skips the newline too, so a trace ending in one adds no blank line: "a\nb\n" becomes "  a\n
    // b\n".
    stackTrace.remove_prefix(end + 1);
  }
  return out;
}

void Write(LogType type, std::string text, std::string stackTrace, const Object* context) {
  std::string formatted = FormatEntry(type, text, stackTrace);
  {
    Outputs& outputs = DebugOutputs();
    std::lock_guard lock(outputs.mutex);
    if (outputs.standardError) WriteAll(STDERR_FILENO, formatted);
    if (outputs.fileDescriptor >= 0) WriteAll(outputs.fileDescriptor, formatted);
  }
  if (t_raising) return;
  t_raising = true;
  // A destructor clears the flag, so a handler that throws does not leave this thread's events
  // switched off.
  struct Reset {
    ~Reset() { t_raising = false; }
  } reset;
  Debug::logMessageReceived.Raise(text, stackTrace, type);
  // Raised last because the entry takes text and stackTrace by move; without subscribers no entry
  // is built.
  if (Debug::entryLogged.HasSubscribers())
    Debug::entryLogged.Raise(LogEntry{type, std::move(text), std::move(stackTrace), context});
}

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If demangling fails,
  // the mangled name is used.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                              std::free);
  std::string text = status == 0 && name ? std::string(name.get()) : std::string(type.name());
  // std::throw_with_nested throws a library wrapper derived from the thrown type; the log
  // names the type the code threw.
  constexpr std::string_view kNested = "std::_Nested_exception<";
  // Drops the prefix and the closing bracket: "std::_Nested_exception<Foo>" becomes "Foo".
  if (text.starts_with(kNested) && text.ends_with('>'))
    text = text.substr(kNested.size(), text.size() - kNested.size() - 1);
  return text;
}

// "Caused by: <type>: <what>" for every exception nested inside `error`.
void AppendNested(const std::exception& error, std::string& trace) {
  try {
    // Does nothing when error carries no nested exception, which ends the recursion.
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    if (!trace.empty()) trace += '\n';
    trace += "Caused by: " + Debug::DescribeException(inner);
    AppendNested(inner, trace);
  } catch (...) {
    if (!trace.empty()) trace += '\n';
    trace += "Caused by: unknown exception";
  }
}

// Rethrows the pointer to reach the exception's type. Text already in trace stays first and the
// nested causes follow it; a null pointer is still logged, as "(no exception)".
void WriteException(std::exception_ptr error, std::string trace, const Object* context) {
  if (!error) {
    Write(LogType::Exception, "(no exception)", std::move(trace), context);
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    AppendNested(e, trace);
    Write(LogType::Exception, Debug::DescribeException(e), std::move(trace), context);
  } catch (...) {
    Write(LogType::Exception, "unknown exception", std::move(trace), context);
  }
}

}  // namespace

std::string_view LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so compilers can
  // warn about an enumerator without a case.
  return "Log";
}

void Debug::Log(std::string_view message, const Object* context) {
  Write(LogType::Log, std::string(message), {}, context);
}

void Debug::LogWarning(std::string_view message, const Object* context) {
  Write(LogType::Warning, std::string(message), {}, context);
}

void Debug::LogError(std::string_view message, const Object* context) {
  Write(LogType::Error, std::string(message), {}, context);
}

void Debug::LogException(const std::exception& error, const Object* context) {
  std::string trace;
  AppendNested(error, trace);
  Write(LogType::Exception, DescribeException(error), std::move(trace), context);
}

void Debug::LogException(std::exception_ptr error, const Object* context) {
  WriteException(std::move(error), {}, context);
}

void Debug::LogUnhandledException(std::string_view where, std::exception_ptr error) {
  std::string trace = "Unhandled exception in ";
  trace += where;
  WriteException(std::move(error), std::move(trace), nullptr);
}

base::UnhandledExceptionHandler Debug::InstallUnhandledExceptionHandler() {
  return base::SetUnhandledExceptionHandler(
      [](std::string_view where, std::exception_ptr error) { LogUnhandledException(where, std::move(error)); });
}

bool Debug::SetLogFile(const std::filesystem::path& path) {
  int fd = -1;
  int openError = 0;
  if (!path.empty()) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Saved at once, because later calls such as close may overwrite errno before the message is
    // built.
    if (fd < 0) openError = errno;
  }
  {
    Outputs& outputs = DebugOutputs();
    std::lock_guard lock(outputs.mutex);
    // The old file is closed even when the new one failed to open, so entries never go on silently
    // to the previous path.
    if (outputs.fileDescriptor >= 0) ::close(outputs.fileDescriptor);
    outputs.fileDescriptor = fd;
    outputs.filePath = fd >= 0 ? path : std::filesystem::path();
  }
  // Logged only after the lock is released: LogError takes the same non-recursive mutex in Write
  // and would deadlock inside the block above.
  if (!path.empty() && fd < 0) {
    LogError("Could not open the log file '" + path.string() + "': " + std::system_category().message(openError));
    return false;
  }
  return true;
}

std::filesystem::path Debug::LogFile() {
  Outputs& outputs = DebugOutputs();
  std::lock_guard lock(outputs.mutex);
  return outputs.filePath;
}

void Debug::SetStandardErrorEnabled(bool enabled) {
  Outputs& outputs = DebugOutputs();
  std::lock_guard lock(outputs.mutex);
  outputs.standardError = enabled;
}

bool Debug::StandardErrorEnabled() {
  Outputs& outputs = DebugOutputs();
  std::lock_guard lock(outputs.mutex);
  return outputs.standardError;
}

std::string Debug::DescribeException(const std::exception& error) {
  // typeid on a reference to a polymorphic class yields the dynamic type, so the text names the
  // derived exception.
  return TypeName(typeid(error)) + ": " + error.what();
}

}  // namespace engine
