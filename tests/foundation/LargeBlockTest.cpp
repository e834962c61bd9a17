#include "base/LargeBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

// Blocks below, at and above a huge page: zeroed, writable over their whole size, handed over
// whole by a move and given back by Release.
TEST(LargeBlock, ZeroedWritableAndMovable) {
  for (const size_t nBytes : {size_t{1}, size_t{4096} + 3, size_t{2} << 20, (size_t{5} << 20) + 17}) {
    SCOPED_TRACE(nBytes);
    CLargeBlock block;
    ASSERT_TRUE(block.Allocate(nBytes));
    ASSERT_NE(nullptr, block.Data());
    EXPECT_EQ(nBytes, block.Size());
    auto* p = static_cast<unsigned char*>(block.Data());
    EXPECT_TRUE(std::all_of(p, p + nBytes, [](unsigned char c) { return c == 0; }));
    std::memset(p, 0xAB, nBytes);

    CLargeBlock moved(std::move(block));
    EXPECT_EQ(nullptr, block.Data());
    EXPECT_EQ(0u, block.Size());
    ASSERT_EQ(p, moved.Data());
    EXPECT_EQ(0xAB, static_cast<unsigned char*>(moved.Data())[nBytes - 1]);

    // A new allocation replaces the old block with zeroed memory.
    ASSERT_TRUE(moved.Allocate(nBytes));
    auto* q = static_cast<unsigned char*>(moved.Data());
    EXPECT_TRUE(std::all_of(q, q + nBytes, [](unsigned char c) { return c == 0; }));
    moved.Release();
    EXPECT_EQ(nullptr, moved.Data());
  }
  CLargeBlock empty;
  EXPECT_TRUE(empty.Allocate(0));
  EXPECT_EQ(nullptr, empty.Data());
}
