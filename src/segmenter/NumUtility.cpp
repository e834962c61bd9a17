/*
 * Parses the number at the head of each heading, lets the headings vote on a common style, and
 * walks them in order to correct those that break the run. Text goes through ExtractOrder, which
 * splits it into prefix, chapter part, separator, number and postfix, and AddSections stores the
 * result in m_vecOrders. CheckOrder starts with FindRightFormat, whose winners are kept in members
 * and used for rewriting, so the headings must be collected before it is called. GenerateNum is
 * the inverse of the parsing and writes into one shared buffer that the next call overwrites.
 */
#include "segmenter/NumUtility.h"

#include <climits>
#include <cstdio>

#include "base/IconvConvert.h"
#include "base/FreqStat.h"
#include "base/StringSplit.h"
#include "segmenter/NumberString.h"

namespace {

const char kTu[] = "\xCD\xBC";   // 图
const char kBiao[] = "\xB1\xED"; // 表
const char kDash[] = "\xA3\xAD"; // －
const char kDot[] = "\xA1\xA4";  // ·

// The Heavenly Stems in their order.
const char* const kStems[10] = {"\xBC\xD7", "\xD2\xD2", "\xB1\xFB", "\xB6\xA1", "\xCE\xEC",
                                "\xBC\xBA", "\xB8\xFD", "\xD0\xC1", "\xC8\xC9", "\xB9\xEF"};

// The table sets the limit for written Roman numbers; the lower-case forms are derived from it.
const char* const kRomanUpper[13] = {"I",   "II", "III", "IV",  "V",    "VI",  "VII",
                                     "VIII", "IX", "X",   "XI", "XII", "XIII"};

// Length of the GBK character at byte i of s (0 at the end).
size_t CharLen(const std::string& s, size_t i) {
  if (i >= s.size()) return 0;
  // A lead byte with nothing after it counts as one byte, so a cut-off character never makes the
  // caller step past the end.
  return (static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size()) ? 2 : 1;
}

std::string CharAt(const std::string& s, size_t i) { return s.substr(i, CharLen(s, i)); }

// Whether the GBK text holds the two-byte character ch (walking characters, so a match never
// straddles two of them).
bool HasChar(const std::string& s, const char* ch) {
  for (size_t i = 0, n; (n = CharLen(s, i)) != 0; i += n) {
    if (n == 2 && s[i] == ch[0] && s[i + 1] == ch[1]) return true;
  }
  return false;
}

// A separator inside an ASCII number: '.', '-', "－" or "·".
bool IsNumSeparator(const std::string& ch) { return ch == "." || ch == "-" || ch == kDash || ch == kDot; }

// Decimal value of a digit string; -1 when it does not fit an int. "" reads 0.
int DecimalValue(const std::string& digits) {
  long long v = 0;
  for (char c : digits) {
    // Anything but a digit is skipped, not rejected, so "1.2" would read as 12; separators have to
    // be split off before the call.
    if (c < '0' || c > '9') continue;
    v = v * 10 + (c - '0');
    // Checked after each digit, so the wider v itself cannot overflow: "2147483648" returns -1 on
    // its last digit.
    if (v > INT_MAX) return -1;
  }
  return static_cast<int>(v);
}

// Value of a run of Roman letters (one case): a letter below the one after it is subtracted.
int RomanValue(const std::string& run) {
  auto value = [](char c) {
    switch (c) {
      case 'I': case 'i': return 1;
      case 'V': case 'v': return 5;
      default: return 10;
    }
  };
  int total = 0;
  for (size_t k = 0; k < run.size(); ++k) {
    const int v = value(run[k]);
    if (k + 1 < run.size() && v < value(run[k + 1])) {
      total -= v;
    } else {
      total += v;
    }
  }
  return total;
}

std::string ToUtf8(const std::string& s) {
  std::string out;
  ANSIToUTF8(s.c_str(), out);
  return out;
}

const char* OrEmpty(const char* s) { return s ? s : ""; }

}  // namespace

