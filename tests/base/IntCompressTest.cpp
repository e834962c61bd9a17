/*
 * Checks a variable-length integer code and a growing byte buffer. The top two bits of the first
 * code byte hold the length minus one, and the other 6, 14, 22 or 30 bits hold the value, high
 * byte first. Decoding therefore needs no separators between codes.
 */
#include "base/IntCompress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

TEST(IntCompress, BoundaryTable) {
  struct Case {
    int value;
    int len;
    unsigned char bytes[4];
  } cases[] = {
      {0, 1, {0x00}},
      {63, 1, {0x3F}},
      {64, 2, {0x40, 0x40}},
      {0x3FFF, 2, {0x7F, 0xFF}},
      {0x4000, 3, {0x80, 0x40, 0x00}},
      {0x3FFFFF, 3, {0xBF, 0xFF, 0xFF}},
      {0x400000, 4, {0xC0, 0x40, 0x00, 0x00}},
      {0x3FFFFFFF, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0x12345678, 4, {0xD2, 0x34, 0x56, 0x78}},
  };
  for (auto& c : cases) {
    // The filler bytes reveal a write beyond the length that is returned.
    unsigned char buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(int_compress(c.value, buf), c.len) << c.value;
    EXPECT_EQ(std::memcmp(buf, c.bytes, static_cast<size_t>(c.len)), 0) << c.value;
    for (int i = c.len; i < 4; ++i) {
      EXPECT_EQ(buf[i], 0xEE) << "wrote past the code";
    }
    int back = -1;
    EXPECT_EQ(int_uncompress(buf, &back), c.len);
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(int_uncompress(buf, static_cast<size_t>(c.len), &back), c.len);
    back = -7;
    // With one byte too few the bounded form returns 0 and leaves the output alone.
    EXPECT_EQ(int_uncompress(buf, static_cast<size_t>(c.len - 1), &back), 0);
    EXPECT_EQ(back, -7);
  }
  unsigned char buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // 0x40000000 is 2^30, the first value that needs more than 30 bits.
  EXPECT_EQ(int_compress(0x40000000, buf), 0);
  EXPECT_EQ(int_compress(-1, buf), 0);
  EXPECT_EQ(buf[0], 0xEE);
}

TEST(IntCompress, RoundTripOfRandomStream) {
  std::mt19937 rng(5);
  std::vector<int> values;
  std::vector<unsigned char> stream;
  for (int i = 0; i < 5000; ++i) {
    // Spread over the four lengths.
    const int bits = 6 + 8 * static_cast<int>(rng() % 4);
    // At most 30 bits are kept, so each value has a code.
    const int v = static_cast<int>(rng() & ((1u << bits) - 1));
    unsigned char buf[4];
    const int n = int_compress(v, buf);
    ASSERT_GT(n, 0);
    values.push_back(v);
    stream.insert(stream.end(), buf, buf + n);
  }
  size_t pos = 0;
  for (int v : values) {
    int back = -1;
    const int n = int_uncompress(stream.data() + pos, stream.size() - pos, &back);
    ASSERT_GT(n, 0);
    ASSERT_EQ(back, v);
    pos += static_cast<size_t>(n);
  }
  EXPECT_EQ(pos, stream.size());
}

TEST(WriteBuf, GrowsAndWritesInChosenOrder) {
  char* buf = nullptr;
  int size = 0;
  int max = 0;
  EXPECT_EQ(WriteBuf(&buf, size, max, 0x01020304, true), 4);
  EXPECT_EQ(max, 1024);
  EXPECT_EQ(std::memcmp(buf, "\x01\x02\x03\x04", 4), 0);
  EXPECT_EQ(WriteBuf(&buf, size, max, 0x01020304, false), 8);
  int host = 0;
  std::memcpy(&host, buf + 4, 4);
  EXPECT_EQ(host, 0x01020304);
  for (int i = 0; i < 300; ++i) {
    // Two integers took 8 bytes, so call i ends at 8 + 4 * (i + 1). The last size, 1208, passes
    // 1024 and forces the buffer to grow.
    ASSERT_EQ(WriteBuf(&buf, size, max, i, true), 12 + 4 * i);
  }
  EXPECT_GE(max, size + 10);
  EXPECT_EQ(std::memcmp(buf + size - 4, "\x00\x00\x01\x2B", 4), 0);  // 299
  // The buffer belongs to the caller, who releases it with free.
  std::free(buf);
  EXPECT_EQ(WriteBuf(nullptr, size, max, 1, true), -1);
}
