/*
 * Loads the lexicon tables of a data directory into a LexiconTableSet, in a fixed order that stops
 * at the first required failure. CLoader carries the plan, the set and the error text through the
 * steps, and each file goes through LoadTableInto, so a table's pointer is set only once that
 * table has loaded. The core dictionary must come before the class entries, whose handles go into
 * globals. The optional dictionaries take a separate path that reports a failure and carries on.
 */
#include "lexicon/ProcessorTables.h"

#include <cstdio>
#include <new>

#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "dict/IDMaps.h"
#include "dict/PDAT.h"
#include "dict/Trie.h"
#include "dict/WordList.h"
#include "lexicon/Bigram.h"
#include "lexicon/Charset.h"
#include "lexicon/ContextStat.h"
#include "lexicon/FSA.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/POS.h"
#include "lexicon/POSmap.h"
#include "lexicon/TagIds.h"
#include "lexicon/Unigram.h"

namespace {

const char kDestroyed[] = "The Core Dictionary has been destroyed! ";

// How the core's start tells a failed file.
enum LineKind {
  kErrorLine,      // one error line with the message
  kTwoErrorLines,  // two error lines: the prefix, then the path
};

// Takes the pointer by reference and nulls it, so the set is not left holding a deleted table. A
// null pointer is fine, since delete ignores it.
template <typename T>
void Free(T*& p) {
  delete p;
  p = nullptr;
}

// Holds references to the plan, the table set and the error string, so all three must outlive it;
// LoadTables keeps it on the stack for a single Load call.
class CLoader {
 public:
  CLoader(const TableLoadPlan& plan, LexiconTableSet& tables, std::string& sError)
      : m_plan(plan), m_t(tables), m_sError(sError) {}

  // A required table: a failure is "Cannot open file " + path, told by its kind.
  template <typename T, typename... Args>
  bool Require(T*& pGlobal, T* pFresh, const std::string& sPath, LineKind kind, Args... args) {
    // The extra args go to the table's Load after the path, such as the false given for the .ctx
    // files. pFresh is null when the nothrow new found no memory; that counts as a failed load and
    // is told as a file that cannot be opened.
    if (LoadTableInto(pGlobal, pFresh, sPath, args...)) return true;
    Fail("Cannot open file ", sPath, kind, true);
    return false;
  }

  // Tells a failure: sError always; with reporting, the error line(s) and, when bSetLast, the
  // last-error text.
  void Fail(const std::string& sPrefix, const std::string& sPath, LineKind kind, bool bSetLast) {
    const std::string sText = sPrefix + sPath;
    if (bSetLast) m_sError = sText;
    if (!m_plan.bReport) return;
    // LoadTableInto has already put the earlier last-error text back, so the text set here is the
    // one that stays.
    if (bSetLast) SetLastErrorMessage(sText);
    if (kind == kErrorLine) {
      WriteError(sText);
    } else {
      WriteError(sPrefix);
      WriteError(sPath);
    }
  }

  // Tag map k, and with bFullTagMaps the check that it names every tag id up to the sentence end.
  bool RequireMap(int k, const std::string& sPath, LineKind kind) {
    if (!Require(m_t.ppPOSmap[k], new (std::nothrow) CPOSmap(), sPath, kind)) return false;
    // Ids start at 0, so the count must be greater than TAG_SENTENCE_END for that id to have a
    // name: if the id were 10, 11 names would be needed. A map that fails this check has already
    // been stored in its slot and stays there.
    if (!m_plan.bFullTagMaps || m_t.ppPOSmap[k]->GetItemCount() > TAG_SENTENCE_END) return true;
    Fail("Tag map holds too few tag names ", sPath, kind, true);
    return false;
  }

  bool ClassEntries() {
    std::string sMissing;
    // Dereferences pCoreDict, so this step may run only after the core dictionary has loaded.
    if (FindClassEntries(*m_t.pCoreDict, sMissing)) return true;
    m_sError = kDestroyed;
    if (m_plan.bReport) {
      WriteError(kDestroyed);
      // The error line keeps its fixed text; the last-error text also names the missing entry.
      SetLastErrorMessage(std::string(kDestroyed) + "(no entry " + sMissing + ")");
    }
    return false;
  }

