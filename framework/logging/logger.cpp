/*
 * Routes log lines through an ordered list of output configurations. Changes run under mutex_:
 * AddLocked and RemoveLocked edit list_ and default_, then PublishLocked copies that state into a
 * new snapshot. Log calls and queries read the published snapshot without the lock. RefreshVerdict
 * condenses a snapshot into one threshold per call site and severity, which lets hopeless lines be
 * dropped early; Dispatch then checks the entries one by one and writes. Both, like CanDisplayLog,
 * take the filter rule from AcceptThreshold.
 */
#include "framework/logging/logger.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "base/type_registry.h"
#include "framework/logging/logger_output_initializer.h"

namespace Pellago::FilteredLogger {

// Filled in PublishLocked and not modified afterwards. Its shared pointers keep removed entries
// and their outputs alive for a call that is still working through it.
struct Logger::Snapshot {
  std::uint32_t generation = 0;
  bool autogenerateCategories = true;
  std::vector<std::shared_ptr<const OutputConfiguration>> configurations;
  std::shared_ptr<const OutputConfiguration> defaultConfiguration;
};

namespace {

// A verdict threshold that no priority reaches.
constexpr std::uint64_t kNever = std::uint64_t{1} << 32;

// Generation numbers are unique across all loggers of the process, so a call site's cached
// verdict can never be mistaken for one of another logger. 31 bits; 0 means "none".
std::uint32_t NextGeneration() {
  static std::atomic<std::uint32_t> counter{0};
  for (;;) {
    // When the counter holds 0x7FFFFFFF, the sum 0x80000000 is masked to 0, so the loop goes round
    // and returns 1. The 31 bits are what a 64-bit verdict has left above kGenerationShift (33).
    std::uint32_t g = (counter.fetch_add(1, std::memory_order_relaxed) + 1) & 0x7FFFFFFFu;
    if (g != 0) return g;
  }
}

// Must mirror Logger::SeverityIndex, because RefreshVerdict turns the index of a cached slot back
// into its severity here.
constexpr Severity kSeverityOfIndex[3] = {Severity::Info, Severity::Warning, Severity::Error};

// The deepest category filter that names one of the caller's categories, or null.
const Config::CategoryConfig* FindCategory(const OutputConfiguration& entry, const CallSite& site) {
  const std::size_t count = site.CategoryCount();
  // categoryDepths runs parallel to sortedCategories, deepest first, so the first match is also
  // the deepest.
  for (std::size_t i = 0; i < entry.sortedCategories.size(); ++i) {
    const std::size_t depth = entry.categoryDepths[i];
    // A filter of depth 2, such as "A.B", is compared only with the caller's category at index 1.
    // Filters deeper than the caller's categories are skipped before the index could run past the
    // end.
    if (depth == 0 || depth > count) continue;
    if (entry.sortedCategories[i].category == site.Category(depth - 1)) return &entry.sortedCategories[i];
  }
  return nullptr;
}

// The lowest priority of a line of `severity` from `site` that `entry` accepts (kNever
// when none).
std::uint64_t AcceptThreshold(const OutputConfiguration& entry, const CallSite& site, Severity severity,
                              bool autogenerateCategories) {
  // Callers test priority >= threshold, so 0 accepts everything, while kNever (2^32) rejects even
  // the largest 32-bit priority, 4294967295.
  if (!Intersects(severity, entry.typeFilter)) return kNever;
  if (entry.sortedCategories.empty() || !autogenerateCategories || !site.HasCaller()) return 0;
  const Config::CategoryConfig* category = FindCategory(entry, site);
  if (category == nullptr) return 0;
  // With a minimum of 5 and a filter that passes only errors, an error yields 5 (priority 5
  // passes, 4 does not) and a warning yields kNever. A shallower filter is not consulted once a
  // deeper one has rejected the line.
  return Intersects(severity, category->logTypeFilter) ? category->minimumPriority : kNever;
}

// Dots plus one: "A.B.C" gives 3 and an empty name gives 1. The cap at 65535 keeps the narrowing
// cast from wrapping.
std::uint16_t SegmentCount(std::string_view name) {
  return static_cast<std::uint16_t>(std::min<std::size_t>(std::count(name.begin(), name.end(), '.') + 1, 0xFFFF));
}

// The registered full name of the object's class; else its C++ name written with dots.
std::string QualifiedTypeName(const ILoggerOutputConfig& config) {
  // Only the object's own class names it: a registered base (the interface itself) would
  // hide which configuration holds the duplicates.
  if (const base::ClassInfo* own = base::TypeRegistry::Instance().FindClass(std::type_index(typeid(config)))) {
    return own->FullName();
  }
  int status = 0;
  // The demangler allocates its result with malloc, so it is copied into a string and released
  // with free, which accepts null. On failure the raw type name is used.
  char* demangled = abi::__cxa_demangle(typeid(config).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : typeid(config).name();
  std::free(demangled);
  std::string dotted;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // A pair of colons becomes one dot and the second colon is skipped: "A::B" turns into "A.B". A
    // single colon is copied as it is.
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      dotted.push_back('.');
      ++i;
    } else {
      dotted.push_back(name[i]);
    }
  }
  return dotted;
}

// The type name of an output kind without an assembly part ("Name, Module").
std::string_view OutputKindName(std::string_view kind) {
  // Without a comma, find returns npos and substr keeps the whole string.
  kind = kind.substr(0, kind.find(','));
  while (!kind.empty() && kind.back() == ' ') kind.remove_suffix(1);
  while (!kind.empty() && kind.front() == ' ') kind.remove_prefix(1);
  return kind;
}

// Where a line's text is built. One buffer per thread, reused so that a line costs no
// allocation; an output that logs again while the buffer is in use gets a fresh one.
struct LineBuffer {
  std::string text;
  bool busy = false;
};
thread_local LineBuffer t_lineBuffer;

}  // namespace

