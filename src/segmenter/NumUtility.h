// Heading and list numbers: reading the number at the head of a heading (第三章, 1.2.3, （二）,
// IV., 图 3-2), finding the numbering style most headings of a document share, and checking that
// the numbers run without gaps, with a corrected number text and an error id for each heading
// that breaks the run.
//
// Parsing works on GBK text; with bUTF8 set, headings are converted from UTF-8 first. The records
// keep GBK text except `sample`, which stays in the caller's encoding.
#pragma once

#include <string>
#include <vector>

// Numbering style of one heading.
struct _tSection_Format {
  std::string prefix;       // characters before the number (第, 图, "（")
  int chapter_format = -1;  // format code of the chapter part, -1 none
  std::string section_sep;  // separator between the chapter part and the last number
  int num_format = -1;      // format code of the number, -1 none
  std::string post;         // the character after the number (章, "）", '.')
  int level = 1;            // nesting depth
  int section_type = 0;     // 0 ordinary, 1 figure, 2 table, or a type given by the caller
  std::string sample;       // the trimmed heading text, in the caller's encoding

  void reset();
};
typedef _tSection_Format SECTION_FORMAT;

// One collected heading: its style, its number and the correction CheckOrder gives it.
struct _tSection_Info : _tSection_Format {
  std::string text;        // the number text
  int order = 0;           // its value (-1 when unreadable)
  unsigned para_id = 0;    // paragraph id given by the caller
  std::string chapter_id;  // the leading number parts (1.2 of 1.2.3)
  int orderNew = 0;        // corrected order
  std::string textNew;     // corrected number text
  std::string error_id;    // "1.3.6" wrong number, "1.3.8" missing number, "1.3.10" wrong chapter

  // Clears everything but error_id.
  void reset();
};
typedef _tSection_Info SECTION_INFO;

// Format codes of GetNumFormat and GenerateNum.
enum {
  kNumAscii = 0,       // 0-9
  kNumFullWidth = 1,   // ０-９
  kNumChinese = 2,     // 一 二 ... 十 百 (and their financial forms when reading)
  kNumFinancial = 3,   // written only: 壹 贰 ... 拾 佰
  kNumRomanUpper = 6,  // I V X
  kNumRomanLower = 7,  // i v x
  kNumParen = 9,       // ⑴-⒇
  kNumCircled = 10,    // ①-⑩
  kNumParenHan = 11,   // ㈠-㈩
  kNumLetterUpper = 12,  // Ａ-Ｚ
  kNumLetterLower = 13,  // ａ-ｚ
  kNumStem = 14,       // the Heavenly Stems 甲 乙 丙 丁 戊 己 庚 辛 壬 癸
};

class CNumUtility {
 public:
  explicit CNumUtility(bool bUTF8 = false);
  virtual ~CNumUtility() = default;

  // Empties the collected headings and the dominant style.
  void Reset();

  // Format code of the GBK character at sChar, and its value in nDigit (-1 and nDigit -2 for a
  // character that is no numbering character).
  int GetNumFormat(const char* sChar, int& nDigit) const;

  // nNum written in a format (GBK); empty when the format writes nothing or nNum is out of its
  // range. The text lives until the next call.
  const char* GenerateNum(int nNum, int format);

  // Parses a heading into section; returns its num_format, -1 when it has no number. type -1
  // tells figures (图) and tables (表) from the prefix, any other value is the section type.
  int ExtractOrder(const char* sText, SECTION_INFO& section, int type);

  // Parses a non-empty heading and collects it.
  void AddSections(const char* sSectionNum, unsigned para_id);
  // Collects a copy of a parsed heading.
  void AddSections(SECTION_INFO& section, unsigned para_id);

  // Sets the dominant style: the most frequent format, postfix, prefix, chapter part and
  // separator of the collected numbered headings (the smallest on equal counts); nothing changes
  // when no heading has a number.
  void FindRightFormat();

  // Checks the collected headings in order and fills orderNew, textNew and error_id of those
  // that break the run. nLevel < 0 accepts a repeated number (nested lists); nStartId >= 1 is the
  // number the run must start with; sChapId (may be null) the chapter part every heading must
  // start with. Returns 1.
  int CheckOrder(int nLevel = 0, int nStartId = 0, const char* sChapId = nullptr);

  // Writes section.textNew in the style of format (its prefix, separator and number format, its
  // postfix for section types 1, -510 and -512) with the section's own chapter part and order,
  // as UTF-8; returns it.
  const char* SetNewSectionNo(SECTION_INFO& section, const SECTION_FORMAT& format);
  // Writes section.textNew from the given parts, each null or empty one taken from the section;
  // nFormat -1 is the section's format, nOrder -1 its orderNew (or its order when that is 0).
  // GBK; returns it.
  const char* SetNewSectionNo(SECTION_INFO& section, int nOrder = -1, const char* sPrefix = nullptr,
                              const char* sChapter = nullptr, int nFormat = -1,
                              const char* sPostfix = nullptr);

  // Same number format, chapter format, level, separator, prefix and postfix.
  static bool IsSameFormat(const SECTION_FORMAT& first, const SECTION_FORMAT& second);

  // The collected headings, in document order.
  const std::vector<SECTION_INFO>& GetSections() const { return m_vecOrders; }

  int m_nFormat = -1;        // dominant number format
  std::string m_sPrefix;     // dominant prefix
  std::string m_sPostfix;    // dominant postfix
  std::string m_chapter_id;  // dominant chapter part
  std::string m_section_sep; // dominant separator

 private:
  // Steps of ExtractOrder over the trimmed GBK heading s: the prefix up to the first numbering
  // character (left in ch, its value in digit), from byte i on; returns its format, -1 for none.
  int ReadPrefix(const std::string& s, size_t& i, SECTION_INFO& section, std::string& ch, int& digit) const;
  // The rest of a number of a several-character format after its first character (section.text,
  // ending at byte i): its text, chapter part and value; returns the byte after it.
  size_t ReadNumber(const std::string& s, size_t i, int fmt, SECTION_INFO& section) const;

  // textNew = prefix + chapter + separator (the dominant one when a chapter part has none) +
  // the number + post.
  const char* WriteNumber(SECTION_INFO& section, int nOrder, const std::string& prefix, const std::string& chapter,
                          const std::string& sep, int nFormat, const std::string& post);
  // textNew in the dominant style, for a heading that has no number of its own.
  const char* WriteDominant(SECTION_INFO& section, int nOrder);

  bool m_bUTF8;
  std::string m_sResult;
  std::vector<SECTION_INFO> m_vecOrders;
};
