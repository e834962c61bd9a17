/*
 * Checks running totals per key: AddElem returns the new total, and GetTop picks the key with the
 * highest total above zero.
 */
#include "base/FreqStat.h"

#include <gtest/gtest.h>

#include <string>

TEST(FreqStat, StringKeys) {
  CFreqStat<std::string> stat;
  EXPECT_EQ(stat.GetTop(), "");
  EXPECT_EQ(stat.AddElem("b", 2), 2);
  EXPECT_EQ(stat.AddElem("a", 2), 2);
  EXPECT_EQ(stat.GetTop(), "a");  // ties: the first key in order
  EXPECT_EQ(stat.AddElem("b"), 3);
  EXPECT_EQ(stat.GetTop(), "b");
  EXPECT_EQ(stat.AddElem("b", -5), -2);

  CFreqStat<std::string> negative;
  negative.AddElem("x", -1);
  negative.AddElem("y", 0);
  EXPECT_EQ(negative.GetTop(), "");
}

TEST(FreqStat, IntKeys) {
  CFreqStat<int> stat;
  int top = 42;
  EXPECT_FALSE(stat.GetTop(top));
  EXPECT_EQ(top, 42);
  stat.AddElem(-3, -1);
  EXPECT_FALSE(stat.GetTop(top));
  EXPECT_EQ(stat.GetTop(), 0);
  stat.AddElem(7, 1);
  stat.AddElem(5, 1);
  // Key 9 goes to 2 and back to 1, so 5, 7 and 9 tie and the smallest key wins.
  stat.AddElem(9, 2);
  stat.AddElem(9, -1);
  EXPECT_TRUE(stat.GetTop(top));
  EXPECT_EQ(top, 5);
  EXPECT_EQ(stat.GetTop(), 5);
}
