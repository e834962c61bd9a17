// Settings and shared tables for the processor tests.
#pragma once

#include <string>

#include "base/Globals.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/ProcessorTables.h"
#include "TestUtil.h"
#include "dict/Trie.h"

namespace proctest {

// The core's default output settings, tagging and person recognition on, no logging.
inline void DefaultSettings() {
  g_bLog = false;
  g_bPOSTagger = true;
  g_bNERPerson = true;
  g_sPOSDelimiter = "/";
  g_sWordBoundary = "  ";
  g_bFinerSegCombined = false;
  g_nEncodeType = 0;
}

// The tables the loader set, so that they can be put back after suites that point the shared
// globals at tables of their own.
struct LoadedTables {
  CCharset* charset;
  CPDAT* coreDict;
  CUnigram* unigram;
  CBigram* biDict;
  CPOS* corePOS;
  CContextStat* posContext;
  CPOSmap** maps;
  CPOS* personRole;
  CContextStat* personContext;
  CFSA* personFSA;
  CPDAT* englishDict;
  CUnigram* englishUnigram;
  CPOS* englishPOS;
  CPDAT* neDict;
  CPOS* nePOS;
};

// Loads the fixture data directory once for the test binary (the tables are read-only); every call
// puts the tables and their class entries back into the globals.
inline bool LoadFixtureTables() {
  static LoadedTables t;
  static bool loaded = [] {
    DefaultSettings();
    std::string err;
    const bool ok = LoadProcessorTables(testutil::Fixture("data"), err);
    t = {g_pCharset, g_pCoreDict, g_pUnigram, g_pBiDict, g_pCorePOS, g_pPOSContext, g_ppPOSmap, g_pPersonRole,
         g_pPersonContext, g_pPersonFSA, g_pEnglishDict, g_pEnglishUnigram, g_pEnglishPOS, g_pEngNEDict, g_pEngNEPOS};
    return ok;
  }();
  g_pCharset = t.charset;
  g_pCoreDict = t.coreDict;
  g_pUnigram = t.unigram;
  g_pBiDict = t.biDict;
  g_pCorePOS = t.corePOS;
  g_pPOSContext = t.posContext;
  g_ppPOSmap = t.maps;
  g_pPersonRole = t.personRole;
  g_pPersonContext = t.personContext;
  g_pPersonFSA = t.personFSA;
  g_pEnglishDict = t.englishDict;
  g_pEnglishUnigram = t.englishUnigram;
  g_pEnglishPOS = t.englishPOS;
  g_pEngNEDict = t.neDict;
  g_pEngNEPOS = t.nePOS;
  g_pFieldDict = nullptr;
  std::string err;
  return loaded && LookUpClassEntries(err);
}

// Starts a test without a user dictionary and deletes the one it leaves (learned names create one).
class UserDictScope {
 public:
  UserDictScope() : m_pSaved(g_pUserDict) { g_pUserDict = nullptr; }
  ~UserDictScope() {
    delete g_pUserDict;
    g_pUserDict = m_pSaved;
  }
  UserDictScope(const UserDictScope&) = delete;
  UserDictScope& operator=(const UserDictScope&) = delete;

 private:
  CTrie* m_pSaved;
};

}  // namespace proctest
