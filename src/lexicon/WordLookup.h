// Questions about words that only the loaded tables answer (LexiconTables.h): whether a text is a
// dictionary word, its smoothed unigram probability, whether two words go together. Processors
// and the analysis (keyword finder, new words) ask these; none of them needs a processor.
#pragma once

class CUnigram;

// Smoothed unigram probability of a handle of pUni: (f + 0.05) / (0.05 x items + total); 0 without
// a table. A negative handle counts as frequency 0.
double SmoothedProb(const CUnigram* pUni, int nHandle);
// The same for a GBK word: English tables for a word beginning with an ASCII letter, else the core
// dictionary's.
double WordUniProb(const char* sWord);
// The same for a core-dictionary handle.
double WordUniProb(int nHandle);
// How often the core dictionary's bigram table saw the second word follow the first (GBK); 0 when
// either is no dictionary word or the tables are not loaded.
int WordPairFreq(const char* sPrevWord, const char* sNextWord);
// Both words known and their pair count b > 3 with b >= 0.1 x either word's count.
bool WordsFreqAssociate(const char* sPrevWord, const char* sNextWord);
// The core or the English dictionary has the word.
bool IsDictWord(const char* sWord);
