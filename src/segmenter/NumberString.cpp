#include "segmenter/NumberString.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/IconvConvert.h"
#include "base/Log.h"
#include "base/StringSplit.h"
#include "segmenter/CIDChecker.h"
#include "text/CharClass.h"
#include "text/TextNormalize.h"

namespace {

struct NumeralRow {
  const char* ch;  // one GBK character
  int value;
};

const NumeralRow kNumerals[] = {
    {"\xC1\xE3", 0},          // 零
    {"\xA1\xF0", 0},          // ○
    {"\xA9\x96", 0},          // 〇 (the ideographic zero of written years)
    {"\xD2\xBB", 1},          // 一
    {"\xD2\xBC", 1},          // 壹
    {"\xB6\xFE", 2},          // 二
    {"\xC1\xBD", 2},          // 两
    {"\xB7\xA1", 2},          // 贰
    {"\xC8\xFD", 3},          // 三
    {"\xC8\xFE", 3},          // 叁
    {"\xCB\xC4", 4},          // 四
    {"\xCB\xC1", 4},          // 肆
    {"\xCE\xE5", 5},          // 五
    {"\xCE\xE9", 5},          // 伍
    {"\xC1\xF9", 6},          // 六
    {"\xC2\xBD", 6},          // 陆
    {"\xC6\xDF", 7},          // 七
    {"\xC6\xE2", 7},          // 柒
    {"\xB0\xCB", 8},          // 八
    {"\xB0\xC6", 8},          // 捌
    {"\xBE\xC5", 9},          // 九
    {"\xBE\xC1", 9},          // 玖
    {"\xCA\xAE", 10},         // 十
    {"\xCA\xB0", 10},         // 拾
    {"\xB0\xD9", 100},        // 百
    {"\xB0\xDB", 100},        // 佰
    {"\xC7\xA7", 1000},       // 千
    {"\xC7\xAA", 1000},       // 仟
    {"\xCD\xF2", 10000},      // 万
    {"\xD2\xDA", 100000000},  // 亿
};

// Output rows: digits 0-9, then 十 百 千, then 万 亿.
struct NumeralSet {
  const char* digit[10];
  const char* unit[4];  // "", 十, 百, 千
  const char* wan;
  const char* yi;
};

const NumeralSet kPlain = {
    {"\xC1\xE3", "\xD2\xBB", "\xB6\xFE", "\xC8\xFD", "\xCB\xC4", "\xCE\xE5", "\xC1\xF9", "\xC6\xDF",
     "\xB0\xCB", "\xBE\xC5"},  // 零一二三四五六七八九
    {"", "\xCA\xAE", "\xB0\xD9", "\xC7\xA7"},  // 十百千
    "\xCD\xF2",                                // 万
    "\xD2\xDA",                                // 亿
};
const NumeralSet kClassic = {
    {"\xC1\xE3", "\xD2\xBC", "\xB7\xA1", "\xC8\xFE", "\xCB\xC1", "\xCE\xE9", "\xC2\xBD", "\xC6\xE2",
     "\xB0\xC6", "\xBE\xC1"},  // 零壹贰叁肆伍陆柒捌玖
    {"", "\xCA\xB0", "\xB0\xDB", "\xC7\xAA"},  // 拾佰仟
    "\xCD\xF2",                                // 万
    "\xD2\xDA",                                // 亿
};

const char kZheng[] = "\xD5\xFB";  // 整
const char kYuan[] = "\xD4\xAA";   // 元
const char kYuan2[] = "\xD4\xB2";  // 圆
const char kJiao[] = "\xBD\xC7";   // 角
const char kFen[] = "\xB7\xD6";    // 分
const char kDian[] = "\xB5\xE3";   // 点
const char kFu[] = "\xB8\xBA";     // 负
const char kNian[] = "\xC4\xEA";   // 年
const char kYue[] = "\xD4\xC2";    // 月
const char kRi[] = "\xC8\xD5";     // 日

// Two-byte characters that may follow a chapter or list number: 章 节 ） 、 ： 】.
const char* const kNumPostfix[] = {"\xD5\xC2", "\xBD\xDA", "\xA3\xA9", "\xA1\xA2", "\xA3\xBA", "\xA1\xBF"};

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Input text in GBK: converted from UTF-8 when asked, else copied.
std::string ToGbk(const char* s, bool bUTF8) {
  if (!s) return std::string();
  if (!bUTF8) return s;
  std::string out;
  UTF8ToANSI(s, out);
  return out;
}

// Byte offset of the first character of s (from byte offset from, a character boundary) equal to
// the two-byte character ch; npos when there is none. Walks characters, so a match never straddles
// two characters.
size_t FindChar(const std::string& s, const char* ch, size_t from = 0) {
  size_t i = from;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80 && i + 1 < s.size()) {
      if (s[i] == ch[0] && s[i + 1] == ch[1]) return i;
      i += 2;
    } else {
      ++i;
    }
  }
  return std::string::npos;
}

