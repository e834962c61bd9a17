// The one loader of a data directory's tables: the core's start, the tools, the tests, the benches
// and the fuzz target load the tables that processors read through it. The core loads into the
// record it owns (LexiconTableSet) and installs it; the others load straight into the tables in use
// (the views of LexiconTables.h) and free them again with FreeProcessorTables.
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
  // Organisation role tables (nt.role, nt.ctx), optional: a directory without them loads, and a
  // table that does not load is left out (no organisation names are then joined).
  bool bOrganization = true;
  bool bKeyBlackList = false;    // optional keyword blacklist (KeyBlackList.pdat)
  // The English folder: required whole (the core's start), or optional (a directory built for the
  // Chinese road alone loads without it, and its word list and irregular-form map may be absent).
  bool bEnglishRequired = false;
  bool bEnglish = true;          // false: the English folder is not read at all
  // The core's start: every failure writes its error line(s) and sets the last-error text.
  bool bReport = false;
};

// The optional dictionaries that Configure.xml switches on (the core's start).
struct OptionalTablePlan {
  bool bUserDict = false;     // UserDict.pdat
  bool bFieldDict = false;    // FieldDict.pdat, and FieldDict.pos when bTagger
  bool bGranularity = false;  // GranDict.pdat, and GranDict.pos when bTagger
  bool bSentiment = false;    // sentiment.pdat with sentiment.ung (neither without the other)
  bool bTagger = true;
};

struct LexiconTableSet;

// Loads, in this order: charset.type, CoreDict.pdat and its class entries; CoreDict.unig and
// BiWord.big when bPath; CoreDict.pos, TAVRO.ctx and the tag maps (0, PKU_First, TAVRO_First, PKU) when
// bTagger; nr.role, nr.ctx, nr.fsa when bPerson; nt.role and nt.ctx when bOrganization (never
// fails); KeyBlackList.pdat when asked (never fails); the
// English tables when bEnglish. False at the first failure with its text in sError ("Cannot open file <path>",
// or the text of a missing class entry); whatever was loaded stays in tables (until
// FreeProcessorTables for the tables in use).
bool LoadTables(const std::string& sDataPath, const TableLoadPlan& plan, LexiconTableSet& tables, std::string& sError);
// The same into the tables in use (the views of LexiconTables.h), for the tools, tests and benches.
bool LoadTables(const std::string& sDataPath, const TableLoadPlan& plan, std::string& sError);
// Loads the optional dictionaries of the plan into tables. None of them fails the start: a file
// that does not load is reported (the last-error text, and a log line for the user and field
// dictionaries, an error line for the others) and left out; a sentiment dictionary without its
// score table is dropped.
void LoadOptionalTables(const std::string& sDataPath, const OptionalTablePlan& plan, LexiconTableSet& tables);
// The tools' plan: tagger, person and organisation tables by g_bPOSTagger, g_bNERPerson and
// g_bNEROrganization, map 0 sTagSet, the
// English folder optional, nothing reported.
bool LoadProcessorTables(const std::string& sDataPath, std::string& sError, const std::string& sTagSet = "TAVRO.map");
class CPDAT;

// Looks up the class entries of a core dictionary into gSent_StartID, gUnknown_m_ID, ...; false
// when one of the nine checked ones (the sentence markers and the unknown-word classes) is
// missing, with the first missing entry in sMissing. The one list of those entries.
bool FindClassEntries(const CPDAT& dict, std::string& sMissing);
// The same, with sError "The Core Dictionary has been destroyed! " on failure.
bool LookUpClassEntries(std::string& sError);
// Deletes the tables in use that LoadTables loads (not the optional dictionaries) and resets their
// views.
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