void _tSection_Format::reset() {
  prefix.clear();
  chapter_format = -1;
  section_sep.clear();
  num_format = -1;
  post.clear();
  level = 1;
  section_type = 0;
  sample.clear();
}

void _tSection_Info::reset() {
  _tSection_Format::reset();
  text.clear();
  order = 0;
  para_id = 0;
  chapter_id.clear();
  orderNew = 0;
  textNew.clear();
}

CNumUtility::CNumUtility(bool bUTF8) : m_bUTF8(bUTF8) {}

// Setting m_nFormat back to -1 also lets the next numbered heading that ExtractOrder reads supply
// the style again.
void CNumUtility::Reset() {
  m_vecOrders.clear();
  m_nFormat = -1;
  m_sPrefix.clear();
  m_sPostfix.clear();
  m_chapter_id.clear();
  m_section_sep.clear();
}

// Classifies by the lead byte and looks at no more than the first two bytes, so the caller walks
// the text one character at a time. It does not report kNumFinancial: whatever ChineseNum2Digit
// accepts is returned as kNumChinese.
int CNumUtility::GetNumFormat(const char* sChar, int& nDigit) const {
  nDigit = -2;
  if (!sChar || sChar[0] == 0) return -1;
  const unsigned char c0 = static_cast<unsigned char>(sChar[0]);
  if (c0 < 0x80) {
    switch (sChar[0]) {
      case 'I': nDigit = 1; return kNumRomanUpper;
      case 'V': nDigit = 5; return kNumRomanUpper;
      case 'X': nDigit = 10; return kNumRomanUpper;
      case 'i': nDigit = 1; return kNumRomanLower;
      case 'v': nDigit = 5; return kNumRomanLower;
      case 'x': nDigit = 10; return kNumRomanLower;
      default: break;
    }
    if (sChar[0] >= '0' && sChar[0] <= '9') {
      nDigit = sChar[0] - '0';
      return kNumAscii;
    }
    return -1;
  }
  const unsigned char c1 = static_cast<unsigned char>(sChar[1]);
  // A lead byte without its second byte is no numbering character; the range tests below need
  // both.
  if (c1 == 0) return -1;
  if (c0 == 0xA3) {
    if (c1 >= 0xB0 && c1 <= 0xB9) {
      nDigit = c1 - 0xB0;
      return kNumFullWidth;
    }
    // Letters count from 1, unlike the digits above: byte C3 is the third letter and gives 3,
    // while B3 gives the digit 3.
    if (c1 >= 0xC1 && c1 <= 0xDA) {
      nDigit = c1 - 0xC1 + 1;
      return kNumLetterUpper;
    }
    if (c1 >= 0xE1 && c1 <= 0xFA) {
      nDigit = c1 - 0xE1 + 1;
      return kNumLetterLower;
    }
    return -1;
  }
  if (c0 == 0xA2) {
    if (c1 >= 0xC5 && c1 <= 0xD8) {
      nDigit = c1 - 0xC5 + 1;
      return kNumParen;
    }
    if (c1 >= 0xD9 && c1 <= 0xE2) {
      nDigit = c1 - 0xD9 + 1;
      return kNumCircled;
    }
    if (c1 >= 0xE5 && c1 <= 0xEE) {
      nDigit = c1 - 0xE5 + 1;
      return kNumParenHan;
    }
    return -1;
  }
  const int v = ChineseNum2Digit(sChar);
  if (v >= 0) {
    nDigit = v;
    return kNumChinese;
  }
  for (int k = 0; k < 10; ++k) {
    if (sChar[0] == kStems[k][0] && sChar[1] == kStems[k][1]) {
      nDigit = k + 1;
      return kNumStem;
    }
  }
  return -1;
}

