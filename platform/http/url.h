// Url: an http or https address, parsed by curl's URL parser.
//
//   std::optional<http::Url> base = http::Url::Parse("https://queue.example/v2/?k=1");
//   std::string queue = base->WithPath("api/queue").ToString();  // https://queue.example/api/queue?k=1
//   std::string name = http::Url::Parse(url)->FileName();        // "video.mp4"
//
// Only http and https addresses with a host are accepted; anything else, and text curl's
// parser refuses, gives nullopt. Parsing normalises the address the way curl sends it (the
// scheme in lower case, "." and ".." path segments resolved).
//
// Threads: any; a Url is a plain value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace http {

class Url {
 public:
  static std::optional<Url> Parse(std::string_view text);

  const std::string& Scheme() const { return scheme_; }
  const std::string& Host() const { return host_; }
  // The port as written, empty when the address names none.
  const std::string& Port() const { return port_; }
  // The path as sent, starting with '/', still percent-encoded.
  const std::string& Path() const { return path_; }
  // The text after '?', empty when there is none.
  const std::string& Query() const { return query_; }
  const std::string& Fragment() const { return fragment_; }

  // The same address with its path replaced ("api/queue" or "/api/queue"); query kept.
  Url WithPath(std::string_view path) const;
  // The last segment of the path, still percent-encoded; empty for a path ending in '/'.
  std::string FileName() const;
  std::string ToString() const;

 private:
  std::string full_;
  std::string scheme_;
  std::string host_;
  std::string port_;
  std::string path_;
  std::string query_;
  std::string fragment_;
};

}  // namespace http