void NumberError(const std::string& sText) { ReportError(sText); }

// Chinese numerals of n below 10000. bLeading: this group begins the number, so 10-19 are written
// without their leading one (十五, but 一万零一十五).
void Group2Str(unsigned n, const NumeralSet& set, bool bLeading, std::string& out) {
  std::string text;
  unsigned lower = 0;  // the digit below the current one
  for (int pos = 0; pos < 4 && n > 0; ++pos, n /= 10) {
    const unsigned d = n % 10;
    if (d != 0) {
      text.insert(0, std::string(set.digit[d]) + set.unit[pos]);
    } else if (lower != 0) {
      text.insert(0, set.digit[0]);
    }
    lower = d;
  }
  if (bLeading && text.size() >= 4 && text.compare(0, 2, set.digit[1]) == 0 &&
      text.compare(2, 2, set.unit[1]) == 0) {
    text.erase(0, 2);
  }
  out += text;
}

// Chinese numerals of a non-zero n: groups of four digits with 万 and 亿; a part above 亿 is
// written the same way, so 10^12 reads 一万亿. A 零 stands for the zeros between two parts.
void Number2Str(unsigned long long n, const NumeralSet& set, bool bLeading, std::string& out) {
  const unsigned long long kYi = 100000000ULL;
  if (n >= kYi) {
    Number2Str(n / kYi, set, bLeading, out);
    out += set.yi;
    const unsigned long long low = n % kYi;
    if (low != 0) {
      if (low < kYi / 10) out += set.digit[0];
      Number2Str(low, set, false, out);
    }
  } else if (n >= 10000) {
    Group2Str(static_cast<unsigned>(n / 10000), set, bLeading, out);
    out += set.wan;
    const unsigned low = static_cast<unsigned>(n % 10000);
    if (low != 0) {
      if (low < 1000) out += set.digit[0];
      Group2Str(low, set, false, out);
    }
  } else {
    Group2Str(static_cast<unsigned>(n), set, bLeading, out);
  }
}

}  // namespace

int ChineseNum2Digit(const char* sChineseNum) {
  if (!sChineseNum || static_cast<unsigned char>(sChineseNum[0]) < 0x80 || sChineseNum[1] == 0) return -2;
  for (const NumeralRow& row : kNumerals) {
    if (sChineseNum[0] == row.ch[0] && sChineseNum[1] == row.ch[1]) return row.value;
  }
  return -2;
}

size_t Str2Integer(const char* sStrO, bool bUTF8) {
  const std::string s = ToGbk(sStrO, bUTF8);
  std::vector<int> values;
  char ch[3];
  for (size_t i = 0, n; (n = Getchar(s.c_str() + i, ch)) != 0; i += n) {
    const int v = ChineseNum2Digit(ch);
    if (v < 0) {
      NumberError(s + " using invalid charater in Chinese numeric expression. ");
      return static_cast<size_t>(-1);
    }
    values.push_back(v);
  }
  size_t total = 0;
  size_t section = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v >= 1 && v <= 9) {
      if (i + 1 < values.size()) {
        const int m = values[i + 1];
        if (m <= 9) {
          NumberError(s + " is invalid Chinese numeric expression");
          return static_cast<size_t>(-1);
        }
        if (m == 10 || m == 100 || m == 1000) {
          section += static_cast<size_t>(v) * m;
          ++i;
          continue;
        }
      }
      section += v;  // before 万 or 亿, which the next step applies
    } else if (v == 10) {
      section += 10;
    } else if (v == 0) {
      continue;
    } else if (v == 10000) {
      total += section * 10000;
      section = 0;
    } else if (v == 100000000) {
      // Everything read so far counts in 亿, so 一万亿 is 10^12.
      total = (total + section) * 100000000ULL;
      section = 0;
    } else {
      NumberError(s + " is invalid num expersion");
      return static_cast<size_t>(-1);
    }
  }
  return total + section;
}

