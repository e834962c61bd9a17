// The output rules: one left-to-right pass over the words of a line that applies the user and
// field dictionaries and the merge rules and writes the line's text and word records.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Globals.h"
#include "dict/PDAT.h"
#include "lexicon/Charset.h"
#include "lexicon/FSA.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/POS.h"
#include "lexicon/POSmap.h"
#include "lexicon/TagIds.h"
#include "lexicon/UserDictAccess.h"
#include "processor/MainSystem.h"
#include "segmenter/EnglishParser.h"
#include "segmenter/NumberString.h"
#include "text/TextNormalize.h"

namespace {

const int kMaxAtRun = 139;  // words an '@' run may take after the '@'

bool IsNumberType(unsigned char t) { return t == C_DIGIT || t == C_WIDE_DIGIT || t == C_DIGIT2; }

// A word of digits: a number class, but not a time word (１月, ２８日), which stands alone.
bool IsNumberWord(const word_t& w) { return IsNumberType(w.type) && (w.handle < 0 || w.handle != gUnknown_t_ID); }

bool IsClassHandle(int h) {
  return h >= 0 && (h == gUnknown_m_ID || h == gUnknown_x_ID || h == gUnknown_nr_ID || h == gUnknown_ns_ID ||
                    h == gUnknown_nt_ID || h == gUnknown_t_ID || h == gUnknown_nz_ID);
}

// A one-character word that may end a person name after a two-character name: its most frequent
// person role is a given-name character's (second of two, or single). The roles are there whenever
// person words are, tags or not, so the words never depend on whether tags were asked for.
bool IsNameEndWord(const word_t& w) {
  const POS_info* pBest = g_pPersonRole != nullptr && w.handle >= 0 ? g_pPersonRole->GetMaxPOS(w.handle) : nullptr;
  return pBest != nullptr && (pBest->POS_id == ROLE_GIVEN_SECOND || pBest->POS_id == ROLE_GIVEN_SINGLE);
}

const char kMiddleDot[] = "\xA1\xA4";  // ·

bool StartsWithDot(const char* pLine, const word_t& w) {
  return w.end - w.start >= 2 && std::memcmp(pLine + w.start, kMiddleDot, 2) == 0;
}
bool EndsWithDot(const char* pLine, const word_t& w) {
  return w.end - w.start >= 2 && std::memcmp(pLine + w.end - 2, kMiddleDot, 2) == 0;
}

// Words of a foreign name whose parts are joined by middle dots (于贝尔·韦德里纳, the dots at the end
// of a part, at the start of the next or words of their own), starting at word i: the count when
// the run holds a person word, starts and ends with a part and every word is Chinese text; else 0.
int DottedNameRun(const char* pLine, const word_t* pWords, int i, int nWordCount) {
  auto isText = [&](const word_t& x) {
    return x.end > x.start && static_cast<unsigned char>(pLine[x.start]) >= 0x80 &&
           (x.type == ATOM_PERSON || x.type == C_ORDINARY || StartsWithDot(pLine, x));
  };
  if (!isText(pWords[i]) || StartsWithDot(pLine, pWords[i])) return 0;
  bool bPerson = pWords[i].type == ATOM_PERSON;
  int nLast = i;  // the last word that ends a part
  for (int k = i + 1; k < nWordCount; ++k) {
    const word_t& prev = pWords[k - 1];
    const word_t& cur = pWords[k];
    if (cur.start != prev.end || !isText(cur)) break;
    if (!EndsWithDot(pLine, prev) && !StartsWithDot(pLine, cur)) break;
    bPerson = bPerson || cur.type == ATOM_PERSON;
    if (!EndsWithDot(pLine, cur)) nLast = k;
  }
  return bPerson && nLast > i ? nLast - i + 1 : 0;
}

// A punctuation word by its character class, whatever the tagger made of it.
bool IsPunctWord(const word_t& w) { return w.type >= C_PUNCT && w.type <= C_DASH; }

// The signs that continue a number run, by their text (an ASCII sign in its full-width form, as
// the atom stage looks it up), so that the words never depend on whether tags were asked for:
// percent and per-mille signs (first two), colons, arithmetic and unit signs.
const char kNumberRunSigns[] =
    "\xA3\xA5\xA1\xEB"                                  // ％ ‰
    "\xA3\xBA\xA1\xC3"                                  // ： ∶
    "\xA3\xAB\xA3\xAD\xA1\xC1\xA1\xC2\xA3\xBD\xA1\xC0\xA3\xAF"  // ＋ － × ÷ ＝ ± ／
    "\xA1\xAB\xA1\xE3\xA1\xE6\xA3\xBC\xA3\xBE";             // ～ ° ℃ ＜ ＞

// Index of a one-character word's sign in kNumberRunSigns (in characters); -1 for other words.
int NumberRunSign(const char* p, int len) {
  char sForm[4];
  if (len == 1) {
    if (!Delimiter2DictFormat(*p, sForm)) return -1;
    p = sForm;
  } else if (len != 2) {
    return -1;
  }
  for (size_t k = 0; k + 1 < sizeof kNumberRunSigns; k += 2) {
    if (p[0] == kNumberRunSigns[k] && p[1] == kNumberRunSigns[k + 1]) return static_cast<int>(k / 2);
  }
  return -1;
}

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A host name: two or more labels of letters, digits and '-' joined by dots, the last of two or
// more letters.
bool IsHostName(const std::string& s) {
  const size_t nDot = s.rfind('.');
  if (nDot == std::string::npos || nDot == 0 || s.size() - nDot < 3) return false;
  for (size_t k = nDot + 1; k < s.size(); ++k) {
    if (!((s[k] >= 'A' && s[k] <= 'Z') || (s[k] >= 'a' && s[k] <= 'z'))) return false;
  }
  char prev = '.';
  for (const char c : s) {
    if (c == '.' && (prev == '.' || prev == '-')) return false;
    if (!IsAsciiAlnum(c) && c != '-' && c != '.') return false;
    prev = c;
  }
  return true;
}

// The tag of an address written in ASCII: an e-mail address (local part, '@', host name), a URL
// (a scheme before "://", "www." before a host name, or a host name before a '/' path); 0 else.
unsigned char AddressTag(const std::string& s) {
  const size_t nAt = s.find('@');
  if (nAt != std::string::npos) {
    if (nAt == 0 || s.find('@', nAt + 1) != std::string::npos || !IsHostName(s.substr(nAt + 1))) return 0;
    for (size_t k = 0; k < nAt; ++k) {
      const char c = s[k];
      if (!IsAsciiAlnum(c) && c != '.' && c != '_' && c != '-' && c != '+' && c != '%') return 0;
    }
    return TAG_EMAIL;
  }
  const size_t nScheme = s.find("://");
  if (nScheme != std::string::npos) {
    if (nScheme == 0 || nScheme + 3 >= s.size()) return 0;
    for (size_t k = 0; k < nScheme; ++k) {
      if (!IsAsciiAlnum(s[k]) && s[k] != '+' && s[k] != '.' && s[k] != '-') return 0;
    }
    return TAG_URL;
  }
  const size_t nSlash = s.find('/');
  const std::string sHost = s.substr(0, nSlash == std::string::npos ? s.size() : nSlash);
  const std::string sHostOnly = sHost.substr(0, sHost.find(':'));
  const bool bWww = sHostOnly.size() > 4 && (sHostOnly.compare(0, 4, "www.") == 0 || sHostOnly.compare(0, 4, "WWW.") == 0);
  if (IsHostName(sHostOnly) && (bWww || nSlash != std::string::npos)) return TAG_URL;
  return 0;
}

// Bytes an address may be made of besides letters and digits.
bool IsAddressByte(char c) { return c != 0 && std::strchr("/\\_.@:-?=&%#~+", c) != nullptr; }

const double kWeightScale = -1000.0;  // a record's weight: this times the log of the word's probability
// Words longer than this (in bytes) are followed by their finer sub-words, each at most this long.
const int kFinerWordBytes = 6;
const char kFinerTag[] = "seg";       // tag text of a finer sub-word

}  // namespace

