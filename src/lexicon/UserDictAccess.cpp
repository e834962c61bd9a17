#include "lexicon/UserDictAccess.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "base/DataDirs.h"
#include "base/Globals.h"
#include "dict/PDAT.h"
#include "dict/Trie.h"
#include "dict/WordList.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/ResultTypes.h"

CSpreadSharedMutex& UserDictMutex() {
  static CSpreadSharedMutex m;
  return m;
}

namespace {

// The lock of DictCallHold and DictTablesChange: a reader-writer lock that serves a waiting
// writer before new readers.
pthread_rwlock_t* CallLock() {
  static pthread_rwlock_t* p = [] {
    static pthread_rwlock_t lock;
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
    pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&lock, &attr);
    pthread_rwlockattr_destroy(&attr);
    return &lock;
  }();
  return p;
}

thread_local int t_nCallHolds = 0;  // DictCallHolds of this thread (only the outermost locks)

}  // namespace

DictCallHold::DictCallHold() {
  if (t_nCallHolds++ == 0) pthread_rwlock_rdlock(CallLock());
}
DictCallHold::~DictCallHold() {
  if (--t_nCallHolds == 0) pthread_rwlock_unlock(CallLock());
}
DictTablesChange::DictTablesChange() { pthread_rwlock_wrlock(CallLock()); }
DictTablesChange::~DictTablesChange() { pthread_rwlock_unlock(CallLock()); }

namespace {

thread_local const UserWordOverlay* t_pOverlay = nullptr;

bool IsTokenBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

size_t UserWordOverlay::AppendWordCodes(std::string_view sWord, std::vector<unsigned int>& vecCodes) {
  // As the trie takes the line "word n": 1024 bytes or more adds nothing.
  if (sWord.size() + 2 >= CTrie::kMaxLine) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sWord.data());
  size_t nBegin = 0;
  while (nBegin < sWord.size() && IsTokenBlank(bytes[nBegin])) ++nBegin;
  size_t nEnd = nBegin;
  while (nEnd < sWord.size() && !IsTokenBlank(bytes[nEnd])) ++nEnd;
  const size_t nBefore = vecCodes.size();
  for (size_t i = 0, len = 0; i < nEnd - nBegin; i += len) {
    vecCodes.push_back(CTrie::CharCode(bytes + nBegin, i, nEnd - nBegin, &len));
  }
  return vecCodes.size() - nBefore;
}

UserWordOverlay::UserWordOverlay(const std::vector<std::string_view>& vecWords) : m_pOuter(t_pOverlay) {
  std::vector<size_t> vecLens;
  vecLens.reserve(vecWords.size());
  for (const std::string_view sWord : vecWords) vecLens.push_back(AppendWordCodes(sWord, m_vecCodes));
  // The codes stand in place from here on.
  std::vector<Codes> vecCodes;
  vecCodes.reserve(vecWords.size());
  size_t nBegin = 0;
  for (const size_t nLen : vecLens) {
    if (nLen > 0) vecCodes.push_back(Codes{m_vecCodes.data() + nBegin, static_cast<unsigned>(nLen)});
    nBegin += nLen;
  }
  Build(vecCodes);
}

UserWordOverlay::UserWordOverlay(const std::vector<Codes>& vecWords) : m_pOuter(t_pOverlay) { Build(vecWords); }

void UserWordOverlay::Build(const std::vector<Codes>& vecWords) {
  m_vecWords.reserve(vecWords.size());
  for (const Codes& word : vecWords) {
    const unsigned int c = word.pCodes[0];
    // A code is at most 0xFFFF: the bucket above it orders by bucket, then by code.
    const uint32_t nKey = (c % kFirstCodeBits) << 16 | c;
    const int nOrder = static_cast<int>(m_vecWords.size());
    m_vecWords.push_back(Word{word.pCodes, word.nLen, nOrder, nKey});
  }
  // By the bucket of the first code, then by the code; a word given twice (letter case aside)
  // finds the same length either way.
  std::sort(m_vecWords.begin(), m_vecWords.end(), [](const Word& a, const Word& b) { return a.nKey < b.nKey; });
  for (size_t k = 0; k < m_vecWords.size(); ++k) {
    const unsigned int c = m_vecWords[k].nKey >> 16;
    if ((m_firstCodes[c / 64] >> (c % 64) & 1u) != 0) continue;
    m_firstCodes[c / 64] |= uint64_t{1} << (c % 64);
    m_bucketStart[c] = static_cast<unsigned>(k);
  }
  t_pOverlay = this;
}

