#include "segmenter/PreProcess.h"

#include <cstdlib>
#include <cstring>

#include "base/Globals.h"
#include "dict/PDAT.h"
#include "dict/Trie.h"
#include "lexicon/Charset.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/UserDictAccess.h"
#include "text/CharClass.h"
#include "text/TextNormalize.h"

namespace {

// "月份": a month number takes the following 份 with the unit.
const char kMonthUnit[] = "\xD4\xC2";
const char kMonthShare[] = "\xB7\xDD";

// The character at a byte position of a line of nLen bytes: its length (0 at the end), code and
// class (-1 at the end or for a code without class).
struct CharAt {
  int len = 0;
  int code = -1;
  int cls = -1;
};

// The number text with full-width digits as ASCII digits, for the day and year tests and the
// value check: a number written ３１ is the same day as 31.
std::string FoldDigits(const char* sText, int nLen) {
  std::string s;
  s.reserve(static_cast<size_t>(nLen));
  for (int k = 0; k < nLen; k++) {
    const unsigned char c = static_cast<unsigned char>(sText[k]);
    if (c == 0xA3 && k + 1 < nLen && static_cast<unsigned char>(sText[k + 1]) >= 0xB0 &&
        static_cast<unsigned char>(sText[k + 1]) <= 0xB9) {
      s.push_back(static_cast<char>('0' + (static_cast<unsigned char>(sText[k + 1]) - 0xB0)));
      k++;
    } else {
      s.push_back(static_cast<char>(c));
      if (c >= 0x80 && k + 1 < nLen) s.push_back(sText[++k]);
    }
  }
  return s;
}

// One piece's scan over a line: the character at a position, the dictionary lookups, and the
// rule of each character class that makes an atom longer than its first character.
class CAtomScan {
 public:
  CAtomScan(const char* sLine, int nLen, const CCharset* pCharset, const CPDAT* pDict)
      : m_sLine(sLine), m_nLen(nLen), m_pCharset(pCharset), m_pDict(pDict) {}

  CharAt At(int pos) const {
    CharAt c;
    if (pos >= m_nLen) return c;
    c.len = static_cast<int>(Getchar(m_sLine + pos, &c.code));
    c.cls = m_pCharset != nullptr ? m_pCharset->GetType(c.code) : -1;
    return c;
  }
  int Find(const char* p, int n) const { return m_pDict != nullptr ? m_pDict->Find(p, static_cast<unsigned>(n)) : -1; }

  // Bytes of the longest field or user word at byte i (priority words), 0 when none.
  int PriorityWordLength(int i) const {
    int nMax = 0;
    int h = -1;
    bool bBlank = false;
    if (g_pFieldDict != nullptr) nMax = g_pFieldDict->GetMaxWord(m_sLine + i, &h, &bBlank);
    if (g_pUserDict != nullptr) {
      char sPos[40];
      const int nUser = g_pUserDict->GetMaxWord(m_sLine + i, &h, sPos, sizeof(sPos));
      if (nUser > nMax) nMax = nUser;
    }
    // The words of this thread's overlay stand beside the user dictionary's.
    if (const UserWordOverlay* pOverlay = UserWordOverlay::Current()) {
      const int nOverlay = pOverlay->MaxWord(m_sLine + i, &h);
      if (nOverlay > nMax) nMax = nOverlay;
    }
    return nMax;
  }

  // The atom whose first character (at atom.start) is `first`: its end, type and handle by the
  // character's class. bSentenceEnd: the piece ends after this atom (nAtoms atoms before it).
  void ClassAtom(word_t& atom, const CharAt& first, size_t nAtoms, bool& bSentenceEnd) {
    atom.end = atom.start + first.len;
    atom.type = static_cast<unsigned char>(first.cls);
    atom.handle = m_pDict != nullptr ? m_pDict->Find(first.code) : -1;
    switch (first.cls) {
      case C_PUNCT:
      case C_JOINER:
      case C_SENT_END:
        if (first.cls == C_SENT_END && nAtoms > 5) bSentenceEnd = true;
        Punctuation(atom, first);
        break;
      case C_DASH:
        DashRun(atom, first);
        break;
      case C_DIGIT:
      case C_WIDE_DIGIT:
      case C_DIGIT2:
        DigitRun(atom, first);
        break;
      case C_ONE_NUMBER:
        atom.handle = gUnknown_m_ID;
        break;
      case C_LETTER:
        LetterRun(atom);
        break;
      case C_NUMERAL:
      case C_NUM_UNIT:
      case C_BIG_UNIT:
        NumeralRun(atom, first);
        break;
      case C_APPROX:
        Approximation(atom);
        break;
      case C_BLANK:
        atom.handle = gSent_EndID;
        if (first.code != ' ' && first.code != '\t') bSentenceEnd = true;
        break;
      default:
        break;
    }
  }

