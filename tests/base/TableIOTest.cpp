#include "base/TableIO.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "base/Globals.h"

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
  EXPECT_EQ(FilesIn("w"), 1u);

  CTableWriter writer;
  ASSERT_TRUE(writer.Open("w/t.bin"));
  ASSERT_TRUE(writer.WriteInt32(0x04030201));
  ASSERT_TRUE(writer.Printf("%s", "ab"));
  ASSERT_TRUE(writer.Commit());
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
  ASSERT_TRUE(testutil::WriteFile("r.bin", std::string("\x01\x00\x00\x00\x07", 5)));
  CTableReader reader;
  ASSERT_TRUE(reader.Open("r.bin"));
  int32_t n = 0;
  uint8_t b = 0;
  EXPECT_TRUE(reader.ReadInt32(n));
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(reader.ReadInt32(n));  // only one byte left
  EXPECT_TRUE(reader.ReadUInt8(b));
  EXPECT_EQ(b, 7);
  EXPECT_FALSE(reader.ReadUInt8(b));
  mkdir("d", 0755);
  EXPECT_FALSE(reader.Open("d"));
  EXPECT_FALSE(reader.Open("missing.bin"));
}

namespace {

// One read of a reader, and what it gave: the bytes, or "fail".
enum class Op { kInt32, kUInt8, kBytes, kInt32s, kTake };
struct Step {
  Op op;
  size_t n;  // bytes for kBytes and kTake, values for kInt32s
};

std::string Apply(CTableReader& reader, const Step& s) {
  switch (s.op) {
    case Op::kInt32: {
      int32_t v = 0;
      return reader.ReadInt32(v) ? std::to_string(v) : "fail";
    }
    case Op::kUInt8: {
      uint8_t v = 0;
      return reader.ReadUInt8(v) ? std::to_string(v) : "fail";
    }
    case Op::kBytes: {
      std::string b(s.n, '?');
      return reader.ReadBytes(b.data(), s.n) ? b : "fail";
    }
    case Op::kInt32s: {
      std::vector<int32_t> v(s.n);
      if (!reader.ReadInt32s(v.data(), s.n)) return "fail";
      std::string out;
      for (int32_t x : v) out += std::to_string(x) + ",";
      return out;
    }
    case Op::kTake: {
      const unsigned char* p = reader.Take(s.n);
      return p != nullptr ? std::string(reinterpret_cast<const char*>(p), s.n) : "fail";
    }
  }
  return "?";
}

std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7919u) >> 3);
  return bytes;
}

}  // namespace

// A stream hands out the same fields as the whole file read at once, for reads of every kind that
// start and end inside and across its read-ahead (64 KB) and reads larger than it, and refuses the
// same reads past the end.
TEST(TableReader, StreamReadsTheSameFieldsAsTheWholeFile) {
  const std::string bytes = Pattern(300000);
  ASSERT_TRUE(testutil::WriteFile("s.bin", bytes));
  const std::vector<std::vector<Step>> scripts = {
      {{Op::kInt32, 0}, {Op::kUInt8, 0}, {Op::kTake, 65530}, {Op::kInt32, 0}, {Op::kInt32s, 3}, {Op::kBytes, 5}},
      {{Op::kUInt8, 0}, {Op::kInt32s, 50000}, {Op::kTake, 70000}, {Op::kBytes, 100}, {Op::kTake, 1}},
      {{Op::kBytes, 65536}, {Op::kBytes, 65535}, {Op::kTake, 65537}, {Op::kInt32, 0}, {Op::kTake, 3}},
      {{Op::kTake, 4096}, {Op::kBytes, 200000}, {Op::kInt32s, 1}, {Op::kTake, 30000}, {Op::kInt32s, 100000}},
      {{Op::kInt32s, 74999}, {Op::kInt32, 0}, {Op::kInt32, 0}, {Op::kTake, 0}, {Op::kBytes, 1}},
      {{Op::kTake, 299999}, {Op::kInt32, 0}, {Op::kUInt8, 0}, {Op::kUInt8, 0}},
      {{Op::kBytes, 300001}, {Op::kTake, 300000}, {Op::kInt32s, 75001}, {Op::kInt32s, 75000}, {Op::kUInt8, 0}},
  };
  for (size_t k = 0; k < scripts.size(); ++k) {
    CTableReader whole;
    CTableReader stream;
    ASSERT_TRUE(whole.Open("s.bin"));
    ASSERT_TRUE(stream.OpenStream("s.bin"));
    EXPECT_EQ(stream.Size(), bytes.size());
    for (size_t i = 0; i < scripts[k].size(); ++i) {
      EXPECT_EQ(Apply(stream, scripts[k][i]), Apply(whole, scripts[k][i])) << "script " << k << " read " << i;
      EXPECT_EQ(stream.Remaining(), whole.Remaining()) << "script " << k << " read " << i;
    }
    int32_t a = 0, b = 0;
    EXPECT_TRUE(stream.PeekInt32At(bytes.size() - 4, a));
    EXPECT_TRUE(whole.PeekInt32At(bytes.size() - 4, b));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(stream.PeekInt32At(bytes.size() - 3, a));
    EXPECT_TRUE(stream.Finish());
    EXPECT_TRUE(whole.Finish());
  }
}