UserWordOverlay::~UserWordOverlay() { t_pOverlay = m_pOuter; }

const UserWordOverlay* UserWordOverlay::Current() { return t_pOverlay; }

int UserWordOverlay::MaxWord(const char* sLine, int* pIndex) const {
  *pIndex = -1;
  if (sLine == nullptr || *sLine == 0 || m_vecWords.empty()) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sLine);
  size_t nFirstLen = 0;
  const unsigned int nFirst = CTrie::CharCode(bytes, 0, SIZE_MAX, &nFirstLen);
  if (!HasBucket(nFirst % kFirstCodeBits)) return 0;
  return MaxWordFrom(bytes, nFirst, nFirstLen, pIndex);
}

int UserWordOverlay::MaxWordFrom(const unsigned char* bytes, unsigned int nFirst, size_t nFirstLen, int* pIndex) const {
  *pIndex = -1;
  const unsigned int nBucket = nFirst % kFirstCodeBits;
  // The words of the first code's bucket stand together, from its start.
  int nBest = 0;
  for (auto it = m_vecWords.begin() + m_bucketStart[nBucket];
       it != m_vecWords.end() && it->nKey >> 16 == nBucket; ++it) {
    if ((it->nKey & 0xFFFF) != nFirst) continue;
    const unsigned int* pCodes = it->pCodes;
    size_t i = nFirstLen;
    size_t k = 1;
    for (size_t len = 0; k < it->nLen && bytes[i] != 0; ++k, i += len) {
      if (CTrie::CharCode(bytes, i, SIZE_MAX, &len) != pCodes[k]) break;
    }
    if (k == it->nLen && static_cast<int>(i) > nBest) {
      nBest = static_cast<int>(i);
      *pIndex = it->nOrder;
    }
  }
  return nBest;
}

void UserWordOverlay::MergeFrom(const unsigned char* bytes, unsigned int nFirst, size_t nFirstLen, int nBound,
                                int& nUserLen, int& hUser, char* sUserPOS, size_t nPosSize) const {
  int nIndex = -1;
  const int n = MaxWordFrom(bytes, nFirst, nFirstLen, &nIndex);
  if (n <= nUserLen) return;
  nUserLen = n;
  hUser = nBound + nIndex;
  if (nPosSize > 1) {
    sUserPOS[0] = 'n';
    sUserPOS[1] = 0;
  } else if (nPosSize == 1) {
    sUserPOS[0] = 0;
  }
}

int UserDictMaxWord(const char* sLine, int* pHandle, char* sPos, size_t nPosSize) {
  if (nPosSize > 0) sPos[0] = 0;
  *pHandle = -1;
  UserDictReadGuard guard;
  if (g_pUserDict == nullptr) return 0;
  const int n = g_pUserDict->GetMaxWord(sLine, pHandle, sPos, nPosSize);
  return n > 0 ? n : 0;
}

bool UserDictHas(const char* sWord) {
  UserDictReadGuard guard;
  return g_pUserDict != nullptr && g_pUserDict->Find(sWord) >= 0;
}

bool UserDictExists() {
  UserDictReadGuard guard;
  return g_pUserDict != nullptr;
}

void UserDictHandOver(CTrie* p) {
  // Every processor's atom stage reads the global, so one store hands the dictionary to all of
  // them; it is made under the core mutex, as the core's other shared state.
  pthread_mutex_lock(&g_mutex);
  g_pUserDict = p;
  pthread_mutex_unlock(&g_mutex);
}

CTrie* UserDictForChange() {
  if (g_pUserDict != nullptr) return g_pUserDict;
  std::unique_ptr<CTrie> pTrie(new (std::nothrow) CTrie());
  if (pTrie == nullptr) return nullptr;
  if (!g_bUserDictFileRead && !g_sDataPath.empty()) {
    const std::string sPath = StateFileToRead(g_sDataPath, "UserDict.pdat");
    std::error_code ec;
    if (std::filesystem::exists(sPath, ec) && !pTrie->Load(sPath.c_str())) {
      SetLastErrorMessage("Cannot open user dictionary " + sPath +
                          ": no word is changed, so that a save cannot drop the words it holds");
      return nullptr;
    }
  }
  g_bUserDictFileRead = true;
  UserDictHandOver(pTrie.get());
  return pTrie.release();
}

