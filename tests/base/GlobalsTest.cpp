#include "base/Globals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/BufferManager.h"
#include "TestUtil.h"

namespace fs = std::filesystem;
using testutil::G;

TEST(LastError, ConvertedToUtf8OnlyForEncodingOne) {
  const std::string gbk = G("文件打不开");
  SetLastErrorMessage(gbk);
  struct Case {
    int encode;
    std::string expect;
  } cases[] = {{1, "文件打不开"}, {-1, gbk}, {0, gbk}, {2, gbk}};
  for (const Case& c : cases) {
    g_nEncodeType = c.encode;
    EXPECT_EQ(std::string(GetLastErrorMsg()), c.expect) << c.encode;
  }
  g_nEncodeType = 0;
  EXPECT_EQ(GetLastErrorMessage(), gbk);  // the stored text itself is never converted
}

TEST(LastError, EmptyTextAndAppend) {
  SetLastErrorMessage("");
  EXPECT_STREQ(GetLastErrorMsg(), "");
  AppendLastErrorMessage("cmd start!");
  AppendLastErrorMessage(" End!");
  EXPECT_EQ(GetLastErrorMessage(), "cmd start! End!");
}

TEST(LastError, CopiesGoToThePoolWhenOneExists) {
  ASSERT_EQ(g_pBufManager, nullptr);
  SetLastErrorMessage("first");
  const char* noPool = GetLastErrorMsg();
  EXPECT_STREQ(noPool, "first");

  g_pBufManager = new CBufferManager;
  const char* a = GetLastErrorMsg();
  SetLastErrorMessage("second");
  const char* b = GetLastErrorMsg();
  EXPECT_EQ(g_pBufManager->GetBufferCount(), 2u);
  EXPECT_NE(a, b);
  EXPECT_STREQ(a, "first");  // an earlier copy stays valid
  EXPECT_STREQ(b, "second");
  delete g_pBufManager;  // frees both copies
  g_pBufManager = nullptr;
}

TEST(LastErrorConcurrency, ReadersSeeWholeTexts) {
  // Each writer stores a text of one repeated letter; a torn read would mix letters or lengths.
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &bad] {
      const std::string mine(100 + t, static_cast<char>('a' + t));
      for (int i = 0; i < 500; ++i) {
        SetLastErrorMessage(mine);
        const std::string seen = GetLastErrorMsg();
        if (seen.size() < 100 || seen.size() > 107 || seen != std::string(seen.size(), 'a' + (seen.size() - 100)))
          ++bad;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(AnsiFilename, Table) {
  const std::string utf8Name = "中文名.txt";
  const std::string gbkName = G(utf8Name);
  ASSERT_TRUE(testutil::WriteFile(gbkName, "x"));
  ASSERT_TRUE(testutil::WriteFile("plain.txt", "x"));
  ASSERT_TRUE(testutil::WriteFile("有.txt", "x"));  // exists under its UTF-8 bytes
  struct Case {
    std::string name;
    bool bUTF8;
    const char* codeSet;
    bool result;
    std::string ansi;
  } cases[] = {
      {"plain.txt", false, "CP936", false, "plain.txt"},
      {"有.txt", true, "CP936", false, "有.txt"},            // existing: unchanged even with bUTF8
      {utf8Name, false, "CP936", true, gbkName},            // converted form exists
      {"无.txt", false, "CP936", false, "无.txt"},           // neither form exists
      {"无.txt", true, "CP936", true, G("无.txt")},          // output name converted on request
      {"한.txt", true, "CP936", false, "한.txt"},            // not representable: never cut off
      {utf8Name, true, "ANSI_X3.4-1968", false, utf8Name},  // C locale: ASCII only
      {"\xff.txt", true, "CP936", false, "\xff.txt"},       // not UTF-8 at all
  };
  for (const Case& c : cases) {
    std::string ansi = "stale";
    EXPECT_EQ(GetAnsiFilename(c.name.c_str(), ansi, c.bUTF8, c.codeSet), c.result) << c.name;
    EXPECT_EQ(ansi, c.ansi) << c.name;
  }
  std::string ansi = "stale";
  EXPECT_FALSE(GetAnsiFilename(nullptr, ansi, true));
  EXPECT_EQ(ansi, "");
  // The process's own code set (never changed by the library) keeps existing names.
  EXPECT_FALSE(GetAnsiFilename("plain.txt", ansi, false));
  EXPECT_EQ(ansi, "plain.txt");
}

TEST(DefaultPath, NullAndEmptyGiveCurrentDirectory) {
  const std::string cwd = fs::current_path().string();
  EXPECT_EQ(std::string(GetDefaultPath(nullptr)), cwd);
  g_sDefaultDir = "other";
  EXPECT_EQ(std::string(GetDefaultPath("")), cwd);
  EXPECT_EQ(g_sDefaultDir, cwd);
  EXPECT_STREQ(GetDefaultPath("/some/data/"), "/some/data/");  // no separator added or removed
  g_sDefaultDir.clear();
}

TEST(StringRoutines, Itoa) {
  struct Case {
    int value, radix;
    const char* expect;
  } cases[] = {{255, 16, "ff"}, {255, 8, "377"}, {255, 2, "255"}, {255, 10, "255"},
               {-5, 10, "-5"},  {-1, 16, "ffffffff"}, {0, 8, "0"}};
  for (const Case& c : cases) {
    char buf[40];
    EXPECT_EQ(itoa(c.value, buf, c.radix), buf);
    EXPECT_STREQ(buf, c.expect) << c.value << " radix " << c.radix;
  }
}

TEST(StringRoutines, LetterCaseOnlyTouchesAsciiLetters) {
  for (int v = 0; v < 256; ++v) {
    const char ch = static_cast<char>(v);
    const char up = (v >= 'a' && v <= 'z') ? static_cast<char>(v - 32) : ch;
    const char low = (v >= 'A' && v <= 'Z') ? static_cast<char>(v + 32) : ch;
    EXPECT_EQ(GetUpperLetter(ch), up) << v;
    EXPECT_EQ(GetLowerLetter(ch), low) << v;
  }
  // "\x81\x61" and "\x81\x41" are GBK characters whose trail bytes look like ASCII letters.
  std::string text = "aB\x81\x61z" + G("中") + "Q\x81\x41";
  std::string upper = text, lower = text;
  EXPECT_EQ(strupr(&upper[0]), &upper[0]);
  strlwr(&lower[0]);
  EXPECT_EQ(upper, "AB\x81\x61Z" + G("中") + "Q\x81\x41");
  EXPECT_EQ(lower, "ab\x81\x61z" + G("中") + "q\x81\x41");
  char lone[] = "a\xb0";  // a lone lead byte at the end
  EXPECT_STREQ(strupr(lone), "A\xb0");
}

TEST(StringRoutines, Strrev) {
  for (const std::string s : {"", "a", "ab", "abc", "abcd"}) {
    std::string r = s;
    strrev(&r[0]);
    EXPECT_EQ(r, std::string(s.rbegin(), s.rend()));
  }
}

TEST(GlobalsDefaults, InitialValues) {
  EXPECT_TRUE(g_bLog);
  EXPECT_EQ(g_nLangType, 1);
  EXPECT_EQ(g_nEncodeType, 0);
  EXPECT_EQ(g_sLine, "");
  EXPECT_EQ(pthread_mutex_lock(&g_mutex), 0);  // usable before any start
  EXPECT_EQ(pthread_mutex_unlock(&g_mutex), 0);
}
