/*
 * Splits an address into parts through a curl URL handle and can rebuild it with another path.
 * Parse copies the parts into plain strings, so no handle outlives the call. WithPath edits the
 * full address in a new handle and parses the result again, which keeps the fields in step.
 */
#include "platform/http/url.h"

#include <curl/curl.h>

#include <memory>

namespace http {

namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

// A missing part and a failed read both give an empty string. curl allocates the text, so it is
// copied and then released with curl_free.
std::string Part(CURLU* handle, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(handle, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

}  // namespace

std::optional<Url> Url::Parse(std::string_view text) {
  // c_str() below ends at the first NUL, so curl would see only the text before it.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  UrlHandle handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string owned(text);
  if (curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) return std::nullopt;
  Url url;
  url.scheme_ = Part(handle.get(), CURLUPART_SCHEME);
  if (url.scheme_ != "http" && url.scheme_ != "https") return std::nullopt;
  url.host_ = Part(handle.get(), CURLUPART_HOST);
  if (url.host_.empty()) return std::nullopt;
  url.port_ = Part(handle.get(), CURLUPART_PORT);
  url.path_ = Part(handle.get(), CURLUPART_PATH);
  url.query_ = Part(handle.get(), CURLUPART_QUERY);
  url.fragment_ = Part(handle.get(), CURLUPART_FRAGMENT);
  url.full_ = Part(handle.get(), CURLUPART_URL);
  if (url.path_.empty()) url.path_ = "/";
  return url;
}

Url Url::WithPath(std::string_view path) const {
  UrlHandle handle(curl_url());
  std::string newPath(path);
  if (newPath.empty() || newPath.front() != '/') newPath.insert(newPath.begin(), '/');
  if (handle && curl_url_set(handle.get(), CURLUPART_URL, full_.c_str(), 0) == CURLUE_OK &&
      curl_url_set(handle.get(), CURLUPART_PATH, newPath.c_str(), 0) == CURLUE_OK) {
    if (std::optional<Url> url = Parse(Part(handle.get(), CURLUPART_URL))) return *url;
  }
  // The address comes back unchanged when curl or Parse refuses the new path.
  return *this;
}

std::string Url::FileName() const {
  const std::size_t slash = path_.rfind('/');
  // In "/v/video.mp4" the last slash is at 2, so the text from 3 on is returned.
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::string Url::ToString() const { return full_; }

}  // namespace http
