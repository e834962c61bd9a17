// Hand-made word records and documents for the keyword-finder tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ProcessorTestUtil.h"
#include "analysis/KeyWordFinder.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/ProcessorTables.h"
#include "lexicon/ResultTypes.h"
#include "lexicon/Unigram.h"
#include "TestUtil.h"

namespace kwtest {

// One word of a hand-made text: its bytes (GBK), tag text and tag id.
struct Tok {
  std::string word;
  std::string tag;
  int id;
  int wordId = -1;
};

// The text of the tokens joined without separator and one record per token.
struct Doc {
  std::string text;
  std::vector<result_t> recs;

  explicit Doc(const std::vector<Tok>& toks) {
    for (const Tok& t : toks) {
      result_t r;
      std::memset(&r, 0, sizeof r);
      r.start = static_cast<int>(text.size());
      r.length = static_cast<int>(t.word.size());
      CopyTagName(r.sPOS, t.tag.c_str());
      r.iPOS = t.id;
      r.word_ID = t.wordId;
      recs.push_back(r);
      text += t.word;
    }
  }
  size_t ScanInto(CKeyWordFinder& f) { return f.Scan(text.c_str(), static_cast<int>(recs.size()), recs.data()); }
};

// A unigram table read from a file written here: item count, bound, total and counts.
inline bool LoadUnigram(CUnigram& uni, int nItems, int nTotal, const std::vector<int>& counts, const char* sFile) {
  std::string bytes;
  auto put = [&bytes](int v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
  put(nItems);
  put(static_cast<int>(counts.size()));
  put(nTotal);
  for (int c : counts) put(c);
  put(0);
  return testutil::WriteFile(sFile, bytes) && uni.Load(sFile);
}

// Tables of build/Data for the finder's dictionary lookups, once for the test program; false when
// the build has not generated the data directory.
inline bool LoadBuildData() {
  // Loaded again when a core stop of another test freed the tables.
  static std::string sLoadedFrom;
  const std::string sDir = std::string(PROJECT_BUILD_DIR) + "/Data";
  if (g_pCoreDict != nullptr && sLoadedFrom == sDir) return true;
  proctest::DefaultSettings();
  std::string err;
  if (!LoadProcessorTables(sDir, err)) return false;
  sLoadedFrom = sDir;
  return true;
}

// Tests of the finder's own rules run without the tables of the word lookups: every word is
// unknown and has probability 0 (other tests of the program may have loaded them).
class NoTables : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = LexiconTableSet::Current();
    LexiconTableSet().Install();
  }
  void TearDown() override { m_saved.Install(); }

 private:
  LexiconTableSet m_saved;
};

// Handle of a word in the finder (-1 when absent).
inline int HandleOf(const CKeyWordFinder& f, const std::string& w) {
  for (size_t k = 0; k < f.Words().size(); ++k) {
    if (f.Words()[k].word == w) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace kwtest
