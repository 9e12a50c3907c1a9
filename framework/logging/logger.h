// Logger: the filtered, categorised logger behind the Log facade.
//
// The logger keeps an ordered list of output configurations. Each pairs a configuration
// (severities that pass, categories that pass at which minimum priority, the output kind)
// with an output object; a line goes to every output whose configuration accepts it, and
// its text is built (message converted, builder run, format filled) only for those, once
// per accepting output. The built-in configuration sends everything to the engine's log
// and is in the list exactly while no loaded configuration disables it.
//
// Filter of one output configuration, in order: severity outside the type filter ->
// rejected; no category filters -> accepted; categories not wanted (AutogenerateCategories
// off) or the caller unknown -> accepted; otherwise the deepest category filter that names
// one of the caller's categories decides (severity in its filter and priority at least its
// minimum), and a caller that no filter names is accepted.
//
// Threads. Log calls (Log, LogFormat, CanDisplayLog) may come from any thread at any time,
// also while configurations change, and take no lock. Every change builds a new immutable
// snapshot of the list and publishes it with one atomic store; a call reads one snapshot
// and sees either the state before a change or after it, never a mix. Changes (AddConfig,
// RemoveConfig, loader events, SetAutogenerateCategories) are serialised by a mutex and
// may also come from any thread. Replaced snapshots are retired, not freed, until the
// logger is destroyed: a call may still be reading one, and configurations change only a
// handful of times per run. Each snapshot has a process-wide generation number, and every
// call site caches, per severity, the lowest priority that some output accepts under a
// generation: a call that nobody accepts costs two relaxed atomic loads and a compare.
//
// Ownership: the logger shares ownership of added configurations and of the outputs it
// created, and owns its loaders. Destroy a logger only when no other thread uses it (the
// facade's logger is never destroyed).
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/text.h"
#include "framework/logging/call_site.h"
#include "framework/logging/category_config.h"
#include "framework/logging/logger_output.h"
#include "framework/logging/logger_output_config.h"
#include "framework/logging/logger_output_config_loader.h"
#include "framework/logging/message_args.h"
#include "framework/logging/severity.h"

namespace Pellago::FilteredLogger {

class LoggerOutputInitializer;

// One entry of the logger's list. Immutable once the logger made it.
struct OutputConfiguration {
  std::shared_ptr<ILoggerOutputConfig> config;
  // Null when the output kind could not be created: lines accepted here are not written.
  std::shared_ptr<ILoggerOutput> output;
  // The configuration's categories, deepest first, duplicates removed.
  std::vector<Config::CategoryConfig> sortedCategories;
  // What the configuration said when it was added.
  Severity typeFilter = kAllSeverityBits;
  std::string outputProviderType;
  bool disableBuiltInOutput = false;
  // Number of dot-separated segments of each entry of sortedCategories.
  std::vector<std::uint16_t> categoryDepths;
};

// A message builder: called without arguments, returns the text.
template <class F>
concept MessageBuilder = std::invocable<const F&> && std::convertible_to<std::invoke_result_t<const F&>, std::string_view>;

// A message: a builder, or any value with a text form.
template <class M>
concept LogMessage = MessageBuilder<M> || requires(const M& m) { base::FormatArg(m); };

class Logger {
 public:
  using Loaders = std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>;

  // Loads the configurations of one instance of every concrete loader class registered in
  // the type registry (see LoggerOutputInitializer).
  Logger();
  // Loads the configurations of `loaders`, in order.
  explicit Logger(Loaders loaders);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Qualified class names of the facade and of the logger; calls made from their own code
  // have no categories.
  const std::string_view logClassName = kLogClassName;
  const std::string_view loggerClassName = kLoggerClassName;