Logger::Logger() : Logger(LoggerOutputInitializer::FindLoaders()) {}

Logger::Logger(Loaders loaders) {
  {
    std::vector<Warning> ignored;
    std::lock_guard lock(mutex_);
    // The list is still empty, so the duplicate check cannot return null here. default_ is not
    // set, which is why CanDisplayLog without a configuration answers true until the first change.
    builtIn_ = ProcessConfig(std::make_shared<DefaultOutputConfig>(), ignored);
    list_.push_back(builtIn_);
    // A snapshot has to exist before the loaders run, because AddConfig dereferences the current
    // one for its warnings.
    PublishLocked();
  }
  // The lock is released by now: AddConfig and the other changing methods take mutex_ themselves,
  // and std::mutex is not recursive.
  initializer_ = std::make_unique<LoggerOutputInitializer>(*this, std::move(loaders));
  initializer_->LoadOutputsConfigs();
}

// The initializer was built with a reference to this logger, so it goes first, while the mutex,
// list and snapshots still exist.
Logger::~Logger() { initializer_.reset(); }

// ---------------------------------------------------------------------------------------
// Configuration changes
// ---------------------------------------------------------------------------------------

std::shared_ptr<const OutputConfiguration> Logger::ProcessConfig(const std::shared_ptr<ILoggerOutputConfig>& config,
                                                                 std::vector<Warning>& warnings) const {
  for (const auto& entry : list_) {
    // Identity is the object's address: two separate objects with equal settings are both loaded.
    // The null result tells AddLocked to leave the list alone.
    if (entry->config.get() == config.get()) {
      warnings.push_back({"You are trying to load already loaded config."});
      return nullptr;
    }
  }

  auto entry = std::make_shared<OutputConfiguration>();
  entry->config = config;
  // The settings are read once. If the object later answers differently, that counts only after it
  // is removed and added again, for example by ReplaceConfig with the same object on both sides.
  entry->typeFilter = config->TypeFilter();
  entry->outputProviderType = config->OutputProviderType();
  entry->disableBuiltInOutput = config->DisableBuiltInOutput();
  entry->output = FindOrCreateOutputLocked(entry->outputProviderType);

  if (std::optional<std::vector<Config::CategoryConfig>> categories = config->Categories()) {
    std::vector<Config::CategoryConfig> sorted = std::move(*categories);
    // Deepest first is what FindCategory relies on. The sort must be stable so that the first of
    // several duplicates stays first and is the one kept: "A", "A.B", "C" becomes "A.B", "A", "C".
    std::stable_sort(sorted.begin(), sorted.end(), [](const Config::CategoryConfig& a, const Config::CategoryConfig& b) {
      return SegmentCount(a.category) > SegmentCount(b.category);
    });

    // The views here and in the two containers below point into the strings of `sorted`, so those
    // must stay untouched until the warning text is built.
    std::unordered_map<std::string_view, int> occurrences;
    for (const auto& category : sorted) ++occurrences[category.category];
    std::vector<std::string_view> duplicates;
    std::unordered_set<std::string_view> listed;
    for (const auto& category : sorted) {
      // insert reports true only the first time, so a name that occurs three times is listed once.
      if (occurrences[category.category] > 1 && listed.insert(category.category).second) {
        duplicates.push_back(category.category);
      }
    }
    if (!duplicates.empty()) {
      std::string text = "Output config '" + QualifiedTypeName(*config) + "' contains duplicate categories:\n";
      for (std::string_view name : duplicates) {
        text.append(name);
        text.push_back('\n');
      }
      text += "First found category will be used and duplicates will be removed. Remove duplicates from config to get rid of this warning.";
      warnings.push_back({std::move(text)});
    }

    // Holds copies rather than views, because the loop moves the strings out of `sorted` while
    // later names are still being compared.
    std::unordered_set<std::string> kept;
    for (auto& category : sorted) {
      if (!kept.insert(category.category).second) continue;
      // The depth is taken before the move empties the name. Both vectors grow together, so equal
      // indexes belong to the same category.
      entry->categoryDepths.push_back(SegmentCount(category.category));
      entry->sortedCategories.push_back(std::move(category));
    }
  }
  return entry;
}