  // A number atom followed by a time unit (hour, month, day, minute, o'clock, year) becomes a
  // time atom that takes the unit (and 份 after 月) when the number fits the unit. Minutes and
  // seconds (分, 秒) are a time only right after an hour or minute (３时１５分, ８点３０分,
  // ３分２０秒): alone they count points, marks or amounts (４２分 of a score, １５分钟), which the
  // corpus writes as a number and a measure word.
  void TimeUnit(word_t& atom, const word_t& prev) const {
    const CharAt unit = At(atom.end);
    const int v = unit.len > 0 ? At(atom.end + unit.len).cls : 0;
    const int u = unit.cls;
    if (u == C_MINUTE) {
      const int p = prev.end == atom.start && prev.end - prev.start > 2 ? At(prev.end - 2).cls : 0;
      if (p != C_HOUR && p != C_OCLOCK && p != C_MINUTE) return;
    }
    const std::string sNumber = FoldDigits(m_sLine + atom.start, atom.end - atom.start);
    const int nAtomLen = static_cast<int>(sNumber.size());
    const char* sText = sNumber.c_str();
    if (unit.len == 2 && (u == C_HOUR || u == C_MONTH || u == C_DAY || u == C_MINUTE || u == C_OCLOCK)) {
      const int nValue = std::atoi(sText);
      if (IsDayTime(sText, static_cast<unsigned>(nAtomLen)) && nValue < 60 && (u != C_DAY || nValue < 32) &&
          !(u == C_OCLOCK && v == C_TIME_BLOCK1) && !(u == C_MONTH && (v == C_TIME_BLOCK1 || v == C_TIME_BLOCK2))) {
        atom.end += 2;
        atom.handle = gUnknown_t_ID;
        if (std::memcmp(m_sLine + atom.end - 2, kMonthUnit, 2) == 0 && m_nLen - atom.end >= 2 &&
            std::memcmp(m_sLine + atom.end, kMonthShare, 2) == 0) {
          atom.end += 2;
        }
      }
    } else if (unit.len == 2 && u == C_YEAR && v != C_YEAR_BLOCK && IsYearTime(sText, nAtomLen)) {
      atom.end += 2;
      atom.handle = gUnknown_t_ID;
    }
  }

 private:
  // Quotes alternate between opening and closing; "^^ ... ^^" is one atom; ASCII punctuation takes
  // the handle of its dictionary form.
  void Punctuation(word_t& atom, const CharAt& first) {
    const int code = first.code;
    const int i = atom.start;
    if (first.cls != C_SENT_END && code == '\'') {
      atom.handle = m_bSingleQuote ? gQuatation_RS_ID : gQuatation_LS_ID;
      m_bSingleQuote = !m_bSingleQuote;
    } else if (first.cls != C_SENT_END && code == '"') {
      atom.handle = m_bDoubleQuote ? gQuatation_RD_ID : gQuatation_LD_ID;
      m_bDoubleQuote = !m_bDoubleQuote;
    } else if (first.cls != C_SENT_END && code == '^' && m_sLine[i + 1] == '^') {
      const char* pClose = std::strstr(m_sLine + i + 2, "^^");
      if (pClose != nullptr) {
        atom.end = static_cast<int>(pClose - m_sLine) + 2;
        atom.type = ATOM_CARET_SPAN;
      }
    } else if (code >= 0 && code < 128) {
      char sForm[4];
      if (Delimiter2DictFormat(static_cast<char>(code), sForm)) atom.handle = Find(sForm, static_cast<int>(std::strlen(sForm)));
    }
  }

  // A run of dash-like marks; two or more are the dash run entry.
  void DashRun(word_t& atom, const CharAt& first) const {
    CharAt next = At(atom.end);
    while (next.len > 0 && next.cls == C_DASH) {
      atom.end += next.len;
      next = At(atom.end);
    }
    if (atom.end - atom.start > first.len) atom.handle = gPunctation_WP_ID;
  }

