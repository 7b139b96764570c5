#include "support/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace qt {
namespace {

// The published test vectors of SHA-256: the empty message, one block, a
// message whose padding needs a second block, and a million bytes.
TEST(Sha256, PublishedVectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256_hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// A file read in pieces gives the checksum of its bytes as one message.
TEST(Sha256, FileInPiecesIsTheWholeMessage) {
  char name[] = "/tmp/qtshare-sha256-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string text(200000, 'a');
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  std::string hex;
  EXPECT_TRUE(sha256_file(name, hex));
  EXPECT_EQ(hex, sha256_hex(text));
  std::remove(name);
  EXPECT_FALSE(sha256_file(name, hex));
}

}  // namespace
}  // namespace qt
