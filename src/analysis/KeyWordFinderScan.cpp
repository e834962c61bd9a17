// The two document scans of the keyword finder: word records of the Chinese path and terms of
// the English path. Both record occurrences, neighbours, sentences, extraction lists and the
// sentiment score.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/KeyWordDict.h"
#include "analysis/KeyWordFinder.h"
#include "base/Log.h"
#include "dict/PDAT.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/ResultTypes.h"
#include "lexicon/TagIds.h"
#include "lexicon/Unigram.h"
#include "lexicon/UserDictAccess.h"
#include "segmenter/EnglishParser.h"

namespace {

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

bool IsSentenceEndTag(int id) { return id == 81 || id == 82 || id == 88 || id == 89 || id == 90; }

// A record's span inside a text of nLen bytes; spans reaching outside it become empty at the end
// of the text (and so read as a blank).
void RecordSpan(const result_t& r, size_t nLen, size_t& nStart, size_t& nBytes) {
  if (r.start < 0 || r.length < 0 || static_cast<size_t>(r.start) > nLen ||
      static_cast<size_t>(r.length) > nLen - static_cast<size_t>(r.start)) {
    nStart = nLen;
    nBytes = 0;
    return;
  }
  nStart = static_cast<size_t>(r.start);
  nBytes = static_cast<size_t>(r.length);
}

}  // namespace

int CKeyWordFinder::GetWord(const char* sLine, int nCount, result_t* result, int i, char* pWord, int& nCurHandle) {
  nCurHandle = -1;
  std::string sWord;
  std::string sOrig;
  std::string sPOS;
  int nPOS = 0;
  int nWordId = -1;
  bool bOrig = false;
  if (m_bEnglishText) {
    if (m_pEnglishParser == nullptr || i < 0 || static_cast<size_t>(i) >= m_pEnglishParser->m_vecResult.size())
      return -1;
    const english_term_result& t = m_pEnglishParser->m_vecResult[static_cast<size_t>(i)];
    sWord = t.word;
    sOrig = t.original_word;
    bOrig = true;
    sPOS = t.sPOS;
    nPOS = static_cast<unsigned char>(t.iPOS);
    nWordId = t.word_ID;
    // The word index takes words below 1024 bytes; longer terms stand as the mark.
    if (sWord.size() >= kMaxIndexBytes) sWord = kSentEnd;
  } else {
    if (sLine == nullptr || result == nullptr || i < 0 || i >= nCount) return -1;
    if (sLine != m_pScanLine) {
      m_pScanLine = sLine;
      m_nScanLen = std::strlen(sLine);
    }
    const result_t& r = result[i];
    size_t nStart = 0;
    size_t nBytes = 0;
    RecordSpan(r, m_nScanLen, nStart, nBytes);
    if (nBytes <= kMaxWordBytes) {
      sWord.assign(sLine + nStart, nBytes);
    } else {
      sWord = kSentEnd;
    }
    char sTag[sizeof r.sPOS + 1];
    std::memcpy(sTag, r.sPOS, sizeof r.sPOS);
    sTag[sizeof r.sPOS] = 0;
    sPOS = sTag;
    nPOS = static_cast<unsigned char>(r.iPOS);
    nWordId = r.word_ID;
  }
  // Case and base form: a word capitalised at both ends (an acronym) stays as it is.
  if (!(sWord.size() >= 3 && IsCapital(sWord[0]) && IsCapital(sWord.back()))) {
    if (!sWord.empty() && IsCapital(sWord[0]) && sWord.find(' ') == std::string::npos) sWord[0] = static_cast<char>(sWord[0] + 32);
    // Only words starting with an ASCII byte can be English words.
    if (!sWord.empty() && static_cast<unsigned char>(sWord[0]) < 0x80) {
      sOrig = GetEngWordOrign(sWord.c_str());
    } else {
      sOrig = sWord;
    }
    bOrig = true;
  }
  if (!bOrig) sOrig = sWord;
  // Blank tokens (runs of blanks, tabs and line breaks, in any order) stand for the mark.
  if (sWord.find_first_not_of(" \t\r\n") == std::string::npos) {
    sWord = kSentEnd;
    sOrig = sWord;
    nPOS = 1;
    if (!m_bEnglishText && result != nullptr) result[i].iPOS = 1;
  }
  if (pWord != nullptr) std::memcpy(pWord, sWord.c_str(), sWord.size() + 1);

  int h = FindWord(sWord);
  if (h < 0) {
    _tWordAV rec(sWord.c_str(), sPOS.c_str(), nPOS, 1);
    rec.original_word = sOrig;
    if (sPOS.size() >= 2 && sPOS[0] == 'x') rec.is_stopword = true;
    if (m_bEnglishText) {
      const char c = sPOS.empty() ? 0 : sPOS[0];
      if ((c != 'n' && c != 'a' && c != 'v' && rec.weight < 1.0) || sPOS.compare(0, 2, "vs") == 0 ||
          sPOS.compare(0, 2, "vy") == 0)
        rec.is_stopword = true;
    }
    // The blacklists are read in reader sections: an import may replace them meanwhile.
    if (KeyBlackListHas(sWord.c_str())) rec.is_stopword = true;
    if (KeyPOSBlackListed(sPOS)) rec.is_stopword = true;
    if (!m_bEnglishText && !rec.is_stopword && nWordId >= 0 && m_pUnigram != nullptr) {
      const int f = m_pUnigram->GetFreq(nWordId);
      const char c = sPOS.empty() ? 0 : sPOS[0];
      if (f > m_nCnWordThreshold && ((sWord.size() == 2 && c != 'm' && c != 'q') || c == 'f')) rec.is_stopword = true;
    }
    const double p = kwdict::UniProb(sWord);
    if (p > 0) rec.weight -= p * std::log(p);
    h = AppendWord(rec);
    if (h < 0 || h >= static_cast<int>(m_vecWordAV.size())) return -1;
  }
  ++m_vecWordAV[static_cast<size_t>(h)].freq;
  nCurHandle = h;
  return h;
}

