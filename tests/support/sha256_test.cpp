#include "support/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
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

// Messages of lengths about the 64-byte blocks and the 64 KiB pieces a file
// is read in, in memory and from a file, against coreutils' sha256sum: the
// whole blocks go straight to the processor's SHA instructions where it has
// them, the rest through the block buffer.
TEST(Sha256, BlockBoundariesAgainstSha256sum) {
  char name[] = "/tmp/qtshare-sha256-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  std::uint32_t state = 12345;
  for (const std::size_t length : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 127u, 128u, 129u, 1000u, 65536u, 65600u, 200001u}) {
    std::string text(length, '\0');
    for (char& c : text) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    std::FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
    std::FILE* p = popen(("sha256sum " + std::string(name)).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char want[65] = {};
    const bool read = std::fscanf(p, "%64s", want) == 1;
    pclose(p);
    if (!read) GTEST_SKIP() << "sha256sum printed nothing (Debian package coreutils)";
    std::string hex;
    EXPECT_TRUE(sha256_file(name, hex));
    EXPECT_EQ(hex, want) << length << " bytes from a file";
    EXPECT_EQ(sha256_hex(text), want) << length << " bytes";
  }
  std::remove(name);
}

}  // namespace
}  // namespace qt
