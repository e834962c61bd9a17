// The vector-space model of one classifier instance: texts become bags of terms (segmented words
// of some parts of speech, numbered by a term dictionary), training documents are kept as term
// counts with their class, features are selected by a Kullback-Leibler weight times the term's
// probability, and any bag of terms becomes a dense vector over the selected features (weight x
// log(1 + count), the weight being the feature's inverse document frequency).
//
// Files under a prefix: "<prefix>.sel" (counts, document frequencies, selection and weights),
// "<prefix>.pdat" (term dictionary) and "<prefix>.wordlist" (term texts, unscrambled).
//
// One thread at a time per model.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lexicon/ResultTypes.h"

class CPDAT;
class CWordList;

// At most this many features are selected: a training vector has room for no more.
constexpr int kMaxFeatures = 1000;

// One dense training vector; only the first F values are used.
struct TrainingData {
  float input[kMaxFeatures];
  int16_t type = -1;
};

// One training document: term id -> count, and its class.
struct _tf_vector {
  std::map<int, int> mapId2Freq;
  int class_id = -1;
};

// One selected feature; the greater weight ranks first.
struct _feature_weight {
  int term_id = -1;
  double weight = 0;
  bool operator<(const _feature_weight& other) const { return weight > other.weight; }
};

class CVSM {
 public:
  // How texts become words: the core's record segmentation (answers kept in a buffer of the
  // calling thread, not in the core's pool) and English base forms by default.
  using SegmentFn = const result_t* (*)(const char* sText, int* pCount, bool bUserDict);
  using BaseFormFn = const char* (*)(const char* sWord);

  // The longest piece of text handed to the segmenter at once.
  static constexpr size_t kPieceBytes = size_t{1} << 18;

  CVSM();
  ~CVSM();
  CVSM(const CVSM&) = delete;
  CVSM& operator=(const CVSM&) = delete;

  void SetTextSource(SegmentFn fnSegment, BaseFormFn fnBaseForm);

  // Terms of a GBK text counted into mapId2Freq. Training mode (bReadOnly false) adds unknown
  // terms to the dictionary; read-only mode keeps known selected terms only. Answers the map's size.
  // Training mode after the dictionaries were completed (selection or loading) adds nothing.
  // A text longer than kPieceBytes is segmented in pieces of at most that length.
  int txt2Vec(const char* sLine, std::map<int, int>& mapId2Freq, bool bReadOnly);
  // Stores a training document; answers the number of documents.
  int AddVector(const std::map<int, int>& mapId2Freq, int class_id);
  // Selects features and appends one dense vector per stored document.
  void GenerateVSM(std::vector<std::unique_ptr<TrainingData>>& training_set, int nFeatureCount, int feature_select_id);
  // Completes the dictionaries, counts and selects up to nFeatureCount features (a count outside
  // 1..1000 selects up to 1000). func_id chooses nothing: KL weight x P(w) is the only method.
  void FeatureSelect(int nFeatureCount, int func_id);
  void Feature_Stat();
  void FS_KL(int nFeatureCount);
  // Writes the first F values of input (F = GetFeatureSize()); answers the number of values set.
  // A value is the feature's weight times log(1 + count): a word said ten times tells more than a
  // word said once, not ten times more. With damped counts off (models trained on weight x count
  // by earlier versions) the value is weight x count.
  int Vec2Float(const std::map<int, int>& mapId2Freq, float* input) const;
  int txt2VecFloat(const char* sLine, float* output, bool bReadOnly);
  int GetFeatureSize() const { return static_cast<int>(m_vecFeatures.size()); }
  void SetDampedCounts(bool bDamped) { m_bDampedCounts = bDamped; }
  bool DampedCounts() const { return m_bDampedCounts; }
  // Whether the dictionaries are complete (selected or loaded): no more terms can be added.
  bool IsCompleted() const { return m_bCompleted; }

  bool Save(const char* sFilename);
  // Reads the three files into a new model and, when all of them are sound, takes its selection
  // and dictionaries over; this model's documents stay. False (model unchanged) otherwise.
  bool Load(const char* sFilename);
  // The same in two steps, for callers that load several things and commit them together.
  bool ReadFiles(const char* sFilename);
  void AdoptSelection(CVSM& loaded);
  // The feature report (GBK text). False when the file cannot be written.
  bool FeaturesOutput(const char* sFilename) const;

  // Read access for reports and tests.
  const std::vector<_feature_weight>& Features() const { return m_vecFeatures; }
  const std::map<int, int>& SelectedFeatures() const { return m_SelectedFeatures; }
  const std::vector<_tf_vector>& Documents() const { return m_vecSpace; }
  int GetTermCount() const { return m_nFeatureCount; }
  // Term id of a word (dictionary rules: ASCII capitals fold), -1 when unknown.
  int FindTerm(const char* sWord) const;
  const char* TermText(int nTermId) const;

 private:
  void CompleteDictionaries();
  // Counts the terms of one piece of text (textLen bytes, NUL-terminated) into mapId2Freq.
  void CountTerms(const char* sText, size_t textLen, std::map<int, int>& mapId2Freq, bool bReadOnly);
  bool IsSelected(int nTermId) const;

  std::unique_ptr<CPDAT> m_pFeatures;           // term text -> term id, character mode 0
  std::unique_ptr<CWordList> m_pWordList;       // term id -> term text, once completed
  std::vector<std::string> m_vecTermText;       // term texts while the dictionary grows
  std::vector<_tf_vector> m_vecSpace;           // the training documents
  std::map<int, int> m_mapClassId2Freq;         // class id -> documents
  int m_nClassCount = 0;
  int m_nTotalFreq = 0;
  int m_nDocCount = 0;
  int m_nFeatureCount = 0;                      // terms in the dictionary
  std::vector<int> m_vecDF;
  std::vector<int> m_vecTF;
  // Per term: (class id, count) of the classes it occurs in, ascending class ids.
  std::vector<std::vector<std::pair<int, int>>> m_vecClassTF;
  std::vector<int> m_vecClassTotalTF;
  std::vector<uint8_t> m_VecbSelectedFeature;
  std::vector<_feature_weight> m_vecFeatures;   // best first; the position is the feature index
  std::map<int, int> m_SelectedFeatures;        // term id -> feature index
  bool m_bCompleted = false;
  bool m_bHasStats = false;
  bool m_bDampedCounts = true;
  SegmentFn m_fnSegment;
  BaseFormFn m_fnBaseForm;
};
