// Input a careless or hostile caller may give: words whose GBK trail byte is a backslash in JSON
// answers of every encoding, character references at the edges of Unicode, names of files that are
// not regular files, and a cut tag map.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "base/Globals.h"
#include "core/TAVRO.h"

using testutil::G;
namespace fs = std::filesystem;

namespace {

// The encodings a caller may start with, the code set its texts are in, and the code set of the
// answers.
struct Encoding {
  int code;
  const char* sIn;
  const char* sOut;
};
const std::vector<Encoding> kEncodings = {{0, "CP936", "CP936"}, {1, "UTF-8", "UTF-8"}, {2, "BIG5", "BIG5"},
                                          {3, "CP936", "CP936"}, {4, "UTF-8", "UTF-8"}, {-1, "UTF-8", "UTF-8"},
                                          {-1, "CP936", "UTF-8"}};

std::string BuildDir() { return PROJECT_BUILD_DIR; }
bool HaveBuiltData() { return fs::exists(BuildDir() + "/Data/Configure.xml"); }

// The answer decoded from its code set and parsed strictly; null on any failure.
Json::Value ParseAnswer(const std::string& sAnswer, const char* sCodeSet, std::string& sErrors) {
  const std::string utf8 = testutil::Iconv(sAnswer, sCodeSet, "UTF-8");
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value v;
  if (utf8.empty() || !reader->parse(utf8.data(), utf8.data() + utf8.size(), &v, &sErrors)) return Json::Value();
  return v;
}

// Every word of a parsed list, joined.
std::string Words(const Json::Value& v) {
  std::string s;
  for (const Json::Value& e : v) s += e["word"].asString() + " ";
  return s;
}

TEST(HostileInput, JsonAnswersParseInEveryEncodingWithBackslashTrailBytes) {
  // The data directory is built with everything (target data_directory): no skip without it.
  ASSERT_TRUE(HaveBuiltData()) << "no " << BuildDir() << "/Data: build the data_directory target";
  // 淺, 禱 and 籠 end in the byte of a backslash in GBK, 許 in BIG5.
  const std::string text =
      "淺灘上的禱告聲，籠子裡的鳥。淺灘淺灘，禱告禱告，籠子籠子。許多人來到淺灘禱告，籠子打開了。"
      "淺灘的禱告，籠子的門。許多許多。\\路徑\\";
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(std::to_string(e.code) + " " + e.sIn);
    ASSERT_EQ(1, TAVRO_Init(BuildDir().c_str(), e.code)) << GetLastErrorMessage();
    const std::string in = testutil::Iconv(text, "UTF-8", e.sIn);
    ASSERT_FALSE(in.empty());
    TAVRO_NWI_Start();
    TAVRO_NWI_AddMem(in.c_str());
    const std::vector<std::pair<const char*, std::string>> answers = {
        {"keywords", TAVRO_GetKeyWords(in.c_str(), 50, 1)},
        {"new words", TAVRO_GetNewWords(in.c_str(), 50, 1)},
        {"batch new words", TAVRO_NWI_GetResult(1)},
        {"batch keywords", TAVRO_NWI_GetKeyWordResult(-1, 1)}};
    std::string all;
    for (const auto& a : answers) {
      std::string errors;
      const Json::Value v = ParseAnswer(a.second, e.sOut, errors);
      EXPECT_TRUE(v.isArray()) << a.first << ": " << errors << "\n" << a.second;
      all += Words(v);
    }
    // The words with those trail bytes are listed: otherwise the answers would test nothing.
    EXPECT_NE(all.find("淺"), std::string::npos) << all;
    EXPECT_NE(all.find("禱"), std::string::npos) << all;
    EXPECT_TRUE(TAVRO_Exit());
  }
}

