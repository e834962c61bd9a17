/*
 * Splits a line of English text into tagged terms and prints them as one string. ProcessA cuts the
 * line at delimiters and hands each piece to AddWord, which classifies its spelling, picks a tag
 * and appends it to m_vecResult; GetResultString then merges terms matched by the field or user
 * dictionary and writes the text. NER joins runs of capitalised terms in the same vector, but
 * Process does not call it, so a caller who wants names runs it between ProcessA and
 * GetResultString. Vector and string belong to the object and are overwritten by the next call.
 * The dictionaries and tag tables are globals that must be loaded first.
 */
#include "EnglishParser.h"

#include <cstring>

#include "Globals.h"
#include "NumberString.h"
#include "PDAT.h"
#include "POS.h"
#include "POSmap.h"
#include "ProcessorGlobals.h"
#include "TagIds.h"
#include "Unigram.h"
#include "UserDictAccess.h"

#include "IDMaps.h"
#include "WordList.h"

namespace {

// Bytes that end a token: blank, tab, CR, LF and the ASCII punctuation other than . ' @ % _.
const char kDelimiters[] = " \t\r\n:\"&-=+()[]<>/?!#$*~`{};|,^";

// strchr also finds the terminating NUL of the list, so without the test for 0 a NUL byte would
// count as a delimiter.
bool IsDelim(char c) { return c != 0 && std::strchr(kDelimiters, c) != nullptr; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsNameTag(unsigned char id) { return id == TAG_PERSON || id == TAG_PLACE || id == TAG_ORGANIZATION; }

int EnglishHandle(const char* s, size_t n) {
  return g_pEnglishDict != nullptr && n > 0 ? g_pEnglishDict->Find(s, static_cast<unsigned>(n)) : -1;
}

const CPOSmap* Map0() { return g_ppPOSmap != nullptr ? g_ppPOSmap[0] : nullptr; }

}  // namespace

// The handles are looked up once, here, so they stay -1 if the dictionary is not loaded before the
// object is constructed.
CEnglish::CEnglish() {
  m_nTheHandle = EnglishHandle("the", 3);
  m_nOfHandle = EnglishHandle("of", 2);
  m_nInHandle = EnglishHandle("in", 2);
  m_nAndHandle = EnglishHandle("and", 3);
}

// Takes the most frequent tag, the first record winning a tie. For a capitalised word a name tag
// replaces the current choice whatever its frequency, and freq drops with it: records of 50 (no
// name) and 3 (person) give person with 3. The order of the records therefore matters. On false,
// id and freq are untouched.
bool CEnglish::BestTag(int handle, bool bCapital, unsigned char& id, int& freq) const {
  if (g_pEnglishPOS == nullptr || handle < 0) return false;
  int count = 0;
  const POS_info* recs = g_pEnglishPOS->GetPOS(handle, &count);
  if (recs == nullptr || count <= 0) return false;
  id = recs[0].POS_id;
  freq = recs[0].freq;
  for (int k = 1; k < count; ++k) {
    if (recs[k].freq > freq || (bCapital && IsNameTag(recs[k].POS_id))) {
      id = recs[k].POS_id;
      freq = recs[k].freq;
    }
  }
  return true;
}

int CEnglish::BaseHandle(int handle) const {
  if (g_pEnglishIrre2Reg == nullptr || handle < 0) return -1;
  return g_pEnglishIrre2Reg->GetMapID(handle);
}

// On entry id and best hold the word's own tag and frequency, and a record of the base form has to
// beat best to replace them. Without an own tag (bHas false) the first record is taken even at
// frequency 0. Returns the base handle only if a record was taken, else -1 with id and best
// unchanged.
int CEnglish::BaseFormTag(int handle, bool bHas, unsigned char& id, int& best) const {
  const int base = BaseHandle(handle);
  int count = 0;
  const POS_info* recs = base >= 0 && g_pEnglishPOS != nullptr ? g_pEnglishPOS->GetPOS(base, &count) : nullptr;
  bool bTaken = false;
  for (int k = 0; recs != nullptr && k < count; ++k) {
    if (recs[k].freq > best || (!bHas && !bTaken)) {
      id = recs[k].POS_id;
      best = recs[k].freq;
      bTaken = true;
    }
  }
  return bTaken ? base : -1;
}

// Runs a small state machine over the characters: 1 starts with a capital, 3 has further capitals,
// 4 mixes digits and letters, 6 is a number, 7 starts in lower case. "USA" goes 1, 3; "3rd" goes
// 6, 4; "mp3" goes 7, 4; "iPhone" stays 7, since a capital does not change that state. May also
// set term.iPOS for numbers and line breaks.
int CEnglish::GetWordType(english_term_result& term) {
  const std::string& w = term.word;
  const size_t n = w.size();
  int t = 0;
  for (size_t k = 0; k < n; ++k) {
    const char c = w[k];
    if (IsUpper(c)) {
      if (k == 0) {
        t = 1;
      } else if (t == 0) {
        t = 2;
      } else if (t == 1 || t == 2) {
        t = 3;
      } else if (t == 6) {
        t = 4;
      }
    } else if (IsLower(c)) {
      if (t == 6) {
        t = 4;
      } else if (t == 0) {
        t = 7;
      }
    } else if (IsDigitChar(c) || (k == 0 && (c == '-' || c == '+')) ||
               (t == 6 && (c == ',' || c == '.' || c == ':')) || (t == 6 && c == '%' && k + 1 == n)) {
      if (t == 7) {
        t = 4;
      } else if (t == 0) {
        t = 6;
      }
    } else if (c == ',' || c == '.' || c == ':') {
      if (t == 4 || t == 7) t = 7;
    }
  }
  // These tests override the state from the loop: 100 marks a sentence end or line break, 8 a lone
  // quote, comma or colon.
  if (n == 1 && (w[0] == '.' || w[0] == '!' || w[0] == '?')) {
    t = 100;
  } else if ((n == 1 && w[0] == '\r') || (n > 0 && w[n - 1] == '\n')) {
    t = 100;
    term.iPOS = TAG_LINE_BREAK;
  } else if (n == 1 && (w[0] == '"' || w[0] == ',' || w[0] == ':')) {
    t = 8;
  }
  if (t == 6) term.iPOS = TAG_NUMERAL;
  return t;
}

// The tag comes from the first source that has one: the word's own dictionary record, its base
// form, the shape found by GetWordType, then the '@' and digit tests. A field dictionary entry can
// still replace it at the end. Returns the handle, which may by then be that of the base form.
int CEnglish::AddWord(english_term_result& term) {
  term.iPOS = TAG_NONE;
  // GetWordType may set iPOS itself, so the reset above has to come first.
  term.word_type = GetWordType(term);
  const std::string& w = term.word;
  if (term.word_ID >= 0) {
    unsigned char id = TAG_NONE;
    int best = 0;
    const bool bHas = BestTag(term.word_ID, !w.empty() && IsUpper(w[0]), id, best);
    if (bHas) term.iPOS = id;
    // A tag seen at most twice is weak evidence, so the base form may outvote it. If it does,
    // word_ID and original_word move to the base form while word keeps the spelling of the text.
    if (!bHas || best <= 2) {
      const int base = BaseFormTag(term.word_ID, bHas, id, best);
      if (base >= 0) {
        term.iPOS = id;
        term.word_ID = base;
        const char* s = g_pEnglishWordList != nullptr ? g_pEnglishWordList->GetWord(base) : nullptr;
        if (s != nullptr) term.original_word = s;
      }
    }
  }
  if (term.iPOS == TAG_NONE) {
    // "@bob" becomes a person and "bob@site" an e-mail address; "bob@", with nothing after the
    // sign, falls through to the default tag.
    const size_t at = w.find('@');
    if (!w.empty() && w[0] == '@') {
      term.iPOS = TAG_PERSON;
    } else if (at != std::string::npos && at + 1 < w.size()) {
      term.iPOS = TAG_EMAIL;
    } else if (!w.empty() && IsDigitChar(w[0])) {
      const int type = GetNumType(w.c_str());
      term.iPOS = type > 0 ? type : TAG_DEFAULT;
    } else {
      term.iPOS = TAG_DEFAULT;
    }
  }
  if (term.iPOS == TAG_NUMERAL) {
    const int type = GetNumType(w.c_str());
    if (type > 0) term.iPOS = type;
  }
  const CPOSmap* pMap = Map0();
  CopyTagName(term.sPOS, pMap != nullptr && g_bPOSTagger ? pMap->GetPOS(static_cast<unsigned char>(term.iPOS)) : "");
  char sField[40] = "";
  if (term.sPOS[0] != 'w' && FieldDictFind(w.c_str(), sField, sizeof sField)) {
    if (*sField != 0) {
      CopyTagName(term.sPOS, sField);
      // The numeric tag is set again from the new name so that iPOS and sPOS agree for later steps
      // such as NER.
      if (pMap != nullptr) term.iPOS = pMap->GetID(term.sPOS);
    }
  }
  m_vecResult.push_back(term);
  return term.word_ID;
}

// start and length are byte positions in sLineOrig, which GetResultString relies on. A null line
// gives an empty result. The returned pointer is to the member vector, so the next call changes
// its contents.
std::vector<english_term_result>* CEnglish::ProcessA(const char* sLineOrig) {
  m_vecResult.clear();
  const std::string buf = sLineOrig != nullptr ? sLineOrig : "";
  const size_t n = buf.size();
  auto addOne = [&](size_t at) {
    english_term_result t;
    t.start = static_cast<int>(at);
    t.length = 1;
    t.word = t.original_word = buf.substr(at, 1);
    t.word_ID = EnglishHandle(t.word.c_str(), 1);
    AddWord(t);
  };
  size_t pos = 0;
  // In the leading run each delimiter except blank, tab and CR becomes a term, so "\n\nHi" starts
  // with two line-break terms. Further on, a newline only separates tokens.
  for (; pos < n && IsDelim(buf[pos]); ++pos) {
    if (buf[pos] != ' ' && buf[pos] != '\t' && buf[pos] != '\r') addOne(pos);
  }
  while (pos < n) {
    while (pos < n && IsDelim(buf[pos])) ++pos;
    if (pos >= n) break;
    size_t end = pos;
    // A comma before a digit stays inside a number (3,900).
    while (end < n && (!IsDelim(buf[end]) || (buf[end] == ',' && end + 1 < n && IsDigitChar(buf[end + 1])))) ++end;
    english_term_result t;
    t.start = static_cast<int>(pos);
    size_t len = end - pos;
    t.word_ID = EnglishHandle(buf.c_str() + pos, len);
    size_t next = end;
    bool bSplit = false;
    // A known word keeps its full stop, as an abbreviation in the dictionary does. The length
    // tests here and for "'s" leave a lone "." or "'s" whole; splitting it would give an empty
    // term and pos would never advance.
    if (t.word_ID < 0 && len >= 2 && buf[end - 1] == '.') {
      len -= 1;  // a full stop after an unknown word is a term of its own
      next = end - 1;
      bSplit = true;
    } else if (t.word_ID < 0 && len > 2 && buf.compare(end - 2, 2, "'s") == 0) {
      len -= 2;
      next = end - 2;
      bSplit = true;
    }
    // The handle found above was for the uncut token; AddWord needs the one of the shortened word.
    if (bSplit) t.word_ID = EnglishHandle(buf.c_str() + pos, len);
    t.length = static_cast<int>(len);
    t.word = t.original_word = buf.substr(pos, len);
    AddWord(t);
    if (bSplit) {
      pos = next;  // the split-off "." or "'s" is read as the next token
      continue;
    }
    // The delimiter that ended the token is a term unless it is white space; the rest of the run
    // is skipped.
    if (end < n && !IsSpace(buf[end])) addOne(end);
    pos = end;
  }
  return &m_vecResult;
}

// pLine must be the line the items were cut from, because their offsets index into it. Merging
// changes vecItems itself, not just the text. The returned string is valid until the next call on
// this object.
const char* CEnglish::GetResultString(const char* pLine, std::vector<english_term_result>& vecItems, bool bPOStagged) {
  m_sResult.clear();
  const CPOSmap* pMap = Map0();
  const bool bDicts = pLine != nullptr && FieldOrUserDictExists();
  for (size_t i = 0; i < vecItems.size(); ++i) {
    english_term_result& t = vecItems[i];
    if (t.iPOS == TAG_LINE_BREAK) {
      m_sResult += t.word;
      continue;
    }
    if (bDicts) {
      DictMatch match;
      DictMaxWords(pLine + t.start, match);
      const int lField = match.nFieldLen > 0 ? match.nFieldLen : 0;
      const int lUser = match.nUserLen;
      // The longer match wins and a tie goes to the field dictionary; matches of a single byte are
      // ignored.
      const bool bField = lField >= lUser && lField > 1;
      const bool bUser = !bField && lUser > lField && lUser > 1;
      if (bField || bUser) {
        const int end = t.start + (bField ? lField : lUser);
        size_t last = i;
        while (last < vecItems.size() && vecItems[last].start + vecItems[last].length < end) ++last;
        // A match is used only if it ends exactly where a term ends. With "new york city" (terms
        // at 0, 4 and 9) a match of 8 bytes merges the first two terms, while one of 10 bytes
        // would cut "city" and is dropped.
        if (last < vecItems.size() && vecItems[last].start + vecItems[last].length == end) {
          t.word.assign(pLine + t.start, static_cast<size_t>(end - t.start));
          t.length = end - t.start;
          t.word_type = 1;
          t.word_ID = -1;
          CopyTagName(t.sPOS, bField ? match.sFieldPOS : match.sUserPOS);
          const unsigned char id = pMap != nullptr ? pMap->GetID(t.sPOS) : static_cast<unsigned char>(TAG_NONE);
          t.iPOS = id == TAG_NONE ? static_cast<int>(TAG_DEFAULT) : static_cast<int>(id);
          t.unit_count = static_cast<int>(last - i + 1);
          // Erasing starts after element i, so the reference t stays valid for the output below.
          vecItems.erase(vecItems.begin() + static_cast<long>(i) + 1, vecItems.begin() + static_cast<long>(last) + 1);
        }
      }
    }
    // A term containing a blank is written as "[New York]tag", any other as "word/tag"; each is
    // followed by a blank.
    const bool bBracket = t.word.find(' ') != std::string::npos;
    if (bBracket) m_sResult += '[';
    m_sResult += t.word;
    if (bBracket) m_sResult += ']';
    if (bPOStagged) {
      if (!bBracket) m_sResult += '/';
      m_sResult += t.sPOS;
    }
    m_sResult += ' ';
  }
  return m_sResult.c_str();
}

const char* CEnglish::Process(const char* sLine, int bPOStagged) {
  ProcessA(sLine);
  return GetResultString(sLine, m_vecResult, bPOStagged != 0);
}

// Applies the same choice between own tag and base form as AddWord, but without its fallbacks: an
// unknown word gives TAG_NONE and handle -1. When the base form wins, handle is changed to it.
unsigned char CEnglish::GetWordPos(const char* sWord, unsigned nLen, int& handle) {
  handle = EnglishHandle(sWord, nLen);
  if (handle < 0) return TAG_NONE;
  unsigned char id = TAG_NONE;
  int best = 0;
  const bool bHas = BestTag(handle, IsUpper(sWord[0]), id, best);
  if (bHas && best > 2) return id;
  const int base = BaseFormTag(handle, bHas, id, best);
  if (base >= 0) handle = base;
  return id;
}

// Returns either the word list's string or sWord itself, so the result may live only as long as
// the caller's buffer.
const char* GetEngWordOrign(const char* sWord) {
  if (sWord == nullptr) return "";
  const int h = EnglishHandle(sWord, std::strlen(sWord));
  if (h < 0 || g_pEnglishIrre2Reg == nullptr || g_pEnglishWordList == nullptr) return sWord;
  const int base = g_pEnglishIrre2Reg->GetMapID(h);
  const char* s = base >= 0 ? g_pEnglishWordList->GetWord(base) : nullptr;
  return s != nullptr ? s : sWord;
}

// Sums one score per entity type over the run and compares them with the score of the words being
// common. Returns the winning tag, or 0 for no entity.
int CEnglish::RecognizeNEType(std::vector<english_term_result>::iterator iterStart, int nCount) {
  const int kNone = -250;  // a count of 0 in the entity tables
  int common = 0, nr = 0, nt = 0, ns = 0, nz = 0;
  for (int k = 0; k < nCount; ++k) {
    const english_term_result& t = *(iterStart + k);
    const int f = g_pEnglishUnigram != nullptr ? g_pEnglishUnigram->GetFreq(t.word_ID) : 0;
    common += f / 10 - 145;
    const int h = g_pEngNEDict != nullptr ? g_pEngNEDict->Find(t.word.c_str()) : -1;
    if (h < 0) {
      // The first term must be in the entity dictionary. A later one may be missing only if it is
      // a preposition, numeral or initial, and then it adds to the common score alone.
      if (k == 0 || (t.iPOS != TAG_PREPOSITION && t.iPOS != TAG_NUMERAL && t.iPOS != TAG_INITIAL)) return 0;
      continue;
    }
    auto freq = [&](int tag) {
      const int n = g_pEngNEPOS != nullptr ? g_pEngNEPOS->GetPOSFreq(h, tag) : 0;
      return n != 0 ? n : kNone;
    };
    nr += freq(TAG_PERSON);
    nt += freq(TAG_ORGANIZATION);
    const int place = g_pEngNEPOS != nullptr ? g_pEngNEPOS->GetPOSFreq(h, TAG_PLACE) : 0;
    ns += place != 0 ? place : freq(TAG_PLACE_TRANSLIT);
    nz += freq(TAG_PROPER);
  }
  // Starting from the common score means a type must strictly beat it; between equal types the
  // earlier in the table wins.
  int best = common;
  int type = 0;
  const int scores[4][2] = {{TAG_PERSON, nr}, {TAG_PLACE, ns}, {TAG_ORGANIZATION, nt}, {TAG_PROPER, nz}};
  for (const auto& sc : scores) {
    if (sc[1] > best) {
      best = sc[1];
      type = sc[0];
    }
  }
  // A single common word is no entity: every term scores at least -145 as common, so only a word
  // seen ten times or more counts as common.
  if (nCount == 1 && common > -145) return 0;
  // A longer run also needs a fair average. Two terms unseen in the unigram table give common
  // -290; a person score of -220 beats it and averages -110, so it passes, while -280 also beats
  // it but averages -140 and is rejected.
  if (nCount > 1 && best / nCount < -130) return 0;
  return type;
}

void CEnglish::NER() {
  auto shapeWord = [](const english_term_result& t) { return t.word_type >= 1 && t.word_type <= 4; };
  size_t i = 0;
  while (i < m_vecResult.size()) {
    const english_term_result& t = m_vecResult[i];
    // These terms cannot start an entity, but a capitalised one may still stand inside a run begun
    // earlier.
    const bool bSkip = t.iPOS == TAG_TIME || t.iPOS == TAG_AUXILIARY || t.iPOS == TAG_PREPOSITION ||
                       t.iPOS == TAG_CONJUNCTION || t.word.size() < 2 ||
                       (t.word_type == 1 && (t.iPOS == TAG_NAME_PARTICLE ||
                                             (t.iPOS >= TAG_ENGLISH_CLOSED_FIRST && t.iPOS <= TAG_ENGLISH_CLOSED_LAST)));
    if (bSkip || !shapeWord(t)) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    // A name particle is accepted only when a capitalised or mixed term follows, so a run does not
    // end on a lower-case particle.
    while (end < m_vecResult.size() &&
           (shapeWord(m_vecResult[end]) ||
            (m_vecResult[end].iPOS == TAG_NAME_PARTICLE && end + 1 < m_vecResult.size() && shapeWord(m_vecResult[end + 1])))) {
      ++end;
    }
    const int nCount = static_cast<int>(end - i);
    const int type = RecognizeNEType(m_vecResult.begin() + static_cast<long>(i), nCount);
    if (type == 0) {
      ++i;  // a shorter run may still start inside this one
      continue;
    }
    english_term_result& first = m_vecResult[i];
    first.iPOS = type;
    const CPOSmap* pMap = Map0();
    CopyTagName(first.sPOS, pMap != nullptr ? pMap->GetPOS(static_cast<unsigned char>(type)) : "");
    if (nCount > 1) {
      std::string text;
      for (size_t k = i; k < end; ++k) {
        // The blank between the parts makes GetResultString print the entity in brackets. Parts
        // are joined from original_word, which may be the base form, whereas length below still
        // spans the bytes of the source line.
        if (k > i) text += ' ';
        text += m_vecResult[k].original_word.empty() ? m_vecResult[k].word : m_vecResult[k].original_word;
      }
      first.word = first.original_word = text;
      first.length = m_vecResult[end - 1].start + m_vecResult[end - 1].length - first.start;
      first.unit_count = nCount;
      m_vecResult.erase(m_vecResult.begin() + static_cast<long>(i) + 1, m_vecResult.begin() + static_cast<long>(end));
    }
    ++i;
  }
}

// Deliberately lenient: one character or none, a capital, a digit or an inner full stop is enough
// for true. Other words are looked up whole, then without what follows an apostrophe, then without
// one common ending.
bool IsEnglishWord(const char* sWord) {
  if (sWord == nullptr) return false;
  const std::string w = sWord;
  if (w.size() <= 1) return true;
  auto known = [](const std::string& s) { return !s.empty() && EnglishHandle(s.c_str(), s.size()) >= 0; };
  if (known(w)) return true;
  for (size_t k = 0; k < w.size(); ++k) {
    if (IsUpper(w[k]) || IsDigitChar(w[k]) || (w[k] == '.' && k + 1 < w.size())) return true;
  }
  std::string stem = w;
  bool bCut = false;
  const size_t apos = w.find('\'');
  if (apos != std::string::npos) {
    stem = w.substr(0, apos);
    bCut = true;
  }
  const size_t rsq = stem.find("\xE2\x80\x99");  // right single quotation mark in UTF-8
  if (rsq != std::string::npos) {
    stem = stem.substr(0, rsq);
    bCut = true;
  }
  if (bCut && known(stem)) return true;
  auto endsWith = [&](const char* suffix) {
    const size_t n = std::strlen(suffix);
    return stem.size() >= n && stem.compare(stem.size() - n, n, suffix) == 0;
  };
  if (stem.size() >= 4 && (endsWith("ing") || endsWith("ity"))) {
    stem.resize(stem.size() - 3);
    if (known(stem)) return true;
  } else if (stem.size() >= 3 && (endsWith("ed") || endsWith("ly") || endsWith("al") || endsWith("er"))) {
    stem.resize(stem.size() - 2);
    if (known(stem)) return true;
  } else if (stem.size() >= 3 && (endsWith(".") || endsWith("s") || endsWith("d"))) {
    stem.resize(stem.size() - 1);
    if (known(stem)) return true;
  }
  // Restores an "e" lost before the ending: "making" is cut to "mak", which is tried again as
  // "make".
  if (known(stem + "e")) return true;
  // Any byte that is not an ASCII letter, such as a hyphen or part of a UTF-8 character, makes the
  // answer true, so only purely alphabetic stems are rejected.
  for (char c : stem) {
    if (!IsUpper(c) && !IsLower(c)) return true;
  }
  return false;
}