std::shared_ptr<ILoggerOutput> Logger::FindOrCreateOutputLocked(const std::string& kind) const {
  for (const auto& entry : list_) {
    // Entries with the same kind share one output object. The whole string is compared, module
    // part included, so "X" and "X, M" do not share even though both are created from the name
    // "X".
    if (entry->output && entry->outputProviderType == kind) return entry->output;
  }
  std::string_view name = OutputKindName(kind);
  const base::TypeRegistry& registry = base::TypeRegistry::Instance();
  if (const base::ClassInfo* outputClass = registry.FindClassIncludingFormerNames(name)) {
    // If creation fails, the built-in names below still get their chance.
    if (auto output = registry.CreateAs<ILoggerOutput>(*outputClass)) return output;
  }
  // The built-in kinds work before (or without) type registration.
  if (name == kEngineOutputTypeName) return std::make_shared<EngineOutput>();
  if (name == kConsoleOutputTypeName) return std::make_shared<ConsoleOutput>();
  return nullptr;
}

// Returns true only if the list changed, which is the caller's cue to publish. A null
// configuration is ignored without a warning.
bool Logger::AddLocked(std::shared_ptr<ILoggerOutputConfig> config, std::vector<Warning>& warnings) {
  if (!config) return false;
  std::shared_ptr<const OutputConfiguration> entry = ProcessConfig(config, warnings);
  if (!entry) return false;
  // Does nothing when an earlier configuration has already taken the built-in entry out.
  if (entry->disableBuiltInOutput) std::erase(list_, builtIn_);
  list_.push_back(std::move(entry));
  UpdateDefaultLocked();
  return true;
}

bool Logger::RemoveLocked(const ILoggerOutputConfig& config) {
  auto found = std::find_if(list_.begin(), list_.end(), [&](const auto& entry) { return entry->config.get() == &config; });
  if (found == list_.end()) return false;
  // This copy keeps the entry alive after the erase: its flag is read below, and it may hold the
  // last reference to `config`.
  std::shared_ptr<const OutputConfiguration> removed = *found;
  list_.erase(found);
  if (removed->disableBuiltInOutput && removed != builtIn_) {
    bool stillDisabled = std::any_of(list_.begin(), list_.end(), [](const auto& entry) { return entry->disableBuiltInOutput; });
    bool present = std::find(list_.begin(), list_.end(), builtIn_) != list_.end();
    // The built-in entry returns at the end, not at its old place: removing X, the only disabling
    // entry, from {X, Y} leaves {Y, built-in}.
    if (!stillDisabled && !present) list_.push_back(builtIn_);
  }
  UpdateDefaultLocked();
  return true;
}

