/*
 * Checks file reads (whole, by range, through a reader kept open, in pieces) and file copies
 * (between streams and by name) on real files in the working directory and on temporary streams.
 * Failures are judged by the return value, by what happens to the caller's output or target, and
 * in some tests by the log files. Those files keep growing, so the log checks compare with what
 * was there before the call. The threaded tests count mismatches in an atomic and check it once
 * all threads have joined.
 */
#include "base/ReadFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/Globals.h"
#include "base/Log.h"
#include "TestUtil.h"

namespace fs = std::filesystem;
using testutil::Slurp;
using testutil::WriteFile;

namespace {

// Path of today's log or error file in the log directory (fixed by the first write).
std::string LogFile(const char* ext) {
  WriteLog("fix the log directory");
  char day[16];
  time_t t = time(nullptr);
  struct tm tmLocal {};
  localtime_r(&t, &tmLocal);
  // Eight digits and the terminator fit the 16 bytes; ext brings its own dot.
  strftime(day, sizeof(day), "%Y%m%d", &tmLocal);
  return g_sLogPath + "/" + day + ext;
}

// Overlapping matches count too, because the search resumes one character after the last hit: "aa"
// is found twice in "aaa".
size_t CountOf(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// The alphabet repeats, so a byte shows its offset modulo 26: index 99 holds 'v', as 99 % 26 is
// 21. A range read from the wrong place therefore differs, unless it is off by a multiple of 26.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

}  // namespace

TEST(ReadFile, MissingFileLeavesPointerAndWritesOneLogLine) {
  const std::string log = LogFile(".log"), err = LogFile(".err");
  const size_t before = CountOf(Slurp(log), "Failed open file  missing-1.txt");
  const std::string errBefore = Slurp(err);
  // A non-null start value tells a pointer that was left alone from one that was set to null.
  char sentinel[] = "untouched";
  char* p = sentinel;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadFile("missing-1.txt", &p), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a library prints nothing";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a library prints nothing";
  EXPECT_EQ(GetLastErrorMessage(), "Failed open file  missing-1.txt");
  EXPECT_EQ(p, sentinel);
  EXPECT_EQ(CountOf(Slurp(log), "Failed open file  missing-1.txt\n"), before + 1);
  EXPECT_EQ(Slurp(err), errBefore);
}

TEST(ReadFile, StringFormDropsNulBytes) {
  // The explicit length keeps the embedded NUL, where a plain literal would end after "ab".
  ASSERT_TRUE(WriteFile("nul.txt", std::string("ab\0cd", 5)));
  std::string s = "old";
  EXPECT_EQ(ReadFile("nul.txt", s), 4u);
  EXPECT_EQ(s, "abcd");
  char* p = nullptr;
  EXPECT_EQ(ReadFile("nul.txt", &p), 5u);
  // Six bytes are compared to cover the terminator behind the five bytes of data. The buffer comes
  // from new[], so the caller releases it with delete[].
  EXPECT_EQ(std::string(p, 6), std::string("ab\0cd\0", 6));
  delete[] p;
}

TEST(ReadFile, EmptyFile) {
  ASSERT_TRUE(WriteFile("empty.txt", ""));
  // A result of 0 does not say which case occurred: for an empty file the pointer is set to a
  // terminated buffer that must be freed, while for a missing file it stays as it was.
  char* p = nullptr;
  EXPECT_EQ(ReadFile("empty.txt", &p), 0u);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "");
  delete[] p;
  std::string s = "old";
  EXPECT_EQ(ReadFile("empty.txt", s), 0u);
  EXPECT_EQ(s, "");
  // The string form records an error for an empty file too, with the same wording as for a folder.
  EXPECT_EQ(GetLastErrorMessage(), "Error read file empty.txt");
}