const char* CNumUtility::GenerateNum(int nNum, int format) {
  m_sResult.clear();
  // First character of a block of consecutive GBK codes, and how many it has.
  auto block = [this, nNum](unsigned char lead, unsigned char first, int count) {
    // Works because the codes of a block are consecutive: block(0xA2, 0xD9, 10) with nNum 3 writes
    // A2 DB. Outside 1 to count nothing is added and the result stays empty.
    if (nNum >= 1 && nNum <= count) {
      m_sResult += static_cast<char>(lead);
      m_sResult += static_cast<char>(first + nNum - 1);
    }
  };
  switch (format) {
    case kNumAscii: {
      // Sixteen bytes hold any 32-bit int with sign and terminator. This is the one format that
      // also writes negative numbers.
      char buf[16];
      std::snprintf(buf, sizeof buf, "%d", nNum);
      m_sResult = buf;
      break;
    }
    case kNumFullWidth:
      if (nNum >= 0) {
        // Each decimal digit becomes two bytes, so 12 is written as A3 B1 A3 B2.
        for (char c : std::to_string(nNum)) {
          m_sResult += '\xA3';
          m_sResult += static_cast<char>(0xB0 + (c - '0'));
        }
      }
      break;
    case kNumChinese:
    case kNumFinancial:
      // The test for a negative number must precede the cast, which would turn it into a huge
      // unsigned value.
      if (nNum >= 0) Integer2Str(static_cast<unsigned long>(nNum), m_sResult, format == kNumFinancial);
      break;
    case kNumRomanUpper:
    case kNumRomanLower:
      if (nNum >= 1 && nNum <= 13) {
        m_sResult = kRomanUpper[nNum - 1];
        if (format == kNumRomanLower) {
          for (char& c : m_sResult) c = static_cast<char>(c - 'A' + 'a');
        }
      }
      break;
    case kNumParen: block(0xA2, 0xC5, 20); break;
    case kNumCircled: block(0xA2, 0xD9, 10); break;
    case kNumParenHan: block(0xA2, 0xE5, 10); break;
    case kNumLetterUpper: block(0xA3, 0xC1, 26); break;
    case kNumLetterLower: block(0xA3, 0xE1, 26); break;
    case kNumStem:
      if (nNum >= 1 && nNum <= 10) m_sResult = kStems[nNum - 1];
      break;
    default:
      break;
  }
  return m_sResult.c_str();
}

