// Log: the static logging facade of the framework and the SDK.
//
//   Pellago::Log::Info("Queue refreshed");
//   Pellago::Log::WarningFormat("Placement '{0}' has no ads", placement);
//   Pellago::Log::ErrorFormat(priority, context, "Download of {0} failed: {1}", url, status);
//   Pellago::Log::Info([&] { return DescribeQueue(); });   // built only when written
//
// Every family has the same overloads. Info, Warning, Error: (message), (message,
// priority), (message, context), (message, priority, context), where `message` is any value
// with a text form (base/text.h) or a builder (a callable returning the text). InfoFormat,
// WarningFormat, ErrorFormat: (format, args) with an array of base::FormatArg, (format,
// arg1), (format, arg1, arg2), (format, arg1, arg2, arg3); the same four with a leading
// priority, with a leading context, and with a leading priority and context. Formats use
// composite formatting ({0}, {1}, ...). A call without a priority has priority 0
// (DefaultPriority); a call without a context uses the outputs' context-free path.
//
// Each overload takes the caller's std::source_location as a defaulted last argument:
// that is where the line's categories come from (see call_site.h), so never pass one
// explicitly unless forwarding a caller's. A line that no output accepts costs a few
// nanoseconds: its message is not converted, its builder not run and its arguments not
// formatted.
//
// The first use constructs the one logger (LoadOutputsConfigs: every registered loader is
// loaded); a log call made from inside that construction on the same thread is dropped,
// while other threads wait for it to finish. The logger is never destroyed, so logging is
// safe until the process ends. Every function may be called from any thread.
#pragma once

#include <array>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/text.h"
#include "framework/logging/call_site.h"
#include "framework/logging/logger.h"
#include "framework/logging/severity.h"

namespace engine {
class Object;
}

namespace Pellago {

// The engine object a line is about; may be null. Converts from an object pointer or
// nullptr (not from an integer, so that a literal 0 stays a priority).
class LogContext {
 public:
  LogContext(std::nullptr_t) {}  // NOLINT: implicit on purpose
  LogContext(const engine::Object* object) : object_(object) {}  // NOLINT: implicit on purpose
  const engine::Object* Object() const { return object_; }

 private:
  const engine::Object* object_ = nullptr;
};

// A composite format text: anything that reads as a string_view, but not an integer (a
// literal 0 as a first argument is a priority).
class LogFormatText {
 public:
  template <class S>
    requires(std::convertible_to<const S&, std::string_view> && !std::is_integral_v<S> &&
             !std::is_same_v<S, std::nullptr_t>)
  LogFormatText(const S& text) : text_(text) {}  // NOLINT: implicit on purpose
  std::string_view Text() const { return text_; }

 private:
  std::string_view text_;
};

namespace detail {
// A single format argument (not an argument array, not a context).
template <class A>
concept LogFormatValue = !std::convertible_to<const A&, std::span<const base::FormatArg>> &&
                         !std::is_same_v<std::remove_cvref_t<A>, std::initializer_list<base::FormatArg>>;
}  // namespace detail

class Log {
 public:
  using Severity = FilteredLogger::Severity;
  using Location = std::source_location;
  using ILoggerOutputConfig = FilteredLogger::ILoggerOutputConfig;

  Log() = delete;

  // The one logger, constructed on first use. Throws std::logic_error when called from
  // inside its own construction.
  static FilteredLogger::Logger& Logger();
  // True while the logger is being constructed.
  static bool IsConstructing();
  // True except while the logger is being constructed.
  static bool IsCreated() { return !IsConstructing(); }

  static bool AutogenerateCategories();
  static void SetAutogenerateCategories(bool value);
  static void AddConfig(std::shared_ptr<ILoggerOutputConfig> config, const Location& caller = Location::current());
  static void RemoveConfig(const ILoggerOutputConfig& config);
  static void RemoveConfig(const std::shared_ptr<ILoggerOutputConfig>& config) {
    if (config) RemoveConfig(*config);
  }