void CKeyWordFinder::StoreSentence(_tSentenceInfo& sent, const char* sLine, size_t nFrom, size_t nTo) {
  if (!m_bKeepText) {
    ++m_nSentencesNotKept;
    return;
  }
  sent.line.assign(sLine + nFrom, nTo - nFrom);
  for (char& c : sent.line) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  m_vecSentInfo.push_back(sent);
}

void CKeyWordFinder::ApplySentiment(const char* sWord, bool bLists, int nHandle) {
  if (!(m_nFuncRequired & KWF_SENTIMENT) || g_pSentiDict == nullptr || m_pPellanData == nullptr) return;
  const int s = g_pSentiDict->Find(sWord);
  if (s < 0 || g_pSentiScore == nullptr) return;
  const int score = g_pSentiScore->GetFreq(s);
  m_pPellanData->sentiment_score += score;
  if (bLists && (m_nFuncRequired & KWF_SENTI_WORD)) {
    if (score > 0) SetExtractName(9, nHandle, score);
    if (score < 0) SetExtractName(10, nHandle, score);
  }
}

void CKeyWordFinder::AddToExtractLists(int nHandle, int idx, int i, int nCount, bool bEnglish) {
  const std::string& tag = m_vecWordAV[static_cast<size_t>(nHandle)].pos;
  bool bGWord = false;
  if ((m_nFuncRequired & KWF_G_WORD) && tag.size() >= 2 && tag[0] == 'g' && std::strchr("nwtar", tag[1]) != nullptr &&
      (idx <= 29 || i + 30 > nCount)) {
    SetExtractName(5, nHandle, 0);
    bGWord = true;
  }
  // The term scan tries the other lists only for words list 5 did not take; the record scan
  // tries list 12 in any case and the user lists when list 12 did not apply.
  if (bEnglish && bGWord) return;
  // Time words by tag id: the tag's text may merely begin with t (tel, a telephone number).
  if ((m_nFuncRequired & KWF_TIME_WORD) && m_vecWordAV[static_cast<size_t>(nHandle)].pos_id == TAG_TIME) {
    SetExtractName(12, nHandle, 0);
  } else if (m_pUserDefPos != nullptr && m_nFuncRequired != 0) {
    const int k = m_pUserDefPos->Find(tag.c_str());
    if (k != -1) SetExtractName(13 + k, nHandle, 0);
  }
}

