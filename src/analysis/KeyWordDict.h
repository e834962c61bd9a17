// The dictionary lookups the keyword finder makes on the loaded tables (lexicon/WordLookup.h).
// Without tables a word counts as unknown.
#pragma once

#include <string>

namespace kwdict {

// In the core dictionary, else in the English dictionary.
bool IsWord(const std::string& sWord);
// Smoothed unigram probability of the word (English tables for a word starting with a letter).
double UniProb(const std::string& sWord);
// Both words in the core dictionary and their bigram frequent.
bool IsFreqAssociate(const std::string& sPrev, const std::string& sNext);

}  // namespace kwdict
