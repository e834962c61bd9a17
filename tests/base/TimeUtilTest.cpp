/*
 * Checks the conversions between date text and time_t, and the forms of the current date, with the
 * time zone pinned where exact seconds are expected. ScopedTZ swaps the TZ variable for the length
 * of a test and puts it back afterwards; the expected numbers hold only under that rule. The
 * environment belongs to the whole process, so the threaded test sets the zone before starting its
 * threads and joins them before the zone is restored.
 */
#include "base/TimeUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "TestUtil.h"

namespace {

// POSIX rule strings need no time-zone database. Expected values are Python's time.mktime with
// tm_isdst -1 under the same rule.
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) {
      // The text is copied because the setenv below may invalidate the pointer getenv returned.
      old_ = old;
    }
    setenv("TZ", tz, 1);
    // Makes the C library take up the changed variable; the destructor needs the same call after
    // restoring it.
    tzset();
  }
  ~ScopedTZ() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      // An unset TZ is not the same as an empty one, so a variable that was absent is removed
      // again.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Five hours behind UTC, with summer time from the second Sunday of March to the first Sunday of
// November.
const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
// POSIX counts offsets westward, so -8 means eight hours ahead of UTC.
const char* kBeijing = "CST-8";

}  // namespace

TEST(Str2Time, FormsUnderFixedZone) {
  ScopedTZ tz(kNewYork);
  struct Case {
    const char* text;
    time_t expect;
  } cases[] = {
      {"2015-03-05", 1425531600},
      {"2015-3-5", 1425531600},
      {"2015/03/05 10:20:30", 1425568830},
      {"2015-03-05_10:20", 1425568800},
      {"2015-07-01 12:00:00", 1435766400},  // summer: the wall-clock time it names
      {"2015-03-08 02:30:00", 1425799800},  // skipped hour, as the C library settles it
      {"2015-11-01 01:30:00", 1446359400},  // repeated hour
      {"2015\xE5\xB9\xB4" "3\xE6\x9C\x88" "5\xE6\x97\xA5", 1425531600},
      {"", 0},
      {nullptr, 0},
      {"2015-03", -1},
      {"yesterday", -1},
  };
  for (auto& c : cases) {
    // Both odd hours come out as standard time: 02:30 on 8 March is the instant 03:30 summer time,
    // and 01:30 on 1 November is the second of the two. Empty or null text gives 0, unlike
    // unreadable text, which gives -1.
    EXPECT_EQ(str2time(c.text), c.expect) << (c.text ? c.text : "(null)");
  }
}

TEST(Str2Time, ChineseDates) {
  ScopedTZ tz(kBeijing);
  EXPECT_EQ(cstr2time("2015\xE5\xB9\xB4" "3\xE6\x9C\x88" "5\xE6\x97\xA5"), 1425484800);
  // 时 分 秒 after the date; 日 missing leaves the day 0 (the last day of February).
  EXPECT_EQ(cstr2time("2015\xE5\xB9\xB4" "3\xE6\x9C\x88" "5\xE6\x97\xA5" "10\xE6\x97\xB6" "20\xE5\x88\x86"
                      "30\xE7\xA7\x92"),
            1425522030);
  // Five days before 5 March is 28 February, as 2015 has no 29th.
  EXPECT_EQ(cstr2time("2015\xE5\xB9\xB4" "3\xE6\x9C\x88"), 1425484800 - 5 * 86400);
}

