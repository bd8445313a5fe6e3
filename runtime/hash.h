// The keyed hash behind every dictionary: SipHash-1-3 (Aumasson and
// Bernstein's keyed hash, one compression round per 8-byte word and three
// to finish) under a key each interpreter state draws from the system's
// random source when it is made. Every byte counts, and without the key a
// script cannot choose keys that collide, so no choice of keys makes a
// table slow.
// Nothing observable depends on the key: tables iterate in insertion order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct vk_hash_key {
  uint64_t k0;
  uint64_t k1;
};

// A fresh key from the system's random source (getrandom, else
// /dev/urandom; else, where neither answers, the clocks, the process id and
// an address, which still differ from run to run).
vk_hash_key vk_hash_key_draw();

// A hash being computed: 8-byte words go in, in order, then the last bytes.
struct vk_siphash {
  uint64_t v0, v1, v2, v3;

  // Where every hash under key starts (a state keeps it made).
  static vk_siphash start(const vk_hash_key& key) {
    return {key.k0 ^ 0x736f6d6570736575, key.k1 ^ 0x646f72616e646f6d, key.k0 ^ 0x6c7967656e657261,
            key.k1 ^ 0x7465646279746573};
  }

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void word(uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
  // The hash of n bytes in all, the last n % 8 of them (little-endian) in tail.
  uint64_t finish(uint64_t n, uint64_t tail) {
    word(tail | n << 56);
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

// The r < 8 bytes at p as a little-endian word, read without passing them.
inline uint64_t vk_hash_tail(const unsigned char* p, size_t r) {
  if (r >= 4) {
    // Two 4-byte reads that overlap where r < 8; the overlap holds the
    // same bytes in both.
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + r - 4, 4);
    return lo | static_cast<uint64_t>(hi) << (8 * (r - 4));
  }
  if (r == 0) return 0;
  return p[0] | static_cast<uint64_t>(p[r / 2]) << (8 * (r / 2)) |
         static_cast<uint64_t>(p[r - 1]) << (8 * (r - 1));
}

// SipHash-1-3 of n bytes at data, from start.
[[gnu::always_inline]] inline uint64_t vk_siphash13(const vk_siphash& start, const void* data,
                                                    size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  vk_siphash s = start;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t m;
    std::memcpy(&m, p + i, 8);
    s.word(m);
  }
  return s.finish(n, vk_hash_tail(p + i, n - i));
}

// SipHash-1-3 of the 8 bytes of x (a number's bits, an address), from start.
inline uint64_t vk_siphash13_word(const vk_siphash& start, uint64_t x) {
  vk_siphash s = start;
  s.word(x);
  return s.finish(8, 0);
}