namespace {

const size_t kMaxPrefixBytes = 4;   // a prefix of more bytes ends the search for the number
const int kTypeFromPrefix = -1;     // ExtractOrder's type: figure or table by the prefix
const int kLevelParenthesised = -1; // level of a heading numbered in brackets: "(" or "（" before it

// Section types of a heading (a caller may give others).
enum : int {
  kSectionOrdinary = 0,
  kSectionFigure = 1,  // prefix holding 图
  kSectionTable = 2,   // prefix holding 表
  kSectionKeepsParen = 3,  // a caller's type whose bracketed headings keep their level
};

// Formats whose number may run over several characters.
bool IsMultiCharFormat(int fmt) { return fmt <= kNumFinancial || fmt == kNumRomanUpper || fmt == kNumRomanLower; }

// An ASCII number with separators ("1.2.3", "2-1"): the part before the last separator is the
// chapter part, the rest the number; the level counts the inner separators.
void SplitChapter(SECTION_INFO& section, int innerSeps) {
  // Expects level as reset() left it. An ordinary "1.2.3" has two inner separators, so the level
  // becomes 3, the chapter part "1.2", the separator "." and the text "3".
  section.level += innerSeps;
  const std::string t = section.text;
  size_t sepPos = t.rfind('.');
  size_t sepLen = 1;
  bool dash = false;
  const char* const later[3] = {"-", kDash, kDot};
  for (const char* sep : later) {
    const size_t p = t.rfind(sep);
    // The rightmost separator of any kind is the one to split at: in "1.2-3" the '-' at 3 beats
    // the '.' at 1, giving chapter "1.2" and number "3".
    if (p != std::string::npos && (sepPos == std::string::npos || p > sepPos)) {
      sepPos = p;
      sepLen = std::string(sep).size();
      dash = sep[0] == '-' || sep == kDash;
    }
  }
  if (sepPos != std::string::npos) {
    if (dash || section.level == 2 || section.section_type == kSectionOrdinary) {
      section.chapter_id = t.substr(0, sepPos);
      section.section_sep = t.substr(sepPos, sepLen);
      section.text = t.substr(sepPos + sepLen);
    } else if (section.level > 1) {
      // Reached by figures, tables and other special types with more than one inner separator and
      // no dash last. For 图1.2.3 the whole "1.2.3" becomes the chapter part, and the emptied text
      // later reads as order 0.
      section.chapter_id = t;
      section.text.clear();
      section.section_sep.clear();
    }
  }
  if (section.section_type != kSectionOrdinary) {
    // The chapter number in front of a figure or table number is not a nesting step, so 图1.2 ends
    // at level 1 and 图3 at level 0.
    --section.level;
  } else if (dash && section.level == 1) {
    section.level = 2;
  }
}

// The value of the number text of a several-character format.
int NumberValue(const std::string& text, int fmt) {
  if (fmt == kNumAscii) return DecimalValue(text);
  if (fmt == kNumFullWidth) {
    // Full-width digits read decimally, as their ASCII forms.
    std::string ascii;
    // Starts at 1 and steps by 2 to visit only the second byte of each character: A3 B1 A3 B2
    // gives "12".
    for (size_t k = 1; k < text.size(); k += 2) {
      ascii += static_cast<char>('0' + (static_cast<unsigned char>(text[k]) - 0xB0));
    }
    return DecimalValue(ascii);
  }
  if (fmt == kNumChinese || fmt == kNumFinancial) {
    const size_t v = Str2Integer(text.c_str());
    return v > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(v);
  }
  return RomanValue(text);
}

}  // namespace

// Collects characters into section.prefix until one has a numbering format. On success i still
// points at that character, and the caller moves past it.
int CNumUtility::ReadPrefix(const std::string& s, size_t& i, SECTION_INFO& section, std::string& ch, int& digit) const {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  digit = -2;
  int fmt = -1;
  // The size is tested before a character is added, so the prefix can end up longer than the
  // limit: after two GBK characters it has 4 bytes and a third is still taken, making 6. The
  // character after that is tried once below, so a number may start at the fourth GBK character at
  // the latest.
  while (i < s.size() && section.prefix.size() <= kMaxPrefixBytes) {
    ch = CharAt(s, i);
    fmt = GetNumFormat(ch.c_str(), digit);
    if (fmt != -1) break;
    section.prefix += ch;
    i += ch.size();
  }
  if (fmt == -1 && i < s.size()) {
    // The prefix is full: the next character is the number or ends the search.
    ch = CharAt(s, i);
    fmt = GetNumFormat(ch.c_str(), digit);
    if (fmt == -1) section.prefix += ch;
  }
  return fmt;
}

// section.text must already hold the first character, since the start of the number is found by
// stepping back over it.
size_t CNumUtility::ReadNumber(const std::string& s, size_t i, int fmt, SECTION_INFO& section) const {
  // Separators are taken inside ASCII numbers only, and a separator with no digit after it is left
  // for the postfix ("1." is number 1 with post '.').
  const size_t start = i - section.text.size();
  size_t end = i;         // end of the number in s
  size_t afterDigit = i;  // end of the last same-format character taken
  int innerSeps = 0;
  // Separators wait here until a digit confirms them. In "1.2." the first dot becomes an inner
  // separator when the 2 is read, the second stays pending, and the returned position is just
  // after the 2, so that dot can become the postfix.
  int pendingSeps = 0;
  while (end < s.size()) {
    const std::string c = CharAt(s, end);
    int d;
    if (GetNumFormat(c.c_str(), d) == fmt) {
      end += c.size();
      afterDigit = end;
      innerSeps += pendingSeps;
      pendingSeps = 0;
    } else if (fmt == kNumAscii && IsNumSeparator(c)) {
      end += c.size();
      ++pendingSeps;
    } else {
      break;
    }
  }
  section.text = s.substr(start, afterDigit - start);
  // The split comes before the value is read, because it cuts the text down to the last part:
  // "1.2.3" has order 3, not 123.
  if (fmt == kNumAscii) SplitChapter(section, innerSeps);
  section.order = NumberValue(section.text, fmt);
  return afterDigit;
}

