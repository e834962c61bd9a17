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

// Loads the fixture data directory once for the test binary (the tables are read-only); every call
// puts the tables and their class entries back into the globals.
inline bool LoadFixtureTables() {
  static LexiconTableSet t;
  static bool loaded = [] {
    DefaultSettings();
    std::string err;
    const bool ok = LoadProcessorTables(testutil::Fixture("data"), err);
    t = LexiconTableSet::Current();
    return ok;
  }();
  // The optional dictionaries stay as the tests set them (the user dictionary, tag lists), but for
  // the field dictionary, which no test leaves in place.
  LexiconTableSet now = t;
  const LexiconTableSet inUse = LexiconTableSet::Current();
  now.pUserDict = inUse.pUserDict;
  now.pFieldPOS = inUse.pFieldPOS;
  now.pGranDict = inUse.pGranDict;
  now.pGranPOS = inUse.pGranPOS;
  now.pSentiDict = inUse.pSentiDict;
  now.pSentiScore = inUse.pSentiScore;
  now.pFieldDict = nullptr;
  now.Install();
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