TEST(ReadFile, NonRegularFilesAreRefused) {
  fs::create_directories("adir");
  char sentinel[] = "x";
  char* p = sentinel;
  EXPECT_EQ(ReadFile("adir", &p), 0u);
  EXPECT_EQ(p, sentinel);
  std::string s = "old";
  EXPECT_EQ(ReadFile("adir", s), 0u);
  EXPECT_EQ(s, "");
  EXPECT_EQ(GetLastErrorMessage(), "Error read file adir");
  ASSERT_EQ(mkfifo("afifo", 0600), 0);
  EXPECT_EQ(ReadFile("afifo", &p), 0u);  // would block forever if opened for reading
  EXPECT_EQ(p, sentinel);
  // mkfifo fails on an existing name, so a pipe left behind would break the next run in this
  // directory.
  fs::remove("afifo");
}

TEST(ReadFile, RangesCountOnlyBytesRead) {
  const std::string content = Bytes(100);
  ASSERT_TRUE(WriteFile("range.txt", content));
  // zeroIsAll decides what a length of 0 asks for: with true, everything from the offset on, so
  // offset 95 of 100 gives 5 bytes; with false, nothing.
  struct Case {
    long offset;
    size_t length;
    bool zeroIsAll;
    size_t expect;
  } cases[] = {
      {0, 0, true, 100}, {10, 5, true, 5}, {90, 50, true, 10},  // past the end: only what exists
      {100, 5, true, 0}, {200, 0, true, 0}, {-1, 5, true, 0},   // nothing there
      {0, 0, false, 0},  {95, 0, true, 5},
  };
  for (const Case& c : cases) {
    char* p = nullptr;
    const size_t n = ReadFile("range.txt", &p, c.offset, c.length, c.zeroIsAll);
    EXPECT_EQ(n, c.expect) << c.offset << "+" << c.length;
    // A range that yields nothing still gets a terminated buffer, so each case has one to free.
    ASSERT_NE(p, nullptr);
    // The expected text is cut out only when n > 0, because substr throws for offset 200, and -1
    // would turn into a huge size_t.
    EXPECT_EQ(std::string(p), n > 0 ? content.substr(static_cast<size_t>(c.offset), n) : "");
    delete[] p;
  }
}

TEST(ReadFile, ReaderKeptOpenSeesChangesAndExactNames) {
  CReadFile reader;
  ASSERT_TRUE(WriteFile("Case.txt", "upper"));
  // The names differ only in case and both texts have 5 bytes, so a reader that ignored case would
  // return "upper" again with a plausible length. The file system has to tell the two names apart
  // as well.
  ASSERT_TRUE(WriteFile("case.txt", "lower"));
  std::string s;
  EXPECT_EQ(reader.ReadFile("Case.txt", s), 5u);
  EXPECT_EQ(s, "upper");
  EXPECT_EQ(reader.ReadFile("case.txt", s), 5u);
  EXPECT_EQ(s, "lower");
  // The same name again reuses the open file, but takes its size afresh.
  FILE* fp = fopen("case.txt", "ab");
  ASSERT_NE(fp, nullptr);
  fputs(" and more", fp);
  fclose(fp);
  // The 5 old bytes and the 9 appended ones.
  EXPECT_EQ(reader.ReadFile("case.txt", s), 14u);
  EXPECT_EQ(s, "lower and more");
  // Shrinking the file checks the other direction: nothing of the 14 bytes read before may remain
  // in s.
  ASSERT_EQ(truncate("case.txt", 3), 0);
  EXPECT_EQ(reader.ReadFile("case.txt", s), 3u);
  EXPECT_EQ(s, "low");
}

// ---------------------------------------------------------------------------------------------

