/*
 * Checks both outcomes of passing an exception to Exceptions::Throw: with the switch on it leaves
 * as its own type, with the switch off it goes to the WouldThrow subscribers and into the log, and
 * the caller carries on. The switch and the event are static state shared by the tests, so the
 * switch has to be put back and handlers have to be removed. The remaining tests cover the message
 * parts and catch order of the exception classes, and how a property tree sets the switch.
 */
#include "framework/core/exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/property_tree.h"
#include "support/log_recorder.h"

namespace {

using namespace Pellago;

// Restores the policy switch after each test.
class ExceptionsTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends the test early, so a test that stops with the switch off cannot
  // make later ones swallow their exceptions.
  ~ExceptionsTest() override { Exceptions::SetThrowExceptions(true); }
};

TEST_F(ExceptionsTest, SwitchOnThrowsTheExceptionAsItsOwnType) {
  ASSERT_TRUE(Exceptions::ThrowExceptions());  // on unless configured otherwise
  int raised = 0;
  auto s = Exceptions::WouldThrow.Subscribe([&](const std::exception&) { ++raised; });
  EXPECT_THROW(Exceptions::Throw(InvalidOperationException("bad state")), InvalidOperationException);
  EXPECT_THROW(Exceptions::Throw(ArgumentNullException("callback")), ArgumentNullException);
  // An exception already held in an exception_ptr must come out as the type it holds, not wrapped
  // in another.
  EXPECT_THROW(Exceptions::Throw(std::make_exception_ptr(ArgumentException("caught"))), ArgumentException);
  EXPECT_EQ(raised, 0);
  // The handler refers to the local counter, so it has to go before that counter leaves scope.
  Exceptions::WouldThrow.Unsubscribe(s);
}

TEST_F(ExceptionsTest, SwitchOffRaisesWouldThrowOnceAndLogsOneError) {
  engine::testing::LogRecorder log;
  std::vector<std::string> seen;
  auto s = Exceptions::WouldThrow.Subscribe([&](const std::exception& e) { seen.push_back(e.what()); });
  Exceptions::SetThrowExceptions(false);

  bool continued = false;
  Exceptions::Throw(InvalidOperationException("not now"));
  // Reached only if Throw returns, which is what shows that the caller goes on.
  continued = true;

  EXPECT_TRUE(continued);
  EXPECT_EQ(seen, std::vector<std::string>{"not now"});
  auto errors = log.Texts(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 can match nowhere but at the start, so this is a prefix test.
  EXPECT_EQ(errors[0].rfind("Exception has not been thrown! ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("not now"), std::string::npos);
  EXPECT_EQ(log.Entries().size(), 1u);

  // Turning it back on takes effect at once.
  Exceptions::SetThrowExceptions(true);
  EXPECT_THROW(Exceptions::Throw(Exception("again")), Exception);
  // Still the one entry from the first call: an exception that is really thrown does not raise the
  // event as well.
  EXPECT_EQ(seen.size(), 1u);
  Exceptions::WouldThrow.Unsubscribe(s);
}

TEST(ExceptionClassesTest, CarryTheirPartsAndAreDistinct) {
  ArgumentOutOfRangeException range("format", "5", "Unsupported TextCaseFormat");
  EXPECT_EQ(range.ParamName(), "format");
  EXPECT_EQ(range.ActualValue(), "5");
  EXPECT_EQ(range.Message(), "Unsupported TextCaseFormat");
  EXPECT_STREQ(range.what(), "Unsupported TextCaseFormat (Parameter 'format')\nActual value was 5.");

  ArgumentNullException missing("callback");
  EXPECT_EQ(missing.ParamName(), "callback");
  EXPECT_STREQ(missing.what(), "Value cannot be null. (Parameter 'callback')");

  // Each kind is caught by its own handler, and all by the framework's base.
  auto kind = [](auto&& e) -> std::string {
    // Handlers are tried from top to bottom, so derived classes must precede their base. With
    // ArgumentException first, the "null" and "range" cases would both answer "argument".
    try {
      throw e;
    } catch (const ArgumentNullException&) {
      return "null";
    } catch (const ArgumentOutOfRangeException&) {
      return "range";
    } catch (const ArgumentException&) {
      return "argument";
    } catch (const InvalidOperationException&) {
      return "operation";
    } catch (const Exception&) {
      return "framework";
    }
  };
  EXPECT_EQ(kind(missing), "null");
  EXPECT_EQ(kind(range), "range");
  EXPECT_EQ(kind(ArgumentException("x")), "argument");
  EXPECT_EQ(kind(InvalidOperationException("x")), "operation");
  EXPECT_EQ(kind(NotSupportedException("x")), "framework");

  Exception outer("outer", std::make_exception_ptr(InvalidOperationException("inner")));
  EXPECT_THROW(std::rethrow_exception(outer.InnerException()), InvalidOperationException);
}

}  // namespace

namespace {

TEST_F(ExceptionsTest, ConfiguredFromTheDiagnosticsNode) {
  struct Case {
    const char* value;  // nullptr: no property
    bool on;
  };
  // The property counts as on for "true" in each casing tried here. Another word such as "yes"
  // turns the switch off, while a missing property leaves it on.
  const Case cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {"false", false},
                        {"FALSE", false}, {"", false}, {"yes", false}, {nullptr, true}};
  for (const Case& c : cases) {
    Pellago::PropertyTree root;
    auto node = root.AddPropertyTree("diagnostics");
    if (c.value != nullptr) node->AddProperty("throwExceptions", c.value);
    // Starts from the opposite of the expected value, so the check passes only if Configure really
    // sets the switch: for "false" it begins true and must end false.
    Exceptions::SetThrowExceptions(!c.on);
    Exceptions::Configure(root);
    EXPECT_EQ(Exceptions::ThrowExceptions(), c.on) << (c.value ? c.value : "(missing)");
  }
  Exceptions::SetThrowExceptions(false);
  Exceptions::Configure(Pellago::PropertyTree());  // no node at all
  EXPECT_TRUE(Exceptions::ThrowExceptions());
}

}  // namespace
