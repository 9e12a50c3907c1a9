/*
 * Compares ComputeMd5 with known digests byte by byte, so a result in the wrong byte order fails
 * too.
 */
#include "platform/engine/md5.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace engine {
namespace {

TEST(Md5Test, DigestBytesInOrder) {
  constexpr std::string_view text = "abc";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // RFC 1321, appendix A.5: MD5("abc") = 900150983cd24fb0d6963f7d28e17f72.
  const Md5Digest expected = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                              0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(ComputeMd5(bytes), expected);
  // Empty input still has a digest of its own, since MD5 pads the message to a full block before
  // hashing.
  const Md5Digest empty = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                           0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
  EXPECT_EQ(ComputeMd5({}), empty);
}

}  // namespace
}  // namespace engine
