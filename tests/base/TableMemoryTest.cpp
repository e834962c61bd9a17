#include "base/TableMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// A table vector behaves as a std::vector whether its memory is a block of its own (1 MB and
// more) or comes from the heap: sizes below, at and above the block size, growth across it, values
// kept through growth, copies and swaps, and zeroed new elements.
TEST(TableMemory, TableVectorActsAsAVectorOnEitherSideOfTheBlockSize) {
  const size_t kInts = kTableBlockMin / sizeof(int32_t);
  for (size_t n : {size_t{0}, size_t{1}, kInts - 1, kInts, kInts + 1, 3 * kInts + 5}) {
    TableVector<int32_t> v(n);
    std::vector<int32_t> oracle(n);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(v[i], 0) << n;
    for (size_t i = 0; i < n; i += 997) v[i] = oracle[i] = static_cast<int32_t>(i);
    // Growth across the block size keeps every value and zeroes the new ones.
    v.resize(n + kInts / 2);
    oracle.resize(n + kInts / 2);
    for (int k = 0; k < 1000; ++k) {
      v.push_back(k);
      oracle.push_back(k);
    }
    ASSERT_EQ(v.size(), oracle.size());
    EXPECT_TRUE(std::equal(v.begin(), v.end(), oracle.begin())) << n;
    TableVector<int32_t> copy(v);
    TableVector<int32_t> other(5, 7);
    other.swap(copy);
    EXPECT_TRUE(std::equal(other.begin(), other.end(), oracle.begin())) << n;
    EXPECT_EQ(copy, TableVector<int32_t>(5, 7));
    v.clear();
    v.shrink_to_fit();
    EXPECT_TRUE(v.empty());
  }
}
