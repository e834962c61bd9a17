// One text classifier: it collects labelled GBK texts, trains a C-SVC model with a linear kernel
// over the features its vector-space model selects (each text's vector scaled to unit length),
// stores and reloads its file set, and classifies texts into one class name or a ranked list.
//
// Files, all in the classifier directory under the prefix "Channel<n>_":
//   od_train.dat                         training matrix: int32 D, int32 F, int32 K, then D records
//                                        of float32[F] values and an int16 class id
//   od_model.dat                         binary model file (svm_save_model_ex)
//   od_class.pdat / od_class.wordlist    class name <-> class id
//   od_class.features.sel/.pdat/.wordlist  the feature model (CVSM)
// Every file is written through a temporary file and checked against its size when read.
//
// One call at a time per instance (no lock of its own).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VSM.h"
#include "dict/WordList.h"
#include "svm.h"

class CPDAT;

class CSVMTextClassifier {
 public:
  CSVMTextClassifier(const char* working_path, int featuresnum, int encoding_type, int handle);
  ~CSVMTextClassifier();
  CSVMTextClassifier(const CSVMTextClassifier&) = delete;
  CSVMTextClassifier& operator=(const CSVMTextClassifier&) = delete;

  // Adds a labelled text. False (with a last-error text) for an empty class name, a class beyond
  // the 32767th, or once the instance has been trained or loaded (its dictionaries are complete).
  bool add_train_data(const char* classname, const char* buffer);
  // 16-bit class id of a name (added when new); -1 for an empty name or when no id is left.
  int add_classname(const char* classname);

  // Training, step 1: selects features, writes the training matrix (every vector scaled to unit
  // length), saves classes and features.
  bool preprocessor();
  // The same with the text matrix.
  bool preprocessorTxt();
  // Training, step 2: trains from the matrix and writes the model file; no model stays in memory.
  bool train_svm();
  // Trains from a binary / text matrix into `model`. False when the file cannot be read or is not
  // a sound matrix.
  bool train_on_file(const char* filename, const od::svm_parameter* param);
  bool train_on_Txtfile(const char* filename, const od::svm_parameter* param);

  // Loads the feature model, the SVM model and the class names; all or nothing: on a failure the
  // instance holds no model (classification answers "") and its previous state is dropped.
  bool load_data();
  bool load_svm();
  bool load_classes();
  bool load_features();

  // Best class name of a GBK text, or "" without a model or class. The answer lives in the
  // instance until its next classification.
  const char* classification(const char* buffer);
  const char* classification(const char* buffer, std::vector<od::_tClassValue>& vecClassValue);
  // "name/%.2f##" for every class that won a vote, best first; "" when none did.
  const char* classificationEx(const char* buffer);

  void save_classes();
  bool save_features();
  bool export_features(const char* sFilename);
  const char* int_to_classname(unsigned int nClassID);
  // The class name of an id, or "" for none.
  std::string ClassName(unsigned int nClassID) const;

  // The training parameters: C-SVC with a linear kernel, C 1, eps 0.001, 100 MB of kernel cache,
  // shrinking, no probability estimates. The training vectors have unit length (see preprocessor).
  static od::svm_parameter TrainingParameters();

  // Scales F values to unit length (a vector of zeros stays as it is): a text's length then no
  // longer decides its distance from the others, only the mix of its features.
  static void ScaleToUnit(float* values, int F);

  // For tests and reports.
  std::string FilePath(const char* sName) const;
  // A path as the error texts name it: absolute and without "." or doubled separators.
  std::string ShownPath(const std::string& sPath) const;
  // Whether texts are scaled to unit length before classification (the loaded model was trained so,
  // on damped counts; see CVSM::Vec2Float).
  bool ScalesToUnit() const { return m_bUnitVectors; }
  CVSM& VSM() { return *m_pVSM; }
  int ClassCount() const { return count_classnum; }
  bool HasModel() const { return model != nullptr; }

 private:
  // The best class id of a GBK text (UINT_MAX without a model), every voted class in vecClassValue.
  unsigned int Predict(const char* buffer, std::vector<od::_tClassValue>& vecClassValue);
  bool save_classes_checked();
  void DropModel();
  // Trains `model` from the problem (its node lists are taken over) with dense support vectors, as
  // the model file stores them. False (no model) when memory runs out.
  bool TrainProblem(od::svm_problem& prob, const od::svm_parameter* param);
  od::svm_model* ReadModel(int nFeatures) const;
  bool ReadClasses(std::unique_ptr<CPDAT>& dict, std::unique_ptr<CWordList>& list) const;
  void TakeClasses(std::unique_ptr<CPDAT>& dict, std::unique_ptr<CWordList>& list);

  std::string m_sResult;
  std::string m_sBest;
  std::unique_ptr<CWordList> m_pClassName;
  std::unique_ptr<CPDAT> m_pClassDict;
  std::unique_ptr<CVSM> m_pVSM;
  const std::string temp_dir;
  int encoding;
  const int features_num;
  int16_t count_classnum = 0;
  od::svm_model* model = nullptr;
  bool m_bUnitVectors = false;
  char m_sHandle[100];
  std::vector<std::unique_ptr<TrainingData>> training_set;
  std::vector<WORD_INFO> m_vecClassName;
};