TEST(HostileInput, FilesThatAreNotRegularAreRefusedAndProcFilesCountWhatTheyAdd) {
  ASSERT_EQ(1, TAVRO_Init(coretest::MakeDataDir("hostile-files", {{"FieldDict", "on"}}).c_str(), 0));
  fs::create_directory("a-directory");
  ASSERT_EQ(0, mkfifo("a-fifo", 0600));
  // A file larger than the limit, without writing it: a hole.
  ASSERT_EQ(0, truncate((testutil::WriteFile("huge.txt", "x"), "huge.txt"), (off_t{64} << 20) + 1));
  struct Refused {
    const char* sName;
    const char* sReason;
  };
  for (const Refused& r : {Refused{"a-directory", "Not a regular file a-directory"},
                           Refused{"a-fifo", "Not a regular file a-fifo"},
                           Refused{"/dev/zero", "Not a regular file /dev/zero"},
                           Refused{"huge.txt", "File larger than the limit huge.txt"},
                           Refused{"missing.txt", "Cannot open file missing.txt"}}) {
    SCOPED_TRACE(r.sName);
    auto expectRefused = [&](const char* sCall) {
      EXPECT_NE(GetLastErrorMessage().find(r.sReason), std::string::npos) << sCall << ": " << GetLastErrorMessage();
      SetLastErrorMessage("");
    };
    EXPECT_EQ(0u, TAVRO_ImportUserDict(r.sName, false));
    expectRefused("field dictionary");
    EXPECT_EQ(0u, TAVRO_ImportKeyBlackList(r.sName));
    expectRefused("blacklist");
    EXPECT_STREQ("", TAVRO_GetFileKeyWords(r.sName, 10, 0));
    expectRefused("file keywords");
    EXPECT_STREQ("", TAVRO_GetFileNewWords(r.sName, 10, 0));
    expectRefused("file new words");
    TAVRO_NWI_Start();
    EXPECT_EQ(0u, TAVRO_NWI_AddFile(r.sName));
    expectRefused("batch file");
  }
  // A /proc file is regular but reports size 0: what it holds is read and counted.
  const std::string sProc = "/proc/self/status";
  std::string sHeld;
  {
    std::ifstream in(sProc);
    sHeld.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(sHeld.empty());
  TAVRO_NWI_Start();
  const unsigned long nAdded = TAVRO_NWI_AddFile(sProc.c_str());
  EXPECT_GT(nAdded, sHeld.size() / 2);  // the numbers in it change from read to read
  EXPECT_LT(nAdded, 2 * sHeld.size());
  EXPECT_STRNE("", TAVRO_GetFileKeyWords(sProc.c_str(), 10, 0));
  // A regular file's count is its size.
  ASSERT_TRUE(testutil::WriteFile("news.txt", G("经济发展很快，农民收入增加。\n北京今天天气很好。\n")));
  TAVRO_NWI_Start();
  EXPECT_EQ(coretest::FileSize("news.txt"), TAVRO_NWI_AddFile("news.txt"));
  EXPECT_TRUE(TAVRO_Exit());
}

// Tag maps that are empty or cut short fail the start, naming the file.
TEST(HostileInput, CutTagMapsFailTheStart) {
  for (size_t nBytes : {size_t{0}, size_t{3}, size_t{200}}) {
    for (const char* sMap : {"TAVRO.map", "PKU.map"}) {
      SCOPED_TRACE(std::string(sMap) + " cut to " + std::to_string(nBytes));
      const std::string root = coretest::MakeDataDir("cut-map");
      const std::string path = root + "/Data/" + sMap;
      const std::string whole = testutil::Slurp(path);
      ASSERT_GT(whole.size(), 200u);
      ASSERT_TRUE(testutil::WriteFile(path, whole.substr(0, nBytes)));
      EXPECT_EQ(0, TAVRO_Init(root.c_str(), 0));
      EXPECT_NE(GetLastErrorMessage().find(path), std::string::npos) << GetLastErrorMessage();
      EXPECT_FALSE(CoreIsActive());
      ASSERT_TRUE(testutil::WriteFile(path, whole));
      EXPECT_EQ(1, TAVRO_Init(root.c_str(), 0)) << GetLastErrorMessage();
      EXPECT_TRUE(TAVRO_Exit());
    }
  }
}

}  // namespace