int AddUserWordO(const char* sWord) {
  if (sWord == nullptr || *sWord == 0) return 0;
  // A name learned before (the common case on a long text) needs no writer section: the writer
  // waits for every reader slot and holds back the segmentation on every thread.
  if (UserDictHas(sWord)) return 0;
  UserDictWriteGuard guard;
  CTrie* pDict = UserDictForChange();
  if (pDict == nullptr || pDict->Find(sWord) >= 0) return 0;
  return pDict->AddTrie(sWord, false);
}

int UserDictAdd(const char* sWord) {
  UserDictWriteGuard guard;
  return g_pUserDict != nullptr && sWord != nullptr ? g_pUserDict->AddTrie(sWord, false) : 0;
}

int UserDictDelete(const char* sWord) {
  if (sWord == nullptr) return -1;
  UserDictWriteGuard guard;
  CTrie* pDict = UserDictForChange();
  return pDict != nullptr ? pDict->DelTrie(sWord) : -1;
}

const char* FieldDictPOS(int nHandle) {
  if (g_pFieldPOS == nullptr) return "";
  const char* s = g_pFieldPOS->GetWord(nHandle);
  return s != nullptr ? s : "";
}

namespace {

void ClearMatch(DictMatch& match) {
  // Field by field: this runs for every output word, and the tag texts are read up to their end only.
  match.nFieldLen = 0;
  match.hField = -1;
  match.bFieldBlank = false;
  match.sFieldPOS[0] = 0;
  match.nUserLen = 0;
  match.hUser = -1;
  match.sUserPOS[0] = 0;
}

}  // namespace

void OverlayMaxWords(const UserWordOverlay& overlay, const char* sLine, DictMatch& match) {
  ClearMatch(match);
  // No user dictionary: the overlay's handles start at 0.
  overlay.Merge(sLine, 0, match.nUserLen, match.hUser, match.sUserPOS, sizeof match.sUserPOS);
}

void DictMaxWords(const char* sLine, DictMatch& match) {
  ClearMatch(match);
  UserDictReadGuard guard;
  if (g_pFieldDict != nullptr) {
    match.nFieldLen = g_pFieldDict->GetMaxWord(sLine, &match.hField, &match.bFieldBlank);
    if (match.nFieldLen > 0) CopyTagName(match.sFieldPOS, FieldDictPOS(match.hField));
  }
  if (g_pUserDict != nullptr) {
    const int n = g_pUserDict->GetMaxWord(sLine, &match.hUser, match.sUserPOS, sizeof match.sUserPOS);
    match.nUserLen = n > 0 ? n : 0;
  }
  // Most places start no overlay word: the merge's bucket test alone answers them.
  if (t_pOverlay != nullptr) {
    const int nBound = g_pUserDict != nullptr ? g_pUserDict->GetLowerBound() : 0;
    t_pOverlay->Merge(sLine, nBound, match.nUserLen, match.hUser, match.sUserPOS, sizeof match.sUserPOS);
  }
}

bool FieldOrUserDictExists() { return LineDictsInUse() != LineDicts::kNone; }

LineDicts LineDictsInUse() {
  UserDictReadGuard guard;
  if (g_pFieldDict != nullptr || g_pUserDict != nullptr) return LineDicts::kShared;
  return t_pOverlay != nullptr && !t_pOverlay->Empty() ? LineDicts::kOverlayOnly : LineDicts::kNone;
}

bool FieldDictFind(const char* sWord, char* sPos, size_t nPosSize) {
  if (sPos != nullptr && nPosSize > 0) sPos[0] = 0;
  UserDictReadGuard guard;
  if (g_pFieldDict == nullptr || sWord == nullptr) return false;
  const int h = g_pFieldDict->Find(sWord);
  if (h < 0) return false;
  if (sPos != nullptr) {
    // Cut at a character boundary, as the record's tag field is.
    char sTag[40];
    CopyTagName(sTag, FieldDictPOS(h));
    const size_t n = std::min(std::strlen(sTag), nPosSize - 1);
    std::memcpy(sPos, sTag, n);
    sPos[n] = 0;
  }
  return true;
}

bool KeyBlackListHas(const char* sWord) {
  UserDictReadGuard guard;
  return g_pKeyBlackList != nullptr && sWord != nullptr && g_pKeyBlackList->Find(sWord) >= 0;
}

bool KeyPOSBlackListed(const std::string& sPOS) {
  UserDictReadGuard guard;
  return !g_pKeyPOSBlacklist.empty() && g_pKeyPOSBlacklist.find("#" + sPOS + "#") != std::string::npos;
}
