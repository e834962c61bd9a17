/*
 * Defines the shared table pointers and switches and moves whole sets of tables between the
 * globals and a record. Install copies a record out to the globals, Current copies the globals
 * into a new record, and TakeChanged copies back only those that a dictionary change may replace.
 * These three move pointers only. Tables are deleted by FreeTables and FreeChain, which go by the
 * record and not by the globals, so a record whose tables were replaced must pass through
 * TakeChanged first.
 */
#include "lexicon/LexiconTables.h"

#include <cstring>
#include <tuple>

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
CPOS* g_pOrgRole = nullptr;
CContextStat* g_pOrgContext = nullptr;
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

// Copies at most 39 bytes and a closing zero, stepping by whole characters so that a two-byte
// character is not cut in half. After 38 ASCII bytes a two-byte character would bring the length
// to 40, so the copy stops at 38. A null text gives an empty name.
void CopyTagName(char (&sPOS)[40], const char* sText) {
  size_t n = 0;
  if (sText) {
    const size_t len = std::strlen(sText);
    while (n < len) {
      // A high byte that ends the text has no partner and counts as one byte, so the step cannot
      // pass the end.
      const size_t c = (static_cast<unsigned char>(sText[n]) >= 0x80 && n + 1 < len) ? 2 : 1;
      if (n + c > sizeof(sPOS) - 1) break;
      n += c;
    }
    std::memcpy(sPOS, sText, n);
  }
  sPOS[n] = 0;
}

namespace {

// How a dictionary change treats a view: kLoaded tables change only with a new record; kChanged
// ones may be replaced through their view (TakeChanged brings them back); kUserDict is a kChanged
// table whose view is handed over under the user-dictionary lock, so it is read under that lock.
enum class ViewKind { kLoaded, kChanged, kUserDict };

// One table of the record and its view.
template <typename T>
struct TableView {
  T LexiconTableSet::*member;
  T* view;
  ViewKind kind;
};
// T is deduced from both arguments and must agree, so a field paired with a global of another
// table type does not compile. Two fields of the same type can still be swapped unnoticed.
template <typename T>
constexpr TableView<T> View(T LexiconTableSet::*member, T* view, ViewKind kind = ViewKind::kLoaded) {
  return {member, view, kind};
}

// Every table of the record with its view: Current, Install and TakeChanged walk this one list.
constexpr auto kTableViews = std::make_tuple(
    View(&LexiconTableSet::pCharset, &g_pCharset), View(&LexiconTableSet::pCoreDict, &g_pCoreDict),
    View(&LexiconTableSet::pUnigram, &g_pUnigram), View(&LexiconTableSet::pBiDict, &g_pBiDict),
    View(&LexiconTableSet::pCorePOS, &g_pCorePOS), View(&LexiconTableSet::pPOSContext, &g_pPOSContext),
    View(&LexiconTableSet::ppPOSmap, &g_ppPOSmap), View(&LexiconTableSet::pPersonRole, &g_pPersonRole),
    View(&LexiconTableSet::pPersonContext, &g_pPersonContext),
    View(&LexiconTableSet::pPersonFSA, &g_pPersonFSA), View(&LexiconTableSet::pOrgRole, &g_pOrgRole),
    View(&LexiconTableSet::pOrgContext, &g_pOrgContext),
    View(&LexiconTableSet::pKeyBlackList, &g_pKeyBlackList, ViewKind::kChanged),
    View(&LexiconTableSet::pEnglishDict, &g_pEnglishDict),
    View(&LexiconTableSet::pEnglishWordList, &g_pEnglishWordList),
    View(&LexiconTableSet::pEnglishUnigram, &g_pEnglishUnigram),
    View(&LexiconTableSet::pEnglishPOS, &g_pEnglishPOS),
    View(&LexiconTableSet::pEnglishIrre2Reg, &g_pEnglishIrre2Reg),
    View(&LexiconTableSet::pEngNEDict, &g_pEngNEDict), View(&LexiconTableSet::pEngNEPOS, &g_pEngNEPOS),
    View(&LexiconTableSet::pUserDict, &g_pUserDict, ViewKind::kUserDict),
    View(&LexiconTableSet::pFieldDict, &g_pFieldDict, ViewKind::kChanged),
    View(&LexiconTableSet::pFieldPOS, &g_pFieldPOS, ViewKind::kChanged),
    View(&LexiconTableSet::pGranDict, &g_pGranDict), View(&LexiconTableSet::pGranPOS, &g_pGranPOS),
    View(&LexiconTableSet::pSentiDict, &g_pSentiDict, ViewKind::kChanged),
    View(&LexiconTableSet::pSentiScore, &g_pSentiScore, ViewKind::kChanged));

template <typename Visit>
void ForEachTableView(Visit&& visit) {
  std::apply([&visit](const auto&... views) { (visit(views), ...); }, kTableViews);
}

}  // namespace

LexiconTableSet LexiconTableSet::Current() {
  LexiconTableSet t;
  ForEachTableView([&t](const auto& v) {
    if (v.kind == ViewKind::kUserDict) {
      // A user dictionary may be handed over (first word added) while processors are being built.
      UserDictReadGuard guard;
      // The lock covers the copying of this one pointer and is released before the next table is
      // visited.
      t.*v.member = *v.view;
    } else {
      t.*v.member = *v.view;
    }
  });
  return t;
}

void LexiconTableSet::Install() const {
  ForEachTableView([this](const auto& v) { *v.view = this->*v.member; });
}

void LexiconTableSet::TakeChanged() {
  ForEachTableView([this](const auto& v) {
    // For the kinds that may change, the view wins even when it is null, so a table already
    // dropped through its view does not stay in the record to be deleted again.
    if (v.kind != ViewKind::kLoaded) this->*v.member = *v.view;
  });
}

namespace {

// delete needs the full class to run its destructor, hence the table headers included above.
// Clearing the pointer makes a second call harmless for this record only: a copy of the record
// still holds the old address.
template <typename T>
void Free(T*& p) {
  delete p;
  p = nullptr;
}

}  // namespace

// Installing the record after this clears the globals too, since every field is null by then.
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
  // This is an array of four pointers, so each map is deleted before the array itself. Null
  // entries are harmless, but all four must have been set.
  if (ppPOSmap != nullptr) {
    for (int k = 0; k < 4; ++k) delete ppPOSmap[k];
    delete[] ppPOSmap;
    ppPOSmap = nullptr;
  }
  Free(pPersonRole);
  Free(pPersonContext);
  Free(pPersonFSA);
  Free(pOrgRole);
  Free(pOrgContext);
  Free(pKeyBlackList);
  Free(pEnglishDict);
  Free(pEnglishUnigram);
  Free(pEnglishPOS);
  Free(pEnglishWordList);
  Free(pEnglishIrre2Reg);
  Free(pEngNEDict);
  Free(pEngNEPOS);
}
