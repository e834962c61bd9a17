// The field-dictionary and keyword-blacklist imports: the line format, carrying earlier words
// over, what segmentation and the keyword lists make of the tables at once and after a restart,
// and failed imports that leave the previous tables in force.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "core/UserDict.h"
#include "dict/PDAT.h"
#include "lexicon/LexiconTables.h"

using testutil::G;
namespace fs = std::filesystem;

namespace {

// UTF-8 to GBK, keeping a byte-order mark at the start of any line as it stands (the files the
// imports read may carry one from an editor).
std::string GbkKeepingBom(const std::string& utf8) {
  const std::string bom = "\xEF\xBB\xBF";
  std::string out;
  size_t pos = 0;
  while (pos <= utf8.size()) {
    size_t eol = utf8.find('\n', pos);
    if (eol == std::string::npos) eol = utf8.size();
    std::string line = utf8.substr(pos, eol - pos);
    if (line.compare(0, 3, bom) == 0) {
      out += bom;
      line.erase(0, 3);
    }
    out += G(line);
    if (eol < utf8.size()) out += '\n';
    pos = eol + 1;
  }
  return out;
}

class DictImport : public ::testing::Test {
 protected:
  void Start(const std::map<std::string, std::string>& overrides = {}) {
    m_sRoot = coretest::MakeDataDir("import", overrides);
    ASSERT_EQ(1, TAVRO_Init(m_sRoot.c_str(), 0));
  }
  void Restart() {
    ASSERT_TRUE(TAVRO_Exit());
    ASSERT_EQ(1, TAVRO_Init(m_sRoot.c_str(), 0));
  }
  void TearDown() override { TAVRO_Exit(); }
  // Writes a UTF-8 text as a GBK file and returns its name.
  static std::string File(const std::string& name, const std::string& utf8) {
    EXPECT_TRUE(testutil::WriteFile(name, GbkKeepingBom(utf8)));
    return name;
  }
  std::string Data(const std::string& name) const { return m_sRoot + "/Data/" + name; }
  // The bytes of the field dictionary's three files.
  std::string FieldFiles() const {
    return testutil::Slurp(Data("FieldDict.pdat")) + "|" + testutil::Slurp(Data("FieldDict.pos")) + "|" +
           testutil::Slurp(Data("FieldDict.wordlist"));
  }
  // Points the data directory through a regular file, so that no save can succeed (a test
  // running as root ignores permission bits); returns the real path.
  std::string BreakDataPath() {
    const std::string real = g_sDataPath;
    g_sDataPath = Data("Configure.xml");
    return real;
  }
  std::string m_sRoot;
};

bool Field(const std::string& utf8) { return TAVRO_IsUserWord(G(utf8).c_str()) == 1; }

std::string Seg(const std::string& utf8) {
  return testutil::Iconv(TAVRO_ParagraphProcess(G(utf8).c_str(), 1), "CP936", "UTF-8");
}

std::string KeyWords(const std::string& utf8) {
  return testutil::Iconv(TAVRO_GetKeyWords(G(utf8).c_str(), 20, 0), "CP936", "UTF-8");
}

const char kKeyText[] = "他说中国人民的北京大学。中国人民说北京大学的王小明。";

}  // namespace