  // Digits with joiners, units and (at the coarse granularity) letters: a number, or a letter
  // string once a letter other than O joined.
  void DigitRun(word_t& atom, const CharAt& first) const {
    bool bNumber = true;
    if (first.code != '=') {
      for (;;) {
        const CharAt next = At(atom.end);
        if (next.len == 0) break;
        const int c = next.cls;
        const bool bTake = (c == C_WIDE_DIGIT && first.cls != C_DIGIT2) || (c == C_DIGIT2 && first.cls != C_WIDE_DIGIT) ||
                           c == C_DIGIT || ((c == C_NUM_UNIT || c == C_BIG_UNIT) && bNumber) || c == C_JOINER ||
                           (g_nGranularity == 0 && c == C_LETTER);
        if (!bTake) break;
        if (g_nGranularity == 0 && c == C_LETTER && next.code != 'O' && next.code != 'o') bNumber = false;
        atom.end += next.len;
        if (c == C_BIG_UNIT && At(atom.end).cls == C_AFTER_BIG_UNIT) {
          atom.end -= next.len;  // 万岁: the big unit belongs to the word after it
          break;
        }
      }
    }
    if (bNumber) {
      atom.handle = gUnknown_m_ID;
    } else {
      atom.type = C_LETTER;
      atom.handle = gUnknown_x_ID;
    }
  }

  // Letters with joiners (and digits at the coarse granularity): a Latin string.
  void LetterRun(word_t& atom) const {
    const int i = atom.start;
    for (;;) {
      const CharAt next = At(atom.end);
      if (next.len == 0) break;
      const int c = next.cls;
      if (!(c == C_JOINER || c == C_LETTER ||
            (g_nGranularity == 0 && (c == C_DIGIT || c == C_WIDE_DIGIT || c == C_DIGIT2)))) {
        break;
      }
      atom.end += next.len;
    }
    // "etc." keeps its period only when the word without it is not an English word.
    if (atom.end - i > 1 && m_sLine[atom.end - 1] == '.' && g_pEnglishDict != nullptr &&
        g_pEnglishDict->Find(m_sLine + i, static_cast<unsigned>(atom.end - 1 - i)) >= 0) {
      atom.end--;
    }
    atom.handle = gUnknown_x_ID;
  }

  // Chinese numerals with units, joiners and dashes: a number, or a time when a joiner or dash
  // made it a range; some characters at the end are given back.
  void NumeralRun(word_t& atom, const CharAt& first) const {
    CharAt next = At(atom.end);
    if (first.cls == C_BIG_UNIT && next.cls == C_AFTER_BIG_UNIT) return;  // stays one character
    bool bNumber = !(next.cls == C_LETTER && next.code != 'O' && next.code != 'o');
    int nLastClass = -1;
    int nLastLen = 0;
    while (next.len > 0 &&
           (next.cls == C_NUMERAL || next.cls == C_NUM_UNIT || next.cls == C_JOINER || next.cls == C_DASH ||
            next.cls == C_BIG_UNIT || next.cls == C_MONTH || next.cls == C_HOUR || next.cls == C_GIVE_BACK ||
            next.code == 'O' || next.code == 'o' || next.code == '0')) {
      // A dictionary word of two characters ahead ends the numeral (bounded by the line).
      if (m_nLen - atom.end >= 4 && Find(m_sLine + atom.end, 4) >= 0) {
        bNumber = true;
        break;
      }
      atom.end += next.len;
      nLastClass = next.cls;
      nLastLen = next.len;
      next = At(atom.end);
      if (nLastClass == C_MONTH && next.cls == C_MONTH_NEXT) {
        atom.end += next.len;
        nLastClass = next.cls;
        nLastLen = next.len;
        next = At(atom.end);
        continue;
      }
      if (nLastClass == C_BIG_UNIT && next.cls == C_AFTER_BIG_UNIT) {
        atom.end -= nLastLen;
        nLastClass = -1;
        break;
      }
      if (nLastClass == C_MONTH) {
        atom.end -= nLastLen;
        nLastClass = -1;
        break;
      }
      if (nLastClass == C_JOINER || next.cls == C_DASH) bNumber = false;
    }
    if (nLastClass == C_GIVE_BACK || nLastClass == C_HOUR) atom.end -= nLastLen;
    if (bNumber) {
      atom.handle = gUnknown_m_ID;
      atom.type = C_NUMERAL;
    } else {
      atom.handle = gUnknown_t_ID;
    }
  }