// The line the output rules walk, and the settings they write it with.
struct CMainSystem::OutputLine {
  const char* pLine;
  word_vector pWords;
  int nWordCount;
  int nStartLen;      // offset of the line in the text its records refer to
  bool bTagged;
  const CPOSmap* pMap;
  char cDelim;        // before a tag
  char cBound;        // after each word
  bool bDicts;        // the field or user dictionary is consulted
  // The line is looked up in this thread's overlay alone (no field or user dictionary when it
  // began, and no name learned on it since), else null.
  mutable const UserWordOverlay* pOverlayAlone;

  char FirstByte(int k) const { return pLine[pWords[k].start]; }
  // Where word k starts; the end of the line past the last word.
  int StartOf(int k) const { return k < nWordCount ? pWords[k].start : pWords[nWordCount - 1].end; }
};

// The word the rules are building at one position: how many words it takes, its length and record.
struct CMainSystem::OutputWord {
  result_t rec;
  int step = 1;
  int len = 0;
  bool bBlank = false;    // written in square brackets (it holds blanks)
  bool bDictWord = false;
  bool bDictTag = false;  // the tag text is the dictionary's
  char sDictPOS[40] = "";
};

namespace {

using OutputLine = CMainSystem::OutputLine;
using OutputWord = CMainSystem::OutputWord;

// 一 followed by a repeated one-character word (一 + 看 + 看): one numeral word.
bool RepeatAfterOne(const OutputLine& l, int i, OutputWord& o) {
  word_t* pWords = l.pWords;
  word_t& w = pWords[i];
  if (!(gOneID >= 0 && w.handle == gOneID && i + 2 < l.nWordCount &&
        pWords[i + 1].end - pWords[i + 1].start == 2 && pWords[i + 1].handle == pWords[i + 2].handle)) {
    return false;
  }
  o.step = 3;
  o.len = pWords[i + 2].end - w.start;
  w.handle = gUnknown_m_ID;
  if (l.bTagged) w.POS_id = TAG_NUMERAL;
  return true;
}

// '@' and the words after it up to punctuation, a sentence end or a blank.
bool AtRun(const OutputLine& l, int i, OutputWord& o) {
  if (l.FirstByte(i) != '@') return false;
  word_t* pWords = l.pWords;
  o.step = 1;
  while (i + o.step < l.nWordCount - 1 && o.step <= kMaxAtRun) {
    const word_t& n = pWords[i + o.step];
    const char c = l.pLine[n.start];
    const bool bEnds = n.type == ATOM_SENT_END || n.type == C_PUNCT || n.type == C_SENT_END || n.type == C_DASH ||
                      n.type == C_BLANK;
    if (c != '-' && c != '_' && bEnds) break;
    ++o.step;
  }
  if (o.step > 1) {
    o.len = pWords[i + o.step].start - pWords[i].start;
    pWords[i].POS_id = TAG_PERSON;
  }
  return true;
}

// A number run from word i: numbers, signs, brackets, points and blanks, ending on its last number
// (or closing bracket or percent sign); separators and blanks after it are words of their own. An
// identity-card number takes its check character X, a letter word of its own.
void NumberRun(const OutputLine& l, int i, OutputWord& o) {
  word_t* pWords = l.pWords;
  const char* pLine = l.pLine;
  const word_t& w = pWords[i];
  int keep = 1;
  int blanksSeen = 0;
  int blanksKept = 0;
  while (i + o.step <= l.nWordCount - 1) {
    const word_t& n = pWords[i + o.step];
    const char c = pLine[n.start];
    const bool bNumber = IsNumberWord(n);
    const int nSign = NumberRunSign(pLine + n.start, n.end - n.start);
    // A middle dot between digits is a decimal point (２６·４万).
    const bool bDot = c == '.' || (n.end - n.start == 2 && std::strncmp(pLine + n.start, kMiddleDot, 2) == 0);
    const bool bTake = bNumber || nSign >= 0 || c == '(' || c == ')' || c == '+' || c == '-' || bDot || c == ' ';
    if (!bTake) break;
    if (c == ' ') ++blanksSeen;
    ++o.step;
    if (bNumber || c == ')' || nSign == 0 || nSign == 1) {  // a percent or per-mille sign ends it
      keep = o.step;
      blanksKept = blanksSeen;
    }
  }
  o.step = keep;
  o.len = pWords[i + o.step - 1].end - w.start;
  o.bBlank = blanksKept > 0;  // brackets only for blanks inside the run
  if (!o.bBlank && i + o.step < l.nWordCount && pWords[i + o.step].start == w.start + o.len) {
    const word_t& x = pWords[i + o.step];
    const std::string sX(pLine + x.start, static_cast<size_t>(x.end - x.start));
    if ((sX == "X" || sX == "\xA3\xD8") &&
        GetNumType(pLine + w.start, static_cast<unsigned long>(x.end - w.start)) == TAG_ID_CARD) {
      ++o.step;
      o.len = x.end - w.start;
    }
  }
}

// A letter or number word: an e-mail address or URL first (letter and digit words and the ASCII
// bytes addresses are made of, up to the last letter, digit or slash, taken whole when the text is
// one), else a number run; either way the typed-number tag of what it took.
bool AddressOrNumber(const OutputLine& l, int i, OutputWord& o) {
  word_t* pWords = l.pWords;
  const char* pLine = l.pLine;
  word_t& w = pWords[i];
  if (!(w.type == C_LETTER || IsNumberType(w.type))) return false;
  o.step = 1;
  int nRun = 1;
  int nEnd = w.end;
  while (i + o.step < l.nWordCount) {
    const word_t& n = pWords[i + o.step];
    const bool bAlnumWord = n.type == C_LETTER || IsNumberType(n.type);
    if (!bAlnumWord && !(n.end - n.start == 1 && IsAddressByte(pLine[n.start]))) break;
    if (n.start != pWords[i + o.step - 1].end) break;
    ++o.step;
    const char cLast = pLine[n.end - 1];
    if (IsAsciiAlnum(cLast) || cLast == '/') {
      nRun = o.step;
      nEnd = n.end;
    }
  }
  const unsigned char nAddress = AddressTag(std::string(pLine + w.start, static_cast<size_t>(nEnd - w.start)));
  if (nAddress != 0) {
    o.step = nRun;
    o.len = nEnd - w.start;
    w.POS_id = nAddress;
    return true;
  }
  o.step = 1;
  o.len = l.StartOf(i + 1) - w.start;
  const char c0 = l.FirstByte(i);
  // A signed ASCII number (+5, -3, =2) stays as the atoms gave it.
  if (IsNumberWord(w) && (w.type != C_DIGIT || (c0 != '+' && c0 != '-' && c0 != '='))) NumberRun(l, i, o);
  const int type = GetNumType(pLine + w.start, static_cast<unsigned long>(o.len));
  if (type > 0) w.POS_id = static_cast<unsigned char>(type);
  return true;
}

// "//" and the word after it.
bool DoubleSlash(const OutputLine& l, int i, OutputWord& o) {
  if (!(i < l.nWordCount - 2 && l.FirstByte(i) == '/' && l.FirstByte(i + 1) == '/')) return false;
  o.step = 2;
  o.len = l.pWords[i + 2].start - l.pWords[i].start;
  l.pWords[i].POS_id = TAG_DOUBLE_SLASH;
  return true;
}

// A foreign name written with middle dots between its parts: one transliterated name.
bool DottedName(const OutputLine& l, int i, OutputWord& o) {
  const int nParts = DottedNameRun(l.pLine, l.pWords, i, l.nWordCount);
  if (nParts <= 1) return false;
  word_t& w = l.pWords[i];
  o.step = nParts;
  o.len = l.pWords[i + o.step - 1].end - w.start;
  w.type = ATOM_PERSON;
  w.POS_id = TAG_PERSON_TRANSLIT;
  w.handle = gUnknown_nr_ID;
  o.rec.word_type = kWordPerson;
  return true;
}

// Two characters of a name and a third: learned as a name. The third is judged by its most
// frequent tag record, not by the tagger's choice, so that the words are the same whether tags are
// asked for or not.
bool LearnedName(const OutputLine& l, int i, OutputWord& o) {
  word_t* pWords = l.pWords;
  const word_t& w = pWords[i];
  if (!(g_bLearnPersonNames && i < l.nWordCount - 1 && w.type == ATOM_PERSON &&
        (w.POS_id == TAG_PERSON || w.POS_id == TAG_PERSON_TRANSLIT) && w.end - w.start == 4 &&
        pWords[i + 1].end - pWords[i + 1].start == 2 && IsNameEndWord(pWords[i + 1]))) {
    return false;
  }
  o.step = 2;
  o.len = pWords[i + 1].end - w.start;
  std::string sName(l.pLine + w.start, static_cast<size_t>(o.len));
  sName += " nr";
  AddUserWordO(sName.c_str());
  // The name is in a user dictionary now: the line's later words are looked up there too.
  l.pOverlayAlone = nullptr;
  return true;
}

// The merge rules in the order they are tried: each takes the words it joins from word i into o
// and says whether it applied.
using MergeRule = bool (*)(const OutputLine&, int, OutputWord&);
const MergeRule kMergeRules[] = {RepeatAfterOne, AtRun, AddressOrNumber, DoubleSlash, DottedName, LearnedName};

}  // namespace

