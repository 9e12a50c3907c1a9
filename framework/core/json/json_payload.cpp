/*
 * Keeps a payload's text and bytes in step and joins media type and charset into a header.
 */
#include "framework/core/json/json_payload.h"

namespace Pellago {

void JsonPayload::SetPayload(std::string payload) {
  payload_ = std::move(payload);
  // Copies from payload_, because the parameter has been moved from.
  binaryData_.assign(payload_.begin(), payload_.end());
}

std::string JsonHttpContent::ContentTypeHeader() const {
  std::string header(MediaType);
  header += "; charset=";
  header += CharSet;
  return header;
}

}  // namespace Pellago