int CKeyWordFinder::BeginText(const char* sLine, size_t nLen) {
  if (m_bKeepText || (m_nFuncRequired & (KWF_AUTHOR | KWF_PERSON))) {
    if (m_sText.size() > kMaxTextBytes) m_sText.clear();
    m_sText.append(sLine, nLen);
    m_sText += ' ';
  }
  if (m_vecWordIDList.size() > kMaxPositions) {
    char buf[256];
    // "处理的词总数%zd，超过%d,训练不再继续" (GBK)
    std::snprintf(buf, sizeof buf,
                  "\xB4\xA6\xC0\xED\xB5\xC4\xB4\xCA\xD7\xDC\xCA\xFD%zd\xA3\xAC\xB3\xAC\xB9\xFD%d,"
                  "\xD1\xB5\xC1\xB7\xB2\xBB\xD4\xD9\xBC\xCC\xD0\xF8",
                  m_vecWordIDList.size(), static_cast<int>(kMaxPositions));
    WriteError(buf);
    return kLimitReached;
  }
  const int nEnd = EnterSentEnd();
  if (nEnd >= 0) ++m_vecWordAV[static_cast<size_t>(nEnd)].freq;
  return nEnd;
}

void CKeyWordFinder::StoreTail(_tSentenceInfo& sent, const char* sLine, size_t nLen, size_t nSentStart, bool bEndsWithMark) {
  sent.end_pos = static_cast<int>(m_vecWordIDList.size()) - 1;
  long long nTail = static_cast<long long>(nLen) - static_cast<long long>(nSentStart);
  if (bEndsWithMark) --nTail;
  if (nTail > 1) {
    sent.length = static_cast<int>(nTail);
    StoreSentence(sent, sLine, nSentStart, nSentStart + static_cast<size_t>(nTail));
  }
}

void CKeyWordFinder::CloseSentence(_tSentenceInfo& sent, const char* sLine, int idx, size_t& nSentStart, size_t nRecEnd,
                                   int nMinLength) {
  sent.end_pos = idx;
  sent.length = static_cast<int>(nRecEnd > nSentStart ? nRecEnd - nSentStart : 0);
  if (sent.length > nMinLength) StoreSentence(sent, sLine, nSentStart, nRecEnd);
  sent = _tSentenceInfo();
  sent.start_pos = idx + 1;
  nSentStart = nRecEnd;
}

void CKeyWordFinder::RecordPosition(const char* sLine, int nCount, result_t* result, int i, int idx, int prev, int cur) {
  // The term scan (no records) keeps lists 9 and 10 out and tries the later lists only for
  // words list 5 did not take.
  const bool bEnglish = result == nullptr;
  AddToExtractLists(cur, idx, i, nCount, bEnglish);
  ApplySentiment(m_vecWordAV[static_cast<size_t>(cur)].word.c_str(), !bEnglish, cur);
  LinkNeighbours(sLine, nCount, result, i, idx, prev, cur);
}

