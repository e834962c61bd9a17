// Scans of the double-array dictionary along a text, and the word counting built on its
// counting mode.
//
// Every whole-text scan keeps one walk: where it started, the next-base and expected check of its
// last cell, and the pending match (the longest word end reached so far, or the walk's first
// character when no word end was reached yet).
#include "dict/PDAT.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "base/ReadFile.h"

namespace {

// Texts given without a length end at their NUL byte.
constexpr size_t kUnbounded = SIZE_MAX;

struct WalkState {
  size_t start = 0;
  int nextBase = 0;
  int check = -2;
  size_t pendLen = 0;   // 0 = nothing pending
  int pendHandle = -1;  // -1 = the pending unit is no word
  size_t firstLen = 0;  // byte length of the walk's first character

  void Reset(size_t at) {
    start = at;
    nextBase = 0;
    check = -2;
    pendLen = 0;
    pendHandle = -1;
    firstLen = 0;
  }

  enum Reached { kInner, kWordEnd, kLeaf };
  // Moves onto a cell reached with the character that ends at byte pos. A word end becomes the
  // pending match; an inner cell makes the first character pending while nothing else is.
  Reached Enter(const CPDAT::unit& s, const int32_t* handles, int cell, size_t pos) {
    check = cell;
    nextBase = s.base < 0 ? -s.base : s.base;
    if (s.base > 0) {
      if (pendLen == 0) pendLen = pos - start;
      return kInner;
    }
    pendLen = pos - start;
    pendHandle = handles[cell];
    return -s.base == cell ? kLeaf : kWordEnd;
  }
};

// Characters that never glue to a neighbouring ASCII run in maximum matching.
bool IsGlueStop(unsigned char c) { return c != 0 && std::strchr(" \t-_,.:/~#%^*()", c) != nullptr; }

bool IsBlankCode(int code) { return code == 32 || code == 9 || code == 13 || code == 10; }

// Grows a caller's realloc buffer to at least nCount elements.
template <typename T, typename Size>
bool GrowTo(T** pBuffer, Size* pCapacity, size_t nCount) {
  if (*pBuffer != nullptr && static_cast<size_t>(*pCapacity) >= nCount) return true;
  if (nCount > static_cast<size_t>(std::numeric_limits<Size>::max())) return false;
  void* grown = std::realloc(*pBuffer, nCount * sizeof(T));
  if (grown == nullptr) return false;
  *pBuffer = static_cast<T*>(grown);
  *pCapacity = static_cast<Size>(nCount);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Prefix scans

int CPDAT::GetWords(const char* sLine, unsigned int** vecHandle, unsigned int** vecPosition,
                    unsigned int* npMemorySize, unsigned int* npArrayCount, int nMinLength) const {
  if (npArrayCount != nullptr) *npArrayCount = 0;
  if (sLine == nullptr || vecHandle == nullptr || vecPosition == nullptr || npMemorySize == nullptr ||
      npArrayCount == nullptr) {
    return 0;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(sLine);
  int nextBase = 0;
  int check = -2;
  int longest = 0;
  size_t i = 0;
  while (p[i] != 0) {
    int clen;
    const int code = CodeAt(p + i, kUnbounded - i, &clen);
    const int cell = Step(nextBase, m_charset[code], check);
    if (cell < 0) break;
    i += static_cast<size_t>(clen);
    const unit& s = m_cells[cell];
    check = cell;
    nextBase = s.base < 0 ? -s.base : s.base;
    if (s.base > 0) continue;
    longest = static_cast<int>(i);
    if (longest > nMinLength) {
      if (*npArrayCount >= *npMemorySize) {
        // Both arrays grow together by 5 entries.
        const size_t wanted = static_cast<size_t>(*npMemorySize) + 5;
        unsigned int capacity = *npMemorySize;
        if (!GrowTo(vecHandle, &capacity, wanted)) break;
        capacity = *npMemorySize;
        if (!GrowTo(vecPosition, &capacity, wanted)) break;
        *npMemorySize = static_cast<unsigned int>(wanted);
      }
      (*vecHandle)[*npArrayCount] = static_cast<unsigned int>(m_handles[cell]);
      (*vecPosition)[*npArrayCount] = static_cast<unsigned int>(i);
      ++*npArrayCount;
    }
    if (-s.base == cell) break;  // no longer word below
  }
  return longest;
}

void CPDAT::PrefetchWords(const char* sLine) const {
  if (sLine == nullptr || sLine[0] == 0 || m_cells.empty() || m_charset.empty()) return;
  const auto* p = reinterpret_cast<const unsigned char*>(sLine);
  int clen;
  const int cell = Step(0, m_charset[CodeAt(p, kUnbounded, &clen)], -2);
  if (cell < 0 || p[clen] == 0) return;
  const unit& s = m_cells[cell];
  if (-s.base == cell) return;  // no longer word below
  int clen2;
  const int nId = m_charset[CodeAt(p + clen, kUnbounded - static_cast<size_t>(clen), &clen2)];
  const int nBase = s.base < 0 ? -s.base : s.base;
  if (nId < 0 || static_cast<unsigned>(nBase + nId) > static_cast<unsigned>(m_nLowerBound)) return;
  __builtin_prefetch(&m_cells[static_cast<size_t>(nBase + nId)]);
}

int CPDAT::GetMaxWord(const char* sLine, int* rtnHandle, bool* rtbBlankInculded) const {
  if (rtnHandle != nullptr) *rtnHandle = -1;
  if (rtbBlankInculded != nullptr) *rtbBlankInculded = false;
  if (sLine == nullptr) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(sLine);
  int nextBase = 0;
  int check = -2;
  int longest = 0;
  bool afterBlank = false;
  bool passedBlank = false;
  size_t i = 0;
  while (p[i] != 0) {
    int clen;
    int code = CodeAt(p + i, kUnbounded - i, &clen);
    if (IsBlankCode(code)) {
      if (afterBlank) {
        i += static_cast<size_t>(clen);  // a run of white space reads as one blank
        continue;
      }
      afterBlank = true;
      code = 32;
    } else {
      afterBlank = false;
    }
    const int cell = Step(nextBase, m_charset[code], check);
    if (cell < 0) break;
    i += static_cast<size_t>(clen);
    passedBlank = passedBlank || code == 32;
    const unit& s = m_cells[cell];
    check = cell;
    nextBase = s.base < 0 ? -s.base : s.base;
    if (s.base > 0) continue;
    longest = static_cast<int>(i);
    if (rtnHandle != nullptr) *rtnHandle = m_handles[cell];
    if (rtbBlankInculded != nullptr) *rtbBlankInculded = passedBlank;
    if (-s.base == cell) break;
  }
  return longest;
}

// ---------------------------------------------------------------------------------------------
// Forward maximum matching

int CPDAT::MMSegment(const char* sLine, int** pIDList, int* pIDListSize, char** sResult, int* pResultSize,
                     bool bSearchUsing, bool bInvalidStore, int nLengthLimit, char chSeperator) const {
  if (sResult == nullptr || pResultSize == nullptr) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(sLine != nullptr ? sLine : "");
  const size_t len = std::strlen(reinterpret_cast<const char*>(p));
  if (len > static_cast<size_t>(INT_MAX / 6) - 1) return 0;
  if (!GrowTo(sResult, pResultSize, 6 * len + 1)) return 0;
  int* ids = nullptr;
  if (pIDList != nullptr && pIDListSize != nullptr) {
    if (!GrowTo(pIDList, pIDListSize, len + 2)) {
      (*sResult)[0] = 0;
      return 0;
    }
    ids = *pIDList;
  }
  char* out = *sResult;
  size_t o = 0;
  int idCount = 0;
  auto writeUnit = [&](size_t from, size_t n, int handle) {
    std::memcpy(out + o, p + from, n);
    o += n;
    out[o++] = chSeperator;
    if (ids != nullptr && (bInvalidStore || handle >= 0)) ids[idCount++] = handle;
  };
  // A one-byte character unit takes the ASCII run that follows it.
  auto glueEnd = [&](size_t at, int clen, bool failing) {
    size_t end = at + static_cast<size_t>(clen);
    if (clen != 1 || IsGlueStop(p[at]) || (failing && p[at] >= 128)) return end;
    while (end < len && p[end] < 128 && !IsGlueStop(p[end])) ++end;
    return end;
  };

  const size_t limit = nLengthLimit > 0 ? static_cast<size_t>(nLengthLimit) : 0;
  WalkState w;
  size_t pos = 0;
  while (pos < len || (w.pendLen > 0 && w.start < len)) {
    if (w.pendLen > 0 && (pos >= len || (limit > 0 && pos > w.start + limit))) {
      writeUnit(w.start, w.pendLen, w.pendHandle);
      pos = w.start + w.pendLen;
      w.Reset(pos);
    }
    if (pos >= len) break;
    const size_t at = pos;
    int clen;
    const int code = CodeAt(p + pos, len - pos, &clen);
    pos += static_cast<size_t>(clen);
    const int id = m_charset[code];
    if (id < 0) {
      // A character of no word ends the walk; a shorter match leaves its tail to be scanned again.
      if (w.pendLen > 0) {
        writeUnit(w.start, w.pendLen, w.pendHandle);
        if (w.start + w.pendLen < at) {
          pos = w.start + w.pendLen;
          w.Reset(pos);
          continue;
        }
      }
      pos = glueEnd(at, clen, false);
      writeUnit(at, pos - at, -1);
      w.Reset(pos);
      continue;
    }
    const int cell = Step(w.nextBase, id, w.check);
    if (cell < 0) {
      if (w.pendLen == 0) {
        pos = glueEnd(at, clen, true);
        writeUnit(at, pos - at, -1);
      } else {
        writeUnit(w.start, w.pendLen, w.pendHandle);
        pos = w.start + w.pendLen;
      }
      w.Reset(pos);
      continue;
    }
    if (w.Enter(m_cells[cell], m_handles.data(), cell, pos) == WalkState::kLeaf) {
      writeUnit(w.start, w.pendLen, w.pendHandle);
      w.Reset(pos);
    }
  }
  out[o] = 0;
  return idCount;
}

bool CPDAT::GrowResult(size_t nBytes) {
  if (nBytes > static_cast<size_t>(INT_MAX)) return false;
  return GrowTo(&m_sResult, &m_nResultLen, nBytes);
}

const char* CPDAT::MMSegment(const char* sLine, int nLengthLimit, char chSeperator) {
  MMSegment(sLine, nullptr, nullptr, &m_sResult, &m_nResultLen, false, false, nLengthLimit, chSeperator);
  return m_sResult != nullptr ? m_sResult : "";
}

float CPDAT::FileSegment(const char* sSrcFilename, const char* sResultFile) {
  std::string text;
  if (sSrcFilename == nullptr || sResultFile == nullptr) return 0;
  if (ReadFile(sSrcFilename, text, 0, 0, true) == 0 || text.empty()) return 0;
  const std::clock_t begin = std::clock();
  std::string result = MMSegment(text.c_str(), -1, '\t');
  result += '\n';
  if (!WriteFileReplacing(sResultFile, result)) return 0;
  const double seconds = std::max(static_cast<double>(std::clock() - begin) / CLOCKS_PER_SEC, 1e-6);
  return static_cast<float>(static_cast<double>(text.size()) / 1000.0 / seconds);
}

// ---------------------------------------------------------------------------------------------
// Hit scans

const char* CPDAT::MMScan(const char* sLine, char** sResult, int* pResultSize, bool* p_bExist) const {
  if (p_bExist != nullptr) *p_bExist = false;
  const auto* p = reinterpret_cast<const unsigned char*>(sLine != nullptr ? sLine : "");
  const size_t len = std::strlen(reinterpret_cast<const char*>(p));
  char* out = nullptr;
  if (sResult != nullptr && pResultSize != nullptr) {
    if (len > static_cast<size_t>(INT_MAX / 3) - 1) return nullptr;
    if (*sResult == nullptr || static_cast<size_t>(*pResultSize) < 2 * len + 1) {
      if (!GrowTo(sResult, pResultSize, 3 * len + 1)) return nullptr;
    }
    out = *sResult;
    out[0] = 0;
  }
  size_t o = 0;
  bool stop = false;
  auto writeHit = [&](size_t from, size_t n, bool atEnd) {
    if (p_bExist != nullptr) {
      *p_bExist = true;
      stop = true;
      return;
    }
    if (out == nullptr) return;
    std::memcpy(out + o, p + from, n);
    o += n;
    if (!atEnd) out[o++] = ' ';
    out[o] = 0;
  };
  WalkState w;
  auto pendingValid = [&]() {
    return w.pendHandle >= 0 && IsValidString(reinterpret_cast<const char*>(p), static_cast<int>(w.start),
                                              static_cast<int>(w.start + w.pendLen), static_cast<int>(len));
  };
  size_t pos = 0;
  while (pos < len && !stop) {
    int clen;
    const int code = CodeAt(p + pos, len - pos, &clen);
    pos += static_cast<size_t>(clen);
    const int id = m_charset[code];
    if (id < 0) {
      if (pendingValid()) writeHit(w.start, w.pendLen, false);
      w.Reset(pos);
      continue;
    }
    const int cell = Step(w.nextBase, id, w.check);
    if (cell < 0) {
      if (pendingValid()) {
        writeHit(w.start, w.pendLen, false);
        pos = w.start + w.pendLen;
      } else if (w.pendLen > 0) {
        pos = w.start + w.pendLen;
      } else if (clen == 1) {
        while (pos < len && p[pos] < 128) ++pos;  // an unknown ASCII run is passed whole
      }
      w.Reset(pos);
      continue;
    }
    if (w.Enter(m_cells[cell], m_handles.data(), cell, pos) == WalkState::kLeaf && pendingValid()) {
      writeHit(w.start, w.pendLen, false);
      w.Reset(pos);
    }
  }
  if (!stop && pendingValid()) writeHit(w.start, w.pendLen, true);
  return sResult != nullptr ? *sResult : nullptr;
}

const char* CPDAT::MMScan(const char* sLine, bool* p_bExist) {
  return MMScan(sLine, &m_sResult, &m_nResultLen, p_bExist);
}

const char* CPDAT::MMFullScan(const char* sLine) {
  const auto* p = reinterpret_cast<const unsigned char*>(sLine != nullptr ? sLine : "");
  const size_t len = std::strlen(reinterpret_cast<const char*>(p));
  std::free(m_sResult);
  m_sResult = nullptr;
  m_nResultLen = 0;
  if (len > static_cast<size_t>(INT_MAX / 5) - 1 || !GrowResult(5 * len + 1)) return "";
  char* out = m_sResult;
  const size_t capacity = 5 * len;
  size_t o = 0;
  auto writeHit = [&](size_t from, size_t n, bool atEnd) {
    const size_t need = n + (atEnd ? 0 : 1);
    if (o + need > capacity) return;  // a hit that does not fit is dropped
    std::memcpy(out + o, p + from, n);
    o += n;
    if (!atEnd) out[o++] = ' ';
  };
  WalkState w;
  auto valid = [&](size_t from, size_t end) {
    return IsValidString(reinterpret_cast<const char*>(p), static_cast<int>(from), static_cast<int>(end),
                         static_cast<int>(len));
  };
  auto pendingValid = [&]() { return w.pendHandle >= 0 && valid(w.start, w.start + w.pendLen); };
  bool firstPass = true;
  size_t pos = 0;
  while (pos < len) {
    const size_t at = pos;
    int clen;
    const int code = CodeAt(p + pos, len - pos, &clen);
    pos += static_cast<size_t>(clen);
    if (at == w.start) w.firstLen = static_cast<size_t>(clen);
    const int id = m_charset[code];
    if (id < 0) {
      if (pendingValid()) writeHit(w.start, w.pendLen, false);
      w.Reset(pos);
      firstPass = true;
      continue;
    }
    const int cell = Step(w.nextBase, id, w.check);
    if (cell < 0) {
      // Every word end of a first pass was written when it was reached.
      if (w.pendLen > 0) {
        pos = w.start + w.firstLen;
      } else if (clen == 1 && pos < len && p[pos] == ' ') {
        ++pos;
      }
      w.Reset(pos);
      firstPass = true;
      continue;
    }
    const WalkState::Reached reached = w.Enter(m_cells[cell], m_handles.data(), cell, pos);
    if (reached == WalkState::kLeaf) {
      if (pendingValid()) writeHit(w.start, w.pendLen, false);
      pos = w.start + w.firstLen;
      w.Reset(pos);
      firstPass = true;
    } else if (reached == WalkState::kWordEnd && firstPass) {
      // The shortest word here; then walk again from the same start for its longest extension.
      if (pendingValid()) writeHit(w.start, w.pendLen, false);
      pos = w.start;
      w.Reset(pos);
      firstPass = false;
    }
  }
  if (pendingValid()) writeHit(w.start, w.pendLen, true);
  out[o] = 0;
  return m_sResult;
}

const char* CPDAT::MMScanPosition(const char* sLine, std::vector<_stTermPosition>& vstTermPosition,
                                  int nVorskMode) const {
  const auto* p = reinterpret_cast<const unsigned char*>(sLine != nullptr ? sLine : "");
  const size_t len = std::strlen(reinterpret_cast<const char*>(p));
  if (len > static_cast<size_t>(INT_MAX)) return nullptr;
  const bool overlapping = nVorskMode == 1;
  const bool boundaryTest = nVorskMode != 2;
  WalkState w;
  auto record = [&](bool test) {
    if (w.pendHandle < 0) return;
    if (test && boundaryTest &&
        !IsValidString(reinterpret_cast<const char*>(p), static_cast<int>(w.start),
                       static_cast<int>(w.start + w.pendLen), static_cast<int>(len))) {
      return;
    }
    _stTermPosition hit;
    hit.nHandle = w.pendHandle;
    hit.iStartPos = static_cast<int>(w.start);
    hit.nWordLen = static_cast<int>(w.pendLen);
    vstTermPosition.push_back(hit);
  };
  // Where the next walk starts once this one has ended with a hit (or with its first character).
  auto afterHit = [&]() { return overlapping ? w.start + w.firstLen : w.start + w.pendLen; };
  size_t pos = 0;
  while (pos < len) {
    const size_t at = pos;
    int clen;
    const int code = CodeAt(p + pos, len - pos, &clen);
    if (at == w.start) w.firstLen = static_cast<size_t>(clen);
    // Any character the dictionary holds may continue a walk (every GBK character, punctuation and
    // blanks of keywords included); one it does not hold ends it.
    pos += static_cast<size_t>(clen);
    const int id = m_charset[code];
    const int cell = id < 0 ? -1 : Step(w.nextBase, id, w.check);
    if (cell < 0) {
      if (w.pendHandle >= 0) {
        record(true);
        pos = afterHit();
      } else if ((id >= 0 || overlapping) && w.pendLen > 0) {
        // After the first-character unit. In scan mode 1 also when the character has no id: a
        // shorter word may start inside the walk that it ended.
        pos = w.start + w.pendLen;
      }
      w.Reset(pos);
      continue;
    }
    if (w.Enter(m_cells[cell], m_handles.data(), cell, pos) == WalkState::kLeaf) {
      record(true);
      pos = afterHit();
      w.Reset(pos);
      continue;
    }
    if (pos >= len) {
      // The walk ran into the end of the text inside the dictionary.
      record(true);
      pos = w.pendHandle >= 0 ? afterHit() : w.start + w.firstLen;
      w.Reset(pos);
    }
  }
  record(true);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Counting

size_t CPDAT::WordFreq(std::vector<std::string>& vecTerm) {
  ResetFreq();
  for (const std::string& term : vecTerm) AddWord(term.c_str(), true);
  return m_vecTermFreq.size();
}

void CPDAT::ResetFreq() {
  for (_stTermFreq& term : m_vecTermFreq) term.freq = 0;
}

std::vector<_stTermFreq>& CPDAT::GetTopWordVector() {
  // Stable, so that equal counts keep their order of first appearance.
  std::stable_sort(m_vecTermFreq.begin(), m_vecTermFreq.end());
  return m_vecTermFreq;
}

const char* CPDAT::GetTopWords(int nTopCount) {
  GetTopWordVector();
  m_sTopWords.clear();
  const size_t count = nTopCount < 0 ? m_vecTermFreq.size()
                                     : std::min(m_vecTermFreq.size(), static_cast<size_t>(nTopCount));
  // Earlier words of 4 bytes or more; a longer word containing one of them is left out. The
  // search only matches at character boundaries, so a GBK trail byte never starts a match.
  std::vector<const std::string*> earlier;
  auto containsEarlier = [&](const std::string& word) {
    for (const std::string* part : earlier) {
      for (size_t i = 0; i + part->size() <= word.size();) {
        if (word.compare(i, part->size(), *part) == 0) return true;
        const auto c = static_cast<unsigned char>(word[i]);
        i += (m_nMode != 1 && c >= 0x80 && i + 1 < word.size()) ? 2 : 1;
      }
    }
    return false;
  };
  char number[32];
  for (size_t k = 0; k < count; ++k) {
    const _stTermFreq& term = m_vecTermFreq[k];
    const bool skipped = term.word.size() > 4 && containsEarlier(term.word);
    if (!skipped) {
      std::snprintf(number, sizeof number, "/%d#", term.freq);
      m_sTopWords += term.word;
      m_sTopWords += number;
    }
    if (term.word.size() >= 4) earlier.push_back(&term.word);
  }
  return m_sTopWords.c_str();
}
