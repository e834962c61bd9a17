/*
 * Checks the path helpers with tables of inputs and expected results: splitting a path into
 * folder, name and extension, joining parts into fixed buffers, and building a file name while
 * creating the folders it needs. The splitting and joining tests work on strings, while the folder
 * tests make real directories below the working directory. That directory must be writable and
 * must not yet hold "base", "root" or "jail", since each mkdir has to succeed.
 */
#include "base/PathUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

bool IsDir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof(buf)) != nullptr ? buf : "";
}

}  // namespace

TEST(PathFile, Table) {
  struct Case {
    const char* full;
    const char* dir;
    const char* file;
    const char* ext;
  } cases[] = {
      {"/data/in/a.txt", "/data/in", "a", "txt"},
      {"a.txt", ".", "a", "txt"},
      {"old.dir/file", ".", "old", "dir/file"},  // the '.' search covers directories too
      {"c:\\docs\\\\report.doc", "c:\\docs", "report", "doc"},
      {"dir//name", "dir", "name", ""},
      {"/top", "", "top", ""},
      {"", ".", "", ""},
  };
  for (auto& c : cases) {
    // Preloaded so that an output the call leaves unassigned fails the comparison.
    std::string dir = "stale";
    std::string file = "stale";
    std::string ext = "stale";
    GetPathFile(c.full, dir, file, ext);
    EXPECT_EQ(dir, c.dir) << c.full;
    EXPECT_EQ(file, c.file) << c.full;
    EXPECT_EQ(ext, c.ext) << c.full;
  }
}

TEST(PathSplits, FilenameFilePathRelevatePath) {
  struct Case {
    const char* name;
    const char* filename;
    const char* filePath;
  } cases[] = {
      {"c:\\docs\\report.final.doc", "report", "c:\\docs\\"},
      {"report.doc", "report", ""},
      {"/a/b.txt", "b", "/a/"},
      {"/a\\b/c", "c", "/a\\b/"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(GetFilename(c.name), c.filename);
    EXPECT_EQ(getFilePath(c.name), c.filePath);
  }

  std::string dir;
  std::string file;
  EXPECT_STREQ(GetRelevatePath("/x/y/z.txt", dir, file), "z.txt");
  EXPECT_EQ(dir, "/x/y");
  GetRelevatePath("plain.txt", dir, file);
  EXPECT_EQ(dir, Cwd());
  EXPECT_EQ(file, "plain.txt");
}

TEST(PathBuffers, NeverWritePastCapacity) {
  // Room for 11 characters and the terminator: "dir/f.txt" has 9 and fits, and a result that does
  // not fit is dropped whole, not cut.
  char buf[12];
  EXPECT_TRUE(GetFullFileName(buf, sizeof(buf), "dir", "f.txt"));
  EXPECT_STREQ(buf, "dir/f.txt");
  EXPECT_TRUE(GetFullFileName(buf, sizeof(buf), "", "f.txt"));
  EXPECT_STREQ(buf, "f.txt");
  EXPECT_TRUE(GetFullFileName(buf, sizeof(buf), nullptr, "f.txt"));
  EXPECT_STREQ(buf, "f.txt");
  EXPECT_FALSE(GetFullFileName(buf, sizeof(buf), "directory", "f.txt"));  // 15 bytes do not fit
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetFullFileName("dir", "f"), "dir/f");

  EXPECT_STREQ(GetAbsolutePath("d/", "f", buf, sizeof(buf)), "d//f");  // separator always added
  EXPECT_STREQ(GetAbsolutePath("long/path", "file", buf, sizeof(buf)), "");

  char small[4];
  // "bcdef" needs 6 bytes with its terminator and small has 4, whereas "bc" needs 3.
  EXPECT_STREQ(GetFilename("/a/bcdef.txt", small, sizeof(small)), "");
  EXPECT_STREQ(GetFilename("/a/bc.txt", small, sizeof(small)), "bc");

  char dir[4];
  char file[8];
  // Filled without a terminator, so the check on dir passes only if the call writes one. The
  // folder "/abcdef" is too long for 4 bytes, yet the file part is still delivered.
  std::memset(dir, '#', sizeof(dir));
  EXPECT_STREQ(GetRelevatePath("/abcdef/g.h", dir, sizeof(dir), file, sizeof(file)), "g.h");
  EXPECT_STREQ(dir, "");
}

TEST(FilePath, CreatesDirectoriesWithoutChangingWorkingDirectory) {
  const std::string before = Cwd();
  std::string name;
  ASSERT_EQ(::mkdir("base", 0777), 0);
  // Both separators split folders on disk, but the returned name keeps the backslash as it was
  // given.
  EXPECT_STREQ(gfn_GetFilePath("base/", "a/b\\c/file.txt", name), "base/a/b\\c/file.txt");
  EXPECT_EQ(Cwd(), before);
  EXPECT_TRUE(IsDir("base/a/b/c"));
  EXPECT_FALSE(IsDir("base/a/b/c/file.txt"));

  ASSERT_EQ(::mkdir("root", 0777), 0);
  EXPECT_STREQ(gfn_GetFilePath("root", "/x/y.txt", name), "root/x/y.txt");
  EXPECT_TRUE(IsDir("root/x"));

  EXPECT_STREQ(gfn_GetFilePath("root/", "flat.txt", name), "root/flat.txt");
}

TEST(FilePath, RefusesNamesThatLeaveTheFolder) {
  std::string name = "stale";
  const char* escapes[] = {"../x/y.txt", "a/../../y.txt", "a\\..\\y.txt", ".."};
  ASSERT_EQ(::mkdir("jail", 0777), 0);
  for (const char* rel : escapes) {
    EXPECT_STREQ(gfn_GetFilePath("jail/", rel, name), "") << rel;
    EXPECT_TRUE(name.empty());
  }
  EXPECT_FALSE(IsDir("x"));
  // The refusal has to come before the first mkdir: "a" leads two of the refused names and must
  // not have been created.
  EXPECT_FALSE(IsDir("jail/a"));
  EXPECT_STREQ(gfn_GetFilePath("", "/etc/x.txt", name), "");
  // Names that merely contain dots stay allowed.
  EXPECT_STREQ(gfn_GetFilePath("jail/", "a..b/..c/f.txt", name), "jail/a..b/..c/f.txt");
  EXPECT_TRUE(IsDir("jail/a..b/..c"));
}

TEST(ExtIncluded, CaseInsensitivePrefix) {
  const std::vector<std::string> filter = {"TXT", "htm"};
  EXPECT_TRUE(IsExtIncluded("txt", filter));
  EXPECT_TRUE(IsExtIncluded("html", filter));
  EXPECT_FALSE(IsExtIncluded("doc", filter));
  // The filter entry must be a prefix of the extension, not the reverse: "htm" admits "html", but
  // "tx" is shorter than "TXT".
  EXPECT_FALSE(IsExtIncluded("tx", filter));
  EXPECT_TRUE(IsExtIncluded("anything", {""}));
  EXPECT_FALSE(IsExtIncluded("txt", {}));
}
