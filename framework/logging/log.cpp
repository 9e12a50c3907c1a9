/*
 * Builds the process's one logger on demand and forwards the facade's non-template calls to it.
 * Ready returns instance_ without locking once it is set and calls Construct until then. A thread
 * still inside Construct gets null from it: CanDisplayLog then answers false, while Logger and the
 * configuration calls built on it throw.
 */
#include "framework/logging/log.h"

#include <mutex>
#include <stdexcept>

namespace Pellago {
namespace {

std::atomic<bool> g_isConstructing{false};
// Per thread, so that Construct can tell re-entry by the building thread from a call by another
// thread.
thread_local bool t_constructingHere = false;

std::mutex& ConstructionMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

FilteredLogger::Logger* Log::Construct() {
  // Lines logged while the logger is being built (by a loader, say) cannot go anywhere yet.
  if (t_constructingHere) return nullptr;
  // Must follow the re-entry test: std::mutex is not recursive, so the building thread may not
  // lock it again.
  std::lock_guard lock(ConstructionMutex());
  // A thread that waited for the lock finds the logger already published.
  if (FilteredLogger::Logger* logger = instance_.load(std::memory_order_acquire)) return logger;
  t_constructingHere = true;
  g_isConstructing.store(true, std::memory_order_release);
  // Runs also when the constructor throws; instance_ is then still null and a later call tries
  // again.
  struct Reset {
    ~Reset() {
      t_constructingHere = false;
      g_isConstructing.store(false, std::memory_order_release);
    }
  } reset;
  // Never destroyed: other threads may log while the process exits.
  auto* logger = new FilteredLogger::Logger();
  // Pairs with the acquire load in Ready, so whoever sees the pointer sees a fully built logger.
  instance_.store(logger, std::memory_order_release);
  return logger;
}

FilteredLogger::Logger& Log::Logger() {
  FilteredLogger::Logger* logger = Ready();
  if (logger == nullptr) throw std::logic_error("The logger is used while it is being constructed.");
  return *logger;
}

bool Log::IsConstructing() { return g_isConstructing.load(std::memory_order_acquire); }

bool Log::AutogenerateCategories() { return Logger().AutogenerateCategories(); }

void Log::SetAutogenerateCategories(bool value) { Logger().SetAutogenerateCategories(value); }

void Log::AddConfig(std::shared_ptr<ILoggerOutputConfig> config, const Location& caller) {
  Logger().AddConfig(std::move(config), caller);
}

void Log::RemoveConfig(const ILoggerOutputConfig& config) { Logger().RemoveConfig(config); }

bool Log::CanDisplayLog(std::uint32_t priority, Severity severity, const Location& caller) {
  FilteredLogger::Logger* logger = Ready();
  if (logger == nullptr) return false;
  return logger->CanDisplayLog(FilteredLogger::CallSite::For(caller), nullptr, priority, severity);
}

bool Log::CanDisplayLog(const ILoggerOutputConfig& outputConfig, std::uint32_t priority, Severity severity,
                        const Location& caller) {
  FilteredLogger::Logger* logger = Ready();
  if (logger == nullptr) return false;
  return logger->CanDisplayLog(FilteredLogger::CallSite::For(caller), &outputConfig, priority, severity);
}

}  // namespace Pellago
