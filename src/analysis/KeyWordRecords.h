// Records of one document inside the keyword finder: its words with their neighbours and
// positions, ranking entries and sentences. All texts are GBK.
#pragma once

#include <string>
#include <vector>

// One neighbour of a word (a word handle) and how often it stood there. A neighbour list holds
// each handle once, sorted by ascending handle.
struct _word_freq {
  int handle = 0;
  int freq = 0;
};

// Counts nHandle in a sorted neighbour list: increments its entry or inserts {nHandle, 1}.
// Returns the entry's index.
int Add(int nHandle, std::vector<_word_freq>& vecList);
// Binary search for nHandle. Found: true and its index in nPos. Not found: false and the index
// at which it would be inserted in nPos.
bool Find(int nHandle, std::vector<_word_freq>& vecList, int& nPos);
// True when s begins with prefix (given in small letters), ASCII letters of s compared without case.
bool TagStartsNoCase(const std::string& s, const char* prefix);
// Replaces every tab, carriage return and line feed by a blank in place; returns sLine.
char* replacelinechar(char* sLine);

// One word of the document.
struct _tWordAV {
  std::string word;           // as recorded
  std::string original_word;  // base form (English) or the word itself
  std::string pos;            // tag text
  int pos_id = -1;
  int freq = 0;               // occurrences in the document
  double weight = 0;          // working weight of the scan and the rankings
  std::vector<int> vecInvertList;  // positions in the document, ascending
  bool is_stopword = false;   // ranked never; collects no neighbours
  bool is_freq_bigram = false;     // new word whose parts form a frequent bigram
  std::vector<_word_freq> vecLV;   // left neighbours
  std::vector<_word_freq> vecRV;   // right neighbours
  int unit_count = 1;         // scanned words the word spans

  _tWordAV() = default;
  // Applies the tag rules: stop words by tag letter or a leading "<" / ">", weight 1000 for a tag
  // beginning with "key", stop word for a tag beginning with "vshi".
  _tWordAV(const char* sWord, const char* sPOS, int nPOSId, int nUnitCount);

  // Neighbour-entropy weight, added to the current weight (so repeated rankings accumulate);
  // -1 for words that cannot be keywords. Stores and returns the weight.
  double ComputeAVEntropy();
  // One line describing the record (for debugging).
  std::string dbg() const;
};

// One ranking entry: word handle and weight. Orders by descending weight, then ascending handle.
struct _tWordAVWeight {
  int index = 0;
  double weight = 0;
  bool operator<(const _tWordAVWeight& other) const {
    return weight > other.weight || (weight == other.weight && index < other.index);
  }
};

// One sentence of the document.
struct _tSentenceInfo {
  bool b_selected = false;
  int start_pos = 0;  // first and last position in the document, both included
  int end_pos = 0;
  int length = 0;     // bytes of text
  double weight = 0;
  std::string line;   // the text, tabs and line breaks as blanks
  std::vector<int> vecWordID;  // distinct word handles (filled by the summary)
};
