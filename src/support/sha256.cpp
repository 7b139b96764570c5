/*
 * Computes SHA-256 incrementally: add takes input in pieces of any size, compresses each full
 * 64-byte block into eight state words and buffers the remainder, and hex pads the message,
 * appends its length in bits and prints the state. Compression uses the x86 SHA instructions when
 * the processor reports them and portable code otherwise, with the same result. Because hex pads
 * through add, it changes the state: an object gives one digest and must not be used afterwards,
 * so both public functions make their own.
 */
#include "support/sha256.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace qt {
namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie between 1 and 31, since a shift by 32 bits is undefined; the calls here pass
// constants from 2 to 25.
std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QT_SHA_EXTENSIONS 1
// The x86 SHA extensions: `blocks` 64-byte blocks compressed into h, four
// rounds per pair of sha256rnds2, the message schedule by sha256msg1 and
// sha256msg2.  The state is held as ABEF and CDGH, as the instructions take it.
__attribute__((target("sha,ssse3,sse4.1"))) void compress_sha_extensions(std::uint32_t* h, const unsigned char* data,
                                                                  std::size_t blocks) {
  // Reverses the bytes within each 32-bit word: input bytes 61 62 63 80 load as the word
  // 0x61626380.
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);  // big-endian words
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h));
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);             // CDAB
  state1 = _mm_shuffle_epi32(state1, 0x1B);       // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);    // CDGH
  for (; blocks > 0; --blocks, data += 64) {
    // The state on entry is added back after the 64 rounds, so it is kept here.
    const __m128i abef = state0, cdgh = state1;
    __m128i w[16];
    for (int i = 0; i < 16; ++i) {
      if (i < 4) {
        w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), swap);
      } else {
        // w[i] holds schedule words 4i to 4i+3, and this picks the words seven places before them:
        // for i = 4, which makes words 16 to 19, it yields words 9 to 12.
        const __m128i shifted = _mm_alignr_epi8(w[i - 1], w[i - 2], 4);
        w[i] = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(w[i - 4], w[i - 3]), shifted), w[i - 1]);
      }
      __m128i msg = _mm_add_epi32(w[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound.data() + 4 * i)));
      // Two rounds turn the old ABEF into the new CDGH, so only the new ABEF is computed. It lands
      // in state1, and the second call swaps the roles back.
      state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
      // sha256rnds2 reads only the low two words of msg, so the upper two are moved down for the
      // next two rounds.
      msg = _mm_shuffle_epi32(msg, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
  }
  tmp = _mm_shuffle_epi32(state0, 0x1B);          // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);       // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);    // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);       // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), state1);
}

// CPUID: SHA is leaf 7's EBX bit 29; SSSE3 and SSE4.1 (the shuffles and
// the blend) are leaf 1's ECX bits 9 and 19.
bool has_sha_extensions() {
  // CPUID is queried on the first call only; later calls, one or more per add or block, read the
  // stored answer.
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c >> 9 & 1) == 0 || (c >> 19 & 1) == 0) return false;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return (b >> 29 & 1) != 0;
  }();
  return has;
}
#endif

class Sha256 {
 public:
  void add(const unsigned char* p, std::size_t n) {
    length_ += n;
#ifdef QT_SHA_EXTENSIONS
    // Whole blocks straight from the input where the processor has the SHA
    // instructions.
    if (used_ == 0 && n >= sizeof block_ && has_sha_extensions()) {
      // Only an empty buffer allows this, as buffered bytes come earlier in the message. With n =
      // 200, three blocks (192 bytes) go straight in and 8 bytes are left for the loop below.
      const std::size_t blocks = n / sizeof block_;
      compress_sha_extensions(h_.data(), p, blocks);
      p += blocks * sizeof block_, n -= blocks * sizeof block_;
    }
#endif
    while (n > 0) {
      // At most what completes the block: with used_ = 60 and n = 10, 4 bytes fill it and the next
      // turn buffers the other 6.
      const std::size_t take = std::min(n, sizeof block_ - used_);
      for (std::size_t k = 0; k < take; ++k) block_[used_ + k] = p[k];
      used_ += take, p += take, n -= take;
      if (used_ == sizeof block_) compress(), used_ = 0;
    }
  }
  std::string hex() {
    // Taken before the padding, because add counts the padding bytes in length_ too.
    const std::uint64_t bits = length_ * 8;
    const unsigned char one = 0x80, zero = 0;
    // The mark and the zeros stop at byte 56 to leave eight for the length. A 3-byte message takes
    // 52 zeros; a 60-byte one has no room left, so its zeros finish that block and run on to byte
    // 56 of another.
    add(&one, 1);
    while (used_ != 56) add(&zero, 1);
    unsigned char tail[8];
    // The length goes in with its high byte first: 3 bytes of input are 24 bits, so the tail is
    // seven zeros and 0x18.
    for (int k = 0; k < 8; ++k) tail[k] = static_cast<unsigned char>(bits >> (56 - 8 * k));
    // These eight bytes fill the block, so add compresses it and h_ holds the final state.
    add(tail, 8);
    std::string out;
    char two[3];
    for (const std::uint32_t word : h_)
      for (int k = 24; k >= 0; k -= 8) std::snprintf(two, sizeof two, "%02x", (word >> k) & 0xff), out += two;
    return out;
  }

 private:
  void compress() {
#ifdef QT_SHA_EXTENSIONS
    if (has_sha_extensions()) {
      compress_sha_extensions(h_.data(), block_, 1);
      return;
    }
#endif
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t)
      w[t] = std::uint32_t{block_[4 * t]} << 24 | std::uint32_t{block_[4 * t + 1]} << 16 |
             std::uint32_t{block_[4 * t + 2]} << 8 | block_[4 * t + 3];
    // Each further schedule word depends on words 2, 7, 15 and 16 places back, so they are made in
    // rising order; the unsigned sums wrap modulo 2^32 as the algorithm requires.
    for (int t = 16; t < 64; ++t) {
      const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int t = 0; t < 64; ++t) {
      const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + w[t];
      const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // The order matters: each variable takes its neighbour's old value before that neighbour is
      // overwritten, and e needs d before d becomes c.
      h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e, h_[5] += f, h_[6] += g, h_[7] += h;
  }

  std::array<std::uint32_t, 8> h_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  unsigned char block_[64] = {};
  // Bytes waiting in block_, from 0 to 63 between calls, since a full block is compressed at once.
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  Sha256 s;
  s.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return s.hex();
}

bool sha256_file(const std::string& name, std::string& hex) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return false;
  Sha256 s;
  // A multiple of 64 bytes, so full reads leave nothing in the block buffer and the next read can
  // again be compressed in place.
  std::vector<unsigned char> buffer(1 << 16);
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) s.add(buffer.data(), n);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
  // and it must be asked before the close.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  // After a failed read hex keeps its earlier value.
  if (ok) hex = s.hex();
  return ok;
}

}  // namespace qt