// Opening a stream checks what opening the whole file checks, without reading it.
TEST(TableReader, StreamOpenRefusesWhatOpenRefuses) {
  ASSERT_TRUE(testutil::WriteFile("ten.bin", std::string(10, 'x')));
  mkdir("dir.bin", 0755);
  ASSERT_EQ(mkfifo("fifo.bin", 0600), 0);
  struct Case {
    const char* file;
    uint64_t nMax;
    bool bOpens;
  };
  const Case cases[] = {{"ten.bin", UINT64_MAX, true}, {"ten.bin", 10, true},  {"ten.bin", 9, false},
                        {"dir.bin", UINT64_MAX, false}, {"fifo.bin", UINT64_MAX, false},
                        {"missing.bin", UINT64_MAX, false}};
  for (const Case& c : cases) {
    CTableReader whole;
    CTableReader stream;
    SetLastErrorMessage("");
    EXPECT_EQ(whole.Open(c.file, c.nMax), c.bOpens) << c.file;
    const std::string sWholeError = GetLastErrorMessage();
    SetLastErrorMessage("");
    EXPECT_EQ(stream.OpenStream(c.file, c.nMax), c.bOpens) << c.file;
    EXPECT_EQ(GetLastErrorMessage(), sWholeError) << c.file;
    if (!c.bOpens) {
      EXPECT_EQ(sWholeError, std::string("Fail read file ") + c.file);
    }
  }
}

// A file cut short or grown while a stream reads it: the read that comes short fails with the
// read failure's text, every later read fails and a corrupt-table text does not replace it; a
// grown file fails at Finish.
TEST(TableReader, StreamNoticesAFileChangedUnderIt) {
  const std::string bytes = Pattern(200000);
  struct Case {
    const char* what;
    size_t nCutTo;     // the size the file is cut to after the open (0: not cut)
    size_t nGrowBy;    // bytes appended after the open
    size_t nReadOk;    // a read of this many bytes still works
    bool bFinishOk;
  };
  const Case cases[] = {
      {"cut inside the read-ahead", 100000, 0, 20, false},
      {"cut before the first read", 10, 0, 0, false},
      {"grown", 0, 3, 200000, false},
      {"unchanged", 0, 0, 200000, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testutil::WriteFile("c.bin", bytes));
    CTableReader reader;
    ASSERT_TRUE(reader.OpenStream("c.bin"));
    if (c.nCutTo > 0) {
      ASSERT_EQ(truncate("c.bin", static_cast<off_t>(c.nCutTo)), 0);
    }
    if (c.nGrowBy > 0) {
      ASSERT_TRUE(testutil::WriteFile("c.bin", bytes + std::string(c.nGrowBy, 'g')));
    }
    std::string head(c.nReadOk, '\0');
    if (c.nReadOk > 0) {
      ASSERT_TRUE(reader.ReadBytes(head.data(), head.size())) << c.what;
      EXPECT_EQ(head, bytes.substr(0, c.nReadOk)) << c.what;
    }
    SetLastErrorMessage("");
    if (c.nCutTo > 0) {
      std::string rest(bytes.size() - c.nReadOk, '\0');
      EXPECT_FALSE(reader.ReadBytes(rest.data(), rest.size())) << c.what;
      EXPECT_EQ(GetLastErrorMessage(), "Fail read file c.bin") << c.what;
      int32_t v = 0;
      EXPECT_FALSE(reader.ReadInt32(v)) << c.what;
      EXPECT_EQ(reader.Take(1), nullptr) << c.what;
      EXPECT_FALSE(reader.PeekInt32At(0, v)) << c.what;
      EXPECT_FALSE(reader.Corrupt("header cut short")) << c.what;
      EXPECT_EQ(GetLastErrorMessage(), "Fail read file c.bin") << c.what;
    }
    EXPECT_EQ(reader.Finish(), c.bFinishOk) << c.what;
    if (!c.bFinishOk) {
      EXPECT_EQ(GetLastErrorMessage(), "Fail read file c.bin") << c.what;
    }
  }
}