class FileCopyStream : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = tmpfile();
    dst_ = tmpfile();
    ASSERT_NE(src_, nullptr);
    ASSERT_NE(dst_, nullptr);
    fwrite(Bytes(100).data(), 1, 100, src_);
    // Five bytes already in the target separate the amount appended from the new total: after
    // copying 10 bytes the result is 15.
    fputs("head:", dst_);
    fflush(src_);  // the source's size comes from its descriptor
  }
  void TearDown() override {
    fclose(src_);
    fclose(dst_);
  }
  // Returns the target's whole content through the stream that wrote it; stdio needs a flush or a
  // reposition between writing and reading. The 1000 bytes exceed the longest content compared
  // here, 215 bytes, and resize cuts the string to what fread delivered.
  std::string Dst() {
    fflush(dst_);
    rewind(dst_);
    std::string s(1000, '\0');
    s.resize(fread(&s[0], 1, s.size(), dst_));
    return s;
  }
  FILE* src_ = nullptr;
  FILE* dst_ = nullptr;
};

TEST_F(FileCopyStream, LimitsAndResults) {
  EXPECT_EQ(FileCopy(src_, dst_, 4096, nullptr, 10), 15);  // exactly 10 appended; new length
  EXPECT_EQ(Dst(), "head:" + Bytes(10));
  // A negative result does not mean an unchanged target: the source ends before the limit, and its
  // bytes stay appended.
  EXPECT_EQ(FileCopy(src_, dst_, 4096, nullptr, 1000), -2);  // all 100 appended, then -2
  EXPECT_EQ(Dst(), "head:" + Bytes(10) + Bytes(100));
  // A limit of 0 means no limit. Each call starts again at the beginning of the source, so the
  // total is 5 + 10 + 100 + 100 = 215.
  EXPECT_EQ(FileCopy(src_, dst_, 7, nullptr, 0), 215);  // whole source in 7-byte blocks
  EXPECT_EQ(Dst(), "head:" + Bytes(10) + Bytes(100) + Bytes(100));
  EXPECT_EQ(FileCopy(src_, dst_, 0, nullptr, 0), 315);  // block size 0 still makes progress
}

TEST_F(FileCopyStream, RangeThroughCallerBuffer) {
  unsigned char buf[3];
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
  // This form takes a start and an end, with the end excluded, and returns the bytes copied
  // instead of the target's new length. The 10 bytes do not fit the 3-byte buffer at once, so the
  // copy has to loop.
  EXPECT_EQ(FileCopy(src_, dst_, 10, 20, buf, sizeof(buf), &m), 10);
  EXPECT_EQ(Dst(), "head:" + Bytes(100).substr(10, 10));
  EXPECT_EQ(FileCopy(src_, dst_, 95, 300, buf, sizeof(buf), nullptr), 5);  // stops at the end
  // A reversed range and a buffer of size 0 both copy nothing and return 0.
  EXPECT_EQ(FileCopy(src_, dst_, 20, 10, buf, sizeof(buf), nullptr), 0);
  EXPECT_EQ(FileCopy(src_, dst_, 0, 10, buf, 0, nullptr), 0);
}

TEST(FileCopyConcurrency, AppendsUnderSharedMutexAreAllExact) {
  // The final length check runs under the caller's mutex, so appends of other holders never make
  // a good copy look short.
  FILE* dst = tmpfile();
  ASSERT_NE(dst, nullptr);
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own source; only the target and the mutex are shared.
      FILE* src = tmpfile();
      const std::string block(1000, static_cast<char>('A' + t));
      fwrite(block.data(), 1, block.size(), src);
      fflush(src);
      for (int i = 0; i < 20; ++i) {
        if (FileCopy(src, dst, 256, &m, 0) < 0) ++bad;
      }
      fclose(src);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  fseek(dst, 0, SEEK_END);
  // 4 threads x 20 copies x 1000 bytes. Only the total is checked, not the order in which the
  // threads' bytes arrive.
  EXPECT_EQ(ftell(dst), 80000);
  fclose(dst);
}