  bool English(const std::string& d) {
    const std::string e = d + "English/";
    if (!m_plan.bEnglishRequired) {
      // Data directories built for the Chinese road alone (the corpus harness) have no English folder.
      FILE* fp = std::fopen((e + "English.pdat").c_str(), "rb");
      // An absent English.pdat ends the step with success and nothing loaded. Once the file is
      // there, the dictionaries, unigram and tag tables below must load even in an optional
      // folder.
      if (fp == nullptr) return true;
      std::fclose(fp);
    }
    if (!Require(m_t.pEnglishDict, new (std::nothrow) CPDAT(0), e + "English.pdat", kErrorLine)) return false;
    if (m_plan.bEnglishRequired) {
      if (!Require(m_t.pEnglishWordList, new (std::nothrow) CWordList(false), e + "English.wordlist", kErrorLine)) {
        return false;
      }
    } else {
      // The result is dropped: a failed load leaves pEnglishWordList as it was, and the remaining
      // English tables are still tried.
      LoadTableInto(m_t.pEnglishWordList, new (std::nothrow) CWordList(false), e + "English.wordlist");
    }
    if (!Require(m_t.pEnglishUnigram, new (std::nothrow) CUnigram(-1), e + "English.ung", kErrorLine)) return false;
    if (!Require(m_t.pEnglishPOS, new (std::nothrow) CPOS(), e + "English.pos", kErrorLine)) return false;
    if (m_plan.bEnglishRequired) {
      if (!Require(m_t.pEnglishIrre2Reg, new (std::nothrow) CIDMaps(), e + "Irrel2regular.map", kErrorLine)) return false;
    } else {
      LoadTableInto(m_t.pEnglishIrre2Reg, new (std::nothrow) CIDMaps(), e + "Irrel2regular.map");
    }
    if (!Require(m_t.pEngNEDict, new (std::nothrow) CPDAT(0), e + "ne.pdat", kErrorLine)) return false;
    return Require(m_t.pEngNEPOS, new (std::nothrow) CPOS(), e + "ne.pos", kErrorLine);
  }

  // The organisation roles come as a pair: one without the other is dropped. A directory without
  // them (built before they existed) starts without a line about them.
  void OrganizationRoles(const std::string& d) {
    // Probed before loading because a table's Load writes error lines of its own, which a
    // directory without nt.role would otherwise cause.
    FILE* fp = std::fopen((d + "nt.role").c_str(), "rb");
    if (fp == nullptr) return;
    std::fclose(fp);
    if (!LoadTableInto(m_t.pOrgRole, new (std::nothrow) CPOS(), d + "nt.role")) return;
    // When the context table fails, the roles loaded just above are deleted again, which keeps the
    // pair whole.
    if (!LoadTableInto(m_t.pOrgContext, new (std::nothrow) CContextStat(), d + "nt.ctx", false)) Free(m_t.pOrgRole);
  }

