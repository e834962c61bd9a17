/*
 * Keeps the finder's word store and its extraction lists, which the scans fill and the rankings
 * read. A word's handle is its position in m_vecWordAV; m_index maps the case-folded word to that
 * handle, and m_vecIsWord caches dictionary answers under it, so the three must grow and be
 * emptied together. The constructor fixes the common-word thresholds and sizes the list record,
 * and the list writers then append "word#" entries within fixed bounds. A failed allocation of the
 * record leaves it null, and the list functions then do nothing.
 */
#include "analysis/KeyWordFinder.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "analysis/KeyWordDict.h"
#include "base/Log.h"
#include "base/StrToken.h"
#include "dict/PDAT.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/Unigram.h"
#include "lexicon/WordLookup.h"

const char* const CKeyWordFinder::kSentEnd = "\xC4\xA9##\xC4\xA9";  // 末##末

namespace kwdict {

bool IsWord(const std::string& sWord) { return IsDictWord(sWord.c_str()); }

double UniProb(const std::string& sWord) { return WordUniProb(sWord.c_str()); }

bool IsFreqAssociate(const std::string& sPrev, const std::string& sNext) {
  return WordsFreqAssociate(sPrev.c_str(), sNext.c_str());
}

}  // namespace kwdict

namespace {

// total x 10 / items in 64 bits, so large tables neither overflow nor turn the threshold negative
// (which would make every short word common); an empty table gives the largest threshold.
int CommonThreshold(const CUnigram* pUni) {
  // INT_MAX makes no word common, because GetWord asks for a frequency above the threshold. With a
  // table, a total of 50000 over 2000 items gives 250.
  if (pUni == nullptr || pUni->GetItemCount() <= 0) return INT_MAX;
  const long long t = static_cast<long long>(pUni->GetTotalFreq()) * 10 / pUni->GetItemCount();
  return t > INT_MAX ? INT_MAX : static_cast<int>(t);
}

}  // namespace

CKeyWordFinder::CKeyWordFinder(CUnigram* pUnigram, const char* sUserPosLists, unsigned int nFuncRequired)
    : m_nFuncRequired(nFuncRequired), m_pUnigram(pUnigram) {
  m_nCnWordThreshold = CommonThreshold(pUnigram);
  // The global English table is read once, here, so it has to be loaded before the finder is made;
  // otherwise this threshold stays at INT_MAX.
  m_nEnWordThreshold = CommonThreshold(g_pEnglishUnigram);
  int nNames = 0;
  if (sUserPosLists != nullptr && *sUserPosLists != 0) {
    // The tokenizer takes a writable buffer, so it works on a copy and the caller's string stays
    // untouched.
    std::string sCopy = sUserPosLists;
    CStrToken tok;
    m_pUserDefPos = new (std::nothrow) CPDAT(0);
    if (m_pUserDefPos != nullptr && m_pUserDefPos->AddWordInit()) {
      for (char* t = tok.GetToken(&sCopy[0], nullptr, "# \t\r"); t != nullptr; t = tok.GetToken(nullptr, nullptr, "# \t\r")) {
        if (*t == 0 || *t == '#') continue;
        // AddToExtractLists later looks a tag up in this dictionary and uses the number found, k,
        // as list 13 + k.
        m_pVecUserPosHandle.push_back(m_pUserDefPos->AddWord(t));
        ++nNames;
      }
      m_pUserDefPos->AddWordComplete();
    }
  }
  // Made even without user names, since the fixed lists and the sentiment score live in it too.
  // "nr#ns" passes 2, a name given twice counts twice.
  m_pPellanData = new (std::nothrow) _tPellanData(nNames);
}

CKeyWordFinder::~CKeyWordFinder() {
  delete m_pUserDefPos;
  delete m_pPellanData;
}

namespace {

// The index key: ASCII capitals lowered, two-byte characters left as they are.
std::string IndexKey(const std::string& sWord) {
  // A GBK trail byte can lie in the range of 'A' to 'Z', and lowering it would make a different
  // character, so pairs are stepped over whole. "Bank" becomes "bank"; a high byte at the very end
  // has no partner and is passed alone.
  std::string k = sWord;
  for (size_t i = 0; i < k.size();) {
    const unsigned char c = static_cast<unsigned char>(k[i]);
    if (c >= 0x80 && i + 1 < k.size()) {
      i += 2;
      continue;
    }
    if (c >= 'A' && c <= 'Z') k[i] = static_cast<char>(c + 32);
    ++i;
  }
  return k;
}

}  // namespace

