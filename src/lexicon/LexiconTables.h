// Tables and switches the core loads once and every processor, the segmenter's stages and the
// analysis read. The core's start fills them and its stop releases them; between the two they
// change only under the user-dictionary rules.
#pragma once

#include <string>

class CPDAT;
class CTrie;
class CCharset;
class CUnigram;
class CBigram;
class CPOS;
class CPOSmap;
class CContextStat;
class CFSA;
class CWordList;
class CIDMaps;
class CCodeTran;

extern int g_nPosMap;                  // tag map (0..3) given to each new processor
extern CCharset* g_pCharset;
extern CPDAT* g_pCoreDict;
extern CUnigram* g_pUnigram;
extern CBigram* g_pBiDict;
extern CPDAT* g_pGranDict;
extern CPOS* g_pCorePOS;
extern CWordList* g_pFieldPOS;         // tag text per field-dictionary word
extern CPOS* g_pGranPOS;
extern CPOSmap** g_ppPOSmap;           // four output tag maps (allocated when tagging is on)
extern CContextStat* g_pPOSContext;
extern CPOS* g_pPersonRole;
extern CContextStat* g_pPersonContext;
extern CFSA* g_pPersonFSA;
// Organisation roles (nt.role, nt.ctx): optional; without them no organisation names are joined.
extern CPOS* g_pOrgRole;
extern CContextStat* g_pOrgContext;
extern CPDAT* g_pSentiDict;
extern CUnigram* g_pSentiScore;
extern CPDAT* g_pKeyBlackList;
extern std::string g_pKeyPOSBlacklist;
extern CWordList* g_pEnglishWordList;
extern CUnigram* g_pEnglishUnigram;
extern CPOS* g_pEnglishPOS;
extern CIDMaps* g_pEnglishIrre2Reg;
extern CPDAT* g_pEngNEDict;
extern CPOS* g_pEngNEPOS;
// Code translator between GBK and the callers' encoding (encodings 1 to 4); null for the others.
// Without one, the text of every encoding but -1 is GBK as it stands (processor/CallerText.h).
extern CCodeTran* g_pCodeTranslator;
extern bool g_bFinerSegCombined;       // long words are also given as finer sub-words
// Person names completed by the output stage (two characters and one) are added to the user
// dictionary while this is on.
extern bool g_bLearnPersonNames;

// Dictionaries that the segmenter's stages consult besides their own tables. The core sets them
// when it starts or replaces a dictionary; null means "not loaded". They are read while lines are
// processed and written only while no line is being processed.
extern CTrie* g_pUserDict;     // the user dictionary (priority words when g_bUserDictPrior is on)
// Whether g_pUserDict already holds the words of the saved UserDict.pdat (read at the start or
// before the first change), or a clean dropped them on purpose. Until then the first change reads
// the file, so that a save never drops words an earlier run saved.
extern bool g_bUserDictFileRead;
extern CPDAT* g_pFieldDict;    // the field dictionary (priority words when g_bUserDictPrior is on)
extern CPDAT* g_pEnglishDict;  // English words (a final period of a letter run that ends a word)

// The tables of a data directory as one record: what LoadTables loads (the required chain and the
// optional dictionaries that Configure.xml switches on). The core owns one record for as long as it
// is started, hands it to the processors it builds and installs it as the globals above, which are
// views of it: the segmenter's stages and the analysis read the views. A dictionary change of the
// core (user, field and blacklist dictionaries, the sentiment tables of a task library) replaces a
// table through its view; TakeChanged brings those back into the record before it is freed.
// A record copied from the views (Current) owns nothing: tests use it to set tables aside and put
// them back in one step.
struct LexiconTableSet {
  CCharset* pCharset = nullptr;
  CPDAT* pCoreDict = nullptr;
  CUnigram* pUnigram = nullptr;
  CBigram* pBiDict = nullptr;
  CPOS* pCorePOS = nullptr;
  CContextStat* pPOSContext = nullptr;
  CPOSmap** ppPOSmap = nullptr;
  CPOS* pPersonRole = nullptr;
  CContextStat* pPersonContext = nullptr;
  CFSA* pPersonFSA = nullptr;
  CPOS* pOrgRole = nullptr;
  CContextStat* pOrgContext = nullptr;
  CPDAT* pKeyBlackList = nullptr;
  CPDAT* pEnglishDict = nullptr;
  CWordList* pEnglishWordList = nullptr;
  CUnigram* pEnglishUnigram = nullptr;
  CPOS* pEnglishPOS = nullptr;
  CIDMaps* pEnglishIrre2Reg = nullptr;
  CPDAT* pEngNEDict = nullptr;
  CPOS* pEngNEPOS = nullptr;
  // The optional dictionaries.
  CTrie* pUserDict = nullptr;
  CPDAT* pFieldDict = nullptr;
  CWordList* pFieldPOS = nullptr;
  CPDAT* pGranDict = nullptr;
  CPOS* pGranPOS = nullptr;
  CPDAT* pSentiDict = nullptr;
  CUnigram* pSentiScore = nullptr;

  // The pointers of the tables in use.
  static LexiconTableSet Current();
  // Makes these the tables in use: sets every view (the record keeps them).
  void Install() const;
  // Takes into the record the tables that dictionary changes put in place of its own.
  void TakeChanged();
  // Deletes every table of the record and sets its pointers null (the views are left alone).
  void FreeTables();
  // The same for the tables of the required chain and the keyword blacklist only.
  void FreeChain();
};
