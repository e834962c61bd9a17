// Sentence-level sentiment scoring over the core's segmentation with the user dictionary:
// words tagged with a number carry that sentiment value, "Neg" negates the next value,
// "Object" marks an object word and "RemSent" drops the sentence.
#pragma once

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SentimentConfig.h"

struct ProcSentResult {
  std::string str;               // marked-up sentence, "" when not wanted
  double posPoint = 0;           // sum of the values > 0
  double negPoint = 0;           // sum of the values <= 0
  std::set<std::string> objects; // distinct object words, byte order
};

// Text encodings the analyser tells apart when it cuts text at its own delimiters.
enum class SentimentText { Gbk, Utf8, Big5 };
// The text encoding of a caller's encoding code: -1, 1, 4, 5 UTF-8; 2 BIG5; others GBK.
SentimentText SentimentTextOf(int encode);

class Sentiment {
 public:
  // Segments one text with part-of-speech tags ("word/tag word/tag ...").
  using Segmenter = std::function<std::string(const std::string&)>;

  Sentiment(const char* dataPath, int encode);
  virtual ~Sentiment();

  static int Init(const std::string& sDataPath, int encode, const std::string& unused = std::string());
  static void Exit();
  static int ImportUserDict(const std::string& filePath, bool bSaveDict);
  static const char* GetLastErrorMsg();
  int DelUsrWord(std::string& sWord, bool bSaveDict);
  int DelUsrWord(std::vector<std::string>& sWords, bool bSaveDict);

  std::vector<std::string> CutContentToSentences(const std::string& sContent) const;
  ProcSentResult ProcessSentence(const std::string& sentence, bool bContainAllSentence) const;

  // Result documents (XML, root "QVSentiment-Result", declared in the caller's encoding):
  // one sentence scored whole; the results of object words over a title and a content, with
  // nHitCount the number of clue sections written; the same for the objects and word lists of a
  // rule document ("" when nothing was hit or the rule document cannot be read). The object and
  // word lists are lent to the user dictionary for the call and leave it as it was.
  std::string GetSentenceResult(const std::string& sSentence) const;
  std::string GetMultiObjectResult(const std::string& sTitle, const std::string& sContent,
                                   std::vector<std::string>& sObjects, int& nHitCount) const;
  std::string GetMultiObjectResult(const std::string& sTitle, const std::string& sContent,
                                   std::string& sObjectRuleFile) const;
  // Reads a rule document (root "QVSentiment-Config"); an empty Config when it cannot be loaded,
  // with the reason in the last-error text.
  Config ReadConfig(const std::string& sObjectRuleFile) const;

  // Replaces the core's segmentation (tests score injected segmenter output this way).
  void SetSegmenter(Segmenter segmenter) { m_segment = std::move(segmenter); }

  std::string m_negationName = "Neg";
  std::string m_transitionName = "Tran";
  std::string m_objectName = "Object";
  std::string m_removeWordName = "RemWord";
  std::string m_removeSentenceName = "RemSent";
  std::string m_dataPath;
  int m_encode = 0;

 private:
  // A caller's text in the encoding of the segmenter's answers.
  std::string AnswerText(const std::string& s) const;
  Segmenter m_segment;
};

// Whether a last-error text is a trace note of the core's segmentation rather than an error.
bool IsCoreTraceNote(const std::string& s);

std::vector<std::string> Split(const std::string& s, const std::string& delim, bool keep_empty);
std::string& ReplaceAll(std::string& str, const std::string& old_value, const std::string& new_value);
std::string& ReplaceAllDistinct(std::string& str, const std::string& old_value, const std::string& new_value);

// The value read from the start of s by stream extraction; T() when nothing can be read.
template <typename T>
T ConvertFromString(const std::string& s) {
  std::istringstream in(s);
  T value{};
  in >> value;
  return value;
}