const char* Integer2Str(unsigned long nNum, std::string& sStr, bool bClassic) {
  const NumeralSet& set = bClassic ? kClassic : kPlain;
  sStr.clear();
  if (nNum == 0) {
    sStr = set.digit[0];
  } else {
    Number2Str(nNum, set, true, sStr);
  }
  return sStr.c_str();
}

const char* Integer2Str(const char* sNum, std::string& sStr, bool bClassic) {
  const long long v = sNum ? std::strtoll(sNum, nullptr, 10) : 0;
  if (v < 0) {
    Integer2Str(static_cast<unsigned long>(-(v + 1)) + 1UL, sStr, bClassic);
    sStr.insert(0, kFu);
    return sStr.c_str();
  }
  return Integer2Str(static_cast<unsigned long>(v), sStr, bClassic);
}

const char* Str2Double(const char* sStrO, std::string& sDouble, bool bUTF8) {
  const std::string s = ToGbk(sStrO, bUTF8);
  const size_t dot = FindChar(s, kDian);
  const std::string whole = s.substr(0, dot);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%zd", static_cast<ssize_t>(Str2Integer(whole.c_str(), false)));
  sDouble = buf;
  if (dot != std::string::npos) {
    sDouble += '.';
    char ch[3];
    for (size_t i = dot + 2, n; (n = Getchar(s.c_str() + i, ch)) != 0; i += n) {
      const int v = ChineseNum2Digit(ch);
      if (v < 0 || v > 9) {
        NumberError(s + " is invalid double expression.");
        break;
      }
      sDouble += static_cast<char>('0' + v);
    }
  }
  return sDouble.c_str();
}

double Str2Double(const char* sStr, bool bUTF8) {
  std::string digits;
  Str2Double(sStr, digits, bUTF8);
  return std::strtod(digits.c_str(), nullptr);
}

const char* Str2Money(const char* sStrO, std::string& sDouble, bool bUTF8) {
  std::string s = ToGbk(sStrO, bUTF8);
  const size_t whole = FindChar(s, kZheng);
  if (whole != std::string::npos) s.erase(whole);
  size_t unit = FindChar(s, kYuan);
  if (unit == std::string::npos) unit = FindChar(s, kYuan2);
  std::string intPart;
  std::string fraction;
  if (unit != std::string::npos) {
    intPart = s.substr(0, unit);
    fraction = s.substr(unit + 2);
  } else if (FindChar(s, kJiao) != std::string::npos || FindChar(s, kFen) != std::string::npos) {
    fraction = s;  // 五角: an amount below one unit
  } else {
    intPart = s;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(Str2Integer(intPart.c_str(), false)));
  sDouble = buf;
  std::vector<double> values;
  char ch[3];
  for (size_t i = 0, n; (n = Getchar(fraction.c_str() + i, ch)) != 0; i += n) {
    const int v = ChineseNum2Digit(ch);
    if (v >= 0 && v <= 9) {
      values.push_back(v);
    } else if (n == 2 && std::memcmp(ch, kJiao, 2) == 0) {
      values.push_back(0.1);
    } else if (n == 2 && std::memcmp(ch, kFen, 2) == 0) {
      values.push_back(0.01);
    }
  }
  double sum = 0;
  for (size_t i = 0; i + 1 < values.size(); i += 2) sum += values[i] * values[i + 1];
  if (sum > 0) {
    std::snprintf(buf, sizeof buf, "%.2f", sum);
    const char* point = std::strchr(buf, '.');
    if (point) sDouble += point;
  }
  return sDouble.c_str();
}

float Str2Float(const char* sStr) {
  if (!sStr) return 0;
  float f = 0;
  if (std::sscanf(sStr, "%f", &f) != 1) return 0;
  if (std::strchr(sStr, '%')) f /= 100;
  return f;
}