  // Adds `config` at the end of the list (switching the built-in configuration off when it
  // says so). Adding an object that is already loaded logs the warning "You are trying to
  // load already loaded config." and changes nothing. `caller` gives the categories of the
  // logger's own warnings.
  void AddConfig(std::shared_ptr<ILoggerOutputConfig> config,
                 const std::source_location& caller = std::source_location::current());
  // Removes the entry of `config`; nothing happens when it is not loaded. Brings the
  // built-in configuration back when no remaining configuration disables it.
  void RemoveConfig(const ILoggerOutputConfig& config);
  void RemoveConfig(const std::shared_ptr<ILoggerOutputConfig>& config) {
    if (config) RemoveConfig(*config);
  }
  // RemoveConfig(oldConfig) then AddConfig(newConfig) (each when present) and the new
  // AutogenerateCategories, published as one change.
  void ReplaceConfig(const std::shared_ptr<ILoggerOutputConfig>& oldConfig, std::shared_ptr<ILoggerOutputConfig> newConfig,
                     bool autogenerateCategories,
                     const std::source_location& caller = std::source_location::current());

  // Writes `message` (any value with a text form, or a builder returning the text) to
  // every output that accepts it. The caller's categories come from `caller`.
  template <LogMessage M>
  void Log(const M& message, std::uint32_t priority, Severity severity,
           const std::source_location& caller = std::source_location::current()) {
    Write(CallSite::For(caller), priority, severity, nullptr, false, Renderer::Of(message));
  }
  template <LogMessage M>
  void Log(const M& message, std::uint32_t priority, Severity severity, const engine::Object* context,
           const std::source_location& caller = std::source_location::current()) {
    Write(CallSite::For(caller), priority, severity, context, true, Renderer::Of(message));
  }
  void LogFormat(const MessageArgs& args, std::uint32_t priority, Severity severity,
                 const std::source_location& caller = std::source_location::current()) {
    Write(CallSite::For(caller), priority, severity, nullptr, false, Renderer::Of(args));
  }
  void LogFormat(const MessageArgs& args, std::uint32_t priority, Severity severity, const engine::Object* context,
                 const std::source_location& caller = std::source_location::current()) {
    Write(CallSite::For(caller), priority, severity, context, true, Renderer::Of(args));
  }

  // Whether the default output configuration (see DefaultOutputConfiguration) accepts a
  // line of the caller; true when there is none.
  bool CanDisplayLog(std::uint32_t priority, Severity severity,
                     const std::source_location& caller = std::source_location::current()) const {
    return CanDisplayLog(CallSite::For(caller), nullptr, priority, severity);
  }
  // Whether the output configuration of `config` accepts it; true when it is not loaded.
  bool CanDisplayLog(const ILoggerOutputConfig& config, std::uint32_t priority, Severity severity,
                     const std::source_location& caller = std::source_location::current()) const {
    return CanDisplayLog(CallSite::For(caller), &config, priority, severity);
  }
  bool CanDisplayLog(const CallSite& site, const ILoggerOutputConfig* config, std::uint32_t priority,
                     Severity severity) const;

  // The first configuration that disables the built-in one, else the built-in one; null
  // until the first AddConfig or RemoveConfig.
  std::shared_ptr<const OutputConfiguration> DefaultOutputConfiguration() const;
  std::shared_ptr<const OutputConfiguration> BuiltInOutputConfiguration() const { return builtIn_; }
  // The list as log calls currently see it.
  std::vector<std::shared_ptr<const OutputConfiguration>> OutputConfigurations() const;

  bool AutogenerateCategories() const;
  void SetAutogenerateCategories(bool value);

  // The hot path behind every log call. `render` appends the line's text to a string.
  struct Renderer {
    const void* source;
    void (*append)(const void* source, std::string& out);

