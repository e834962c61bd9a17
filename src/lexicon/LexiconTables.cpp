#include "lexicon/LexiconTables.h"

#include <cstring>

#include "lexicon/ResultTypes.h"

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
