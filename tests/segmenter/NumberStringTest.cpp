#include "segmenter/NumberString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "base/Globals.h"
#include "segmenter/CIDChecker.h"
#include "TestUtil.h"

using testutil::G;

TEST(GetNumType, Table) {
  struct Case {
    std::string text;
    int type;
  } cases[] = {
      {"2019-10-01", 52},
      {"1998.10.1", 52},
      {"20191001", 100},  // one piece: no date, but eight characters not starting 0 or 1
      {"13912345678", 100},
      {"139-1234-5678", 100},
      {"010 12345678", 100},  // twelve with the leading zero
      {"(010)12345678", 100},
      {"01234567", -1},  // eight starting with 0
      {"012345678901", 100},
      {"012345678901234", -1},  // fifteen starting with 0: too long for a telephone, no identity card
      {"11010519491231002X", 101},
      {"11010519491231002x", -1},  // only the upper-case X
      {"11010519491231002Y", -1},
      {"110105491231002", 101},  // fifteen digits, checked as 110105 19 491231002 + check
      {"12345", -1},
      {"", -1},
      // Letter strings of the right shapes are no numbers.
      {"abcdefghijk", -1},
      {"2019-ab", -1},
      {"abcdefgh", -1},
      {"1101051949123100/X", -1},
      {G("１３９１２３４５６７８"), 100},  // full-width digits fold first
      {G("２０１９－１０－０１"), 52},
  };
  for (const Case& c : cases) EXPECT_EQ(GetNumType(c.text.c_str()), c.type) << c.text;
  // The size bounds what is looked at, and a size beyond the text is the text.
  EXPECT_EQ(GetNumType("13912345678999", 11), 100);
  EXPECT_EQ(GetNumType("2019-10-01", 1000), 52);
  EXPECT_EQ(GetNumType(nullptr), -1);
}

TEST(GetNumType, IdentityRunsWithOtherBytesNeverIndexOutside) {
  // Runs that the output stage hands over may hold any bytes; all of these must simply fail.
  for (const std::string& s : {std::string("1101051949123100/2"), std::string("11010519491231\xB0\xA1\x30\x32"),
                              std::string("110105491231:02"), std::string("1\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                                                                           "0105491231")}) {
    EXPECT_EQ(GetNumType(s.c_str()), -1);
  }
}

TEST(ChineseNum2Digit, Table) {
  struct Case {
    std::string ch;
    int value;
  } cases[] = {{G("零"), 0}, {G("○"), 0}, {G("两"), 2}, {G("贰"), 2}, {G("玖"), 9}, {G("拾"), 10},
               {G("佰"), 100}, {G("仟"), 1000}, {G("万"), 10000}, {G("亿"), 100000000}, {G("中"), -2},
               {"5", -2}, {"", -2}, {"\xD2", -2}};
  for (const Case& c : cases) EXPECT_EQ(ChineseNum2Digit(c.ch.c_str()), c.value) << c.ch;
}

TEST(Str2Integer, Table) {
  const size_t kErr = static_cast<size_t>(-1);
  struct Case {
    const char* text;
    size_t value;
  } cases[] = {
      {"二十五", 25}, {"十五", 15}, {"一百零五", 105}, {"三亿五千万", 350000000}, {"两千", 2000},
      {"一万零一十五", 10015}, {"一万亿", 1000000000000ULL}, {"壹仟贰佰", 1200}, {"", 0},
      {"一二", kErr}, {"百", kErr}, {"千五", kErr}, {"三x", kErr}, {"五个", kErr},
  };
  for (const Case& c : cases) EXPECT_EQ(Str2Integer(G(c.text).c_str()), c.value) << c.text;
  EXPECT_EQ(Str2Integer("二十五", true), 25u);  // UTF-8 input
  testing::internal::CaptureStderr();
  Str2Integer(G("一二").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the failure is told through the last-error text only";
  EXPECT_NE(GetLastErrorMessage().find("is invalid Chinese numeric expression"), std::string::npos);
}

TEST(Integer2Str, Table) {
  struct Case {
    unsigned long n;
    bool classic;
    const char* text;
  } cases[] = {
      {0, false, "零"}, {15, false, "十五"}, {105, false, "一百零五"}, {1050, false, "一千零五十"},
      {15, true, "拾伍"}, {100000005, false, "一亿零五"}, {10500, false, "一万零五百"},
      {150000, false, "十五万"}, {10015, false, "一万零一十五"}, {1000000000000UL, false, "一万亿"},
      {1200000000000UL, false, "一万二千亿"}, {100000000000005UL, false, "一百万亿零五"},
      {1001, false, "一千零一"}, {110, false, "一百一十"},
  };
  std::string s;
  for (const Case& c : cases) EXPECT_EQ(Integer2Str(c.n, s, c.classic), G(c.text)) << c.n;
  EXPECT_EQ(Integer2Str("105", s), G("一百零五"));
  EXPECT_EQ(Integer2Str("", s), G("零"));
  EXPECT_EQ(Integer2Str("-15", s), G("负十五"));
}

// Reading back what was written gives the number again, across every size of group.
TEST(Integer2Str, ReadsBackThroughStr2Integer) {
  std::mt19937_64 rng(7);
  std::string s;
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + i % 17;
    unsigned long n = rng() % 10;
    for (int d = 1; d < digits; ++d) n = n * 10 + (rng() % 4 == 0 ? rng() % 10 : 0);
    Integer2Str(n, s, i % 2 == 1);
    ASSERT_EQ(Str2Integer(s.c_str()), n) << n;
  }
}

TEST(Str2Double, Table) {
  std::string s;
  EXPECT_STREQ(Str2Double(G("三点一四").c_str(), s), "3.14");
  EXPECT_STREQ(Str2Double(G("二十").c_str(), s), "20");
  EXPECT_STREQ(Str2Double(G("点五").c_str(), s), "0.5");
  EXPECT_STREQ(Str2Double(G("一点二x三").c_str(), s), "1.2");  // stops at the first non-digit
  EXPECT_DOUBLE_EQ(Str2Double(G("三点一四").c_str()), 3.14);
  EXPECT_DOUBLE_EQ(Str2Double("三点一四", true), 3.14);
}

TEST(Str2Money, Table) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"三百元五角二分", "300.52"}, {"三百元整", "300"}, {"三百圆五角", "300.50"},
      {"五角", "0.50"},  // no unit of currency: an amount below one
      {"三百", "300"},
  };
  std::string s;
  for (const Case& c : cases) EXPECT_STREQ(Str2Money(G(c.text).c_str(), s), c.value) << c.text;
}

