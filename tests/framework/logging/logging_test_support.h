// Helpers for the logger's tests: callers with the qualified names that category filters
// name, outputs that record what reaches them, a configuration with settable answers, a
// scripted loader, and a fixture that records the engine log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/event.h"
#include "base/type_registry.h"
#include "framework/logging/log.h"
#include "framework/logging/logger.h"
#include "framework/logging/logger_output.h"
#include "framework/logging/logger_output_config.h"
#include "framework/logging/logger_output_config_loader.h"
#include "framework/logging/register_types.h"
#include "platform/engine/debug.h"
#include "support/log_recorder.h"

namespace logging_test {

using Pellago::FilteredLogger::Severity;
using Pellago::FilteredLogger::Config::CategoryConfig;

// A value whose text conversion counts its calls.
struct Counted {
  int* conversions;
  std::string ToString() const {
    ++*conversions;
    return "counted";
  }
};

// A context object for log calls that never look inside it.
inline const engine::Object* FakeObject(int& anchor) { return reinterpret_cast<const engine::Object*>(&anchor); }

}  // namespace logging_test

// Callers whose qualified names the tests' category filters name: what they log carries the
// categories of Pellago.CrossPromo.CrossPromoTestCaller and Pellago.Privacy.ConsentTestCaller,
// through a logger of the test's own or through the Log facade. Their names are no real
// class's, so they never meet one in a test binary; the unnamed namespaces do not show in
// categories.
namespace Pellago::CrossPromo {
namespace {
struct CrossPromoTestCaller {
  static void Initialize(FilteredLogger::Logger& logger, FilteredLogger::Severity severity,
                         std::uint32_t priority = 0) {
    logger.Log("cross-promo", priority, severity);
  }
  static bool CanDisplay(FilteredLogger::Logger& logger, FilteredLogger::Severity severity,
                         std::uint32_t priority = 0) {
    return logger.CanDisplayLog(priority, severity);
  }
  template <class A>
  static void Initialize(const A& argument) {
    Log::InfoFormat("queue {0}", argument);
  }
  static bool CanDisplay(FilteredLogger::Severity severity) { return Log::CanDisplayLog(severity); }
};
}  // namespace
}  // namespace Pellago::CrossPromo

namespace Pellago::Privacy {
namespace {
struct ConsentTestCaller {
  static void Initialize(FilteredLogger::Logger& logger, FilteredLogger::Severity severity,
                         std::uint32_t priority = 0) {
    logger.Log("consent", priority, severity);
  }
  template <class A>
  static void Initialize(const A& argument) {
    Log::InfoFormat("consent {0}", argument);
  }
  template <class B>
  static void Build(const B& builder) {
    Log::Info(builder);
  }
};
}  // namespace
}  // namespace Pellago::Privacy

namespace logging_test {

struct Line {
  std::string text;
  std::uint32_t priority = 0;
  Severity severity = Severity::None;
  bool withContext = false;
  const engine::Object* context = nullptr;
};

// What the outputs of kind N received, shared by every instance of that kind.
class LineStore {
 public:
  void Add(Line line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<Line> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Line& line : Lines()) texts.push_back(line.text);
    return texts;
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

template <int N>
class RecordingOutput : public Pellago::FilteredLogger::ILoggerOutput {
 public:
  static LineStore& Store() {
    static LineStore store;
    return store;
  }
  static std::string TypeName() { return "LoggingTests.RecordingOutput" + std::to_string(N); }

  void Log(std::string_view message, std::uint32_t priority, Severity severity) override {
    Store().Add({std::string(message), priority, severity, false, nullptr});
  }
  void Log(std::string_view message, std::uint32_t priority, Severity severity, const engine::Object* context) override {
    Store().Add({std::string(message), priority, severity, true, context});
  }
};
using OutputA = RecordingOutput<0>;
using OutputB = RecordingOutput<1>;

// A configuration whose answers the test sets.
class TestConfig : public Pellago::FilteredLogger::ILoggerOutputConfig {
 public:
  std::optional<std::vector<CategoryConfig>> categories;
  Severity typeFilter = Pellago::FilteredLogger::kAllSeverityBits;
  std::string outputType = OutputA::TypeName();
  bool disableBuiltInOutput = true;

  std::optional<std::vector<CategoryConfig>> Categories() const override { return categories; }
  Severity TypeFilter() const override { return typeFilter; }
  std::string OutputProviderType() const override { return outputType; }
  bool DisableBuiltInOutput() const override { return disableBuiltInOutput; }
};

inline std::shared_ptr<TestConfig> MakeConfig(std::string outputType, std::optional<std::vector<CategoryConfig>> categories = {},
                                              Severity typeFilter = Pellago::FilteredLogger::kAllSeverityBits,
                                              bool disableBuiltIn = true) {
  auto config = std::make_shared<TestConfig>();
  config->outputType = std::move(outputType);
  config->categories = std::move(categories);
  config->typeFilter = typeFilter;
  config->disableBuiltInOutput = disableBuiltIn;
  return config;
}

// A loader whose Load() answer and categories wish the test sets.
class ScriptedLoader : public Pellago::FilteredLogger::ILoggerOutputConfigLoader {
 public:
  std::shared_ptr<Pellago::FilteredLogger::ILoggerOutputConfig> config;
  bool autogenerate = false;
  int loads = 0;

  std::shared_ptr<Pellago::FilteredLogger::ILoggerOutputConfig> Load() override {
    ++loads;
    return config;
  }
  bool AutogenerateCategories() const override { return autogenerate; }
};

// A fresh type registry with the logging types and the recording outputs, empty stores
// and a recorder of the engine log.
class LoggingFixture : public ::testing::Test {
 protected:
  LoggingFixture() {
    Pellago::FilteredLogger::RegisterLoggingTypes();
    registry_.Get().Class<OutputA>(OutputA::TypeName(), "LoggingTests").Interface<Pellago::FilteredLogger::ILoggerOutput>();
    registry_.Get().Class<OutputB>(OutputB::TypeName(), "LoggingTests").Interface<Pellago::FilteredLogger::ILoggerOutput>();
    OutputA::Store().Clear();
    OutputB::Store().Clear();
  }

  // A logger without loaders: only the built-in configuration, categories on.
  static std::unique_ptr<Pellago::FilteredLogger::Logger> MakeLogger(Pellago::FilteredLogger::Logger::Loaders loaders = {}) {
    return std::make_unique<Pellago::FilteredLogger::Logger>(std::move(loaders));
  }

  base::ScopedTypeRegistry registry_;
  engine::testing::LogRecorder engineLog_;
};

}  // namespace logging_test