int CMainSystem::Output(const char* pLine, word_vector pWords, int nWordCount, int nStartLen, int bPOStagged,
                        bool bUserDict) {
  if (g_bPOSTagger && (m_nPOSmap < 0 || m_nPOSmap > 3)) return 0;
  const LineDicts eDicts = bUserDict ? LineDictsInUse() : LineDicts::kNone;
  const OutputLine line{pLine,
                        pWords,
                        nWordCount,
                        nStartLen,
                        g_bPOSTagger && bPOStagged != 0,
                        g_ppPOSmap != nullptr ? g_ppPOSmap[m_nPOSmap] : nullptr,
                        g_sPOSDelimiter.empty() ? '\0' : g_sPOSDelimiter[0],
                        g_sWordBoundary.empty() ? '\0' : g_sWordBoundary[0],
                        eDicts != LineDicts::kNone,
                        eDicts == LineDicts::kOverlayOnly ? UserWordOverlay::Current() : nullptr};
  int i = 0;
  while (i < nWordCount) {
    word_t& w = pWords[i];
    OutputWord o;
    std::memset(&o.rec, 0, sizeof o.rec);
    o.rec.iPOS = -1;
    o.rec.word_ID = w.handle;
    if (!m_bSpansOnly) {
      const double prob = GetUniProb(w.handle);
      o.rec.weight = prob > 0 ? static_cast<int>(kWeightScale * std::log(prob)) : 0;
    }
    o.rec.word_type = w.type == ATOM_PERSON ? 2 : 0;
    if (line.bDicts) TakeDictWord(line, i, o);
    o.len = line.StartOf(i + o.step) - w.start;
    // Merge rules, first match wins. A dictionary word is kept as the dictionary gave it.
    if (!o.bDictWord) {
      for (MergeRule rule : kMergeRules) {
        if (rule(line, i, o)) break;
      }
    }
    WriteWord(line, w, o);
    if (g_bFinerSegCombined && o.len > kFinerWordBytes && g_pCoreDict != nullptr) {
      AppendFinerWords(line, o.rec, line.pLine + w.start, o.len);
    }
    i += o.step;
  }
  return static_cast<int>(m_vecResult.size());
}