// Has to run after list_ is edited and before PublishLocked, which copies default_.
void Logger::UpdateDefaultLocked() {
  auto disabling = std::find_if(list_.begin(), list_.end(), [](const auto& entry) { return entry->disableBuiltInOutput; });
  default_ = disabling != list_.end() ? *disabling : builtIn_;
}

const Logger::Snapshot* Logger::PublishLocked() {
  auto snapshot = std::make_unique<Snapshot>();
  snapshot->generation = NextGeneration();
  snapshot->autogenerateCategories = autogenerateCategories_;
  snapshot->configurations = list_;
  snapshot->defaultConfiguration = default_;
  const Snapshot* published = snapshot.get();
  // Ownership is stored before the pointer becomes visible. Since nothing is erased from
  // snapshots_, raw snapshot pointers stay valid until the logger is destroyed.
  snapshots_.push_back(std::move(snapshot));
  // The release store pairs with the readers' acquire loads, so they see a fully filled snapshot.
  // The generation follows and makes cached verdicts of older generations count as stale.
  snapshot_.store(published, std::memory_order_release);
  generation_.store(published->generation, std::memory_order_release);
  return published;
}

void Logger::AddConfig(std::shared_ptr<ILoggerOutputConfig> config, const std::source_location& caller) {
  std::vector<Warning> warnings;
  const Snapshot* before;
  {
    std::lock_guard lock(mutex_);
    // Relaxed is enough because snapshot_ is stored only under this mutex.
    before = snapshot_.load(std::memory_order_relaxed);
    if (AddLocked(std::move(config), warnings)) PublishLocked();
  }
  // The warnings go out as the outputs were before the change, without holding the lock
  // (an output may log again).
  EmitWarnings(*before, warnings, caller);
}

void Logger::RemoveConfig(const ILoggerOutputConfig& config) {
  std::lock_guard lock(mutex_);
  if (RemoveLocked(config)) PublishLocked();
}

void Logger::ReplaceConfig(const std::shared_ptr<ILoggerOutputConfig>& oldConfig,
                           std::shared_ptr<ILoggerOutputConfig> newConfig, bool autogenerateCategories,
                           const std::source_location& caller) {
  std::vector<Warning> warnings;
  const Snapshot* before;
  {
    std::lock_guard lock(mutex_);
    before = snapshot_.load(std::memory_order_relaxed);
    // Removal comes first, so passing the same object as old and new reloads it instead of
    // triggering the duplicate warning.
    bool changed = oldConfig && RemoveLocked(*oldConfig);
    // AddLocked stands left of || so that it runs even when the removal has already set `changed`.
    changed = AddLocked(std::move(newConfig), warnings) || changed;
    // Compared before the assignment below; afterwards the two values would be equal.
    changed = changed || autogenerateCategories != autogenerateCategories_;
    autogenerateCategories_ = autogenerateCategories;
    if (changed) PublishLocked();
  }
  EmitWarnings(*before, warnings, caller);
}

void Logger::SetAutogenerateCategories(bool value) {
  std::lock_guard lock(mutex_);
  // Publishing an equal state would retain another snapshot and force call sites to recompute
  // their verdicts.
  if (value == autogenerateCategories_) return;
  autogenerateCategories_ = value;
  PublishLocked();
}

bool Logger::AutogenerateCategories() const {
  return snapshot_.load(std::memory_order_acquire)->autogenerateCategories;
}

std::shared_ptr<const OutputConfiguration> Logger::DefaultOutputConfiguration() const {
  return snapshot_.load(std::memory_order_acquire)->defaultConfiguration;
}

std::vector<std::shared_ptr<const OutputConfiguration>> Logger::OutputConfigurations() const {
  return snapshot_.load(std::memory_order_acquire)->configurations;
}

