// Numbers in GBK text: the type of a digit run (date, telephone, identity card), Chinese numerals
// to digits and back, money and decimal expressions, and calendar-date checks.
//
// Functions with a bUTF8 flag take UTF-8 input when it is set and convert it to GBK first. Every
// function is reentrant; the error paths set the last-error text (which has its own lock) and
// write an error line.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

// Type of the first size bytes of sLine (all of it when size is 0 or beyond its end), as the tag
// the output stage gives such runs: 52 date, 100 telephone number, 101 identity-card number, -1
// none. Full-width characters are folded first; '(', ')', '+', '-', '.' and blanks separate pieces.
int GetNumType(const char* sLine, unsigned long size = 0);

// Value of the Chinese numeral character at sChineseNum (零 0 ... 九 9, 十 10, 百 100, 千 1000,
// 万 10^4, 亿 10^8, with their financial forms and 两); -2 when it is none.
int ChineseNum2Digit(const char* sChineseNum);

// Value of a Chinese integer expression (二十五, 三亿五千万, 一万亿); (size_t)-1 on error.
size_t Str2Integer(const char* sStrO, bool bUTF8 = false);

// Chinese numerals of nNum into sStr (plain characters, or the financial ones with bClassic);
// returns sStr's text. The second form reads sNum as a signed decimal first (unreadable: 0; a
// minus sign is dropped).
const char* Integer2Str(unsigned long nNum, std::string& sStr, bool bClassic = false);
const char* Integer2Str(const char* sNum, std::string& sStr, bool bClassic = false);

// A Chinese decimal expression (三点一四) as a digit string ("3.14") in sDouble; returns its text.
const char* Str2Double(const char* sStrO, std::string& sDouble, bool bUTF8 = false);
// The same read as a double; 0 when unreadable.
double Str2Double(const char* sStr, bool bUTF8 = false);
// A Chinese money expression (三百元五角二分) as a digit string ("300.52") in sDouble.
const char* Str2Money(const char* sStrO, std::string& sDouble, bool bUTF8 = false);
// Leading float of sStr, divided by 100 when the text holds '%'; 0 when unreadable.
float Str2Float(const char* sStr);
// A digit string with an optional '.' ("3.14") as Chinese numerals (三点一四) in sStr.
const char* Double2Str(const char* sDouble, std::string& sStr, bool bClassic = false);

// Whether the character at sChar may follow a chapter or list number: ')', '.', ':', ']', the end
// of the text, or one of 章 节 ） 、 ： 】.
bool IsValidNumPostfix(const char* sChar);

// Calendar date of tm_year/tm_mon/tm_mday: month and day exist; the year is not more than 150
// years back (years up to 1900 always pass); with bCIDBirthday it is not in the future either.
bool IsValidDate(const tm& date, bool bCIDBirthday);
// The same for the local calendar date of a time.
bool IsValidDate(time_t date, bool bCIDBirthday);
// A date written with 年, 月 and 日 (2020年2月29日, 三月五日): each mark present must follow a
// number, and the date they give must exist. A text with none of the marks is no date.
bool IsValidDateString(const char* sDate, bool bUTF8 = false);
