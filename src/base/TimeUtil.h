// Dates and times as text, in local time. A date as a number is year * 10000 + month * 100 + day.
// Every function here is thread-safe (localtime_r); fields are turned into a time with the
// daylight-saving setting left to the C library (tm_isdst -1), so a summer date reads as the
// wall-clock time it names.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

// "2015-3-5", "2015/03/05 10:20:30", "2015-03-05_10:20" and Chinese dates (cstr2time) to a time.
// 0 for a null or empty text; -1 and the error line "strDateStr[<text>] err " for an unreadable one.
time_t str2time(const char* strDateStr);

// A UTF-8 text such as "2015年3月5日 10时" to a time: each of 年 月 日 时 分 秒 present takes the number
// before it; missing ones count 0. -1 when the fields form no valid time.
time_t cstr2time(const char* sDate);

// A time as text in strDateStr (27 bytes hold every form with a four-digit year):
// the empty text for time 0; "NULL" when the local time cannot be formed; the Chinese form
// "2015年3月5日" (with " 10:20:30" when the time of day is not midnight); or "2015/03/05 10:20:30".
// The empty text when the result does not fit nStrSize bytes. Returns strDateStr.
char* time2str(const time_t& timeData, char* strDateStr, size_t nStrSize, bool bChineseFormat);
std::string time2str(const time_t& timeData, bool bChineseFormat);

// Today's local date as the number yyyymmdd.
unsigned getCurDate();
int GetToday();
// Today's local date as "yyyymmdd".
std::string getCurDateString();
// "yyyy-mm-dd HH:MM:SS", or with bHtmlUsed "yyyy-mm-ddTHH:MM".
std::string formatDateTime(time_t nTime, bool bHtmlUsed);
std::string getDateTime(bool bHtmlUsed);
// The current local time as the fourteen digits "yyyymmddHHMMSS" (needs 15 bytes; the empty text
// when nTimeSize is smaller).
void TimeValue(char* pszTime, size_t nTimeSize);
