// JsonPayload and JsonHttpContent: JSON documents on their way into an HTTP request.
//
// JsonPayload is the framework's request payload: the text, its UTF-8 bytes, the content
// type and the method it is normally sent with. JsonHttpContent is a ready request body: a
// value written once as compact JSON, encoded as UTF-8, with the media type
// "application/json" and the charset "utf-8".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/json/json.h"

namespace Pellago {

class JsonPayload {
 public:
  static constexpr std::string_view ContentType = "application/json";
  static constexpr std::string_view DefaultMethod = "POST";

  JsonPayload() = default;
  explicit JsonPayload(std::string payload) { SetPayload(std::move(payload)); }

  // A payload holding `value`'s compact JSON text.
  template <class T>
  static JsonPayload CreatePostFromObject(const T& value) {
    return JsonPayload(Json::SerializeToString(value));
  }

  const std::string& Payload() const { return payload_; }
  // Sets the text and its bytes together.
  void SetPayload(std::string payload);
  const std::vector<std::uint8_t>& BinaryData() const { return binaryData_; }

 private:
  std::string payload_;
  std::vector<std::uint8_t> binaryData_;
};

class JsonHttpContent {
 public:
  static constexpr std::string_view MediaType = "application/json";
  static constexpr std::string_view CharSet = "utf-8";

  template <class T>
  explicit JsonHttpContent(const T& value) : text_(Json::SerializeToString(value)) {}

  // The body's text; its bytes are its UTF-8 encoding.
  const std::string& Text() const { return text_; }
  std::vector<std::uint8_t> Bytes() const { return std::vector<std::uint8_t>(text_.begin(), text_.end()); }
  // The Content-Type header value: "application/json; charset=utf-8".
  std::string ContentTypeHeader() const;

 private:
  std::string text_;
};

}  // namespace Pellago
