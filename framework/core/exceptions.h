// The framework's exception classes and its failure policy, `Exceptions`.
//
// Programming errors (a bad argument, an operation in the wrong state) are thrown as one of
// the classes below so that callers and tests can tell them apart by type. Failures that
// the configuration may choose to tolerate go through `Exceptions::Throw`: with the
// "throwExceptions" switch on (the default) the exception is thrown; with it off, the
// `WouldThrow` event is raised, one line goes to the engine's error log and the caller
// carries on after the call.
//
// Thread safety: the switch and the event may be used from any thread.
#pragma once

#include <atomic>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/event.h"

namespace Pellago {

class PropertyTree;

// Base of the framework's own exceptions: a message and an optional inner exception.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message, std::exception_ptr inner = nullptr)
      : std::runtime_error(message), inner_(std::move(inner)) {}

  // The message as given to the constructor (what() may add detail, see the subclasses).
  virtual std::string Message() const { return what(); }
  const std::exception_ptr& InnerException() const { return inner_; }

 protected:
  // For subclasses whose what() text is composed from the parts they keep.
  Exception(const std::string& what, std::string message, std::exception_ptr inner)
      : std::runtime_error(what), inner_(std::move(inner)), message_(std::move(message)) {}
  const std::string& OwnMessage() const { return message_; }

 private:
  std::exception_ptr inner_;
  std::string message_;
};

// An operation was called in a state that does not allow it.
class InvalidOperationException : public Exception {
 public:
  using Exception::Exception;
};

// An operation that exists no more, or is not offered by this object.
class NotSupportedException : public Exception {
 public:
  using Exception::Exception;
};

// A key that an operation requires is not in the map it looked in.
class KeyNotFoundException : public Exception {
 public:
  using Exception::Exception;
};

// An argument is invalid. what() reads "<message> (Parameter '<name>')" when a parameter
// name is given; Message() is the message alone.
class ArgumentException : public Exception {
 public:
  explicit ArgumentException(const std::string& message, const std::string& paramName = {},
                             std::exception_ptr inner = nullptr)
      : Exception(Compose(message, paramName), message, std::move(inner)), paramName_(paramName) {}

  std::string Message() const override { return OwnMessage(); }
  const std::string& ParamName() const { return paramName_; }

 protected:
  ArgumentException(const std::string& what, const std::string& message, const std::string& paramName)
      : Exception(what, message, nullptr), paramName_(paramName) {}

  static std::string Compose(const std::string& message, const std::string& paramName) {
    return paramName.empty() ? message : message + " (Parameter '" + paramName + "')";
  }

 private:
  std::string paramName_;
};

// A required argument is missing (an empty callback, an absent object).
class ArgumentNullException : public ArgumentException {
 public:
  explicit ArgumentNullException(const std::string& paramName,
                                 const std::string& message = "Value cannot be null.")
      : ArgumentException(Compose(message, paramName), message, paramName) {}
};

// An argument lies outside the values the operation accepts. what() adds
// "\nActual value was <value>." when the value is given.
class ArgumentOutOfRangeException : public ArgumentException {
 public:
  ArgumentOutOfRangeException(const std::string& paramName, const std::string& actualValue,
                              const std::string& message)
      : ArgumentException(Compose(message, paramName) +
                              (actualValue.empty() ? std::string() : "\nActual value was " + actualValue + "."),
                          message, paramName),
        actualValue_(actualValue) {}

  const std::string& ActualValue() const { return actualValue_; }

 private:
  std::string actualValue_;
};

// The failure policy.
class Exceptions {
 public:
  // Raised, in place of throwing, when the policy lets the caller continue.
  static inline base::Event<const std::exception&> WouldThrow;

  static bool ThrowExceptions() { return throwExceptions_.load(std::memory_order_relaxed); }
  // Takes effect for the next Throw on any thread.
  static void SetThrowExceptions(bool value) { throwExceptions_.store(value, std::memory_order_relaxed); }

  // Throws `exception` (as its own type) when the switch is on; otherwise raises
  // WouldThrow, writes "Exception has not been thrown! " and the exception's text to the
  // engine's error log, and returns.
  template <class E>
    requires std::is_base_of_v<std::exception, std::decay_t<E>>
  static void Throw(E&& exception) {
    if (ThrowExceptions()) throw std::forward<E>(exception);
    ReportNotThrown(exception);
  }

  // The same for an exception already caught elsewhere.
  static void Throw(std::exception_ptr exception);

  // The configuration node that holds the switch, and its property.
  static constexpr std::string_view DiagnosticsConfigKey = "diagnostics";
  static constexpr std::string_view ThrowExceptionsKey = "throwExceptions";
  // Sets the switch from the configuration's root: on when the "diagnostics" node's
  // "throwExceptions" text lower-cased equals "true", and when the node or the property is
  // missing.
  static void Configure(const PropertyTree& configRoot);

 private:
  static void ReportNotThrown(const std::exception& exception);
  static inline std::atomic<bool> throwExceptions_{true};
};

}  // namespace Pellago
