// The emotion counter of the emotion-count library: the core tags a text, and every word whose tag
// begins with one of 21 emotion tags counts for that tag's category (seven categories).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace emotion {

constexpr int kCategories = 7;

// One emotion tag (two upper-case letters) and its category.
struct TagRow {
  const char* sTag;
  int nCategory;
};
extern const TagRow kTags[21];

// Calls onTag with the first two letters of the tag of every word of a tagged text ("word/tag"
// items separated by blanks). A word's tag is the text after its last "/", so a "/" inside a word
// (a URL, a date, a fraction) never starts a tag; a tag of fewer than two letters is skipped, and
// so is an item that is only a tag.
void ForEachWordTag(const char* sResult, const std::function<void(const std::string&)>& onTag);

// Counts of the emotion tags of the texts added so far.
class EmotionCounts {
 public:
  EmotionCounts();
  // Counts the emotion words of a tagged text.
  void AddTagged(const char* sResult);
  // Tags a text with the core and counts its emotion words.
  void AddText(const std::string& sText);
  // The seven lines "EMOTION_<NAME>/<count>" into szRes (nCapacity bytes).
  void Format(char* szRes, size_t nCapacity) const;

 private:
  std::map<std::string, int> m_counts;  // by tag
};

// The counts of a text (the core started); throws std::bad_alloc.
void CountParagraph(const char* sText, char* szRes, size_t nCapacity);
// The counts of a file read in pieces of whole lines, each line tagged in parts that end after a
// sentence mark; false when it cannot be read. Throws std::bad_alloc.
bool CountFile(const char* sName, char* szRes, size_t nCapacity);

}  // namespace emotion