// Field and user dictionaries: a longer entry that ends where a word starts replaces the words.
void CMainSystem::TakeDictWord(const OutputLine& line, int i, OutputWord& o) {
  const UserWordOverlay* pOverlayAlone = line.pOverlayAlone;
  word_t* pWords = line.pWords;
  word_t& w = pWords[i];
  const int wordLen = w.end - w.start;
  // Both dictionaries are read in one reader section: an import may replace the field dictionary
  // meanwhile, and the tag texts are copies.
  DictMatch match;
  if (pOverlayAlone != nullptr) {
    // A word whose first character starts no overlay word finds nothing.
    if (!pOverlayAlone->MayStart(line.pLine + w.start)) return;
    OverlayMaxWords(*pOverlayAlone, line.pLine + w.start, match);
  } else {
    DictMaxWords(line.pLine + w.start, match);
  }
  int lField = match.nFieldLen;
  if (lField < 0 || (lField > 0 && lField < wordLen) || (lField == wordLen && IsPunctWord(w))) lField = 0;
  int lUser = match.nUserLen;
  if (lUser == wordLen && IsPunctWord(w)) lUser = 0;
  const bool bField = lField > lUser && lField > 1;
  const bool bUser = !bField && lUser >= lField && lUser > 1;
  if (!bField && !bUser) return;
  const int end = w.start + (bField ? lField : lUser);
  while (i + o.step < line.nWordCount && pWords[i + o.step].start < end) ++o.step;
  if (line.StartOf(i + o.step) != end) {
    o.step = 1;  // the entry ends inside a word (the last one included)
    return;
  }
  result_t& rec = o.rec;
  o.bDictWord = true;
  o.bBlank = bField && match.bFieldBlank;
  w.type = ATOM_PRIORITY_WORD;
  w.handle = 0;
  if (m_bSpansOnly) return;  // the word's span is all that is made of it
  if (line.bTagged) {
    w.handle = bField ? match.hField : match.hUser;
    o.bDictTag = true;
  }
  CopyTagName(o.sDictPOS, bField ? match.sFieldPOS : match.sUserPOS);
  std::memcpy(rec.sPOS, o.sDictPOS, sizeof rec.sPOS);
  rec.iPOS = line.pMap != nullptr ? line.pMap->GetID(o.sDictPOS) : static_cast<int>(TAG_NONE);
  if (bUser) w.POS_id = static_cast<unsigned char>(rec.iPOS);
  if (rec.iPOS == TAG_NONE) w.POS_id = TAG_DEFAULT;
  rec.word_ID = -1;
  rec.word_type = kWordUserOrField;
}

