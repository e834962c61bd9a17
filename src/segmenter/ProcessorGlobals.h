// Tables and switches the core loads once and every processor reads. The core's start fills them
// and its stop releases them; between the two they change only under the user-dictionary rules.
// (The user, field and English dictionaries are declared with the segmenter's stages.)
#pragma once

#include <string>

#include "SegGlobals.h"

class CCharset;
class CUnigram;
class CBigram;
class CPOS;
class CPOSmap;
class CContextStat;
class CFSA;
class CWordList;
class CIDMaps;
class CMainSystem;
class CCodeTran;

extern int g_nPosMap;                  // tag map (0..3) given to each new processor
extern unsigned int g_nCopyMemSize;    // slots of the processor table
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
extern bool g_bActive;
extern bool g_bInitStart;
extern CMainSystem** g_vecTAVRO;       // processor table; slot 0 is processor 0
extern CMainSystem* g_pTAVRO;          // processor 0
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
// Without one, the UTF-8 and BIG5 encodings are converted through iconv.
extern CCodeTran* g_pCodeTranslator;
extern bool g_bFinerSegCombined;       // long words are also given as finer sub-words
// Person names completed by the output stage (two characters and one) are added to the user
// dictionary while this is on.
extern bool g_bLearnPersonNames;