// Works on a trimmed GBK copy. For a heading without a number it returns early, leaving num_format
// at -1 and order at 0, with sample and prefix filled; FindRightFormat and CheckOrder recognise
// unnumbered headings by these values.
int CNumUtility::ExtractOrder(const char* sText, SECTION_INFO& section, int type) {
  section.reset();
  std::string s;
  if (m_bUTF8) {
    UTF8ToANSI(sText, s);
  } else if (sText) {
    s = sText;
  }
  gfn_bTrimWord(s);
  section.sample = m_bUTF8 ? ToUtf8(s) : s;

  size_t i = 0;
  std::string ch;
  int digit = -2;
  const int fmt = ReadPrefix(s, i, section, ch, digit);
  if (fmt == -1) return -1;

  // The section type must be settled before ReadNumber runs, because the chapter split and the
  // level depend on it. If the prefix holds both characters, 图 wins.
  if (type == kTypeFromPrefix) {
    if (HasChar(section.prefix, kTu)) {
      section.section_type = kSectionFigure;
    } else if (HasChar(section.prefix, kBiao)) {
      section.section_type = kSectionTable;
    }
  } else {
    section.section_type = type;
  }

  section.num_format = fmt;
  // These values already complete a single-character number such as ③, with order 3; for the other
  // formats ReadNumber replaces them.
  section.order = digit;
  section.text = ch;
  i += ch.size();
  if (IsMultiCharFormat(fmt)) i = ReadNumber(s, i, fmt, section);

  if (section.post.empty() && i < s.size()) {
    const std::string c = CharAt(s, i);
    int d;
    if (GetNumFormat(c.c_str(), d) == -1 && IsValidNumPostfix(c.c_str())) section.post = c;
  }

  // The first numbered heading provides a provisional style, which later ones leave alone until
  // FindRightFormat counts them all.
  if (m_nFormat == -1) {
    m_nFormat = section.num_format;
    m_sPrefix = section.prefix;
    m_sPostfix = section.post;
  }
  if ((section.prefix == "(" || section.prefix == "\xA3\xA8") && section.section_type != kSectionKeepsParen) {
    section.level = kLevelParenthesised;
  }
  if (!section.chapter_id.empty()) {
    int d;
    section.chapter_format = GetNumFormat(CharAt(section.chapter_id, 0).c_str(), d);
  }
  return section.num_format;
}

void CNumUtility::AddSections(const char* sSectionNum, unsigned para_id) {
  if (!sSectionNum || sSectionNum[0] == 0) return;
  SECTION_INFO section;
  // The result is not tested: headings without a number are collected too, because CheckOrder
  // needs their place in the sequence to number them.
  ExtractOrder(sSectionNum, section, -1);
  AddSections(section, para_id);
}

void CNumUtility::AddSections(SECTION_INFO& section, unsigned para_id) {
  section.para_id = para_id;
  m_vecOrders.push_back(section);
}

void CNumUtility::FindRightFormat() {
  // Only numbered headings vote: the "prefix" of an unnumbered one is just its first words.
  CFreqStat<int> formats;
  // Each part is counted by itself, so the winning style can be a combination that no single
  // heading has.
  CFreqStat<std::string> posts, prefixes, chapters, seps;
  for (const SECTION_INFO& s : m_vecOrders) {
    if (s.num_format == -1) continue;
    formats.AddElem(s.num_format);
    posts.AddElem(s.post);
    prefixes.AddElem(s.prefix);
    chapters.AddElem(s.chapter_id);
    seps.AddElem(s.section_sep);
  }
  if (!formats.GetTop(m_nFormat)) return;
  posts.GetTop(m_sPostfix);
  prefixes.GetTop(m_sPrefix);
  chapters.GetTop(m_chapter_id);
  seps.GetTop(m_section_sep);
}

