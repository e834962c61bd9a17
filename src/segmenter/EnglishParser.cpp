#include "EnglishParser.h"

#include <cstring>

#include "Globals.h"
#include "NumberString.h"
#include "PDAT.h"
#include "POS.h"
#include "POSmap.h"
#include "ProcessorGlobals.h"
#include "TagIds.h"
#include "UserDictAccess.h"

// The irregular-form map and the English word list come with the foundation's dictionary
// structures; without them no base form is known.
#if __has_include("IDMaps.h") && __has_include("WordList.h")
#include "IDMaps.h"
#include "WordList.h"
#define HAVE_BASE_FORMS 1
#endif

namespace {

// Bytes that end a token: blank, tab, CR, LF and the ASCII punctuation other than . ' @ % _.
const char kDelimiters[] = " \t\r\n:\"&-=+()[]<>/?!#$*~`{};|,^";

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

CEnglish::CEnglish() {
  m_nTheHandle = EnglishHandle("the", 3);
  m_nOfHandle = EnglishHandle("of", 2);
  m_nInHandle = EnglishHandle("in", 2);
  m_nAndHandle = EnglishHandle("and", 3);
}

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
#ifdef HAVE_BASE_FORMS
  if (g_pEnglishIrre2Reg == nullptr || handle < 0) return -1;
  return g_pEnglishIrre2Reg->GetMapID(handle);
#else
  (void)handle;
  return -1;
#endif
}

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

int CEnglish::AddWord(english_term_result& term) {
  term.iPOS = TAG_NONE;
  term.word_type = GetWordType(term);
  const std::string& w = term.word;
  if (term.word_ID >= 0) {
    unsigned char id = TAG_NONE;
    int best = 0;
    const bool bHas = BestTag(term.word_ID, !w.empty() && IsUpper(w[0]), id, best);
    if (bHas) term.iPOS = id;
    if (!bHas || best <= 2) {
      const int base = BaseHandle(term.word_ID);
      int count = 0;
      const POS_info* recs = base >= 0 && g_pEnglishPOS != nullptr ? g_pEnglishPOS->GetPOS(base, &count) : nullptr;
      for (int k = 0; recs != nullptr && k < count; ++k) {
        if (recs[k].freq > best || !bHas) {
          term.iPOS = recs[k].POS_id;
          best = recs[k].freq;
          term.word_ID = base;
#ifdef HAVE_BASE_FORMS
          const char* s = g_pEnglishWordList != nullptr ? g_pEnglishWordList->GetWord(base) : nullptr;
          if (s != nullptr) term.original_word = s;
#endif
        }
      }
    }
  }
  if (term.iPOS == TAG_NONE) {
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
  if (g_pFieldDict != nullptr && term.sPOS[0] != 'w') {
    const int h = g_pFieldDict->Find(w.c_str());
    const char* sField = h >= 0 ? FieldDictPOS(h) : "";
    if (*sField != 0) {
      CopyTagName(term.sPOS, sField);
      if (pMap != nullptr) term.iPOS = pMap->GetID(term.sPOS);
    }
  }
  m_vecResult.push_back(term);
  return term.word_ID;
}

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
    if (t.word_ID < 0 && len >= 2 && buf[end - 1] == '.') {
      len -= 1;  // a full stop after an unknown word is a term of its own
      next = end - 1;
      bSplit = true;
    } else if (t.word_ID < 0 && len > 2 && buf.compare(end - 2, 2, "'s") == 0) {
      len -= 2;
      next = end - 2;
      bSplit = true;
    }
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

const char* CEnglish::GetResultString(const char* pLine, std::vector<english_term_result>& vecItems, bool bPOStagged) {
  m_sResult.clear();
  const CPOSmap* pMap = Map0();
  for (size_t i = 0; i < vecItems.size(); ++i) {
    english_term_result& t = vecItems[i];
    if (t.iPOS == TAG_LINE_BREAK) {
      m_sResult += t.word;
      continue;
    }
    if (pLine != nullptr && (g_pFieldDict != nullptr || g_pUserDict != nullptr)) {
      int hField = -1;
      bool bBlank = false;
      int lField = g_pFieldDict != nullptr ? g_pFieldDict->GetMaxWord(pLine + t.start, &hField, &bBlank) : 0;
      if (lField < 0) lField = 0;
      int hUser = -1;
      char sUserPOS[40] = "";
      const int lUser = UserDictMaxWord(pLine + t.start, &hUser, sUserPOS, sizeof sUserPOS);
      const bool bField = lField >= lUser && lField > 1;
      const bool bUser = !bField && lUser > lField && lUser > 1;
      if (bField || bUser) {
        const int end = t.start + (bField ? lField : lUser);
        size_t last = i;
        while (last < vecItems.size() && vecItems[last].start + vecItems[last].length < end) ++last;
        if (last < vecItems.size() && vecItems[last].start + vecItems[last].length == end) {
          t.word.assign(pLine + t.start, static_cast<size_t>(end - t.start));
          t.length = end - t.start;
          t.word_type = 1;
          t.word_ID = -1;
          CopyTagName(t.sPOS, bField ? FieldDictPOS(hField) : sUserPOS);
          const unsigned char id = pMap != nullptr ? pMap->GetID(t.sPOS) : static_cast<unsigned char>(TAG_NONE);
          t.iPOS = id == TAG_NONE ? static_cast<int>(TAG_DEFAULT) : static_cast<int>(id);
          t.unit_count = static_cast<int>(last - i + 1);
          vecItems.erase(vecItems.begin() + static_cast<long>(i) + 1, vecItems.begin() + static_cast<long>(last) + 1);
        }
      }
    }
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

unsigned char CEnglish::GetWordPos(const char* sWord, unsigned nLen, int& handle) {
  handle = EnglishHandle(sWord, nLen);
  if (handle < 0) return TAG_NONE;
  unsigned char id = TAG_NONE;
  int best = 0;
  const bool bHas = BestTag(handle, IsUpper(sWord[0]), id, best);
  if (bHas && best > 2) return id;
  const int base = BaseHandle(handle);
  int count = 0;
  const POS_info* recs = base >= 0 && g_pEnglishPOS != nullptr ? g_pEnglishPOS->GetPOS(base, &count) : nullptr;
  for (int k = 0; recs != nullptr && k < count; ++k) {
    if (recs[k].freq > best || !bHas) {
      id = recs[k].POS_id;
      best = recs[k].freq;
      handle = base;
    }
  }
  return id;
}

const char* GetEngWordOrign(const char* sWord) {
  if (sWord == nullptr) return "";
#ifdef HAVE_BASE_FORMS
  const int h = EnglishHandle(sWord, std::strlen(sWord));
  if (h < 0 || g_pEnglishIrre2Reg == nullptr || g_pEnglishWordList == nullptr) return sWord;
  const int base = g_pEnglishIrre2Reg->GetMapID(h);
  const char* s = base >= 0 ? g_pEnglishWordList->GetWord(base) : nullptr;
  return s != nullptr ? s : sWord;
#else
  return sWord;
#endif
}