void CKeyWordFinder::LinkNeighbours(const char* sLine, int nCount, result_t* result, int i, int idx, int prev, int cur) {
  if (!m_vecWordAV[static_cast<size_t>(prev)].is_stopword) {
    Add(cur, m_vecWordAV[static_cast<size_t>(prev)].vecRV);
    if (i + 1 < nCount && TagStartsNoCase(m_vecWordAV[static_cast<size_t>(cur)].pos, "wy")) {
      // The word after a "wy" word is counted here and again at its own turn.
      int next = -1;
      GetWord(sLine, nCount, result, i + 1, nullptr, next);
      if (next >= 0) Add(next, m_vecWordAV[static_cast<size_t>(prev)].vecRV);
    }
  }
  if (!m_vecWordAV[static_cast<size_t>(cur)].is_stopword) {
    Add(prev, m_vecWordAV[static_cast<size_t>(cur)].vecLV);
    if (i >= 3 && idx >= 3 && TagStartsNoCase(m_vecWordAV[static_cast<size_t>(prev)].pos, "wy"))
      Add(m_vecWordIDList[static_cast<size_t>(idx - 2)], m_vecWordAV[static_cast<size_t>(cur)].vecLV);
  }
}

void CKeyWordFinder::AttachClosingMark(_tSentenceInfo& sent, int idx, int nEnd, const char* sWord, size_t nRecEnd,
                                       size_t& nSentStart) {
  if (m_bKeepText ? m_vecSentInfo.empty() : m_nSentencesNotKept == 0) return;
  for (int p = sent.start_pos; p < idx; ++p) {
    if (m_vecWordIDList[static_cast<size_t>(p)] != nEnd) return;
  }
  if (m_bKeepText) {
    _tSentenceInfo& last = m_vecSentInfo.back();
    last.end_pos = idx;
    last.line += sWord;
    last.length = static_cast<int>(last.line.size());
  }
  sent.start_pos = idx + 1;
  nSentStart = nRecEnd;
}

void CKeyWordFinder::StartSentences(SentenceScan& st, int nEnd) const {
  st = SentenceScan();
  st.nEnd = nEnd;
  st.prev = nEnd;
  st.nFirstPosition = m_vecWordIDList.size();
  // Positions run on over the texts of a document, so each text's first sentence starts at the
  // first position of that text.
  st.sent.start_pos = static_cast<int>(m_vecWordIDList.size());
}

void CKeyWordFinder::ScanSentences(SentenceScan& st, const char* sLine, size_t nLen, int nCount, result_t* result,
                                   int nFrom, int nTo) {
  // Word records of the Chinese path, or (result null) the English parser's terms.
  const bool bRecords = result != nullptr;
  auto termAt = [this, result, bRecords](int i) -> const result_t& {
    return bRecords ? result[i] : m_pEnglishParser->m_vecResult[static_cast<size_t>(i)];
  };
  const int nEnd = st.nEnd;
  char sWord[kMaxWordBytes + 2];
  for (int i = nFrom; i < nTo; ++i) {
    int cur = -1;
    GetWord(sLine, nCount, result, i, bRecords ? sWord : nullptr, cur);
    if (cur < 0) continue;
    const result_t& term = termAt(i);
    size_t nStart = 0;
    size_t nBytes = 0;
    RecordSpan(term, nLen, nStart, nBytes);
    const size_t nRecEnd = nStart + nBytes;
    // Marks in a row stand as one; the record scan keeps a mark 10 bytes or more past the
    // sentence's start.
    if (st.prev == nEnd && cur == nEnd && (!bRecords || nRecEnd < st.nSentStart + 10)) {
      if (nRecEnd > st.nSentStart) st.nSentStart = nRecEnd;
      continue;
    }
    m_vecWordIDList.push_back(cur);
    const int idx = static_cast<int>(m_vecWordIDList.size()) - 1;
    const int nTag = static_cast<unsigned char>(term.iPOS);
    // A closing quote or bracket right after a sentence end belongs to that sentence.
    if (bRecords && nTag == TAG_PUNCT_CLOSE) AttachClosingMark(st.sent, idx, nEnd, sWord, nRecEnd, st.nSentStart);
    // A line end closes a sentence; among terms only where it stands as the mark.
    const bool bLineEnd = nBytes > 0 && (sLine[nStart] == '\r' || sLine[nStart] == '\n') && (bRecords || cur == nEnd);
    if (bLineEnd || IsSentenceEndTag(nTag))
      CloseSentence(st.sent, sLine, idx, st.nSentStart, nRecEnd, bRecords ? 6 : (cur != nEnd ? 1 : INT_MAX));
    RecordPosition(sLine, nCount, result, i, idx, st.prev, cur);
    st.prev = cur;
  }
}

