// Words lent to the core's user dictionary for the length of one call. Each word's state before
// its first addition (absent, or present with its tag) is remembered, and Restore puts every word
// back into that state, so the dictionary holds exactly what it held before: words the caller had
// added keep their tags, a word added twice or under two tags is undone once.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

class CUserWordScope {
 public:
  CUserWordScope() = default;
  ~CUserWordScope();  // restores what Restore has not
  CUserWordScope(const CUserWordScope&) = delete;
  CUserWordScope& operator=(const CUserWordScope&) = delete;

  // Whether a word can be lent: not empty and without blanks (the core splits "word tag" at
  // blanks, so "Model S" would become the word "Model" with the tag "S").
  static bool Lendable(const std::string& sWord);
  // Adds "word tag" (tag "" gives the core's default tag). False, adding nothing, for a word that
  // is not lendable or that the core refuses.
  bool Add(const std::string& sWord, const std::string& sTag);
  // Every lent word back to its earlier state, the last lent first; attempts all of them. The
  // number of words that could not be put back (0 when the dictionary is as before).
  int Restore();

 private:
  struct Prior {
    std::string sWord;
    bool bPresent = false;
    std::string sTag;
  };
  std::vector<Prior> m_vecPrior;
  std::unordered_set<std::string> m_seen;  // the words of m_vecPrior
};