  // An approximation mark followed by units: a number.
  void Approximation(word_t& atom) const {
    int pos = atom.end;
    int nLastClass = -1;
    for (CharAt next = At(pos); next.len > 0 && (next.cls == C_NUM_UNIT || next.cls == C_BIG_UNIT || next.cls == C_APPROX);
         next = At(pos)) {
      pos += next.len;
      nLastClass = next.cls;
    }
    if (nLastClass == C_NUM_UNIT || nLastClass == C_BIG_UNIT) {
      atom.end = pos;
      atom.handle = gUnknown_m_ID;
    }
  }

  const char* m_sLine;
  int m_nLen;
  const CCharset* m_pCharset;
  const CPDAT* m_pDict;
  bool m_bDoubleQuote = false;
  bool m_bSingleQuote = false;
};

}  // namespace

CPreProcess::CPreProcess(CCharset* pCharset, CPDAT* pCoreDict) : m_pCharset(pCharset), m_pCoreDict(pCoreDict) {
  m_pVecCandidateHandle = static_cast<unsigned int*>(std::malloc(m_nCadidateSize * sizeof(unsigned int)));
  m_pVecCandidatePosition = static_cast<unsigned int*>(std::malloc(m_nCadidateSize * sizeof(unsigned int)));
  if (m_pVecCandidateHandle == nullptr || m_pVecCandidatePosition == nullptr) m_nCadidateSize = 0;
}

CPreProcess::~CPreProcess() {
  std::free(m_pVecCandidateHandle);
  std::free(m_pVecCandidatePosition);
}

const char* CPreProcess::AtomSegment(const char* sLine, int nStart, int nLineLen) {
  // The line's length is measured once per line by callers that cut it into many pieces.
  const int nLen = nLineLen >= 0 ? nLineLen : static_cast<int>(std::strlen(sLine));
  CAtomScan scan(sLine, nLen, m_pCharset, m_pCoreDict);

  m_vecAtoms.clear();
  m_vecAtoms.reserve(static_cast<size_t>(nLen - nStart) + 2);
  word_t marker;
  marker.start = marker.end = nStart;
  marker.handle = gSent_StartID;
  marker.type = ATOM_SENT_BEGIN;
  m_vecAtoms.push_back(marker);

  bool bSentenceEnd = false;
  int i = nStart;
  while (i < nLen && !bSentenceEnd) {
    word_t atom;
    atom.start = i;
    const int nPriority = g_bUserDictPrior ? scan.PriorityWordLength(i) : 0;
    if (nPriority > 0) {
      atom.end = i + (nPriority < nLen - i ? nPriority : nLen - i);
      atom.handle = -1;
      atom.type = ATOM_PRIORITY_WORD;
    } else {
      scan.ClassAtom(atom, scan.At(i), m_vecAtoms.size(), bSentenceEnd);
    }

    word_t* pAtom = &atom;
    if (atom.handle == gUnknown_m_ID && gUnknown_m_ID >= 0) {
      word_t& prev = m_vecAtoms.back();
      if (m_vecAtoms.size() > 1 && (prev.type == C_PREFIX || prev.type == C_PREFIX2)) {
        // 第三, 初五: the prefix atom absorbs the number.
        prev.end = atom.end;
        prev.handle = atom.handle;
        pAtom = &prev;
      } else {
        scan.TimeUnit(atom, prev);
      }
    }
    i = atom.end;
    if ((pAtom->handle == gUnknown_t_ID || pAtom->handle == gUnknown_m_ID) && pAtom->handle >= 0) {
      const int h = scan.Find(sLine + pAtom->start, pAtom->end - pAtom->start);
      if (h >= 0) pAtom->handle = h;
    }
    if (pAtom == &atom) m_vecAtoms.push_back(atom);
  }
  marker.start = marker.end = i;
  marker.handle = gSent_EndID;
  marker.type = ATOM_SENT_END;
  m_vecAtoms.push_back(marker);
  m_pAtom = m_vecAtoms.data();
  m_nAtomSize = static_cast<int>(m_vecAtoms.size());
  return sLine + i;
}

bool CPreProcess::IsValidPosition(int nIndex, int nLen) const {
  const int nTarget = m_pAtom[nIndex].start + nLen;
  int k = nIndex + 1;
  while (k < m_nAtomSize && m_pAtom[k].end < nTarget) k++;
  return k < m_nAtomSize && m_pAtom[k].end == nTarget;
}