  bool Load(const std::string& sDataPath) {
    const std::string d = sDataPath + "/";
    if (!Require(m_t.pCharset, new (std::nothrow) CCharset(), d + "charset.type", kErrorLine)) return false;
    if (!Require(m_t.pCoreDict, new (std::nothrow) CPDAT(0), d + "CoreDict.pdat", kErrorLine)) return false;
    if (!ClassEntries()) return false;
    if (m_plan.bPath) {
      if (!Require(m_t.pUnigram, new (std::nothrow) CUnigram(-1), d + "CoreDict.unig", kTwoErrorLines)) return false;
      if (!Require(m_t.pBiDict, new (std::nothrow) CBigram(true, 0), d + "BiWord.big", kErrorLine)) return false;
    }
    if (m_plan.bTagger) {
      if (!Require(m_t.pCorePOS, new (std::nothrow) CPOS(), d + "CoreDict.pos", kErrorLine)) return false;
      if (!Require(m_t.pPOSContext, new (std::nothrow) CContextStat(), d + "TAVRO.ctx", kErrorLine, false)) return false;
      // The trailing parentheses zero the four pointers, so a failure part way leaves null in the
      // slots not yet reached.
      m_t.ppPOSmap = new (std::nothrow) CPOSmap*[4]();
      if (m_t.ppPOSmap == nullptr) return false;
      // With data directory "data" and no path in the plan, this gives data/TAVRO.map.
      const std::string sTagSet = m_plan.sTagSetPath.empty() ? d + "TAVRO.map" : m_plan.sTagSetPath;
      // The slots are filled in the order 0, 3, 1, 2. The order decides which bad map is told
      // first, while the index decides where each one is kept.
      if (!RequireMap(0, sTagSet, kErrorLine)) return false;
      if (!RequireMap(3, d + "PKU_First.map", kTwoErrorLines)) return false;
      if (!RequireMap(1, d + "TAVRO_First.map", kErrorLine)) return false;
      if (!RequireMap(2, d + "PKU.map", kErrorLine)) return false;
    }
    if (m_plan.bPerson) {
      if (!Require(m_t.pPersonRole, new (std::nothrow) CPOS(), d + "nr.role", kErrorLine)) return false;
      if (!Require(m_t.pPersonContext, new (std::nothrow) CContextStat(), d + "nr.ctx", kErrorLine, false)) return false;
      if (!Require(m_t.pPersonFSA, new (std::nothrow) CFSA(), d + "nr.fsa", kErrorLine)) return false;
    }
    if (m_plan.bOrganization) OrganizationRoles(d);
    const std::string sBlackList = StateFileToRead(sDataPath, "KeyBlackList.pdat");
    if (m_plan.bKeyBlackList && !LoadTableInto(m_t.pKeyBlackList, new (std::nothrow) CPDAT(0), sBlackList)) {
      // The last argument is false because the load still succeeds: sError and the last-error text
      // stay as they were, and the two error lines appear only with bReport.
      Fail("Cannot open file ", sBlackList, kTwoErrorLines, false);
    }
    return !m_plan.bEnglish || English(d);
  }

 private:
  const TableLoadPlan& m_plan;
  LexiconTableSet& m_t;
  std::string& m_sError;
};

}  // namespace

// Every lookup runs even after one has failed, so all the id globals are rewritten on each call.
// Looking up a second dictionary therefore replaces the handles of the first, and a missing
// checked entry leaves a negative id behind.
bool FindClassEntries(const CPDAT& dict, std::string& sMissing) {
  sMissing.clear();
  auto checked = [&dict, &sMissing](const char* sEntry) {
    const int h = dict.Find(sEntry);
    // Keeps the first miss only: with both the place and the time entry missing, sMissing names
    // the place, which is looked up earlier.
    if (h < 0 && sMissing.empty()) sMissing = sEntry;
    return h;
  };
  gSent_StartID = checked("\xCA\xBC##\xCA\xBC");   // sentence start 始##始
  gSent_EndID = checked("\xC4\xA9##\xC4\xA9");     // sentence end 末##末
  gUnknown_x_ID = checked("\xCE\xB4##\xB4\xAE");   // string 未##串
  gUnknown_nr_ID = checked("\xCE\xB4##\xC8\xCB");  // person 未##人
  gUnknown_ns_ID = checked("\xCE\xB4##\xB5\xD8");  // place 未##地
  gUnknown_nt_ID = checked("\xCE\xB4##\xCD\xC5");  // organisation 未##团
  gUnknown_t_ID = checked("\xCE\xB4##\xCA\xB1");   // time 未##时
  gUnknown_m_ID = checked("\xCE\xB4##\xCA\xFD");   // number 未##数
  gUnknown_nz_ID = checked("\xCE\xB4##\xD7\xA8");  // other proper noun 未##专
  // These six go round the check, so a dictionary without them still passes; code that uses their
  // ids must allow for a negative one.
  gQuatation_LD_ID = dict.Find("\xA1\xB0");
  gQuatation_RD_ID = dict.Find("\xA1\xB1");
  gQuatation_LS_ID = dict.Find("\xA1\xAE");
  gQuatation_RS_ID = dict.Find("\xA1\xAF");
  gPunctation_WP_ID = dict.Find("\xA1\xAA\xA1\xAA\xA1\xAA");
  gOneID = dict.Find("\xD2\xBB");  // 一
  return sMissing.empty();
}

bool LookUpClassEntries(std::string& sError) {
  // Reads the global core dictionary, so the tables must be in use before this call. On success
  // sError is left untouched.
  if (g_pCoreDict == nullptr) {
    sError = "no core dictionary";
    return false;
  }
  std::string sMissing;
  if (FindClassEntries(*g_pCoreDict, sMissing)) return true;
  sError = kDestroyed;
  return false;
}

