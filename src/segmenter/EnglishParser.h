// The English path: a line judged English is cut into terms (words, numbers, punctuation, line
// breaks), each tagged from the English tables with a word-shape code and a base form, and written
// as a tagged text. Also the tag of a Latin word inside Chinese text and base forms of words.
#pragma once

#include <string>
#include <vector>

#include "ResultTypes.h"

// One term: the record fields, the term's text, its base form and how many terms it joins.
struct english_term_result : result_t {
  english_term_result() : result_t() {
    start = 0;
    length = 0;
    sPOS[0] = 0;
    iPOS = -1;
    word_ID = -1;
    word_type = 0;
    weight = 0;
  }
  std::string word;
  std::string original_word;
  int unit_count = 1;
};

class CEnglish {
 public:
  CEnglish();
  virtual ~CEnglish() = default;

  // Terms of a GBK text (the processor converts texts to GBK before they reach this path).
  std::vector<english_term_result>* ProcessA(const char* sLineOrig);
  // Text of the terms: word (bracketed when it holds a blank), "/" and the tag with bPOStagged,
  // then one blank; line breaks as they stand. User and field dictionary phrases that end on a
  // term end replace the terms they cover (vecItems changes accordingly).
  const char* GetResultString(const char* pLine, std::vector<english_term_result>& vecItems, bool bPOStagged);
  const char* Process(const char* sLine, int bPOStagged);
  // Tags a term and appends it; returns its word_ID.
  int AddWord(english_term_result& term);
  // Word-shape code: 0 undecided, 1 capitalised, 2 capital after a sign, 3 capitals, 4 letters and
  // digits, 6 number, 7 lower case, 8 quote, comma or colon, 100 sentence end or line break.
  int GetWordType(english_term_result& term);
  // Tag of the first nLen bytes of sWord as an English word (255 when unknown); handle receives
  // the English handle whose records decided it.
  unsigned char GetWordPos(const char* sWord, unsigned nLen, int& handle);
  // Joins runs of capitalised terms of m_vecResult into named entities (person 24, place 29,
  // organisation 31, other 32) scored against the named-entity tables.
  void NER();
  // Entity tag of the nCount terms from iterStart; 0 for none.
  int RecognizeNEType(std::vector<english_term_result>::iterator iterStart, int nCount);

  std::vector<english_term_result> m_vecResult;
  std::string m_sResult;

 private:
  // Best tag of a handle's records: the first, then higher counts, a capitalised word preferring
  // a name tag; false when it has none.
  bool BestTag(int handle, bool bCapital, unsigned char& id, int& freq) const;
  // Base-form handle of an inflected or irregular form; -1 when none.
  int BaseHandle(int handle) const;
  // The base form's most frequent record (the first of equals) for an inflected word whose own
  // best record (bHas, freq best) is rare or missing: taken when the word has no record or the
  // base's is more frequent. The base's handle, or -1 when nothing is taken.
  int BaseFormTag(int handle, bool bHas, unsigned char& id, int& best) const;

  int m_nTheHandle = -1;
  int m_nOfHandle = -1;
  int m_nInHandle = -1;
  int m_nAndHandle = -1;
};

// Base form of an English word (went -> go); the word itself when unknown.
const char* GetEngWordOrign(const char* sWord);
// Whether a word looks English: short, known, capitalised, with a digit or an inner dot, or a
// known stem (possessive, -ing, -ity, -ed, -ly, -al, -er, -s, -d, with a final e tried).
bool IsEnglishWord(const char* sWord);
