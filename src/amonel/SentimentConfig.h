// The rule document of the object results: object words per category, the negation words, and
// the words that remove a sentence or a word. Plain values; a missing element gives "".
#pragma once

#include <map>
#include <string>

struct ConfigCategory {
  struct Sentimentword {
    std::string advantage;
    std::string disadvantage;
    std::string negative;
  };
  std::string description;
  std::string brandword;  // object words separated by "|"
  std::string featureword;
  Sentimentword sentimentword;
};

struct Config {
  struct WordSet {
    std::string tag;
    std::string value;  // negation words separated by "|"
  };
  struct Remove {
    std::string sentenceDescription;
    std::string removeSentence;  // words that remove their sentence, separated by "|"
    std::string wordDescription;
    std::string removeWord;  // words separated by "|"
  };
  std::map<int, ConfigCategory> eventcategory;  // by category id
  WordSet wordset;
  Remove remove;
};