void Logger::EmitWarnings(const Snapshot& snapshot, const std::vector<Warning>& warnings,
                          const std::source_location& caller) const {
  for (const Warning& warning : warnings) {
    // Goes straight to Dispatch, because cached verdicts follow the current generation and not
    // necessarily the snapshot passed in.
    Dispatch(snapshot, CallSite::For(caller), DefaultPriority, Severity::Warning, nullptr, false,
             Renderer::Of(warning.text));
  }
}

// ---------------------------------------------------------------------------------------
// Filtering and writing
// ---------------------------------------------------------------------------------------

std::uint64_t Logger::RefreshVerdict(const CallSite& site, int severityIndex) const {
  const Snapshot& snapshot = *snapshot_.load(std::memory_order_acquire);
  std::uint64_t threshold = kNever;
  for (const auto& entry : snapshot.configurations) {
    // An entry without an output writes nothing, so it must not lower the threshold.
    if (!entry->output) continue;
    // The minimum over the entries: thresholds 3 and kNever give 3, so priority 2 is dropped early
    // and 3 goes on to Dispatch. With no usable entry it stays kNever.
    threshold = std::min(threshold, AcceptThreshold(*entry, site, kSeverityOfIndex[severityIndex],
                                                    snapshot.autogenerateCategories));
  }
  // Generation 5 with threshold 3 packs to 5 * 2^33 + 3 = 42949672963. The threshold needs 33 bits
  // because kNever is 2^32.
  std::uint64_t verdict = (std::uint64_t{snapshot.generation} << kGenerationShift) | threshold;
  // The word carries the generation it was computed for, so a verdict from an outdated snapshot
  // fails the comparison in MayAccept and is recomputed. That is why relaxed order suffices.
  site.CachedVerdict(severityIndex).store(verdict, std::memory_order_relaxed);
  return verdict;
}

void Logger::Dispatch(const Snapshot& snapshot, const CallSite& site, std::uint32_t priority, Severity severity,
                      const engine::Object* context, bool withContext, const Renderer& render) const {
  LineBuffer& shared = t_lineBuffer;
  std::string local;
  // A builder that logs while its text is being appended also lands here with busy set; using the
  // shared buffer then would clear the half-built outer line.
  bool useShared = !shared.busy;
  std::string& text = useShared ? shared.text : local;
  if (useShared) shared.busy = true;
  struct Release {
    LineBuffer& buffer;
    bool owned;
    // As a destructor this also runs when a builder or an output throws. Otherwise busy would stay
    // set and later lines of the thread would use local strings. A buffer grown beyond 4096 is
    // dropped, so one huge line does not hold its memory.
    ~Release() {
      if (!owned) return;
      buffer.busy = false;
      if (buffer.text.capacity() > 4096) std::string().swap(buffer.text);
    }
  } release{shared, useShared};

  for (const auto& entry : snapshot.configurations) {
    if (!entry->output) continue;
    // Needed even after MayAccept, whose threshold is the lowest over the entries and may come
    // from another snapshot. It is also the first filter for severities without a cache slot.
    if (priority < AcceptThreshold(*entry, site, severity, snapshot.autogenerateCategories)) continue;
    // Built once per accepting output, as a builder with side effects would expect.
    text.clear();
    render.append(render.source, text);
    if (withContext) {
      entry->output->Log(text, priority, severity, context);
    } else {
      entry->output->Log(text, priority, severity);
    }
  }
}

bool Logger::CanDisplayLog(const CallSite& site, const ILoggerOutputConfig* config, std::uint32_t priority,
                           Severity severity) const {
  const Snapshot& snapshot = *snapshot_.load(std::memory_order_acquire);
  const OutputConfiguration* entry = nullptr;
  if (config != nullptr) {
    for (const auto& candidate : snapshot.configurations) {
      if (candidate->config.get() == config) {
        entry = candidate.get();
        break;
      }
    }
  } else {
    entry = snapshot.defaultConfiguration.get();
  }
  // Reached for a configuration that is not in the list, or while no default has been set yet.
  if (entry == nullptr) return true;
  return priority >= AcceptThreshold(*entry, site, severity, snapshot.autogenerateCategories);
}

}  // namespace Pellago::FilteredLogger