TEST(Str2Float, Table) {
  EXPECT_FLOAT_EQ(Str2Float("12.5%"), 0.125f);
  EXPECT_FLOAT_EQ(Str2Float("3.5"), 3.5f);
  EXPECT_FLOAT_EQ(Str2Float("abc"), 0.0f);
  EXPECT_FLOAT_EQ(Str2Float(nullptr), 0.0f);
}

TEST(Double2Str, Table) {
  std::string s;
  EXPECT_EQ(Double2Str("3.14", s), G("三点一四"));
  EXPECT_EQ(Double2Str("15", s, true), G("拾伍"));
  EXPECT_EQ(Double2Str("1.2a4", s), G("一点二"));
}

TEST(IsValidNumPostfix, Table) {
  for (const std::string& ok : {std::string(")"), std::string("."), std::string(":"), std::string("]"),
                               std::string(""), G("章"), G("节"), G("）"), G("、"), G("："), G("】")})
    EXPECT_TRUE(IsValidNumPostfix(ok.c_str())) << ok;
  for (const std::string& no : {std::string("a"), std::string(","), G("中"), std::string("\xD5")})
    EXPECT_FALSE(IsValidNumPostfix(no.c_str())) << no;
}

TEST(IsValidDate, AgreesWithTimegmNormalisation) {
  // A date exists exactly when timegm leaves its fields as they are.
  std::mt19937 rng(3);
  for (int i = 0; i < 20000; ++i) {
    tm t{};
    t.tm_year = 1950 + static_cast<int>(rng() % 70) - 1900;
    t.tm_mon = static_cast<int>(rng() % 12);
    t.tm_mday = 1 + static_cast<int>(rng() % 31);
    if (i % 7 == 0) t.tm_year = (rng() % 2 ? 2000 : 1900) - 1900 + static_cast<int>(rng() % 5) * 4;
    tm n = t;
    timegm(&n);
    const bool exists = n.tm_mday == t.tm_mday && n.tm_mon == t.tm_mon && n.tm_year == t.tm_year;
    ASSERT_EQ(IsValidDate(t, false), exists) << t.tm_year + 1900 << "-" << t.tm_mon + 1 << "-" << t.tm_mday;
  }
}