int CKeyWordFinder::FindWord(const std::string& sWord) const {
  if (sWord.empty() || sWord.size() >= kMaxIndexBytes) return -1;
  const auto it = m_index.find(IndexKey(sWord));
  return it != m_index.end() ? it->second : -1;
}

int CKeyWordFinder::AppendWord(const _tWordAV& rec) {
  if (rec.word.empty() || rec.word.size() >= kMaxIndexBytes) return -1;
  // The handle is taken before the record is stored, so it equals the position push_back fills
  // next. If the key exists, the stored record and its spelling win: "bank" after "Bank" returns
  // the handle of "Bank" and drops rec.
  const auto ins = m_index.emplace(IndexKey(rec.word), static_cast<int>(m_vecWordAV.size()));
  if (!ins.second) return ins.first->second;
  m_vecWordAV.push_back(rec);
  return ins.first->second;
}

bool CKeyWordFinder::IsKnownWord(const std::string& sWord) {
  const int h = FindWord(sWord);
  // A word of the document is answered through the cache, by its stored spelling; other words cost
  // a lookup on each call.
  return h >= 0 ? IsDictWord(h) : kwdict::IsWord(sWord);
}

bool CKeyWordFinder::IsDictWord(int h) {
  if (h < 0 || static_cast<size_t>(h) >= m_vecWordAV.size()) return false;
  // Words may have been added since the last question, so the cache catches up first, with -1 for
  // not asked. The reference below must be taken after this, as resizing can move the storage.
  if (m_vecIsWord.size() < m_vecWordAV.size()) m_vecIsWord.resize(m_vecWordAV.size(), -1);
  signed char& known = m_vecIsWord[static_cast<size_t>(h)];
  if (known < 0) known = kwdict::IsWord(m_vecWordAV[static_cast<size_t>(h)].word) ? 1 : 0;
  return known == 1;
}

int CKeyWordFinder::EnterSentEnd() {
  int h = FindWord(kSentEnd);
  if (h >= 0) return h;
  _tWordAV rec(kSentEnd, "", 1, 1);
  // As a stopword the mark gathers no neighbours of its own in LinkNeighbours, though other words
  // may still record it as theirs.
  rec.is_stopword = true;
  return AppendWord(rec);
}

void CKeyWordFinder::Reset() {
  m_vecWordAV.clear();
  m_vecNewWordInfo.clear();
  m_vecSentInfo.clear();
  // AttachClosingMark reads this count as "a sentence came before", so a leftover would let a new
  // document's closing mark join a sentence of the old one.
  m_nSentencesNotKept = 0;
  m_vecWordIDList.clear();
  m_index.clear();
  m_vecIsWord.clear();
  m_nDocLength = 0;
}

void CKeyWordFinder::SetExtractName(int nType, int nCurHandle, int nScore) {
  if (m_pPellanData == nullptr || nCurHandle < 0 || nCurHandle >= static_cast<int>(m_vecWordAV.size())) return;
  char* list = m_pPellanData->GetElement(nType);
  if (list == nullptr) return;
  const _tWordAV& w = m_vecWordAV[static_cast<size_t>(nCurHandle)];
  // This is a substring test over the whole list, so a word inside a longer entry counts as
  // present: "Smith" is not added after "Smithson#".
  if (std::strstr(list, w.word.c_str()) != nullptr) return;
  const size_t nLen = std::strlen(list);
  // With 580 bytes in the list, a word of 8 and a tag of 2, the sum is 600 and the word is left
  // out.
  if (nLen + w.word.size() + w.pos.size() + 10 > 599) return;
  std::string sEntry = w.word;
  if (nType == 9 || nType == 10) sEntry += "/" + std::to_string(nScore);
  sEntry += '#';
  // The room test above counts the tag, not the score: the entry itself must fit too.
  if (nLen + sEntry.size() + 1 > m_pPellanData->Capacity(nType)) return;
  // The extra byte copies the terminator, which the next strlen over this list depends on.
  std::memcpy(list + nLen, sEntry.c_str(), sEntry.size() + 1);
}

