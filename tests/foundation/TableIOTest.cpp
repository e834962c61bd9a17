/*
 * Writes and reads small table files in the current directory and checks the outcome through the
 * file system. Written data reaches the target at Commit; a writer destroyed earlier leaves the
 * old content in place. The reader hands out values in file order and refuses one that would run
 * past the end.
 */
#include "base/TableIO.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TestUtil.h"

namespace {

size_t FilesIn(const char* sDir) {
  size_t n = 0;
  for (auto& e : std::filesystem::directory_iterator(sDir)) {
    (void)e;
    ++n;
  }
  return n;
}

}  // namespace

TEST(TableWriter, CommitReplacesAndAbandonedWriteKeepsOldFile) {
  mkdir("w", 0755);
  ASSERT_TRUE(testutil::WriteFile("w/t.bin", "old"));
  {
    CTableWriter writer;
    ASSERT_TRUE(writer.Open("w/t.bin"));
    ASSERT_TRUE(writer.WriteInt32(0x04030201));
    // Destroyed without Commit: the old file stays and the temporary file is gone.
  }
  EXPECT_EQ(testutil::Slurp("w/t.bin"), "old");
  // A count of one proves that no temporary file was left beside the target.
  EXPECT_EQ(FilesIn("w"), 1u);

  CTableWriter writer;
  ASSERT_TRUE(writer.Open("w/t.bin"));
  ASSERT_TRUE(writer.WriteInt32(0x04030201));
  ASSERT_TRUE(writer.Printf("%s", "ab"));
  ASSERT_TRUE(writer.Commit());
  // The integer is stored low byte first and the text without a terminating zero: 4 + 2 = 6 bytes.
  EXPECT_EQ(testutil::Slurp("w/t.bin"), std::string("\x01\x02\x03\x04" "ab", 6));
  EXPECT_EQ(FilesIn("w"), 1u);
}

TEST(TableWriter, KeepsPermissionsFollowsLinksRefusesNonFiles) {
  ASSERT_TRUE(testutil::WriteFile("real.bin", "x"));
  ASSERT_EQ(chmod("real.bin", 0600), 0);
  ASSERT_EQ(symlink("real.bin", "link.bin"), 0);
  CTableWriter writer;
  ASSERT_TRUE(writer.Open("link.bin"));
  ASSERT_TRUE(writer.WriteBytes("new", 3));
  ASSERT_TRUE(writer.Commit());
  struct stat st {};
  // lstat examines the link itself, stat the file behind it: the link must survive and its target
  // receive the data.
  ASSERT_EQ(lstat("link.bin", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat("real.bin", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(testutil::Slurp("real.bin"), "new");

  mkdir("adir", 0755);
  EXPECT_FALSE(writer.Open("adir"));
  EXPECT_FALSE(writer.Open("no/such/folder/t.bin"));
}

TEST(TableReader, ReadsAreBoundedByTheFile) {
  // The explicit length is needed because the text contains zero bytes.
  ASSERT_TRUE(testutil::WriteFile("r.bin", std::string("\x01\x00\x00\x00\x07", 5)));
  CTableReader reader;
  ASSERT_TRUE(reader.Open("r.bin"));
  int32_t n = 0;
  uint8_t b = 0;
  EXPECT_TRUE(reader.ReadInt32(n));
  EXPECT_EQ(n, 1);
  // The refused read must not consume the remaining byte, which the next call still gets.
  EXPECT_FALSE(reader.ReadInt32(n));  // only one byte left
  EXPECT_TRUE(reader.ReadUInt8(b));
  EXPECT_EQ(b, 7);
  EXPECT_FALSE(reader.ReadUInt8(b));
  mkdir("d", 0755);
  EXPECT_FALSE(reader.Open("d"));
  EXPECT_FALSE(reader.Open("missing.bin"));
}
