#include "lexicon/ProcessorTables.h"

#include <cstdio>
#include <new>

#include "base/Globals.h"
#include "dict/PDAT.h"
#include "lexicon/Bigram.h"
#include "lexicon/Charset.h"
#include "lexicon/ContextStat.h"
#include "lexicon/FSA.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/POS.h"
#include "lexicon/POSmap.h"
#include "lexicon/Unigram.h"

#include "dict/IDMaps.h"
#include "dict/WordList.h"

namespace {

template <typename T, typename... Args>
bool LoadTable(T*& pGlobal, const std::string& sPath, std::string& sError, Args... args) {
  T* p = new (std::nothrow) T();
  if (p == nullptr || !p->Load(sPath.c_str(), args...)) {
    delete p;
    sError = "Cannot open file " + sPath;
    return false;
  }
  pGlobal = p;
  return true;
}

template <typename T>
void Free(T*& p) {
  delete p;
  p = nullptr;
}

int FindEntry(const char* s) { return g_pCoreDict->Find(s); }

}  // namespace

bool LookUpClassEntries(std::string& sError) {
  if (g_pCoreDict == nullptr) {
    sError = "no core dictionary";
    return false;
  }
  gSent_StartID = FindEntry("\xCA\xBC##\xCA\xBC");   // 始##始
  gSent_EndID = FindEntry("\xC4\xA9##\xC4\xA9");     // 末##末
  gUnknown_x_ID = FindEntry("\xCE\xB4##\xB4\xAE");   // 未##串
  gUnknown_nr_ID = FindEntry("\xCE\xB4##\xC8\xCB");  // 未##人
  gUnknown_ns_ID = FindEntry("\xCE\xB4##\xB5\xD8");  // 未##地
  gUnknown_nt_ID = FindEntry("\xCE\xB4##\xCD\xC5");  // 未##团
  gUnknown_t_ID = FindEntry("\xCE\xB4##\xCA\xB1");   // 未##时
  gUnknown_m_ID = FindEntry("\xCE\xB4##\xCA\xFD");   // 未##数
  gUnknown_nz_ID = FindEntry("\xCE\xB4##\xD7\xA8");  // 未##专
  gQuatation_LD_ID = FindEntry("\xA1\xB0");
  gQuatation_RD_ID = FindEntry("\xA1\xB1");
  gQuatation_LS_ID = FindEntry("\xA1\xAE");
  gQuatation_RS_ID = FindEntry("\xA1\xAF");
  gPunctation_WP_ID = FindEntry("\xA1\xAA\xA1\xAA\xA1\xAA");
  gOneID = FindEntry("\xD2\xBB");  // 一
  if (gSent_StartID < 0 || gSent_EndID < 0 || gUnknown_nr_ID < 0 || gUnknown_m_ID < 0) {
    sError = "The Core Dictionary has been destroyed! ";
    return false;
  }
  return true;
}

bool LoadProcessorTables(const std::string& sDataPath, std::string& sError, const std::string& sTagSet) {
  const std::string d = sDataPath + "/";
  if (!LoadTable(g_pCharset, d + "charset.type", sError)) return false;
  if (!LoadTable(g_pCoreDict, d + "CoreDict.pdat", sError)) return false;
  if (!LookUpClassEntries(sError)) return false;
  if (!LoadTable(g_pUnigram, d + "CoreDict.unig", sError)) return false;
  g_pBiDict = new (std::nothrow) CBigram(true, 0);
  if (g_pBiDict == nullptr || !g_pBiDict->Load((d + "BiWord.big").c_str())) {
    Free(g_pBiDict);
    sError = "Cannot open file " + d + "BiWord.big";
    return false;
  }
  if (g_bPOSTagger) {
    if (!LoadTable(g_pCorePOS, d + "CoreDict.pos", sError)) return false;
    if (!LoadTable(g_pPOSContext, d + "TAVRO.ctx", sError, false)) return false;
    g_ppPOSmap = new (std::nothrow) CPOSmap*[4]();
    if (g_ppPOSmap == nullptr) return false;
    const std::string maps[4] = {sTagSet, "TAVRO_First.map", "PKU.map", "PKU_First.map"};
    for (int k = 0; k < 4; ++k) {
      if (!LoadTable(g_ppPOSmap[k], d + maps[k], sError)) return false;
    }
  }
  if (g_bNERPerson) {
    if (!LoadTable(g_pPersonRole, d + "nr.role", sError)) return false;
    if (!LoadTable(g_pPersonContext, d + "nr.ctx", sError, false)) return false;
    if (!LoadTable(g_pPersonFSA, d + "nr.fsa", sError)) return false;
  }
  const std::string e = d + "English/";
  // Data directories built for the Chinese road alone (the corpus harness) have no English folder.
  FILE* fp = std::fopen((e + "English.pdat").c_str(), "rb");
  if (fp == nullptr) return true;
  std::fclose(fp);
  if (!LoadTable(g_pEnglishDict, e + "English.pdat", sError)) return false;
  if (!LoadTable(g_pEnglishUnigram, e + "English.ung", sError)) return false;
  if (!LoadTable(g_pEnglishPOS, e + "English.pos", sError)) return false;
  // Optional until the data build writes them.
  std::string sIgnored;
  LoadTable(g_pEnglishWordList, e + "English.wordlist", sIgnored);
  LoadTable(g_pEnglishIrre2Reg, e + "Irrel2regular.map", sIgnored);
  if (!LoadTable(g_pEngNEDict, e + "ne.pdat", sError)) return false;
  if (!LoadTable(g_pEngNEPOS, e + "ne.pos", sError)) return false;
  return true;
}

void FreeProcessorTables() {
  Free(g_pCharset);
  Free(g_pCoreDict);
  Free(g_pUnigram);
  Free(g_pBiDict);
  Free(g_pCorePOS);
  Free(g_pPOSContext);
  if (g_ppPOSmap != nullptr) {
    for (int k = 0; k < 4; ++k) delete g_ppPOSmap[k];
    delete[] g_ppPOSmap;
    g_ppPOSmap = nullptr;
  }
  Free(g_pPersonRole);
  Free(g_pPersonContext);
  Free(g_pPersonFSA);
  Free(g_pEnglishDict);
  Free(g_pEnglishUnigram);
  Free(g_pEnglishPOS);
  Free(g_pEnglishWordList);
  Free(g_pEnglishIrre2Reg);
  Free(g_pEngNEDict);
  Free(g_pEngNEPOS);
}