void CKeyWordFinder::IndexPositions(size_t nFrom) {
  // Counted first, so that each list grows once per text (by at least half when it already had
  // room): a long text's lists hold no spare room, and no list is copied while a larger copy of
  // it is made.
  std::vector<int> vecCount(m_vecWordAV.size(), 0);
  for (size_t p = nFrom; p < m_vecWordIDList.size(); ++p) ++vecCount[static_cast<size_t>(m_vecWordIDList[p])];
  for (size_t h = 0; h < vecCount.size(); ++h) {
    if (vecCount[h] == 0) continue;
    std::vector<int>& list = m_vecWordAV[h].vecInvertList;
    const size_t nNeed = list.size() + static_cast<size_t>(vecCount[h]);
    if (nNeed > list.capacity()) list.reserve(list.empty() ? nNeed : std::max(nNeed, list.capacity() * 3 / 2));
  }
  for (size_t p = nFrom; p < m_vecWordIDList.size(); ++p)
    m_vecWordAV[static_cast<size_t>(m_vecWordIDList[p])].vecInvertList.push_back(static_cast<int>(p));
}

void CKeyWordFinder::EndSentences(SentenceScan& st, const char* sLine, size_t nLen, bool bRecords) {
  StoreTail(st.sent, sLine, nLen, st.nSentStart, st.prev == st.nEnd);
  IndexPositions(st.nFirstPosition);
  if (m_pPellanData == nullptr || m_vecWordIDList.empty()) return;
  if (!bRecords) {
    m_pPellanData->sentiment_score = static_cast<int>(
        std::trunc(m_pPellanData->sentiment_score * 200.0 / static_cast<double>(m_vecWordIDList.size())));
    return;
  }
  if (!(m_nFuncRequired & KWF_SENTIMENT)) return;
  const int old = m_pPellanData->sentiment_score;
  int s = static_cast<int>(std::trunc(old * 200.0 / static_cast<double>(m_vecWordIDList.size())));
  if (s == 0) {
    s = old > 0 ? 1 : (old < 0 ? -1 : 0);
  } else if (s > 100) {
    s = 100;
  } else if (s < -100) {
    s = -100;
  }
  m_pPellanData->sentiment_score = s;
}

size_t CKeyWordFinder::Scan(const char* sLine, int nCount, result_t* result) {
  m_bEnglishText = false;
  const size_t nLen = sLine != nullptr ? std::strlen(sLine) : 0;
  m_nDocLength += nLen;
  if (nCount <= 0 || result == nullptr || nLen == 0) return 0;
  m_pScanLine = sLine;
  m_nScanLen = nLen;
  const int nEnd = BeginText(sLine, nLen);
  if (nEnd == kLimitReached) return static_cast<size_t>(-1);
  if (nEnd < 0) return 0;
  SentenceScan st;
  StartSentences(st, nEnd);
  ScanSentences(st, sLine, nLen, nCount, result, 0, nCount);
  EndSentences(st, sLine, nLen, true);
  m_pScanLine = nullptr;
  return nLen;
}

namespace {

// Records a window keeps after the scanned ones: a word looks at the next record and at whether
// it is among the text's last 30.
const size_t kWindowAhead = 31;
// Scanned records a window keeps before the unscanned ones (a word past the text's third record
// looks back two positions), and the scanned records that make the window drop its front.
const size_t kWindowBehind = 3;
const size_t kWindowDrop = 4096;

}  // namespace