TEST(FileCopyByName, CopiesAndReplaces) {
  // Leftovers of an earlier run have to go: new.bin must really be created by the copy, and
  // create_symlink fails on an existing name.
  for (const char* f : {"dst.bin", "new.bin", "link.bin"}) fs::remove(f);
  const std::string content = Bytes(10000);
  ASSERT_TRUE(WriteFile("src.bin", content));
  ASSERT_TRUE(WriteFile("dst.bin", "old content"));
  // The mode is set explicitly so that the check below can show that replacing the content keeps
  // the target's permissions.
  ASSERT_EQ(chmod("dst.bin", 0640), 0);
  // 10000 bytes in blocks of 333 make 30 full blocks and a last one of 10 bytes, so a short final
  // block is covered.
  EXPECT_TRUE(FileCopy("src.bin", "dst.bin", 333));
  EXPECT_EQ(Slurp("dst.bin"), content);
  struct stat st {};
  ASSERT_EQ(stat("dst.bin", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(FileCopy("src.bin", "new.bin", 0));
  EXPECT_EQ(Slurp("new.bin"), content);
  // Through a link the linked file gets the copy and the link stays.
  fs::create_symlink("new.bin", "link.bin");
  ASSERT_TRUE(WriteFile("other.bin", "other"));
  EXPECT_TRUE(FileCopy("other.bin", "link.bin", 4));
  EXPECT_TRUE(fs::is_symlink("link.bin"));
  EXPECT_EQ(Slurp("new.bin"), "other");
}

TEST(FileCopyByName, FailuresAreReportedAndHarmless) {
  const std::string err = LogFile(".err");
  // out.bin must be absent at the start, because the test ends by checking that the failed copy
  // did not create it.
  for (const char* f : {"self-link.bin", "out.bin"}) fs::remove(f);
  ASSERT_TRUE(WriteFile("self.bin", "precious"));
  // Serves two cases: "./sub/../self.bin" resolves only while sub exists, and sub is itself the
  // folder used as a target.
  fs::create_directories("sub");
  fs::create_directories("dirsrc");
  ASSERT_TRUE(WriteFile("keep.bin", "keep"));
  fs::create_symlink("self.bin", "self-link.bin");
  struct Case {
    const char* src;
    const char* dst;
    const char* line;
  } cases[] = {
      {"missing.bin", "out.bin", "Error read file"},
      {"self.bin", "self.bin", "Error write file"},       // would truncate its own source
      {"self.bin", "./sub/../self.bin", "Error write file"},
      {"self.bin", "self-link.bin", "Error write file"},
      {"self.bin", "no/such/dir/out.bin", "Error write file"},
      {"self.bin", "sub", "Error write file"},            // a folder is not replaced
      {"dirsrc", "keep.bin", "Error write file"},         // unreadable source: target kept whole
  };
  for (const Case& c : cases) {
    // The tab and the line feed tie the match to the end of a log line, and the count must rise by
    // exactly one for each failed copy.
    const size_t before = CountOf(Slurp(err), std::string("\t") + c.line + "\n");
    EXPECT_FALSE(FileCopy(c.src, c.dst, 64)) << c.src << " -> " << c.dst;
    EXPECT_EQ(CountOf(Slurp(err), std::string("\t") + c.line + "\n"), before + 1) << c.dst;
  }
  EXPECT_EQ(Slurp("self.bin"), "precious");
  EXPECT_EQ(Slurp("keep.bin"), "keep");
  EXPECT_FALSE(fs::exists("out.bin"));
  // No temporary files are left behind.
  for (const auto& e : fs::directory_iterator(".")) EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos);
}

TEST(ReadFileConcurrency, SharedReaderSwitchingFiles) {
  // One reader used by several threads: every reopen and read is serialised, so each read returns
  // the whole of the file it named.
  ASSERT_TRUE(WriteFile("one.txt", std::string(3000, '1')));
  // The files differ in length and in digit, so a read that mixes the size of one with the bytes
  // of the other fails the comparison.
  ASSERT_TRUE(WriteFile("two.txt", std::string(5000, '2')));
  CReadFile reader;
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Each thread alternates between the files, and neighbouring threads ask for opposite ones
        // at the same i, which keeps the reader switching.
        const bool one = (i + t) % 2 == 0;
        std::string s;
        reader.ReadFile(one ? "one.txt" : "two.txt", s);
        if (s != std::string(one ? 3000 : 5000, one ? '1' : '2')) ++bad;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}

// A caller's file in pieces: every piece within the limit, whole lines where they fit, a longer
// line cut between characters (UTF-8 and GBK), and the pieces together give the file.
TEST(ReadCallerFileInPieces, PiecesOfLinesAndCharacters) {
  // 16 characters of two bytes each, 32 bytes without a line feed, so the smaller limits below
  // have to cut it.
  const std::string gbkLine = testutil::Iconv("中文字符中文字符中文字符中文字符", "UTF-8", "CP936");
  const struct {
    const char* sName;
    std::string sText;
  } cases[] = {
      {"lines", "ab\ncd\nefghij\nk\n"},
      {"utf8 long line", "短\n" + std::string("中文字符中文字符中文字符中文字符") + "\n尾"},
      {"gbk long line", "a\n" + gbkLine + "\n"},
      {"no line feed", std::string("字字字字字字字字字字字字")},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(testutil::WriteFile("pieces.txt", c.sText));
    // "efghij" with its line feed has 7 bytes: limit 5 must cut it and 7 just holds it. At 64
    // every line fits, the longest being 48 bytes and a line feed.
    for (size_t nMax : {size_t{5}, size_t{7}, size_t{8}, size_t{64}}) {
      std::string sJoined;
      bool bWhole = true;
      const bool ok = ReadCallerFileInPieces("pieces.txt", nMax, nullptr, [&](const std::string& piece) {
        // An empty file must therefore succeed without a single call.
        EXPECT_FALSE(piece.empty());
        EXPECT_LE(piece.size(), nMax) << c.sName;
        // A piece ends after a line feed, at the end, or between two characters.
        const size_t nEnd = sJoined.size() + piece.size();
        if (piece.back() != '\n' && nEnd < c.sText.size()) {
          // UTF-8 continuation bytes have the form 10xxxxxx, so a cut is inside a character if the
          // next byte is one. The GBK line starts at offset 2, behind "a" and its line feed, and
          // has two-byte characters, so there a cut must lie at an even distance from that offset.
          const unsigned char next = static_cast<unsigned char>(c.sText[nEnd]);
          if (c.sText.find("中") != std::string::npos) bWhole = bWhole && (next & 0xC0) != 0x80;
          else if (c.sText.find(gbkLine) != std::string::npos) bWhole = bWhole && (nEnd - 2) % 2 == 0;
        }
        sJoined += piece;
        return true;
      });
      EXPECT_TRUE(ok) << c.sName;
      EXPECT_TRUE(bWhole) << c.sName << " " << nMax;
      EXPECT_EQ(c.sText, sJoined) << c.sName << " " << nMax;
    }
  }
  // Stopped by the caller; a file that is not regular; a missing one.
  ASSERT_TRUE(testutil::WriteFile("pieces.txt", "a\nb\nc\n"));
  int nCalls = 0;
  // With limit 2 the pieces are the three lines. The callback returns false on its second call, so
  // the third line is never handed over and the result is false.
  EXPECT_FALSE(ReadCallerFileInPieces("pieces.txt", 2, nullptr, [&](const std::string&) { return ++nCalls < 2; }));
  EXPECT_EQ(2, nCalls);
  EXPECT_FALSE(ReadCallerFileInPieces(".", 16, nullptr, [](const std::string&) { return true; }));
  EXPECT_FALSE(ReadCallerFileInPieces("no-such-file", 16, nullptr, [](const std::string&) { return true; }));
}