TEST(FieldDictLine, Table) {
  struct Case {
    std::string line;  // UTF-8
    bool ok;
    std::string word;
    std::string tag;
  } cases[] = {
      {"星际联盟 nz", true, "星际联盟", "nz"},
      {"星际联盟", true, "星际联盟", "n"},
      {"  星际联盟\tnt  more text\r\n", true, "星际联盟", "nt"},
      {"[New York] ns", true, "New York", "ns"},
      {"[ New   York ]", true, "New York", "n"},
      {"[New York]ns", true, "New York", "ns"},
      {"\xEF\xBB\xBF" "航海家 n", true, "航海家", "n"},
      {"[unclosed word", true, "[unclosed", "word"},
      {"[] nz", false, "", ""},
      {"", false, "", ""},
      {" \t \r\n", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string word, tag;
    EXPECT_EQ(c.ok, ParseFieldDictLine(GbkKeepingBom(c.line), word, tag)) << c.line;
    EXPECT_EQ(G(c.word), word) << c.line;
    EXPECT_EQ(c.tag, tag) << c.line;
  }
  // A GBK character whose second byte is ']' does not close the bracket: 乗 is 81 5D.
  std::string word, tag;
  EXPECT_TRUE(ParseFieldDictLine("[\x81\x5D x] nz", word, tag));
  EXPECT_EQ("\x81\x5D x", word);
  EXPECT_EQ("nz", tag);
}

TEST(FieldDictLine, SplitCutsLongLines) {
  const std::string content = "a\r\nbb\n" + std::string(5000, 'c') + "\nd";
  const std::vector<std::string> lines = SplitImportLines(content, 3071);
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ("a", lines[0]);
  EXPECT_EQ("bb", lines[1]);
  EXPECT_EQ(3071u, lines[2].size());
  EXPECT_EQ("d", lines[3]);
}

TEST_F(DictImport, FieldWordsAreUsedAtOnceAndSurviveARestart) {
  Start({{"FieldDict", "on"}});
  const std::string f = File("field1.txt",
                             "星际联盟 nz\n[Star  Trek] nz\n。 w\n中国 nt\n\xEF\xBB\xBF航海家\n\n星际联盟 nt\n");
  // 。 is punctuation in the core dictionary and is skipped; the blank line is no line.
  EXPECT_EQ(5u, TAVRO_ImportUserDict(f.c_str(), false));
  for (const char* w : {"星际联盟", "中国", "航海家"}) EXPECT_TRUE(Field(w)) << w;
  EXPECT_TRUE(Field("Star Trek"));
  EXPECT_FALSE(Field("。"));
  // The later line's tag wins; a field word that covers several words is written whole.
  const std::string seg = Seg("他说星际联盟的航海家和Star Trek");
  EXPECT_NE(std::string::npos, seg.find("星际联盟/nt")) << seg;
  EXPECT_NE(std::string::npos, seg.find("航海家/n")) << seg;
  // (The English path writes a bracketed field phrase with its tag and no slash.)
  EXPECT_NE(std::string::npos, seg.find("[Star Trek]nz")) << seg;
  // No staged table stays behind.
  for (const auto& entry : fs::directory_iterator(Data(""))) {
    EXPECT_EQ(entry.path().string().find(".new"), std::string::npos) << entry.path();
  }
  Restart();
  EXPECT_EQ(seg, Seg("他说星际联盟的航海家和Star Trek"));
}

TEST_F(DictImport, EarlierWordsCarryOverUnlessOverwritten) {
  Start({{"FieldDict", "on"}});
  ASSERT_EQ(2u, TAVRO_ImportUserDict(File("a.txt", "星际联盟 nz\n航海家 n\n").c_str(), false));
  ASSERT_EQ(1u, TAVRO_ImportUserDict(File("b.txt", "银河 nz\n").c_str(), false));
  for (const char* w : {"星际联盟", "航海家", "银河"}) EXPECT_TRUE(Field(w)) << w;
  EXPECT_NE(std::string::npos, Seg("他说星际联盟").find("星际联盟/nz"));  // tags carry over too
  ASSERT_EQ(1u, TAVRO_ImportUserDict(File("c.txt", "太空站 n\n").c_str(), true));
  EXPECT_TRUE(Field("太空站"));
  for (const char* w : {"星际联盟", "航海家", "银河"}) EXPECT_FALSE(Field(w)) << w;
}

TEST_F(DictImport, EarlierWordsCarryOverWhenTheStartDidNotLoadThem) {
  // With the field dictionary or the tagger off, the start loads no field tables; the earlier
  // words come from the files of the previous import.
  for (const char* setting : {"FieldDict", "Tagger"}) {
    SCOPED_TRACE(setting);
    Start({{"FieldDict", "on"}});
    ASSERT_EQ(1u, TAVRO_ImportUserDict(File("a.txt", "星际联盟 nz\n").c_str(), false));
    ASSERT_TRUE(TAVRO_Exit());
    coretest::WriteConfigure(Data(""), [&] {
      auto s = coretest::DefaultSettings();
      s["FieldDict"] = "on";
      s[setting] = "off";
      return s;
    }());
    ASSERT_EQ(1, TAVRO_Init(m_sRoot.c_str(), 0));
    ASSERT_EQ(1u, TAVRO_ImportUserDict(File("b.txt", "银河 nz\n").c_str(), false));
    EXPECT_TRUE(Field("星际联盟"));
    EXPECT_TRUE(Field("银河"));
    TAVRO_Exit();
  }
}

TEST_F(DictImport, PunctuationIsKeptWhenTaggingIsOff) {
  Start({{"Tagger", "off"}});
  EXPECT_EQ(2u, TAVRO_ImportUserDict(File("p.txt", "。 w\n星际联盟\n").c_str(), true));
  EXPECT_TRUE(Field("。"));
}

TEST_F(DictImport, FailedFieldImportsLeaveThePreviousDictionary) {
  Start();
  ASSERT_EQ(2u, TAVRO_ImportUserDict(File("a.txt", "星际联盟 nz\n航海家 n\n").c_str(), false));
  const std::string files = FieldFiles();
  const std::string seg = Seg("他说星际联盟的航海家");

  // A file that cannot be opened.
  size_t nErr = coretest::FileSize(coretest::ErrorFileName());
  EXPECT_EQ(0u, TAVRO_ImportUserDict("missing.txt", true));
  std::vector<std::string> lines = coretest::LinesSince(coretest::ErrorFileName(), nErr);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("Cannot open file missing.txt", lines[0]);
  EXPECT_EQ("Failed Open file missing.txt", lines[1]);

  // Files that cannot be written.
  const std::string b = File("b.txt", "银河 nz\n");
  const std::string real = BreakDataPath();
  nErr = coretest::FileSize(coretest::ErrorFileName());
  EXPECT_EQ(0u, TAVRO_ImportUserDict(b.c_str(), true));
  g_sDataPath = real;
  lines = coretest::LinesSince(coretest::ErrorFileName(), nErr);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("Cannot Save user dictionary  ", lines[lines.size() - 2]);

  EXPECT_TRUE(Field("星际联盟"));
  EXPECT_FALSE(Field("银河"));
  EXPECT_EQ(seg, Seg("他说星际联盟的航海家"));
  EXPECT_EQ(files, FieldFiles());
}

TEST_F(DictImport, BlacklistedWordsAreNeverKeywords) {
  Start();
  const std::string before = KeyWords(kKeyText);
  ASSERT_NE(std::string::npos, before.find("中国/")) << before;
  ASSERT_NE(std::string::npos, before.find("说/")) << before;
  EXPECT_EQ(2u, TAVRO_ImportKeyBlackList(File("black.txt", "中国 first token only\n\n  \n说\n").c_str(), nullptr));
  const std::string after = KeyWords(kKeyText);
  EXPECT_EQ(std::string::npos, after.find("中国/")) << after;
  EXPECT_EQ(std::string::npos, after.find("#说/")) << after;
  EXPECT_NE(std::string::npos, after.find("人民/")) << after;
  // The saved blacklist is the one the next start loads.
  Restart();
  EXPECT_EQ(after, KeyWords(kKeyText));
}

TEST_F(DictImport, TagBlacklistWithoutAFile) {
  Start();
  const std::string before = KeyWords(kKeyText);
  ASSERT_NE(std::string::npos, before.find("/v/")) << before;
  ASSERT_NE(std::string::npos, before.find("/ns/")) << before;
  // The stored form "#v#", and the natural forms without the outer "#", in lists of one and two
  // tags: every tag in the list is dropped, the others stay.
  const struct {
    const char* sGiven;
    const char* sStored;
    bool bNsToo;
  } cases[] = {
      {"#v#", "#v#", false}, {"v#", "#v#", false}, {"v", "#v#", false},
      {"#v#ns#", "#v#ns#", true}, {"v#ns#", "#v#ns#", true}, {"v#ns", "#v#ns#", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(0u, TAVRO_ImportKeyBlackList(nullptr, c.sGiven));
    EXPECT_EQ(c.sStored, g_pKeyPOSBlacklist) << c.sGiven;
    const std::string after = KeyWords(kKeyText);
    EXPECT_EQ(std::string::npos, after.find("/v/")) << c.sGiven << ": " << after;
    EXPECT_EQ(!c.bNsToo, after.find("/ns/") != std::string::npos) << c.sGiven << ": " << after;
  }
  // "" clears the list.
  EXPECT_EQ(0u, TAVRO_ImportKeyBlackList(nullptr, ""));
  EXPECT_EQ(before, KeyWords(kKeyText));
  // The tag text lives in memory only: a start empties it.
  TAVRO_ImportKeyBlackList(nullptr, "v#");
  Restart();
  EXPECT_EQ("", g_pKeyPOSBlacklist);
}

TEST_F(DictImport, FailedBlacklistImportsLeaveThePreviousBlacklist) {
  Start();
  ASSERT_EQ(1u, TAVRO_ImportKeyBlackList(File("a.txt", "中国\n").c_str(), nullptr));
  const std::string saved = testutil::Slurp(Data("KeyBlackList.pdat"));
  const std::string kw = KeyWords(kKeyText);

  size_t nErr = coretest::FileSize(coretest::ErrorFileName());
  EXPECT_EQ(0u, TAVRO_ImportKeyBlackList("missing.txt", "#nt#"));
  EXPECT_EQ("#nt#", g_pKeyPOSBlacklist);  // the tag text is stored before the file is read
  EXPECT_EQ("Failed Open file missing.txt", coretest::LinesSince(coretest::ErrorFileName(), nErr).back());
  TAVRO_ImportKeyBlackList(nullptr, "");

  const std::string b = File("b.txt", "人民\n");
  const std::string real = BreakDataPath();
  nErr = coretest::FileSize(coretest::ErrorFileName());
  EXPECT_EQ(0u, TAVRO_ImportKeyBlackList(b.c_str(), nullptr));
  g_sDataPath = real;
  const std::vector<std::string> lines = coretest::LinesSince(coretest::ErrorFileName(), nErr);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("Cannot Save user dictionary  ", lines[lines.size() - 2]);
  EXPECT_EQ(kw, KeyWords(kKeyText));
  EXPECT_EQ(saved, testutil::Slurp(Data("KeyBlackList.pdat")));
}
