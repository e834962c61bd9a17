/*
 * Runs the file helpers on real files: lookup of a text by id, string records with a stored
 * length, whole-file writing and appending, and reading by lines or words. Each test lays out its
 * own files under relative paths, calls a helper, then compares the result or the bytes on disk.
 * The mkdir calls must return 0, so the current directory has to be one without folders of those
 * names.
 */
#include "base/FileHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "TestUtil.h"
#include "base/TimeUtil.h"

using testutil::Slurp;
using testutil::WriteFile;

TEST(FileContentById, GroupsOfThreeTxtThenHtml) {
  // mkdir makes one level at a time, so parents come first. Id 4567890 is cut into 456, 789 and 0:
  // the leading groups are folders and the last one is the file name.
  ASSERT_EQ(::mkdir("data", 0777), 0);
  ASSERT_EQ(::mkdir("data/456", 0777), 0);
  ASSERT_EQ(::mkdir("data/456/789", 0777), 0);
  ASSERT_TRUE(WriteFile("data/456/789/0.txt", "seven"));
  ASSERT_TRUE(WriteFile("data/12.html", "<p>html</p>"));
  ASSERT_TRUE(WriteFile("data/123.txt", "three"));
  ASSERT_TRUE(WriteFile("data/123.html", "not this"));
  ASSERT_TRUE(WriteFile("data/999.txt", ""));  // empty: falls back to .html
  ASSERT_TRUE(WriteFile("data/999.html", "fallback"));
  struct Case {
    const char* id;
    const char* content;  // null: not found
  } cases[] = {
      {"4567890", "seven"}, {"12", "<p>html</p>"}, {"123", "three"}, {"999", "fallback"},
      {"1234", nullptr},    {"", nullptr},
  };
  for (auto& c : cases) {
    // The old text shows that a failed lookup empties the string as well as returning null.
    std::string content = "stale";
    const char* r = GetFileContentById(c.id, "data", content);
    if (c.content == nullptr) {
      EXPECT_EQ(r, nullptr) << c.id;
      EXPECT_EQ(content, "");
    } else {
      ASSERT_NE(r, nullptr) << c.id;
      EXPECT_STREQ(r, c.content);
    }
  }
}

TEST(FileContentById, RefusesIdsThatCouldLeaveTheFolder) {
  ASSERT_EQ(::mkdir("box", 0777), 0);
  ASSERT_TRUE(WriteFile("secret.txt", "outside"));
  // This file exists, so the null for a.b comes from the dot in the id and not from a missing
  // file.
  ASSERT_TRUE(WriteFile("box/a.b.txt", "dotted"));
  const char* bad[] = {"../secret", "..", "/etc/passwd", "a.b", "a b", "x\\y"};
  for (const char* id : bad) {
    std::string content;
    EXPECT_EQ(GetFileContentById(id, "box", content), nullptr) << id;
    EXPECT_EQ(content, "");
  }
  const std::string err = Slurp(getCurDateString() + ".err");
  EXPECT_NE(err.find("\tRead file by ID fail!\n"), std::string::npos) << err;
  // The id ../secret is cut into "../", "sec" and "ret", which gives the doubled slash in the
  // logged path.
  EXPECT_NE(err.find("\tbox/..//sec/ret.html\n"), std::string::npos) << err;
  // Letters, digits, '-' and '_' are ids; they are cut into groups like any other.
  std::string content;
  ASSERT_EQ(::mkdir("box/ok_", 0777), 0);
  ASSERT_TRUE(WriteFile("box/ok_/1-2.txt", "fine"));
  EXPECT_STREQ(GetFileContentById("ok_1-2", "box", content), "fine");
}

TEST(StringRecord, SaveLoadAndRejectShortOrHuge) {
  FILE* fp = std::fopen("rec.bin", "w+b");
  ASSERT_NE(fp, nullptr);
  // The text with a zero byte inside shows that a record does not end at a terminator, and 70000
  // bytes are too many for a 16-bit length.
  const std::string texts[] = {"", "abc", std::string("a\0b", 3), std::string(70000, 'z')};
  for (const std::string& t : texts) {
    ASSERT_TRUE(tstring_save(t, fp));
  }
  // C requires a repositioning call between writing to a stream and reading from it.
  std::rewind(fp);
  for (const std::string& t : texts) {
    std::string back = "stale";
    ASSERT_TRUE(tstring_load(back, fp));
    EXPECT_EQ(back, t);
  }
  std::string none = "stale";
  EXPECT_FALSE(tstring_load(none, fp));  // end of file
  EXPECT_EQ(none, "");
  std::fclose(fp);

  // A length far beyond the file: what arrives is kept, nothing more is allocated or read.
  std::string bytes = std::string("\xFF\xFF\xFF\x7F", 4) + "tail";
  ASSERT_TRUE(WriteFile("huge.bin", bytes));
  fp = std::fopen("huge.bin", "rb");
  ASSERT_NE(fp, nullptr);
  std::string got;
  EXPECT_FALSE(tstring_load(got, fp));
  EXPECT_EQ(got, "tail");
  std::fclose(fp);

  // Four FF bytes are -1 as a signed 32-bit length, and no text follows them.
  ASSERT_TRUE(WriteFile("neg.bin", std::string("\xFF\xFF\xFF\xFF", 4)));
  fp = std::fopen("neg.bin", "rb");
  EXPECT_FALSE(tstring_load(got, fp));
  std::fclose(fp);
  EXPECT_FALSE(tstring_load(got, nullptr));
  EXPECT_FALSE(tstring_save("x", nullptr));
}