// The word's text (with its tag and the word boundary) and its record; for spans alone, its
// record's start and length.
void CMainSystem::WriteWord(const OutputLine& line, word_t& w, OutputWord& o) {
  result_t& rec = o.rec;
  if (m_bSpansOnly) {
    rec.start = w.start + line.nStartLen;
    rec.length = o.len;
    AddRecord(rec);
    return;
  }
  if (o.bBlank) m_sResult += '[';
  m_sResult.append(line.pLine + w.start, static_cast<size_t>(o.len));
  if (o.bBlank) m_sResult += ']';

  rec.start = w.start + line.nStartLen;
  rec.length = o.len;
  if (IsClassHandle(w.handle)) rec.word_ID = -1;
  if (w.type == C_BLANK || w.type == ATOM_SENT_BEGIN || w.type == ATOM_SENT_END) {
    rec.word_ID = -1;
  } else if (line.bTagged) {
    if (!o.bBlank && line.cDelim != 0) m_sResult += line.cDelim;
    if (w.POS_id == TAG_LATIN && m_pEnglishParser != nullptr) {
      int h = 0;
      const unsigned char id = m_pEnglishParser->GetWordPos(line.pLine + w.start, static_cast<unsigned>(o.len), h);
      w.POS_id = id == TAG_NONE ? static_cast<unsigned char>(TAG_LATIN) : id;
    }
    if (o.bDictTag) {
      CopyTagName(rec.sPOS, o.sDictPOS);
    } else {
      CopyTagName(rec.sPOS, line.pMap != nullptr ? line.pMap->GetPOS(w.POS_id) : "");
    }
    m_sResult += rec.sPOS;
    if (rec.word_type != kWordUserOrField) rec.iPOS = w.POS_id;
  } else if (w.type == ATOM_PERSON || w.type == ATOM_ORGANIZATION || w.type == ATOM_PLACE) {
    rec.iPOS = w.POS_id;  // the person automaton's tag (Chinese, transliterated, Japanese), nt or ns
  }
  if (line.cBound != 0) m_sResult += line.cBound;
  AddRecord(rec);
}