  // Whether the default output configuration accepts a line of `severity` (and `priority`,
  // else 0) from the caller.
  static bool CanDisplayLog(Severity severity, const Location& caller = Location::current()) {
    return CanDisplayLog(FilteredLogger::DefaultPriority, severity, caller);
  }
  static bool CanDisplayLog(std::uint32_t priority, Severity severity, const Location& caller = Location::current());
  // Whether the output configuration of `outputConfig` accepts it (true when not loaded).
  static bool CanDisplayLog(const ILoggerOutputConfig& outputConfig, Severity severity,
                            const Location& caller = Location::current()) {
    return CanDisplayLog(outputConfig, FilteredLogger::DefaultPriority, severity, caller);
  }
  static bool CanDisplayLog(const ILoggerOutputConfig& outputConfig, std::uint32_t priority, Severity severity,
                            const Location& caller = Location::current());

#define PELLAGO_LOG_FAMILY(NAME, SEVERITY)                                                                          \
  template <FilteredLogger::LogMessage M>                                                                           \
  static void NAME(const M& message, const Location& caller = Location::current()) {                                \
    Write(SEVERITY, FilteredLogger::DefaultPriority, nullptr, false, message, caller);                              \
  }                                                                                                                 \
  template <FilteredLogger::LogMessage M>                                                                           \
  static void NAME(const M& message, std::uint32_t priority, const Location& caller = Location::current()) {        \
    Write(SEVERITY, priority, nullptr, false, message, caller);                                                     \
  }                                                                                                                 \
  template <FilteredLogger::LogMessage M>                                                                           \
  static void NAME(const M& message, LogContext context, const Location& caller = Location::current()) {            \
    Write(SEVERITY, FilteredLogger::DefaultPriority, context.Object(), true, message, caller);                      \
  }                                                                                                                 \
  template <FilteredLogger::LogMessage M>                                                                           \
  static void NAME(const M& message, std::uint32_t priority, LogContext context,                                    \
                   const Location& caller = Location::current()) {                                                  \
    Write(SEVERITY, priority, context.Object(), true, message, caller);                                             \
  }                                                                                                                 \
                                                                                                                    \
  static void NAME##Format(LogFormatText format, std::span<const base::FormatArg> args,                             \
                           const Location& caller = Location::current()) {                                          \
    WriteArray(SEVERITY, FilteredLogger::DefaultPriority, nullptr, false, format, args, caller);                    \
  }                                                                                                                 \
  static void NAME##Format(LogFormatText format, std::initializer_list<base::FormatArg> args,                       \
                           const Location& caller = Location::current()) {                                          \
    WriteArray(SEVERITY, FilteredLogger::DefaultPriority, nullptr, false, format, args, caller);                    \
  }                                                                                                                 \
  template <detail::LogFormatValue A1>                                                                              \
  static void NAME##Format(LogFormatText format, const A1& arg1, const Location& caller = Location::current()) {    \
    WriteArgs(SEVERITY, FilteredLogger::DefaultPriority, nullptr, false, format, caller, arg1);                     \
  }                                                                                                                 \
  template <class A1, class A2>                                                                                     \
  static void NAME##Format(LogFormatText format, const A1& arg1, const A2& arg2,                                    \
                           const Location& caller = Location::current()) {                                         \
    WriteArgs(SEVERITY, FilteredLogger::DefaultPriority, nullptr, false, format, caller, arg1, arg2);               \
  }                                                                                                                 \
  template <class A1, class A2, class A3>                                                                           \
  static void NAME##Format(LogFormatText format, const A1& arg1, const A2& arg2, const A3& arg3,                    \
                           const Location& caller = Location::current()) {                                          \
    WriteArgs(SEVERITY, FilteredLogger::DefaultPriority, nullptr, false, format, caller, arg1, arg2, arg3);         \
  }                                                                                                                 \
                                                                                                                    \
  static void NAME##Format(std::uint32_t priority, LogFormatText format, std::span<const base::FormatArg> args,     \
                           const Location& caller = Location::current()) {                                          \
    WriteArray(SEVERITY, priority, nullptr, false, format, args, caller);                                           \
  }                                                                                                                 \
  static void NAME##Format(std::uint32_t priority, LogFormatText format,                                            \
                           std::initializer_list<base::FormatArg> args, const Location& caller = Location::current()) { \
    WriteArray(SEVERITY, priority, nullptr, false, format, args, caller);                                           \
  }                                                                                                                 \
  template <detail::LogFormatValue A1>                                                                              \
  static void NAME##Format(std::uint32_t priority, LogFormatText format, const A1& arg1,                            \
                           const Location& caller = Location::current()) {                                          \
    WriteArgs(SEVERITY, priority, nullptr, false, format, caller, arg1);                                            \
  }                                                                                                                 \
  template <class A1, class A2>                                                                                     \
  static void NAME##Format(std::uint32_t priority, LogFormatText format, const A1& arg1, const A2& arg2,            \
                           const Location& caller = Location::current()) {                                          \
    WriteArgs(SEVERITY, priority, nullptr, false, format, caller, arg1, arg2);                                      \
  }                                                                                                                 \
  template <class A1, class A2, class A3>                                                                           \
  static void NAME##Format(std::uint32_t priority, LogFormatText format, const A1& arg1, const A2& arg2,            \
                           const A3& arg3, const Location& caller = Location::current()) {                          \
    WriteArgs(SEVERITY, priority, nullptr, false, format, caller, arg1, arg2, arg3);                                \
  }                                                                                                                 \
                                                                                                                    \
  static void NAME##Format(LogContext context, LogFormatText format, std::span<const base::FormatArg> args,          \
                           const Location& caller = Location::current()) {                                          \
    WriteArray(SEVERITY, FilteredLogger::DefaultPriority, context.Object(), true, format, args, caller);            \
  }                                                                                                                 \
  static void NAME##Format(LogContext context, LogFormatText format, std::initializer_list<base::FormatArg> args,   \
                           const Location& caller = Location::current()) {                                          \
    WriteArray(SEVERITY, FilteredLogger::DefaultPriority, context.Object(), true, format, args, caller);            \
  }                                                                                                                 \
  template <detail::LogFormatValue A1>                                                                              \
  static void NAME##Format(LogContext context, LogFormatText format, const A1& arg1,                                \
                           const Location& caller = Location::current()) {                                          \
    WriteArgs(SEVERITY, FilteredLogger::DefaultPriority, context.Object(), true, format, caller, arg1);             \
  }                                                                                                                 \
  template <class A1, class A2>                                                                                     \
  static void NAME##Format(LogContext context, LogFormatText format, const A1& arg1, const A2& arg2,                \
                           const Location& caller = Location::current()) {                                          \
    WriteArgs(SEVERITY, FilteredLogger::DefaultPriority, context.Object(), true, format, caller, arg1, arg2);       \
  }                                                                                                                 \
  template <class A1, class A2, class A3>                                                                           \
  static void NAME##Format(LogContext context, LogFormatText format, const A1& arg1, const A2& arg2,                \
                           const A3& arg3, const Location& caller = Location::current()) {                          \
    WriteArgs(SEVERITY, FilteredLogger::DefaultPriority, context.Object(), true, format, caller, arg1, arg2, arg3); \
  }                                                                                                                 \
                                                                                                                    \
  static void NAME##Format(std::uint32_t priority, LogContext context, LogFormatText format,                        \
                           std::span<const base::FormatArg> args, const Location& caller = Location::current()) {   \
    WriteArray(SEVERITY, priority, context.Object(), true, format, args, caller);                                   \
  }                                                                                                                 \
  static void NAME##Format(std::uint32_t priority, LogContext context, LogFormatText format,                        \
                           std::initializer_list<base::FormatArg> args, const Location& caller = Location::current()) { \
    WriteArray(SEVERITY, priority, context.Object(), true, format, args, caller);                                   \
  }                                                                                                                 \
  template <detail::LogFormatValue A1>                                                                              \
  static void NAME##Format(std::uint32_t priority, LogContext context, LogFormatText format, const A1& arg1,        \
                           const Location& caller = Location::current()) {                                          \
    WriteArgs(SEVERITY, priority, context.Object(), true, format, caller, arg1);                                    \
  }                                                                                                                 \
  template <class A1, class A2>                                                                                     \
  static void NAME##Format(std::uint32_t priority, LogContext context, LogFormatText format, const A1& arg1,        \
                           const A2& arg2, const Location& caller = Location::current()) {                          \
    WriteArgs(SEVERITY, priority, context.Object(), true, format, caller, arg1, arg2);                              \
  }                                                                                                                 \
  template <class A1, class A2, class A3>                                                                           \
  static void NAME##Format(std::uint32_t priority, LogContext context, LogFormatText format, const A1& arg1,        \
                           const A2& arg2, const A3& arg3, const Location& caller = Location::current()) {          \
    WriteArgs(SEVERITY, priority, context.Object(), true, format, caller, arg1, arg2, arg3);                        \
  }

  PELLAGO_LOG_FAMILY(Info, Severity::Info)
  PELLAGO_LOG_FAMILY(Warning, Severity::Warning)
  PELLAGO_LOG_FAMILY(Error, Severity::Error)