void CKeyWordFinder::AppendToList(int nType, const std::string& sWord, bool bCheckRepeat) {
  char* list = m_pPellanData != nullptr ? m_pPellanData->GetElement(nType) : nullptr;
  if (list == nullptr) return;
  if (bCheckRepeat && std::strstr(list, sWord.c_str()) != nullptr) return;
  const size_t nLen = std::strlen(list);
  // Needs lists of at least 600 bytes: at 590 used and a word of 8 the sum is 599, which passes,
  // and '#' lands at 598 and the terminator at 599.
  if (nLen + sWord.size() + 1 > 599) return;
  std::memcpy(list + nLen, sWord.data(), sWord.size());
  list[nLen + sWord.size()] = '#';
  list[nLen + sWord.size() + 1] = 0;
}

const char* CKeyWordFinder::GetExtractElement(int nType) const {
  // The pointer leads to the live list inside the record, so later additions show through it and
  // it ends with the finder.
  return m_pPellanData != nullptr ? m_pPellanData->GetElement(nType) : nullptr;
}

bool CKeyWordFinder::IsExist(std::vector<_tWordAV>& vecWord, std::vector<_tWordAVWeight>& vecWordAVWeight,
                             int nCurIndex) {
  if (nCurIndex < 0 || nCurIndex >= static_cast<int>(vecWordAVWeight.size())) return false;
  // A negative index turns into a huge size_t here, so the one test against the size refuses it as
  // well.
  const size_t cur = static_cast<size_t>(vecWordAVWeight[static_cast<size_t>(nCurIndex)].index);
  if (cur >= vecWord.size()) return false;
  const char* sWord = vecWord[cur].word.c_str();
  for (int n = 0; n < nCurIndex; ++n) {
    const size_t k = static_cast<size_t>(vecWordAVWeight[static_cast<size_t>(n)].index);
    // Containment is compared by bytes, and an equal word counts. Earlier entries with an index
    // out of range are skipped.
    if (k < vecWord.size() && std::strstr(vecWord[k].word.c_str(), sWord) != nullptr) return true;
  }
  return false;
}

bool CKeyWordFinder::Export(std::vector<_tWordAV>& vecList, const char* sFilename) {
  FILE* fp = sFilename != nullptr ? std::fopen(sFilename, "w") : nullptr;
  if (fp == nullptr) {
    ReportError(std::string("Error open ") + (sFilename != nullptr ? sFilename : ""));
    return false;
  }
  // Neighbour handles refer to the finder's own words even when vecList is another list, such as
  // the new words; a handle out of range prints as an empty name.
  auto NameOf = [this](int h) -> const char* {
    return h >= 0 && h < static_cast<int>(m_vecWordAV.size()) ? m_vecWordAV[static_cast<size_t>(h)].word.c_str() : "";
  };
  int no = 1;
  for (const _tWordAV& w : vecList) {
    std::fprintf(fp,
                 "No:%d\tword=%s\tpos=%s\tfreq=%d\tLV=%zd\tRV=%zd\tis_stopword=%d\tunit_count=%d\tweight=%.2lf\nInverted "
                 "List(",
                 no++, w.word.c_str(), w.pos.c_str(), w.freq, w.vecLV.size(), w.vecRV.size(), w.is_stopword ? 1 : 0,
                 w.unit_count, w.weight);
    for (int p : w.vecInvertList) std::fprintf(fp, "%d,", p);
    std::fprintf(fp, ")\nLV(");
    for (const _word_freq& n : w.vecLV) std::fprintf(fp, "%s(%d),", NameOf(n.handle), n.freq);
    std::fprintf(fp, ")\nRV(");
    for (const _word_freq& n : w.vecRV) std::fprintf(fp, "%s(%d),", NameOf(n.handle), n.freq);
    std::fprintf(fp, ")\n");
  }
  std::fprintf(fp, ")\n Sentence Information:\n");
  no = 1;
  for (const _tSentenceInfo& s : m_vecSentInfo) {
    std::fprintf(fp, "No:%d\tline%s\nweight=%.2f\nwordid_list_size=%zd(", no++, s.line.c_str(), s.weight,
                 s.vecWordID.size());
    for (int h : s.vecWordID) std::fprintf(fp, "%d,", h);
    std::fprintf(fp, ")\n");
  }
  // The error flag has to be read before fclose ends the stream.
  const bool bOk = std::ferror(fp) == 0;
  // fclose stands first so that the file is closed even after a write error, and its result also
  // covers the last buffered bytes.
  return std::fclose(fp) == 0 && bOk;
}
