// InvalidJsonFormatException: the error of malformed JSON text (and of documents nested
// deeper than the reader accepts). The message names what was read, where, and shows an
// excerpt of the text around it.
#pragma once

#include <exception>
#include <string>

#include "framework/core/exceptions.h"

namespace Pellago {

class InvalidJsonFormatException : public Exception {
 public:
  explicit InvalidJsonFormatException(const std::string& message, std::exception_ptr inner = nullptr)
      : Exception(message, std::move(inner)) {}
};

}  // namespace Pellago
