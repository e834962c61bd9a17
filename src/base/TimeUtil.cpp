/*
 * Converts between time_t and text by hand-splitting with strstr, strchr and atoi on the way in
 * and snprintf on the way out. Parsed fields meet in MakeLocal, and every breakdown into fields
 * goes through LocalTime, whose failure each caller must handle. Text built in a caller's buffer
 * is either complete or empty, never cut short.
 */
#include "base/TimeUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"

namespace {

// UTF-8 bytes of the date words. Each is three bytes long, which cstr2time relies on when it steps
// past a match.
const char kYear[] = "\xE5\xB9\xB4";    // 年
const char kMonth[] = "\xE6\x9C\x88";   // 月
const char kDay[] = "\xE6\x97\xA5";     // 日
const char kHour[] = "\xE6\x97\xB6";    // 时
const char kMinute[] = "\xE5\x88\x86";  // 分
const char kSecond[] = "\xE7\xA7\x92";  // 秒

// std::tm counts years from 1900 and months from 0, so 2015 and 3 become 115 and 2. mktime carries
// out-of-range fields over: month 13 is January of the next year.
time_t MakeLocal(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

bool LocalTime(time_t t, std::tm& out) { return localtime_r(&t, &out) != nullptr; }

// Returns -1 so that a parser can log and leave in one statement.
time_t DateError(const char* text) {
  WriteError(std::string("strDateStr[") + text + "] err \n");
  return -1;
}

}  // namespace

time_t cstr2time(const char* sDate) {
  if (sDate == nullptr) {
    return -1;
  }
  // Same order as fields and as MakeLocal's parameters.
  static const char* const kWords[] = {kYear, kMonth, kDay, kHour, kMinute, kSecond};
  int fields[6] = {0, 0, 0, 0, 0, 0};
  const char* rest = sDate;
  for (int i = 0; i < 6; ++i) {
    const char* hit = std::strstr(rest, kWords[i]);
    if (hit != nullptr) {
      // atoi skips leading blanks and stops at the first non-digit, so rest need not be cut at the
      // word. A missing word leaves rest where it was for the next one.
      fields[i] = std::atoi(rest);
      rest = hit + 3;
    }
  }
  return MakeLocal(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
}

time_t str2time(const char* strDateStr) {
  if (strDateStr == nullptr || *strDateStr == '\0') {
    return 0;
  }
  char sep = 0;
  if (std::strchr(strDateStr, '-') != nullptr) {
    sep = '-';
  } else if (std::strchr(strDateStr, '/') != nullptr) {
    sep = '/';
  } else {
    const time_t t = cstr2time(strDateStr);
    // Text without any date word gives year 0, whose time is not positive and so ends as an error
    // here.
    return t > 0 ? t : DateError(strDateStr);
  }
  const int year = std::atoi(strDateStr);
  // Not null, since sep was chosen because it occurs in the text.
  const char* first = std::strchr(strDateStr, sep);
  const int month = std::atoi(first + 1);
  const char* second = std::strchr(first + 1, sep);
  if (second == nullptr) {
    return DateError(strDateStr);
  }
  const int day = std::atoi(second + 1);
  int hour = 0;
  int minute = 0;
  int sec = 0;
  // Searched after the second separator; "_" counts only when no blank follows. "2015-03-05_10:20"
  // gives hour 10, minute 20 and second 0.
  const char* timePart = std::strchr(second + 1, ' ');
  if (timePart == nullptr) {
    timePart = std::strchr(second + 1, '_');
  }
  if (timePart != nullptr) {
    hour = std::atoi(timePart + 1);
    const char* c1 = std::strchr(timePart + 1, ':');
    if (c1 != nullptr) {
      minute = std::atoi(c1 + 1);
      const char* c2 = std::strchr(c1 + 1, ':');
      if (c2 != nullptr) {
        sec = std::atoi(c2 + 1);
      }
    }
  }
  return MakeLocal(year, month, day, hour, minute, sec);
}

char* time2str(const time_t& timeData, char* strDateStr, size_t nStrSize, bool bChineseFormat) {
  if (strDateStr == nullptr || nStrSize == 0) {
    return strDateStr;
  }
  *strDateStr = '\0';
  if (timeData == 0) {
    return strDateStr;
  }
  std::tm t{};
  int n = 0;
  if (!LocalTime(timeData, t)) {
    n = std::snprintf(strDateStr, nStrSize, "NULL");
  } else if (bChineseFormat) {
    if (t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0) {
      n = std::snprintf(strDateStr, nStrSize, "%04d%s%d%s%d%s", t.tm_year + 1900, kYear, t.tm_mon + 1,
                        kMonth, t.tm_mday, kDay);
    } else {
      n = std::snprintf(strDateStr, nStrSize, "%04d%s%d%s%d%s %02d:%02d:%02d", t.tm_year + 1900, kYear,
                        t.tm_mon + 1, kMonth, t.tm_mday, kDay, t.tm_hour, t.tm_min, t.tm_sec);
    }
  } else {
    n = std::snprintf(strDateStr, nStrSize, "%04d%s%02d%s%02d %02d:%02d:%02d", t.tm_year + 1900, "/",
                      t.tm_mon + 1, "/", t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  }
  // snprintf returns the length it needed, so a result equal to nStrSize has already lost its last
  // character to the terminator.
  if (n < 0 || static_cast<size_t>(n) >= nStrSize) {
    *strDateStr = '\0';
  }
  return strDateStr;
}

std::string time2str(const time_t& timeData, bool bChineseFormat) {
  char buf[64];
  return time2str(timeData, buf, sizeof(buf), bChineseFormat);
}

unsigned getCurDate() { return static_cast<unsigned>(GetToday()); }

int GetToday() {
  std::tm t{};
  if (!LocalTime(std::time(nullptr), t)) {
    return 0;
  }
  // 5 March 2015 gives 20150000 + 300 + 5 = 20150305, so these numbers sort by date.
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

std::string getCurDateString() {
  char buf[16];
  // Gives "00000000" when GetToday fails and returns 0.
  std::snprintf(buf, sizeof(buf), "%08d", GetToday());
  return buf;
}

std::string formatDateTime(time_t nTime, bool bHtmlUsed) {
  std::tm t{};
  if (!LocalTime(nTime, t)) {
    return std::string();
  }
  char buf[64];
  if (bHtmlUsed) {
    std::snprintf(buf, sizeof(buf), "%04d-%02d-%02dT%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min);
  } else {
    std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  }
  return buf;
}

std::string getDateTime(bool bHtmlUsed) { return formatDateTime(std::time(nullptr), bHtmlUsed); }

void TimeValue(char* pszTime, size_t nTimeSize) {
  if (pszTime == nullptr || nTimeSize == 0) {
    return;
  }
  *pszTime = '\0';
  std::tm t{};
  if (!LocalTime(std::time(nullptr), t)) {
    return;
  }
  const int n = std::snprintf(pszTime, nTimeSize, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                              t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  // Fourteen digits in a 14-byte buffer would lose the last one, so the text is emptied.
  if (n < 0 || static_cast<size_t>(n) >= nTimeSize) {
    *pszTime = '\0';
  }
}