const char* CPreProcess::FullSegment(const char* sLine, int nStart, int nLineLen) {
  const char* pNext = AtomSegment(sLine, nStart, nLineLen);
  if (m_nAtomSize <= 2) return pNext;

  // Cells are counted from the piece's start (the start marker's position), so that the graph of
  // a piece deep inside a long line is as small as the piece.
  const int nBase = m_pAtom[0].end;
  const word_t& endMarker = m_pAtom[m_nAtomSize - 1];
  m_nGraphLength = endMarker.start - nBase + 2;
  m_vecCellFirst.assign(static_cast<size_t>(m_nGraphLength), -1);
  m_vecCounters.assign(static_cast<size_t>(m_nGraphLength), 0);
  m_vecGraphWords.clear();

  auto addCell = [&](int nCell, const word_t& w) {
    m_vecCellFirst[static_cast<size_t>(nCell)] = static_cast<int>(m_vecGraphWords.size());
    m_vecCounters[static_cast<size_t>(nCell)] = 1;
    m_vecGraphWords.push_back(w);
  };
  // Atoms whose dictionary words are looked up: not punctuation, blanks, times, Latin strings or
  // digit numbers.
  auto scanned = [&](const word_t& atom) {
    const int t = atom.type;
    return !(t == C_PUNCT || t == C_SENT_END || t == C_JOINER || t == C_DASH || t == C_BLANK ||
             atom.handle == gUnknown_t_ID || atom.handle == gUnknown_x_ID ||
             (atom.handle == gUnknown_m_ID && t != C_NUMERAL) || m_pCoreDict == nullptr || m_nCadidateSize == 0);
  };
  // The scans of the next few atoms are announced ahead, so that their dictionary reads overlap.
  constexpr int kAhead = 4;
  for (int a = 1; a < m_nAtomSize - 1 && a <= kAhead; a++) {
    if (scanned(m_pAtom[a])) m_pCoreDict->PrefetchWords(sLine + m_pAtom[a].start);
  }
  addCell(0, m_pAtom[0]);
  for (int a = 1; a < m_nAtomSize - 1; a++) {
    const word_t& atom = m_pAtom[a];
    const int nCell = atom.start - nBase + 1;
    addCell(nCell, atom);
    if (a + kAhead < m_nAtomSize - 1 && scanned(m_pAtom[a + kAhead])) {
      m_pCoreDict->PrefetchWords(sLine + m_pAtom[a + kAhead].start);
    }
    if (!scanned(atom)) continue;
    unsigned int nFound = 0;
    m_pCoreDict->GetWords(sLine + atom.start, &m_pVecCandidateHandle, &m_pVecCandidatePosition, &m_nCadidateSize,
                          &nFound, atom.end - atom.start);
    for (unsigned int c = 0; c < nFound; c++) {
      const int nWordLen = static_cast<int>(m_pVecCandidatePosition[c]);
      if (!IsValidPosition(a, nWordLen)) continue;
      word_t w;
      w.handle = static_cast<int>(m_pVecCandidateHandle[c]);
      w.start = atom.start;
      w.end = atom.start + nWordLen;
      w.type = atom.type;
      m_vecGraphWords.push_back(w);
      m_vecCounters[static_cast<size_t>(nCell)]++;
    }
  }
  addCell(m_nGraphLength - 1, endMarker);

  m_vecCells.assign(static_cast<size_t>(m_nGraphLength), nullptr);
  for (int c = 0; c < m_nGraphLength; c++) {
    const int nFirst = m_vecCellFirst[static_cast<size_t>(c)];
    if (nFirst >= 0) m_vecCells[static_cast<size_t>(c)] = &m_vecGraphWords[static_cast<size_t>(nFirst)];
  }
  m_pWordGraph = m_vecCells.data();
  m_pWordCounter = m_vecCounters.data();
  return pNext;
}

size_t CPreProcess::GetCharVector(const char* sLine, std::vector<std::string>& vecChar, bool bStopRemove) {
  vecChar.clear();
  if (sLine == nullptr) return 0;
  AtomSegment(sLine, 0);
  for (int a = 0; a < m_nAtomSize; a++) {
    const word_t& atom = m_pAtom[a];
    if (atom.type >= ATOM_SENT_BEGIN || atom.type == C_BLANK || (bStopRemove && atom.type <= C_ONE_NUMBER)) continue;
    vecChar.emplace_back(sLine + atom.start, static_cast<size_t>(atom.end - atom.start));
  }
  return vecChar.size();
}