const char* Double2Str(const char* sDouble, std::string& sStr, bool bClassic) {
  const std::string s = sDouble ? sDouble : "";
  const size_t dot = s.find('.');
  Integer2Str(s.substr(0, dot).c_str(), sStr, bClassic);
  if (dot != std::string::npos) {
    const NumeralSet& set = bClassic ? kClassic : kPlain;
    sStr += kDian;
    for (size_t i = dot + 1; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') {
        NumberError(s + " is invalid double expression.");
        break;
      }
      sStr += set.digit[s[i] - '0'];
    }
  }
  return sStr.c_str();
}

bool IsValidNumPostfix(const char* sChar) {
  if (!sChar) return false;
  const unsigned char c = static_cast<unsigned char>(sChar[0]);
  if (c < 0x80) return c == 0 || c == ')' || c == '.' || c == ':' || c == ']';
  if (sChar[1] == 0) return false;
  for (const char* p : kNumPostfix) {
    if (sChar[0] == p[0] && sChar[1] == p[1]) return true;
  }
  return false;
}

bool IsValidDate(const tm& date, bool bCIDBirthday) {
  const int year = date.tm_year + 1900;
  const int month = date.tm_mon + 1;
  const int day = date.tm_mday;
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if ((month == 4 || month == 6 || month == 9 || month == 11) && day > 30) return false;
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > (leap ? 29 : 28)) return false;
  }
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  const int thisYear = local.tm_year + 1900;
  if (year > 1900 && thisYear - year > 150) return false;
  if (bCIDBirthday && year > thisYear) return false;
  return true;
}

bool IsValidDate(time_t date, bool bCIDBirthday) {
  tm local{};
  if (!localtime_r(&date, &local)) return false;
  return IsValidDate(local, bCIDBirthday);
}

bool IsValidDateString(const char* sDate, bool bUTF8) {
  const std::string s = ToGbk(sDate, bUTF8);
  const char* const marks[3] = {kNian, kYue, kRi};
  int values[3] = {0, 0, 0};
  bool anyMark = false;
  size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t at = FindChar(s, marks[k], pos);
    if (at == std::string::npos) continue;
    anyMark = true;
    const std::string number = s.substr(pos, at - pos);
    long v = std::atoi(number.c_str());
    if (v == 0) v = static_cast<long>(static_cast<ssize_t>(Str2Integer(number.c_str(), false)));
    // A mark after something that is no number makes no date.
    if (v <= 0 || v > 100000) return false;
    values[k] = static_cast<int>(v);
    pos = at + 2;
  }
  if (!anyMark) return false;
  tm date{};
  date.tm_year = (values[0] > 0 ? values[0] : 1900) - 1900;
  date.tm_mon = (values[1] > 0 ? values[1] : 1) - 1;
  date.tm_mday = values[2] > 0 ? values[2] : 1;
  return IsValidDate(date, false);
}

int GetNumType(const char* sLine, unsigned long size) {
  if (!sLine) return -1;
  // Measured only as far as asked: the text may be a word inside a long line.
  const size_t n = size != 0 ? strnlen(sLine, size) : std::strlen(sLine);
  std::string copy(sLine, n);
  QuanJiao2BanJiao(&copy[0]);
  std::vector<std::string> pieces;
  GetStrVector(copy.c_str(), "()+-. ", pieces);
  std::string joined;
  for (const std::string& p : pieces) joined += p;
  // Only digit runs have a number type: letter strings of the same shape are no telephone numbers.
  if (!AllDigits(joined)) {
    // An identity-card number may end in X.
    const bool idShape = joined.size() == 18 && joined[17] == 'X' && AllDigits(joined.substr(0, 17));
    if (!idShape) return -1;
  }
  const size_t len = joined.size();
  const char first = joined[0];
  if (pieces.size() >= 2 && pieces[0].size() == 4 && (pieces[0][0] == '1' || pieces[0][0] == '2') && len <= 8)
    return 52;
  if (len == 11 || (len == 8 && first != '0' && first != '1') || (len >= 11 && len <= 14 && first == '0'))
    return 100;
  if ((len == 15 || len == 18) && first >= '1' && first <= '9') {
    CCIDChecker checker;
    if (checker.ValidCheck(joined.c_str()) > 0) return 101;
  }
  return -1;
}