#undef PELLAGO_LOG_FAMILY

 private:
  // The logger, or null while this thread is constructing it.
  static FilteredLogger::Logger* Ready() {
    FilteredLogger::Logger* logger = instance_.load(std::memory_order_acquire);
    return logger != nullptr ? logger : Construct();
  }
  static FilteredLogger::Logger* Construct();

  template <class M>
  static void Write(Severity severity, std::uint32_t priority, const engine::Object* context, bool withContext,
                    const M& message, const Location& caller) {
    FilteredLogger::Logger* logger = Ready();
    if (logger == nullptr) return;
    const FilteredLogger::CallSite& site = FilteredLogger::CallSite::For(caller);
    if (!logger->MayAccept(site, priority, severity)) return;
    logger->WriteAccepted(site, priority, severity, context, withContext, FilteredLogger::Logger::Renderer::Of(message));
  }

  template <class... A>
  static void WriteArgs(Severity severity, std::uint32_t priority, const engine::Object* context, bool withContext,
                        LogFormatText format, const Location& caller, const A&... args) {
    FilteredLogger::Logger* logger = Ready();
    if (logger == nullptr) return;
    const FilteredLogger::CallSite& site = FilteredLogger::CallSite::For(caller);
    if (!logger->MayAccept(site, priority, severity)) return;
    const FilteredLogger::MessageArgs message = FilteredLogger::MessageArgs::Of(format.Text(), base::FormatArg(args)...);
    logger->WriteAccepted(site, priority, severity, context, withContext, FilteredLogger::Logger::Renderer::Of(message));
  }

  static void WriteArray(Severity severity, std::uint32_t priority, const engine::Object* context, bool withContext,
                         LogFormatText format, std::span<const base::FormatArg> args, const Location& caller) {
    FilteredLogger::Logger* logger = Ready();
    if (logger == nullptr) return;
    const FilteredLogger::CallSite& site = FilteredLogger::CallSite::For(caller);
    if (!logger->MayAccept(site, priority, severity)) return;
    const FilteredLogger::MessageArgs message = FilteredLogger::MessageArgs::Of(format.Text(), args);
    logger->WriteAccepted(site, priority, severity, context, withContext, FilteredLogger::Logger::Renderer::Of(message));
  }
  static void WriteArray(Severity severity, std::uint32_t priority, const engine::Object* context, bool withContext,
                         LogFormatText format, std::initializer_list<base::FormatArg> args, const Location& caller) {
    WriteArray(severity, priority, context, withContext, format,
               std::span<const base::FormatArg>(args.begin(), args.size()), caller);
  }

  static constinit inline std::atomic<FilteredLogger::Logger*> instance_{nullptr};
};

}  // namespace Pellago
