// The entity lists of the document-extraction library checked term by term against the core's own
// tags: the library (loaded with dlopen, as a client does, answering in UTF-8) and the core (linked
// into this test) start on the same data, and the same news paragraph goes through both. The
// persons, places, organisations and time-words lists must each hold exactly the words the core
// tags with that class in the paragraph (persons nr/nrf/nrj, places ns/nsf, organisations nt, time
// words t), each once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../libs/LibHarness.h"
#include "Pellanor.h"
#include "TestUtil.h"
#include "core/TAVRO.h"
#include "lexicon/ResultTypes.h"

namespace {

using testutil::G;

// A news paragraph with persons, places at home and abroad, organisations and time words (UTF-8).
const char* kNews =
    "新华社北京1月5日电 国务院总理李鹏今天上午在人民大会堂会见了美国国务卿奥尔布赖特。"
    "李鹏说，中美两国在亚洲和太平洋地区有着广泛的共同利益。外交部部长钱其琛昨天同奥尔布赖特举行了会谈。"
    "当天下午，奥尔布赖特参观了北京大学，并同清华大学的学生座谈。她明天将前往上海和广州访问。"
    "去年十月，国家主席江泽民对美国进行了国事访问，两国关系有了新的发展。";

// The four lists and the core's tags that define each.
struct EntityClass {
  const char* sName;
  int nList;                       // PL_GetResult type
  unsigned nBit;                   // PL_ParseDocE function bit
  std::set<std::string> tags;      // the core's tag names (default tag set)
  std::vector<std::string> named;  // words of the paragraph the core must tag so
};

const std::vector<EntityClass>& Classes() {
  static const std::vector<EntityClass> classes = {
      {"persons", 0, 0x1, {"nr", "nrf", "nrj"}, {"李鹏", "奥尔布赖特"}},
      {"places", 1, 0x2, {"ns", "nsf"}, {"北京", "美国"}},
      {"organisations", 2, 0x4, {"nt"}, {"国务院"}},
      {"time words", 12, 0x4000, {"t"}, {"今天", "昨天"}},
  };
  return classes;
}

std::vector<std::string> Terms(const std::string& sList) {
  std::vector<std::string> terms;
  size_t at = 0;
  while (at < sList.size()) {
    const size_t end = std::min(sList.find('#', at), sList.size());
    if (end > at) terms.push_back(sList.substr(at, end - at));
    at = end + 1;
  }
  return terms;
}

// The core's words of the text (UTF-8) by tag name, each word in UTF-8.
std::map<std::string, std::set<std::string>> CoreWordsByTag(const std::string& sStartDir, const std::string& sText) {
  std::map<std::string, std::set<std::string>> words;
  EXPECT_EQ(TAVRO_Init(sStartDir.c_str(), 0), 1) << TAVRO_GetLastErrorMsg();
  const std::string sGbk = G(sText);
  int nCount = 0;
  const result_t* pResult = TAVRO_ParagraphProcessA(sGbk.c_str(), &nCount);
  for (int k = 0; pResult != nullptr && k < nCount; ++k) {
    const result_t& r = pResult[k];
    if (r.start < 0 || r.length <= 0 || static_cast<size_t>(r.start) + static_cast<size_t>(r.length) > sGbk.size())
      continue;
    const std::string sTag(r.sPOS, strnlen(r.sPOS, sizeof r.sPOS));
    words[sTag].insert(testutil::Iconv(sGbk.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length)),
                                       "CP936", "UTF-8"));
  }
  TAVRO_Exit();
  return words;
}

TEST(PellanorEntities, ListsAgreeWithTheCoreTags) {
  const libtest::LibraryFiles files = libtest::Files("Pellanor");
  ASSERT_FALSE(files.sLibrary.empty()) << "libPellanor.so is not built";
  const std::string dir = libtest::StartDir();
  const auto byTag = CoreWordsByTag(dir, kNews);
  ASSERT_FALSE(byTag.empty());

  libtest::CSharedLib lib(files.sLibrary);
  ASSERT_TRUE(lib.Loaded()) << lib.Error();
  const auto Init = lib.Fn<decltype(&PL_Init)>("PL_Init");
  const auto Exit = lib.Fn<decltype(&PL_Exit)>("PL_Exit");
  const auto ParseDocE = lib.Fn<decltype(&PL_ParseDocE)>("PL_ParseDocE");
  const auto GetResult = lib.Fn<decltype(&PL_GetResult)>("PL_GetResult");
  const auto ReleaseHandle = lib.Fn<decltype(&PL_ReleaseHandle)>("PL_ReleaseHandle");
  ASSERT_TRUE(Init && Exit && ParseDocE && GetResult && ReleaseHandle);
  ASSERT_EQ(Init(dir.c_str(), 1, nullptr), 1);
  unsigned nBits = 0;
  for (const EntityClass& c : Classes()) nBits |= c.nBit;
  const DOC_PARSER_HANDLE h = ParseDocE(kNews, "", false, nBits);
  ASSERT_NE(h, 0u);

  for (const EntityClass& c : Classes()) {
    SCOPED_TRACE(c.sName);
    const char* sList = GetResult(h, c.nList);
    ASSERT_NE(sList, nullptr);
    const std::string list = sList;
    std::set<std::string> tagged;  // the core's words of this class
    for (const std::string& tag : c.tags) {
      const auto it = byTag.find(tag);
      if (it != byTag.end()) tagged.insert(it->second.begin(), it->second.end());
    }
    for (const std::string& word : c.named) EXPECT_EQ(tagged.count(word), 1u) << "the core does not tag " << word;
    // Each list holds each word of its class once, and nothing else.
    const std::vector<std::string> terms = Terms(list);
    EXPECT_EQ(std::set<std::string>(terms.begin(), terms.end()), tagged) << list;
    EXPECT_EQ(terms.size(), tagged.size()) << list;
  }
  ReleaseHandle(h);
  Exit();
}

}  // namespace