    template <class M>
    static Renderer Of(const M& message) {
      if constexpr (std::is_same_v<M, MessageArgs>) {
        return {&message, [](const void* s, std::string& out) { static_cast<const MessageArgs*>(s)->AppendMessage(out); }};
      } else if constexpr (MessageBuilder<M>) {
        return {&message, [](const void* s, std::string& out) {
                  auto&& text = (*static_cast<const M*>(s))();
                  if constexpr (std::is_convertible_v<decltype(text), const char*>) {
                    if (const char* chars = text) out.append(chars);
                  } else {
                    out.append(std::string_view(text));
                  }
                }};
      } else {
        return {&message, [](const void* s, std::string& out) { base::FormatArg(*static_cast<const M*>(s)).AppendTo(out); }};
      }
    }
  };

  // The cheap first half of a log call: false when no output accepts a line of `severity`
  // and `priority` from `site`. True means that some output may accept it; WriteAccepted
  // then decides per output.
  bool MayAccept(const CallSite& site, std::uint32_t priority, Severity severity) const {
    int index = SeverityIndex(severity);
    if (index < 0) return true;
    std::uint64_t verdict = site.CachedVerdict(index).load(std::memory_order_relaxed);
    if ((verdict >> kGenerationShift) != generation_.load(std::memory_order_relaxed)) {
      verdict = RefreshVerdict(site, index);
    }
    return priority >= (verdict & kThresholdMask);
  }
  // The second half: hands the line to every output that accepts it.
  void WriteAccepted(const CallSite& site, std::uint32_t priority, Severity severity, const engine::Object* context,
                     bool withContext, const Renderer& render) const {
    Dispatch(*snapshot_.load(std::memory_order_acquire), site, priority, severity, context, withContext, render);
  }
  void Write(const CallSite& site, std::uint32_t priority, Severity severity, const engine::Object* context,
             bool withContext, const Renderer& render) const {
    if (MayAccept(site, priority, severity)) WriteAccepted(site, priority, severity, context, withContext, render);
  }

 private:
  friend class LoggerOutputInitializer;
  struct Snapshot;

  static constexpr int kGenerationShift = 33;
  static constexpr std::uint64_t kThresholdMask = (std::uint64_t{1} << kGenerationShift) - 1;

  static constexpr int SeverityIndex(Severity severity) {
    switch (severity) {
      case Severity::Info:
        return 0;
      case Severity::Warning:
        return 1;
      case Severity::Error:
        return 2;
      default:
        return -1;
    }
  }

  std::uint64_t RefreshVerdict(const CallSite& site, int severityIndex) const;
  void Dispatch(const Snapshot& snapshot, const CallSite& site, std::uint32_t priority, Severity severity,
                const engine::Object* context, bool withContext, const Renderer& render) const;

  // Under mutex_.
  struct Warning {
    std::string text;
  };
  std::shared_ptr<const OutputConfiguration> ProcessConfig(const std::shared_ptr<ILoggerOutputConfig>& config,
                                                           std::vector<Warning>& warnings) const;
  bool AddLocked(std::shared_ptr<ILoggerOutputConfig> config, std::vector<Warning>& warnings);
  bool RemoveLocked(const ILoggerOutputConfig& config);
  void UpdateDefaultLocked();
  const Snapshot* PublishLocked();
  void EmitWarnings(const Snapshot& snapshot, const std::vector<Warning>& warnings,
                    const std::source_location& caller) const;
  std::shared_ptr<ILoggerOutput> FindOrCreateOutputLocked(const std::string& kind) const;

  mutable std::mutex mutex_;
  std::shared_ptr<const OutputConfiguration> builtIn_;
  std::vector<std::shared_ptr<const OutputConfiguration>> list_;
  std::shared_ptr<const OutputConfiguration> default_;
  bool autogenerateCategories_ = true;
  std::vector<std::unique_ptr<const Snapshot>> snapshots_;  // every snapshot ever published

  std::atomic<const Snapshot*> snapshot_{nullptr};
  std::atomic<std::uint32_t> generation_{0};

  std::unique_ptr<LoggerOutputInitializer> initializer_;
};

}  // namespace Pellago::FilteredLogger
