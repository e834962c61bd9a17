#include "lexicon/LexiconTables.h"

#include <cstring>

#include "dict/IDMaps.h"
#include "dict/PDAT.h"
#include "dict/Trie.h"
#include "dict/WordList.h"
#include "lexicon/Bigram.h"
#include "lexicon/Charset.h"
#include "lexicon/ContextStat.h"
#include "lexicon/FSA.h"
#include "lexicon/POS.h"
#include "lexicon/POSmap.h"
#include "lexicon/ResultTypes.h"
#include "lexicon/Unigram.h"
#include "lexicon/UserDictAccess.h"

int g_nPosMap = 0;
CCharset* g_pCharset = nullptr;
CPDAT* g_pCoreDict = nullptr;
CUnigram* g_pUnigram = nullptr;
CBigram* g_pBiDict = nullptr;
CPDAT* g_pGranDict = nullptr;
CPOS* g_pCorePOS = nullptr;
CWordList* g_pFieldPOS = nullptr;
CPOS* g_pGranPOS = nullptr;
CPOSmap** g_ppPOSmap = nullptr;
CContextStat* g_pPOSContext = nullptr;
CPOS* g_pPersonRole = nullptr;
CContextStat* g_pPersonContext = nullptr;
CFSA* g_pPersonFSA = nullptr;
CPDAT* g_pSentiDict = nullptr;
CUnigram* g_pSentiScore = nullptr;
CPDAT* g_pKeyBlackList = nullptr;
std::string g_pKeyPOSBlacklist;
CWordList* g_pEnglishWordList = nullptr;
CUnigram* g_pEnglishUnigram = nullptr;
CPOS* g_pEnglishPOS = nullptr;
CIDMaps* g_pEnglishIrre2Reg = nullptr;
CPDAT* g_pEngNEDict = nullptr;
CPOS* g_pEngNEPOS = nullptr;
CCodeTran* g_pCodeTranslator = nullptr;
bool g_bFinerSegCombined = false;
bool g_bLearnPersonNames = true;
CTrie* g_pUserDict = nullptr;
bool g_bUserDictFileRead = false;
CPDAT* g_pFieldDict = nullptr;
CPDAT* g_pEnglishDict = nullptr;

void CopyTagName(char (&sPOS)[40], const char* sText) {
  size_t n = 0;
  if (sText) {
    const size_t len = std::strlen(sText);
    while (n < len) {
      const size_t c = (static_cast<unsigned char>(sText[n]) >= 0x80 && n + 1 < len) ? 2 : 1;
      if (n + c > sizeof(sPOS) - 1) break;
      n += c;
    }
    std::memcpy(sPOS, sText, n);
  }
  sPOS[n] = 0;
}

LexiconTableSet LexiconTableSet::Current() {
  LexiconTableSet t;
  t.pCharset = g_pCharset;
  t.pCoreDict = g_pCoreDict;
  t.pUnigram = g_pUnigram;
  t.pBiDict = g_pBiDict;
  t.pCorePOS = g_pCorePOS;
  t.pPOSContext = g_pPOSContext;
  t.ppPOSmap = g_ppPOSmap;
  t.pPersonRole = g_pPersonRole;
  t.pPersonContext = g_pPersonContext;
  t.pPersonFSA = g_pPersonFSA;
  t.pKeyBlackList = g_pKeyBlackList;
  t.pEnglishDict = g_pEnglishDict;
  t.pEnglishWordList = g_pEnglishWordList;
  t.pEnglishUnigram = g_pEnglishUnigram;
  t.pEnglishPOS = g_pEnglishPOS;
  t.pEnglishIrre2Reg = g_pEnglishIrre2Reg;
  t.pEngNEDict = g_pEngNEDict;
  t.pEngNEPOS = g_pEngNEPOS;
  {
    // A user dictionary may be handed over (first word added) while processors are being built.
    UserDictReadGuard guard;
    t.pUserDict = g_pUserDict;
  }
  t.pFieldDict = g_pFieldDict;
  t.pFieldPOS = g_pFieldPOS;
  t.pGranDict = g_pGranDict;
  t.pGranPOS = g_pGranPOS;
  t.pSentiDict = g_pSentiDict;
  t.pSentiScore = g_pSentiScore;
  return t;
}

void LexiconTableSet::Install() const {
  g_pCharset = pCharset;
  g_pCoreDict = pCoreDict;
  g_pUnigram = pUnigram;
  g_pBiDict = pBiDict;
  g_pCorePOS = pCorePOS;
  g_pPOSContext = pPOSContext;
  g_ppPOSmap = ppPOSmap;
  g_pPersonRole = pPersonRole;
  g_pPersonContext = pPersonContext;
  g_pPersonFSA = pPersonFSA;
  g_pKeyBlackList = pKeyBlackList;
  g_pEnglishDict = pEnglishDict;
  g_pEnglishWordList = pEnglishWordList;
  g_pEnglishUnigram = pEnglishUnigram;
  g_pEnglishPOS = pEnglishPOS;
  g_pEnglishIrre2Reg = pEnglishIrre2Reg;
  g_pEngNEDict = pEngNEDict;
  g_pEngNEPOS = pEngNEPOS;
  g_pUserDict = pUserDict;
  g_pFieldDict = pFieldDict;
  g_pFieldPOS = pFieldPOS;
  g_pGranDict = pGranDict;
  g_pGranPOS = pGranPOS;
  g_pSentiDict = pSentiDict;
  g_pSentiScore = pSentiScore;
}

void LexiconTableSet::TakeChanged() {
  pUserDict = g_pUserDict;
  pFieldDict = g_pFieldDict;
  pFieldPOS = g_pFieldPOS;
  pKeyBlackList = g_pKeyBlackList;
  pSentiDict = g_pSentiDict;
  pSentiScore = g_pSentiScore;
}

namespace {

template <typename T>
void Free(T*& p) {
  delete p;
  p = nullptr;
}

}  // namespace

void LexiconTableSet::FreeTables() {
  FreeChain();
  Free(pUserDict);
  Free(pFieldDict);
  Free(pFieldPOS);
  Free(pGranDict);
  Free(pGranPOS);
  Free(pSentiDict);
  Free(pSentiScore);
}

void LexiconTableSet::FreeChain() {
  Free(pCharset);
  Free(pCoreDict);
  Free(pUnigram);
  Free(pBiDict);
  Free(pCorePOS);
  Free(pPOSContext);
  if (ppPOSmap != nullptr) {
    for (int k = 0; k < 4; ++k) delete ppPOSmap[k];
    delete[] ppPOSmap;
    ppPOSmap = nullptr;
  }
  Free(pPersonRole);
  Free(pPersonContext);
  Free(pPersonFSA);
  Free(pKeyBlackList);
  Free(pEnglishDict);
  Free(pEnglishUnigram);
  Free(pEnglishPOS);
  Free(pEnglishWordList);
  Free(pEnglishIrre2Reg);
  Free(pEngNEDict);
  Free(pEngNEPOS);
}