TEST(Time2Str, Forms) {
  ScopedTZ tz(kBeijing);
  // The Chinese form needs 8 digits, three characters of 3 bytes, a blank, 8 bytes of clock time
  // and the NUL: 27 in all.
  char buf[27];
  const time_t midnight = 1425484800;
  const time_t morning = 1425522030;
  // With the Chinese form a midnight time loses its clock part; the slash form below keeps
  // 00:00:00.
  EXPECT_STREQ(time2str(midnight, buf, sizeof(buf), true), "2015\xE5\xB9\xB4" "3\xE6\x9C\x88" "5\xE6\x97\xA5");
  EXPECT_STREQ(time2str(morning, buf, sizeof(buf), true),
               "2015\xE5\xB9\xB4" "3\xE6\x9C\x88" "5\xE6\x97\xA5 10:20:30");
  EXPECT_STREQ(time2str(midnight, buf, sizeof(buf), false), "2015/03/05 00:00:00");
  // Time 0 stands for no date, matching str2time, which gives 0 for empty text.
  EXPECT_STREQ(time2str(0, buf, sizeof(buf), false), "");
  EXPECT_EQ(time2str(morning, false), "2015/03/05 10:20:30");
  // The longest form fills the 27 bytes exactly: a two-digit month and day.
  EXPECT_STREQ(time2str(1451567999, buf, sizeof(buf), true),
               "2015\xE5\xB9\xB4" "12\xE6\x9C\x88" "31\xE6\x97\xA5 21:19:59");
  char small[10];
  // The filler shows that a buffer too small for the 19 characters and NUL gets an empty string,
  // not a cut date.
  std::memset(small, '#', sizeof(small));
  EXPECT_STREQ(time2str(morning, small, sizeof(small), false), "");
  EXPECT_EQ(formatDateTime(morning, false), "2015-03-05 10:20:30");
  EXPECT_EQ(formatDateTime(morning, true), "2015-03-05T10:20");
  EXPECT_EQ(str2time(time2str(morning, false).c_str()), morning);
}

TEST(Today, NumberStringAndDigits) {
  const int today = GetToday();
  // The number reads as year, month and day in decimal digits, so this bound is 1 January 2000.
  EXPECT_GE(today, 20000101);
  EXPECT_EQ(getCurDate(), static_cast<unsigned>(today));
  EXPECT_EQ(getCurDateString(), std::to_string(today));
  char digits[15];
  TimeValue(digits, sizeof(digits));
  EXPECT_EQ(std::strlen(digits), 14u);
  EXPECT_EQ(std::string(digits, 8), std::to_string(GetToday()));
  char shortBuf[8] = "xxxxxxx";
  TimeValue(shortBuf, sizeof(shortBuf));
  // Fourteen digits and a NUL need 15 bytes; with 8 the result is empty.
  EXPECT_STREQ(shortBuf, "");
  EXPECT_EQ(getDateTime(true).size(), 16u);
}

TEST(Str2Time, UnreadableTextWritesErrorLine) {
  EXPECT_EQ(str2time("2015-03"), -1);
  EXPECT_EQ(str2time("soon"), -1);
  // Error lines go to a file named after the current date, and finding both shows that the second
  // was added without replacing the first.
  const std::string err = testutil::Slurp(getCurDateString() + ".err");
  EXPECT_NE(err.find("\tstrDateStr[2015-03] err \n"), std::string::npos) << err;
  EXPECT_NE(err.find("\tstrDateStr[soon] err \n"), std::string::npos) << err;
}

// Dates are formed from each caller's own broken-down time, so threads never see each other's.
TEST(TimeUtilConcurrency, ThreadsFormatTheirOwnDates) {
  ScopedTZ tz(kBeijing);
  const time_t base = 1425522030;  // 2015/03/05 10:20:30
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, base, &wrong] {
      const time_t mine = base + t * 86400;
      // t runs from 0 to 3, so the days are 5 to 8 and one digit after the 0 is enough.
      const std::string expect = "2015/03/0" + std::to_string(5 + t) + " 10:20:30";
      for (int i = 0; i < 2000; ++i) {
        char buf[27];
        if (expect != time2str(mine, buf, sizeof(buf), false) || str2time(buf) != mine) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& th : threads) {
    // The threads hold a reference to wrong and use the zone, so they must end before either goes
    // out of scope.
    th.join();
  }
  EXPECT_EQ(wrong.load(), 0);
}