// expected holds the number the current heading should carry and goes up by one after it. For 1,
// 2, 4 in one style the third heading meets expected 3, gets error 1.3.6 and orderNew 3, and the
// next one is checked against 4. Numbering starts at the first heading with a positive order;
// until then expected stays 0.
int CNumUtility::CheckOrder(int nLevel, int nStartId, const char* sChapId) {
  FindRightFormat();
  int expFormat = m_nFormat;
  std::string expPrefix = m_sPrefix;
  int expected = 0;
  bool begun = false;
  const std::string chapId = OrEmpty(sChapId);

  for (size_t i = 0; i < m_vecOrders.size(); ++i) {
    SECTION_INFO& s = m_vecOrders[i];
    if (s.order > 0) {
      if (!begun) {
        begun = true;
        expected = s.order;
        // A run that starts too high is pulled down to nStartId: with nStartId 1 and a first
        // number 3, expected becomes 1, so the test below sees a mismatch.
        if (nStartId >= 1 && nStartId < s.order) {
          expected = nStartId;
          s.orderNew = nStartId;
          SetNewSectionNo(s);
        }
        if (nStartId < expected) {
          // Unnumbered headings before the first number continue the run backwards.
          int k = expected - 1;
          // Walks back from the first number and stops at 1 or at the start of the list. If the
          // third heading is the first numbered one and has 3, the second gets 2 and the first
          // gets 1.
          for (size_t j = i; j-- > 0 && k >= nStartId && k >= 1; --k) {
            m_vecOrders[j].orderNew = k;
            WriteDominant(m_vecOrders[j], k);
          }
        }
      }
      const bool orderMatches = s.order == expected || (nLevel < 0 && s.order == expected - 1);
      const bool chapterDiffers = !s.chapter_id.empty() && s.chapter_id != m_chapter_id;
      const bool deviates = !orderMatches || s.num_format != expFormat || s.prefix != expPrefix || chapterDiffers;
      if (deviates) {
        // Only a heading with the expected prefix is corrected here. One with another prefix is
        // either the start of a new run, recognised by number 1 and the same prefix on the next
        // heading, or gets no number correction, though expected still advances.
        if (s.prefix == expPrefix) {
          s.error_id = "1.3.6";
          s.orderNew = expected;
          SetNewSectionNo(s, expected, nullptr, chapterDiffers ? m_chapter_id.c_str() : nullptr, expFormat);
        } else if (s.order == 1 && i + 1 < m_vecOrders.size() && m_vecOrders[i + 1].prefix == s.prefix) {
          // A run in another style starts here (a list inside a chapter).
          expected = 1;
          // The new prefix and format apply to the headings that follow, while the dominant style
          // in the members is unchanged.
          expPrefix = s.prefix;
          expFormat = s.num_format;
        }
      }
      // For an accepted repeat expected falls back to the heading's own number, so that the
      // increment at the end is right. In 2, 2, 3 the second 2 meets expected 3, which drops to 2
      // and rises to 3 again for the last heading.
      if (nLevel < 0 && expected == s.order + 1) --expected;
    } else if (begun) {
      bool laterNumber = false;
      for (size_t j = i + 1; j < m_vecOrders.size() && !laterNumber; ++j) {
        laterNumber = m_vecOrders[j].order > 0;
      }
      // Unnumbered headings after the last number are taken as being outside the run, so the check
      // ends here and leaves them untouched. With nLevel < 0 the first unnumbered heading after
      // the start ends it.
      if (nLevel < 0 || !laterNumber) return 1;
      s.error_id = "1.3.8";
      s.orderNew = -138;
      WriteDominant(s, expected);
      // Cancels the increment at the end of the loop: a heading written with 3 does not use that
      // number up, and the next one is still checked against 3.
      --expected;
    }

    // A heading that already has an error is skipped, so its corrected text is not overwritten.
    if (s.error_id.empty() && !s.chapter_id.empty()) {
      if (!chapId.empty()) {
        if (s.chapter_id.compare(0, chapId.size(), chapId) != 0) {
          s.error_id = "1.3.10";
          std::string chapter = chapId;
          // Only the leading part is replaced and the rest is kept: with chapId "2" a chapter part
          // "1.4" becomes "2.4".
          if (s.chapter_id.size() > chapId.size()) chapter += s.chapter_id.substr(chapId.size());
          SetNewSectionNo(s, -1, nullptr, chapter.c_str());
        }
      } else if (s.chapter_id != m_chapter_id) {
        s.error_id = "1.3.10";
        SetNewSectionNo(s, -1, nullptr, m_chapter_id.c_str());
      }
    }

    if (nLevel < 0 && expected >= 1 && expected == s.order + 1) --expected;
    if (expected > 0) ++expected;
  }
  return 1;
}