TEST(WholeFiles, WriteAppendSizeLines) {
  // Only the 7 bytes before the zero byte are written, though the string holds 14.
  EXPECT_TRUE(gfn_bWriteFile("out.txt", std::string("one\ntwo\0hidden", 14)));
  EXPECT_EQ(Slurp("out.txt"), "one\ntwo");
  EXPECT_TRUE(gfn_bAddFile("out.txt", "\nthree\n"));
  EXPECT_EQ(Slurp("out.txt"), "one\ntwo\nthree\n");
  EXPECT_EQ(get_file_size("out.txt"), 14);
  EXPECT_EQ(get_file_size("missing"), -1);
  EXPECT_TRUE(gfn_bWriteFile("out.txt", "new"));  // replaces the old text whole
  EXPECT_EQ(Slurp("out.txt"), "new");
  EXPECT_FALSE(gfn_bWriteFile("", "x"));
  EXPECT_FALSE(gfn_bWriteFile(nullptr, "x"));
  EXPECT_FALSE(gfn_bAddFile("", "x"));
  EXPECT_FALSE(gfn_bWriteFile("no/such/dir/f.txt", "x"));
  EXPECT_FALSE(gfn_bAddFile("no/such/dir/f.txt", "x"));

  // Through a link the file it names is replaced, keeping its permissions; no temporary is left.
  ASSERT_EQ(::chmod("out.txt", 0640), 0);
  ASSERT_EQ(::symlink("out.txt", "link.txt"), 0);
  EXPECT_TRUE(gfn_bWriteFile("link.txt", "via link"));
  EXPECT_EQ(Slurp("out.txt"), "via link");
  struct stat st;
  // lstat looks at the link itself, which a rename onto link.txt would have turned into a regular
  // file; stat then follows it to out.txt.
  ASSERT_EQ(::lstat("link.txt", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat("out.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(gfn_bWriteFile(".", "not a file"));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    entries += e.path().filename().string().find(".tmp") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(entries, 0);

  ASSERT_TRUE(WriteFile("lines.txt", "a\nb\n" + std::string(2500, 'x') + "\nlast"));
  FILE* fp = std::fopen("lines.txt", "rb");
  ASSERT_NE(fp, nullptr);
  // Moves off the start, so that the ftell check shows that counting rewinds the stream.
  std::fgetc(fp);
  EXPECT_EQ(GetFileLinesCount(fp), 2u + 3u + 1u);  // a 2500-byte line counts three times
  EXPECT_EQ(std::ftell(fp), 0);
  std::fclose(fp);
}

TEST(ReadNWord, StopsOnceCountReachedWithoutLosingLines) {
  ASSERT_TRUE(WriteFile("words.txt", "a b\tc\r\nd e\n\nf g h\ni\n"));
  FILE* fp = std::fopen("words.txt", "rb");
  ASSERT_NE(fp, nullptr);
  std::vector<std::string> words = {"kept"};
  // The count covers new words only: with "kept" included, the first line would already reach 4.
  // The returned number is the size of the whole vector, 1 + 5.
  EXPECT_EQ(ReadNWord(fp, 4, words), 6u);  // two lines give 5 words, reaching 4
  EXPECT_EQ(words, (std::vector<std::string>{"kept", "a", "b", "c", "d", "e"}));
  EXPECT_EQ(ReadNWord(fp, 1, words), 9u);  // the blank line gives none; the next line is read whole
  EXPECT_EQ(words.back(), "h");
  EXPECT_EQ(ReadNWord(fp, 100, words), 10u);
  EXPECT_EQ(words.back(), "i");
  EXPECT_EQ(ReadNWord(fp, 0, words), 10u);
  std::fclose(fp);
}
