/*
 * Checks how http::Url splits an address, refuses text that is not an http or https address,
 * resolves dot segments and exchanges a path. Parse returns an optional, so refusals are seen as
 * an empty one.
 */
#include "platform/http/url.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlTest, ParsesHttpAndHttpsAddressesIntoTheirParts) {
  // The scheme is lowered while the host keeps its case, and %2F stays encoded because decoding it
  // would add a path separator.
  std::optional<http::Url> url = http::Url::Parse("HTTPS://Queue.Example:8443/v2/a%2Fb/video.mp4?sig=1.2#top");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->Scheme(), "https");
  EXPECT_EQ(url->Host(), "Queue.Example");
  EXPECT_EQ(url->Port(), "8443");
  EXPECT_EQ(url->Path(), "/v2/a%2Fb/video.mp4");
  EXPECT_EQ(url->Query(), "sig=1.2");
  EXPECT_EQ(url->Fragment(), "top");
  EXPECT_EQ(url->FileName(), "video.mp4");
}

TEST(UrlTest, RefusesWhatIsNotAnHttpAddress) {
  // The explicit length 19 keeps the NUL byte and the x behind it; without it the text would be a
  // valid address.
  for (const std::string& text : std::vector<std::string>{"", "  ", "queue.example/x", "ftp://queue.example/x", "file:///etc/passwd",
                                 "javascript:alert(1)", "http://", "http://exa mple.com/",
                                 std::string("http://a.example/\0x", 19)}) {
    EXPECT_FALSE(http::Url::Parse(text).has_value()) << text;
  }
}

TEST(UrlTest, DotSegmentsAreResolvedSoTheyCannotClimb) {
  EXPECT_EQ(http::Url::Parse("http://h.example/a/../../../etc/passwd")->Path(), "/etc/passwd");
  // "/a/b/.." becomes "/a/", which ends in a slash and so has no file name.
  EXPECT_EQ(http::Url::Parse("http://h.example/a/b/..")->FileName(), "");
  EXPECT_EQ(http::Url::Parse("http://h.example")->Path(), "/");
}

TEST(UrlTest, WithPathReplacesThePathAndKeepsTheRest) {
  const http::Url base = *http::Url::Parse("https://tavik.example:444/v1/prod/?key=abc");
  // The old path is dropped, not extended, and a missing leading slash is added.
  EXPECT_EQ(base.WithPath("api/queue").ToString(), "https://tavik.example:444/api/queue?key=abc");
  EXPECT_EQ(base.WithPath("/api/event").ToString(), "https://tavik.example:444/api/event?key=abc");
}

}  // namespace