const char* CNumUtility::SetNewSectionNo(SECTION_INFO& section, const SECTION_FORMAT& format) {
  std::string text = format.prefix + section.chapter_id + format.section_sep;
  text += GenerateNum(section.order, format.num_format);
  if (format.section_type == 1 || format.section_type == -510 || format.section_type == -512) {
    text += format.post;
  }
  section.textNew = ToUtf8(text);
  return section.textNew.c_str();
}

const char* CNumUtility::SetNewSectionNo(SECTION_INFO& section, int nOrder, const char* sPrefix,
                                         const char* sChapter, int nFormat, const char* sPostfix) {
  if (nFormat == -1) nFormat = section.num_format;
  // The order of the two tests matters: -1 first becomes orderNew, and if that is still 0 because
  // no correction was made, the next line falls back to the section's own order.
  if (nOrder == -1) nOrder = section.orderNew;
  if (nOrder == 0) nOrder = section.order;
  const std::string chapter = (sChapter && *sChapter) ? sChapter : section.chapter_id;
  return WriteNumber(section, nOrder, (sPrefix && *sPrefix) ? sPrefix : section.prefix, chapter,
                     section.section_sep, nFormat, (sPostfix && *sPostfix) ? sPostfix : section.post);
}

const char* CNumUtility::WriteNumber(SECTION_INFO& section, int nOrder, const std::string& prefix,
                                     const std::string& chapter, const std::string& sep, int nFormat,
                                     const std::string& post) {
  // The text is put together in a local string before textNew is assigned. The returned pointer
  // belongs to the section and holds until its textNew changes.
  std::string text = prefix + chapter;
  // A chapter part needs a separator; a heading that had none takes the dominant one.
  text += (!chapter.empty() && sep.empty()) ? m_section_sep : sep;
  text += GenerateNum(nOrder, nFormat);
  text += post;
  section.textNew = text;
  return section.textNew.c_str();
}

// Takes every part but the number from the members, so FindRightFormat has to run first. With
// prefix 第, postfix 章, no chapter part and the Chinese format, order 3 gives 第三章.
const char* CNumUtility::WriteDominant(SECTION_INFO& section, int nOrder) {
  return WriteNumber(section, nOrder, m_sPrefix, m_chapter_id, m_section_sep, m_nFormat, m_sPostfix);
}

// section_type and sample are not compared, so headings of different types count as the same
// format if all their other parts agree.
bool CNumUtility::IsSameFormat(const SECTION_FORMAT& first, const SECTION_FORMAT& second) {
  return first.num_format == second.num_format && first.chapter_format == second.chapter_format &&
         first.level == second.level && first.section_sep == second.section_sep &&
         first.prefix == second.prefix && first.post == second.post;
}