TEST(IsValidDate, YearsAndForms) {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  tm t{};
  t.tm_mon = 0;
  t.tm_mday = 1;
  t.tm_year = 1800 - 1900;  // up to 1900 a year is never too old, however far back
  EXPECT_TRUE(IsValidDate(t, false));
  t.tm_year = local.tm_year + 1;
  EXPECT_TRUE(IsValidDate(t, false));
  EXPECT_FALSE(IsValidDate(t, true));  // no birthday in the future
  EXPECT_TRUE(IsValidDate(now, true));
}

TEST(IsValidDateString, Table) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"2020年2月29日", true}, {"2019年2月29日", false}, {"2019年13月", false}, {"2000年2月29日", true},
      {"1900年2月29日", false}, {"三月五日", true}, {"二〇〇八年", false},  // digit by digit is no integer
      {"hello", false},  // no mark at all
      {"年月日", false}, {"abc年", false}, {"15日", true}, {"45日", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidDateString(G(c.text).c_str()), c.valid) << c.text;
    EXPECT_EQ(IsValidDateString(c.text, true), c.valid) << c.text;
  }
}

TEST(CIDChecker, ValidCheckTable) {
  CCIDChecker c;
  struct Case {
    const char* id;
    int result;
  } cases[] = {
      {"11010519491231002X", 1},   // the example number of the national standard
      {"11010519491231002x", -3},  // lower-case x
      {"110105194912310021", -3},
      {"1101051949123100", -1},
      {"", -1},
      {"11010519491231A02X", -2},
      {"110105491231002", 1},      // 15 digits, born 1949
      {"11010549123100A", -2},     // the digits are tested before the check character is computed
      {"990105194912310020", -4},  // no province 99
      {"110105194913310023", -5},  // month 13
  };
  for (const Case& k : cases) {
    std::string id = k.id;
    if (k.result != -3 && k.result != -1 && k.result != -2 && id.size() == 18) {
      id[17] = c.GetCheckCode(id.c_str());  // make the check character right where it is not the point
    }
    EXPECT_EQ(c.ValidCheck(id.c_str()), k.result) << id;
  }
  EXPECT_EQ(c.ValidCheck(nullptr), -1);
}

TEST(CIDChecker, Parts) {
  CCIDChecker c;
  EXPECT_EQ(c.Change15To18("110105491231002"), "11010519491231002X");
  _tPersonInfo info;
  c.ExtractPersonInfo("11010519491231002X", info);
  EXPECT_EQ(info.district_id, 110105);
  EXPECT_EQ(info.birthday.tm_year + 1900, 1949);
  EXPECT_EQ(info.birthday.tm_mon + 1, 12);
  EXPECT_EQ(info.birthday.tm_mday, 31);
  EXPECT_EQ(info.gender, 0);
  char prov[14];
  ASSERT_TRUE(c.GetProv(110105, prov));
  EXPECT_EQ(std::string(prov), G("北京"));
  ASSERT_TRUE(c.GetProv(150000, prov));
  EXPECT_EQ(std::string(prov), G("内蒙古"));
  EXPECT_FALSE(c.GetProv(100000, prov));
}

// The provincial-level codes of the administrative division code list, and nothing else.
TEST(CIDChecker, ProvinceCodes) {
  const std::vector<int> listed = {11, 12, 13, 14, 15, 21, 22, 23, 31, 32, 33, 34, 35, 36, 37, 41, 42, 43,
                                   44, 45, 46, 50, 51, 52, 53, 54, 61, 62, 63, 64, 65, 71, 81, 82, 91};
  CCIDChecker c;
  char prov[14];
  for (int code = 0; code < 100; ++code) {
    const bool inList = std::find(listed.begin(), listed.end(), code) != listed.end();
    EXPECT_EQ(c.GetProv(code * 10000 + 101, prov), inList) << code;
  }
}

// Error paths of the conversions run on many threads while others read the last-error text.
TEST(NumberStringConcurrency, ErrorPathsAndReaders) {
  const std::string bad = G("一二");
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      std::string s;
      for (int i = 0; i < 40; ++i) {
        Str2Integer(bad.c_str());
        Double2Str("1.x", s);
      }
    });
  }
  std::thread reader([&] {
    while (!stop) GetLastErrorMessage();
  });
  for (auto& th : threads) th.join();
  stop = true;
  reader.join();
  EXPECT_FALSE(GetLastErrorMessage().empty());
}