bool LoadTables(const std::string& sDataPath, const TableLoadPlan& plan, LexiconTableSet& tables, std::string& sError) {
  CLoader loader(plan, tables, sError);
  return loader.Load(sDataPath);
}

bool LoadTables(const std::string& sDataPath, const TableLoadPlan& plan, std::string& sError) {
  // Starts from the tables in use, so those the plan does not load are put back as they were.
  LexiconTableSet tables = LexiconTableSet::Current();
  const bool bLoaded = LoadTables(sDataPath, plan, tables, sError);
  // Installed after a failure too: the tables loaded before it would otherwise be lost with the
  // local set, and FreeProcessorTables could not delete them.
  tables.Install();
  return bLoaded;
}

void LoadOptionalTables(const std::string& sDataPath, const OptionalTablePlan& plan, LexiconTableSet& tables) {
  // Dictionaries the libraries write: the start folder's own copy first (DataDirs.h).
  auto d = [&sDataPath](const char* sName) { return StateFileToRead(sDataPath, sName); };
  // A dictionary that does not load is reported and left out; the start goes on without it.
  auto report = [](const char* sPrefix, const std::string& sPath, bool bErrorLine) {
    const std::string sText = sPrefix + sPath;
    SetLastErrorMessage(sText);
    if (bErrorLine) {
      WriteError(sText);
    } else {
      WriteLog(sText);
    }
  };
  if (plan.bUserDict && !LoadTableInto(tables.pUserDict, new (std::nothrow) CTrie(), d("UserDict.pdat"))) {
    report("Cannot open user dictionary ", d("UserDict.pdat"), false);
  }
  if (plan.bFieldDict) {
    if (!LoadTableInto(tables.pFieldDict, new (std::nothrow) CPDAT(0), d("FieldDict.pdat"))) {
      report("Cannot open field dictionary ", d("FieldDict.pdat"), false);
    }
    // Does not depend on the result above: the dictionary and its tag data load or fail
    // separately, each with its own report.
    if (plan.bTagger && !LoadTableInto(tables.pFieldPOS, new (std::nothrow) CWordList(false), d("FieldDict.pos"))) {
      report("Cannot open field dictionary POS data ", d("FieldDict.pos"), false);
    }
  }
  if (plan.bGranularity) {
    if (!LoadTableInto(tables.pGranDict, new (std::nothrow) CPDAT(0), d("GranDict.pdat"))) {
      report("Cannot open Granularity dictionary ", d("GranDict.pdat"), true);
    }
    if (plan.bTagger && !LoadTableInto(tables.pGranPOS, new (std::nothrow) CPOS(), d("GranDict.pos"))) {
      report("Cannot open Granularity dictionary POS data ", d("GranDict.pos"), true);
    }
  }
  if (plan.bSentiment) {
    if (!LoadTableInto(tables.pSentiDict, new (std::nothrow) CPDAT(0), d("sentiment.pdat"))) {
      report("Cannot open file ", d("sentiment.pdat"), true);
    }
    // The dictionary without its scores is of no use.
    if (!LoadTableInto(tables.pSentiScore, new (std::nothrow) CUnigram(-1), d("sentiment.ung"))) {
      report("Cannot open file ", d("sentiment.ung"), true);
      // pSentiDict may be null here when its own load failed as well; delete accepts that, and
      // both files have then been reported.
      delete tables.pSentiDict;
      tables.pSentiDict = nullptr;
    }
  }
}

bool LoadProcessorTables(const std::string& sDataPath, std::string& sError, const std::string& sTagSet) {
  TableLoadPlan plan;
  // The path is never empty here, so the fallback in CLoader::Load does not apply. The switches
  // below come from globals, which must be set before the call.
  plan.sTagSetPath = sDataPath + "/" + sTagSet;
  plan.bTagger = g_bPOSTagger;
  plan.bPerson = g_bNERPerson;
  plan.bOrganization = g_bNEROrganization;
  return LoadTables(sDataPath, plan, sError);
}

void FreeProcessorTables() {
  LexiconTableSet t = LexiconTableSet::Current();
  t.FreeChain();
  // Writes the set back after FreeChain, so that the global views do not go on pointing at deleted
  // tables.
  t.Install();
}
