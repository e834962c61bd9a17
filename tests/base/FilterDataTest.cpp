/*
 * Checks that text put into a typed cell turns back into the expected text and compares in the
 * expected order. str2filter_data fills the cell, and the same type number then goes to
 * filter_data2str or filter_data_cmp, because it decides how the cell is read.
 */
#include "base/FilterData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

std::string RoundTrip(const char* text, int type) {
  // The double is only storage for the cell. 9007199254740993 is 2^53 + 1, which a double cannot
  // represent, so type 3 has to keep an integer in it.
  double cell;
  str2filter_data(text, &cell, type);
  char buf[64];
  return filter_data2str(&cell, buf, sizeof(buf), type);
}

}  // namespace

TEST(FilterData, TextRoundTripsByType) {
  struct Case {
    const char* in;
    int type;
    const char* out;
  } cases[] = {
      {"42", 1, "42"},
      {"\"42", 1, "42"},  // one leading quote skipped
      {"-7", 2, "-7"},
      {"9007199254740993", 3, "9007199254740993"},
      {"1.5", 5, "1.500000"},
      {"2.25", 7, "2.250000"},
      {"", 3, "0"},
      {nullptr, 7, "0.000000"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(RoundTrip(c.in, c.type), c.out) << (c.in ? c.in : "(null)") << " type " << c.type;
  }
}

TEST(FilterData, TimeCells) {
  const char* oldTz = std::getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  // POSIX reverses the sign: CST-8 is eight hours ahead of UTC. The zone is process-wide, so the
  // old one is put back at the end.
  setenv("TZ", "CST-8", 1);
  tzset();
  EXPECT_EQ(RoundTrip("2015-03-05 10:20:30", 4), "2015/03/05 10:20:30");
  double a;
  double b;
  str2filter_data("2015-03-05", &a, 4);
  str2filter_data("2015-03-06", &b, 4);
  EXPECT_EQ(filter_data_cmp(&a, &b, 4), -1);
  if (oldTz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(FilterData, CellComparisons) {
  struct Case {
    const char* a;
    const char* b;
    int type;
    int expect;
  } cases[] = {
      {"1", "2", 1, -1},
      {"2", "2", 1, 0},
      {"10", "9", 2, 1},
      {"5000000000", "4000000000", 3, 1},
      {"1.5", "1.25", 5, 1},
      {"-0.5", "0.5", 7, -1},
      {"nan", "1", 7, 1},  // unordered: 1
      {"1", "nan", 5, 1},
  };
  for (auto& c : cases) {
    double a;
    double b;
    str2filter_data(c.a, &a, c.type);
    str2filter_data(c.b, &b, c.type);
    // A nan is neither less nor equal, so it gives 1 on either side.
    EXPECT_EQ(filter_data_cmp(&a, &b, c.type), c.expect) << c.a << " " << c.b;
  }
}

TEST(FilterData, TextComparisons) {
  EXPECT_EQ(filter_data_cmp("10", "9", 2), 1);     // numeric for types 2, 3, 5, 7
  EXPECT_EQ(filter_data_cmp("1.0", "1", 7), 0);
  EXPECT_GT(filter_data_cmp("9", "10", 1), 0);     // other types: strcmp
  EXPECT_LT(filter_data_cmp("2015-03-05", "2015-03-06", 4), 0);
  EXPECT_EQ(filter_data_cmp("abc", "abc", 0), 0);
}

TEST(FilterData, TextForKeepsToBuffer) {
  double cell;
  str2filter_data("123456789", &cell, 1);
  char small[5];
  // Leaves no zero byte in the buffer that could pass for an empty result.
  std::memset(small, '#', sizeof(small));
  EXPECT_STREQ(filter_data2str(&cell, small, sizeof(small), 1), "");
  char fits[10];
  EXPECT_STREQ(filter_data2str(&cell, fits, sizeof(fits), 1), "123456789");
}
