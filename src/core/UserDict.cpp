// The user-dictionary calls: add, delete, clean and save, and the tag lookup of one word.
#include "core/UserDict.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "core/TAVRO.h"
#include "dict/PDAT.h"
#include "dict/Trie.h"
#include "encoding/TableTranslator.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/POS.h"
#include "lexicon/POSmap.h"
#include "lexicon/UserDictAccess.h"
#include "processor/MainSystem.h"

namespace {

const char kBlanks[] = " \t\r\n";

// Whether the trie stores the line as given instead of ignoring it: a first token, a line shorter
// than the trie's line limit and a tag (second token) shorter than its tag limit.
bool Storable(const std::string& sLine) {
  if (sLine.size() >= CTrie::kMaxLine || std::strlen(sLine.c_str()) != sLine.size()) return false;
  const size_t wordBegin = sLine.find_first_not_of(kBlanks);
  if (wordBegin == std::string::npos) return false;
  const size_t wordEnd = sLine.find_first_of(kBlanks, wordBegin);
  if (wordEnd == std::string::npos) return true;
  const size_t tagBegin = sLine.find_first_not_of(kBlanks, wordEnd);
  if (tagBegin == std::string::npos) return true;
  const size_t tagEnd = sLine.find_first_of(kBlanks, tagBegin);
  const size_t tagLen = (tagEnd == std::string::npos ? sLine.size() : tagEnd) - tagBegin;
  return tagLen < CTrie::kMaxPos;
}

// The caller's input as a log text: control bytes shown as '?', so that no input forges a line.
std::string LogSafe(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return out;
}

}  // namespace

void DictCallLine(const std::string& sText, bool bError) {
  pthread_mutex_lock(&g_mutex);
  WriteLog(sText, nullptr, bError);
  pthread_mutex_unlock(&g_mutex);
}

int AddUserWordGbk(const std::string& sLine) {
  if (!Storable(sLine)) return -1;
  UserDictWriteGuard writer;
  CTrie* pDict = UserDictForChange();
  if (pDict == nullptr) return 0;
  // The trie answers 2 for a deleted word that comes back; for the caller it is a new word.
  const bool bPresent = pDict->Find(sLine.c_str()) >= 0;
  const int nResult = pDict->AddTrie(sLine.c_str(), false);
  return nResult == 2 && !bPresent ? 1 : nResult;
}

int TAVRO_AddUserWord(const char* sWord) {
  if (!CoreIsActive()) return 0;
  if (sWord == nullptr || *sWord == 0) return -1;
  try {
    return AddUserWordGbk(CallerToGbk(sWord));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int TAVRO_DelUsrWord(const char* sWord) {
  if (!CoreIsActive() || sWord == nullptr) return -1;
  try {
    std::string sCopy(sWord);
    while (sCopy.size() > 1 && std::strchr(kBlanks, sCopy.back()) != nullptr) sCopy.pop_back();
    const std::string sGbk = CallerToGbk(sCopy.c_str());
    // Processor 0's deletion is a writer of its own.
    return g_pTAVRO != nullptr ? g_pTAVRO->DelUsrWord(sGbk.c_str()) : -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int TAVRO_CleanUserWord() {
  if (!CoreIsActive()) return 0;
  CTrie* pOld = nullptr;
  {
    UserDictWriteGuard writer;
    pOld = g_pUserDict;
    if (pOld != nullptr) UserDictHandOver(nullptr);
    g_bUserDictFileRead = true;  // the saved words are dropped on purpose: a save writes what comes after
  }
  delete pOld;
  return 0;
}

int TAVRO_SaveTheUsrDic() {
  if (!CoreIsActive()) return 0;
  const std::string sPath = StateFileToWrite("UserDict.pdat");
  const std::string sBefore = GetLastErrorMessage();
  bool bSaved = false;
  {
    // Saving reads the dictionary: changes wait, lookups go on. The trie writes a temporary file
    // and renames it, so a failure leaves the file on disk as it was; the dictionary stays too.
    UserDictReadGuard reader;
    if (g_pUserDict == nullptr) return 0;
    bSaved = g_pUserDict->Save(sPath.c_str());
  }
  if (!bSaved) {
    // The trie's own last-error text (the reason) is kept.
    DictCallLine("Cannot Save user dictionary  ", true);
    DictCallLine(sPath, true);
    return 0;
  }
  SetLastErrorMessage(sBefore);
  return 1;
}

const char* TAVRO_GetWordPOS(const char* sWordO) {
  if (!CoreIsActive()) return nullptr;
  try {
    const char* sInput = sWordO != nullptr ? sWordO : "";
    WriteLog("Original input is :" + LogSafe(sInput));
    const std::string sGbk = CallerToGbk(sInput);
    if (g_pCodeTranslator != nullptr) WriteLog("conversion input is :" + LogSafe(sGbk));

    std::string sResult;
    // Without tagging there are no tag tables and no tag names: the answer is empty.
    const CPOSmap* pMap = g_bPOSTagger && g_ppPOSmap != nullptr ? g_ppPOSmap[0] : nullptr;
    if (pMap != nullptr && !sGbk.empty()) {
      const POS_info* pRecords = nullptr;
      int nCount = 0;
      // Handle 0 is a word like any other.
      const int hCore = g_pCoreDict != nullptr ? g_pCoreDict->Find(sGbk.c_str()) : -1;
      if (hCore >= 0) {
        if (g_pCorePOS != nullptr) pRecords = g_pCorePOS->GetPOS(hCore, &nCount);
      } else if (g_pEnglishDict != nullptr && g_pEnglishPOS != nullptr) {
        const int hEnglish = g_pEnglishDict->Find(sGbk.c_str());
        if (hEnglish >= 0) pRecords = g_pEnglishPOS->GetPOS(hEnglish, &nCount);
      }
      for (int k = 0; pRecords != nullptr && k < nCount; ++k) {
        char sRecord[64];
        std::snprintf(sRecord, sizeof sRecord, "/%s/%d#", pMap->GetPOS(pRecords[k].POS_id), pRecords[k].freq);
        sResult += sRecord;
      }
    }
    WriteLog("Original is :" + sResult);
    const std::string sOut = GbkToCaller(sResult);
    if (g_pCodeTranslator != nullptr) WriteLog("After code conversion is :" + sOut);
    return PooledText(sOut);
  } catch (const std::bad_alloc&) {
    return g_sLine.c_str();
  }
}
