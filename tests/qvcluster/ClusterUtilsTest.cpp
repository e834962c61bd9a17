// Numeral conversion and directory routines of the clustering library.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClusterUtils.h"
#include "TestUtil.h"

using testutil::G;
using testutil::WriteFile;

namespace {

TEST(ClusterUtils, ChineseNumerals) {
  struct Case {
    const char* text;  // UTF-8, converted to GBK
    bool ok;
    const char* digits;
  };
  // Digit characters give one digit each and unit characters give none, so 三十五 becomes 35 while 两千
  // becomes 2 and 十 alone an empty string. The first character outside the known set ends the
  // conversion with false, leaving the digits so far: 七天 leaves 7. The zero sign ○ is known, 〇 is
  // not.
  const Case cases[] = {
      {"二零一三", true, "2013"}, {"三十五", true, "35"},    {"一百零五", true, "105"},
      {"两千", true, "2"},        {"二○○八", true, "2008"}, {"二〇〇八", false, "2"},
      {"壹贰叁肆玖", true, "12349"}, {"", true, ""},        {"2008", false, ""},
      {"五六七八九", true, "56789"}, {"十", true, ""},       {"七天", false, "7"},
  };
  for (const Case& c : cases) {
    const std::string gbk = G(c.text);
    // The buffer is filled with x so that the string comparison passes only if the function writes
    // its own terminator, also for empty and failing input.
    std::vector<char> out(gbk.size() + 1, 'x');
    EXPECT_EQ(qvcluster::ChineseNumStr2Digit(gbk.c_str(), out.data()), c.ok) << c.text;
    EXPECT_STREQ(out.data(), c.digits) << c.text;
  }
}

TEST(ClusterUtils, ScanFilesFiltersBySuffixAndSurvivesLinkLoops) {
  ASSERT_EQ(mkdir("d", 0755), 0);
  ASSERT_EQ(mkdir("d/sub", 0755), 0);
  for (const char* f : {"d/a.txt", "d/atxt", "d/b.TXT", "d/sub/c.txt"}) ASSERT_TRUE(WriteFile(f, "x"));
  // The link target is resolved from d/sub, so it leads to d. A scan that followed it would list
  // d/a.txt again under d/sub/up, or never end.
  ASSERT_EQ(symlink("..", "d/sub/up"), 0);  // a loop back to d
  auto scan = [](const char* filter) {
    std::vector<std::string> files;
    EXPECT_TRUE(qvcluster::gfn_vScanFiles("d", files, filter));
    // Directory entries come in no fixed order, so the list is sorted before it is compared.
    std::sort(files.begin(), files.end());
    return files;
  };
  EXPECT_EQ(scan(".txt"), (std::vector<std::string>{"d/a.txt", "d/sub/c.txt"}));
  // The filter is a plain, case-sensitive comparison with the end of the name: without the dot it
  // also accepts atxt, but still not b.TXT.
  EXPECT_EQ(scan("txt"), (std::vector<std::string>{"d/a.txt", "d/atxt", "d/sub/c.txt"}));
  EXPECT_EQ(scan("").size(), 4u);
  std::vector<std::string> none;
  EXPECT_FALSE(qvcluster::gfn_vScanFiles("missing", none, ""));
  EXPECT_TRUE(none.empty());
}

TEST(ClusterUtils, CleanDirectoryKeepsSubdirectories) {
  ASSERT_EQ(mkdir("c", 0755), 0);
  ASSERT_EQ(mkdir("c/keep", 0755), 0);
  for (const char* f : {"c/1.txt", "c/2", "c/keep/3.txt"}) ASSERT_TRUE(WriteFile(f, "x"));
  EXPECT_TRUE(qvcluster::gfn_bCleanDirectory("c"));
  EXPECT_NE(access("c/1.txt", F_OK), 0);
  EXPECT_NE(access("c/2", F_OK), 0);
  EXPECT_EQ(access("c/keep/3.txt", F_OK), 0);
  // By now only the subdirectory is left, so this covers both a trailing slash and a directory
  // without files to delete.
  EXPECT_TRUE(qvcluster::gfn_bCleanDirectory("c/"));
  EXPECT_FALSE(qvcluster::gfn_bCleanDirectory(""));
  EXPECT_FALSE(qvcluster::gfn_bCleanDirectory(nullptr));
  EXPECT_FALSE(qvcluster::gfn_bCleanDirectory("missing"));
}

}  // namespace