void CKeyWordFinder::BeginRecords(const char* sLine) {
  m_bEnglishText = false;
  m_pScanLine = sLine != nullptr ? sLine : "";
  m_nScanLen = std::strlen(m_pScanLine);
  m_nDocLength += m_nScanLen;
  m_vecWindow.clear();
  m_nWindowDone = 0;
  m_bRunStarted = false;
  m_nRunState = 0;
  // Room for a position every two bytes (a text of two-byte words), so that a long text's
  // positions are not copied to a larger array, with both held, as they grow.
  const size_t nNeed = m_vecWordIDList.size() + m_nScanLen / 2;
  if (nNeed > m_vecWordIDList.capacity()) m_vecWordIDList.reserve(std::max(nNeed, 2 * m_vecWordIDList.capacity()));
}

void CKeyWordFinder::AddRecords(const result_t* pRecords, size_t nCount) {
  if (nCount == 0 || pRecords == nullptr || m_nScanLen == 0 || m_nRunState != 0) return;
  if (!m_bRunStarted) {
    // The text is entered at its first record, as Scan enters only texts with records.
    m_bRunStarted = true;
    const int nEnd = BeginText(m_pScanLine, m_nScanLen);
    if (nEnd < 0) {
      m_nRunState = nEnd;
      return;
    }
    StartSentences(m_runScan, nEnd);
  }
  m_vecWindow.insert(m_vecWindow.end(), pRecords, pRecords + nCount);
  if (m_vecWindow.size() <= m_nWindowDone + kWindowAhead) return;
  const size_t nTo = m_vecWindow.size() - kWindowAhead;
  ScanSentences(m_runScan, m_pScanLine, m_nScanLen, static_cast<int>(m_vecWindow.size()), m_vecWindow.data(),
                static_cast<int>(m_nWindowDone), static_cast<int>(nTo));
  m_nWindowDone = nTo;
  if (m_nWindowDone >= kWindowDrop + kWindowBehind) {
    const size_t nDrop = m_nWindowDone - kWindowBehind;
    m_vecWindow.erase(m_vecWindow.begin(), m_vecWindow.begin() + static_cast<std::ptrdiff_t>(nDrop));
    m_nWindowDone = kWindowBehind;
  }
}

size_t CKeyWordFinder::EndRecords() {
  const char* sLine = m_pScanLine;
  const size_t nLen = m_nScanLen;
  size_t nResult = 0;
  if (m_nRunState == kLimitReached) {
    nResult = static_cast<size_t>(-1);
  } else if (m_bRunStarted && m_nRunState == 0) {
    ScanSentences(m_runScan, sLine, nLen, static_cast<int>(m_vecWindow.size()), m_vecWindow.data(),
                  static_cast<int>(m_nWindowDone), static_cast<int>(m_vecWindow.size()));
    EndSentences(m_runScan, sLine, nLen, true);
    nResult = nLen;
  }
  m_vecWindow.clear();
  m_vecWindow.shrink_to_fit();
  m_nWindowDone = 0;
  m_runScan = SentenceScan();
  m_bRunStarted = false;
  m_nRunState = 0;
  m_pScanLine = nullptr;
  return nResult;
}

size_t CKeyWordFinder::Scan(const char* sLine, CEnglish* pEnglishParser) {
  const size_t nLen = sLine != nullptr ? std::strlen(sLine) : 0;
  m_bEnglishText = true;
  m_pEnglishParser = pEnglishParser;
  if (pEnglishParser == nullptr || pEnglishParser->m_vecResult.empty() || nLen == 0) return 0;
  // English documents count their bytes too, so that summaries by rate work for them.
  m_nDocLength += nLen;
  const int nEnd = BeginText(sLine, nLen);
  if (nEnd == kLimitReached) return static_cast<size_t>(-1);
  if (nEnd < 0) return 0;
  const int nCount = static_cast<int>(pEnglishParser->m_vecResult.size());
  SentenceScan st;
  StartSentences(st, nEnd);
  ScanSentences(st, sLine, nLen, nCount, nullptr, 0, nCount);
  EndSentences(st, sLine, nLen, false);
  return 1;
}