// The finer sub-words of a long word (len bytes at pWord), after it: text and records (tag "seg").
void CMainSystem::AppendFinerWords(const OutputLine& line, const result_t& rec, const char* pWord, int len) {
  const std::string sWord(pWord, static_cast<size_t>(len));
  g_pCoreDict->MMSegment(sWord.c_str(), nullptr, nullptr, &m_pFinerBuf, &m_nFinerBufSize, false, false,
                         kFinerWordBytes, '\t');
  if (m_pFinerBuf == nullptr || m_pFinerBuf[0] == 0) return;
  int offset = 0;
  for (const char* p = m_pFinerBuf; *p != 0;) {
    const char* tab = std::strchr(p, '\t');
    const size_t n = tab != nullptr ? static_cast<size_t>(tab - p) : std::strlen(p);
    if (n > 0) {
      result_t sub;
      std::memset(&sub, 0, sizeof sub);
      sub.start = rec.start + offset;
      sub.length = static_cast<int>(n);
      if (!m_bSpansOnly) {
        m_sResult.append(p, n);
        if (line.bTagged) {
          if (line.cDelim != 0) m_sResult += line.cDelim;
          m_sResult += kFinerTag;
        }
        if (line.cBound != 0) m_sResult += line.cBound;
        sub.word_ID = g_pCoreDict->Find(p, static_cast<unsigned>(n));
        sub.iPOS = -1;
        CopyTagName(sub.sPOS, kFinerTag);
      }
      AddRecord(sub);
      offset += static_cast<int>(n);
    }
    if (tab == nullptr) break;
    p = tab + 1;
  }
}

