// The install-conversion value reporter: hears the install's lifetime ad revenue, for
// platforms that report install-conversion values to their store.
//
// The facade creates one at start-up (Create), the mid-core variant or the standard one as
// its local configuration says; the impression tracker hands it every new lifetime total.
// On this platform both are inert: the standard one is created disabled and ignores the
// totals, the mid-core one ignores them.
//
// Main thread only.
#pragma once

#include <memory>

class ConversionValueReporter {
 public:
  virtual ~ConversionValueReporter() = default;

  virtual void UpdateLifetimeRevenue(float lifetimeRevenue) = 0;
  virtual bool IsMidCore() const = 0;
  bool Enabled() const { return enabled_; }

  // Replaces the current reporter.
  static ConversionValueReporter& Create(bool midCore);
  // The current reporter, or nullptr before the first Create and after Clear.
  static ConversionValueReporter* Current() { return current_.get(); }
  static void Clear() { current_.reset(); }

 protected:
  explicit ConversionValueReporter(bool enabled) : enabled_(enabled) {}

 private:
  static inline std::unique_ptr<ConversionValueReporter> current_;
  bool enabled_;
};

class StandardConversionValueReporter final : public ConversionValueReporter {
 public:
  StandardConversionValueReporter() : ConversionValueReporter(false) {}
  void UpdateLifetimeRevenue(float) override {}
  bool IsMidCore() const override { return false; }
};

class MidCoreConversionValueReporter final : public ConversionValueReporter {
 public:
  MidCoreConversionValueReporter() : ConversionValueReporter(true) {}
  void UpdateLifetimeRevenue(float) override {}
  bool IsMidCore() const override { return true; }
};
