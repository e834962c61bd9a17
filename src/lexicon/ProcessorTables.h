// The one loader of a data directory's tables: the core's start, the tools, the tests, the benches
// and the fuzz target load the tables that processors read through it, into the process-wide
// tables of LexiconTables.h, and free them again with FreeProcessorTables.
#pragma once

#include <string>

#include "base/Globals.h"

// What LoadTables loads and how it tells a failure.
struct TableLoadPlan {
  std::string sTagSetPath;       // tag map 0 (empty: <dir>/TAVRO.map)
  bool bPath = true;             // the path tables (CoreDict.unig, BiWord.big)
  bool bTagger = true;           // tag tables and the four tag maps
  // Each tag map must name every tag id the tables use (0 up to the sentence-end tag): an empty
  // or cut map would turn tags into the default name without a word (the core's start).
  bool bFullTagMaps = false;
  bool bPerson = true;           // person role tables and automaton
  bool bKeyBlackList = false;    // optional keyword blacklist (KeyBlackList.pdat)
  // The English folder: required whole (the core's start), or optional (a directory built for the
  // Chinese road alone loads without it, and its word list and irregular-form map may be absent).
  bool bEnglishRequired = false;
  bool bEnglish = true;          // false: the English folder is not read at all
  // The core's start: every failure writes its error line(s) and sets the last-error text.
  bool bReport = false;
};

// Loads, in this order: charset.type, CoreDict.pdat and its class entries; CoreDict.unig and
// BiWord.big when bPath; CoreDict.pos, TAVRO.ctx and the tag maps (0, PKU_First, TAVRO_First, PKU) when
// bTagger; nr.role, nr.ctx, nr.fsa when bPerson; KeyBlackList.pdat when asked (never fails); the
// English tables when bEnglish. False at the first failure with its text in sError ("Cannot open file <path>",
// or the text of a missing class entry); whatever was loaded stays until FreeProcessorTables.
bool LoadTables(const std::string& sDataPath, const TableLoadPlan& plan, std::string& sError);
// The tools' plan: tagger and person tables by g_bPOSTagger and g_bNERPerson, map 0 sTagSet, the
// English folder optional, nothing reported.
bool LoadProcessorTables(const std::string& sDataPath, std::string& sError, const std::string& sTagSet = "TAVRO.map");
class CPDAT;

// Looks up the class entries of a core dictionary into gSent_StartID, gUnknown_m_ID, ...; false
// when one of the nine checked ones (the sentence markers and the unknown-word classes) is
// missing, with the first missing entry in sMissing. The one list of those entries.
bool FindClassEntries(const CPDAT& dict, std::string& sMissing);
// The same, with sError "The Core Dictionary has been destroyed! " on failure.
bool LookUpClassEntries(std::string& sError);
// Deletes every table LoadTables loaded and resets its global.
void FreeProcessorTables();

// Loads a fresh table (pFresh, may be null) into its global pGlobal: true when it loaded, else the
// table is deleted and the global left alone. Tables report in their own error lines and set
// last-error texts of their own (some on success too); a loader's text follows its own rules, so
// the text from before the load is restored either way.
template <typename T, typename... Args>
bool LoadTableInto(T*& pGlobal, T* pFresh, const std::string& sPath, Args... args) {
  const std::string sBefore = GetLastErrorMessage();
  const bool bLoaded = pFresh != nullptr && pFresh->Load(sPath.c_str(), args...);
  SetLastErrorMessage(sBefore);
  if (!bLoaded) {
    delete pFresh;
    return false;
  }
  pGlobal = pFresh;
  return true;
}