int CMainSystem::FieldDic(const char* pLine, word_vector pWords, int nWordCount, word_vector pWordsDest,
                          int& nWordCountDest, CPDAT* pDict, CPOS* pPOS, int nDictType) {
  nWordCountDest = 1;  // position 0 is left as it is
  int i = 1;
  while (i < nWordCount - 1) {
    int step = 1;
    int handle = -1;
    bool bBlank = false;
    const int len = pDict != nullptr ? pDict->GetMaxWord(pLine + pWords[i].start, &handle, &bBlank) : 0;
    if (len > 0) {
      const int end = pWords[i].start + len;
      while (i + step < nWordCount && pWords[i + step].start < end) ++step;
      if (i + step >= nWordCount || pWords[i + step].start != end) step = 1;
    }
    word_t w = pWords[i];
    if (step > 1 || (len > 0 && pWords[i].start + len == pWords[i + 1].start)) {
      unsigned char tag = TAG_DEFAULT;
      int nPOS = 0;
      const POS_info* recs = pPOS != nullptr ? pPOS->GetPOS(handle, &nPOS) : nullptr;
      if (recs != nullptr && nPOS > 0) tag = recs[0].POS_id;
      w.type = static_cast<unsigned char>(nDictType);
      w.handle = handle;
      if (g_bPOSTagger) w.POS_id = tag;
      pWords[i].type = w.type;
      pWords[i].handle = w.handle;
      pWords[i].POS_id = w.POS_id;
    }
    w.end = pWords[i + step].start;
    pWordsDest[nWordCountDest++] = w;
    i += step;
  }
  if (nWordCount > 0) pWordsDest[nWordCountDest++] = pWords[nWordCount - 1];
  return nWordCountDest;
}
