// The text form of the training matrix: a "D F K" line, then per document a line of F values
// ("%f " above 0, "0 " otherwise) and a one-hot class line of K tokens.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/DataDirs.h"
#include "base/Log.h"
#include "SVMTextClassifier.h"
#include "base/StringSplit.h"
#include "base/TableIO.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> tokens;
  GetStrVector(line.c_str(), " \t\r", tokens);
  return tokens;
}

bool ToInt(const std::string& s, int& value) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

bool CSVMTextClassifier::preprocessorTxt() {
  training_set.clear();
  m_pVSM->GenerateVSM(training_set, features_num, 0);
  const int F = m_pVSM->GetFeatureSize();
  const int K = static_cast<uint16_t>(count_classnum);
  std::vector<std::string> oneHot(static_cast<size_t>(K));
  for (int c = 0; c < K; ++c) {
    for (int j = 0; j < K; ++j) oneHot[c] += j == c ? "1 " : "0 ";
  }
  const std::string path = FilePath("od_train.dat");
  CTableWriter out;
  errno = 0;
  bool ok = out.Open(path.c_str(), false) && out.Printf("%d %d %d\n", static_cast<int>(training_set.size()), F, K);
  for (size_t i = 0; ok && i < training_set.size(); ++i) {
    TrainingData& vec = *training_set[i];
    CSVMTextClassifier::ScaleToUnit(vec.input, F);
    for (int f = 0; ok && f < F; ++f) ok = vec.input[f] > 0 ? out.Printf("%f ", vec.input[f]) : out.Printf("0 ");
    const int type = vec.type;
    ok = ok && out.Printf("\n%s\n", type >= 0 && type < K ? oneHot[type].c_str() : "");
  }
  ok = ok && out.Commit();
  training_set.clear();
  if (!ok) {
    ReportError(WriteFailure(ShownPath(path)));
    return false;
  }
  // Progress notes go to the log only; the last-error text is for failures.
  WriteLog(std::string("finish making ") + m_sHandle + "od_train.dat");
  WriteLog("finish free memory");
  WriteLog("clear training set");
  const bool classes = save_classes_checked();
  const bool features = save_features();
  return classes && features;
}

bool CSVMTextClassifier::train_on_Txtfile(const char* filename, const od::svm_parameter* param) {
  const std::string name = filename != nullptr ? filename : "";
  CTextLineReader in;
  if (!IsRegularFile(name.c_str()) || !in.Open(name.c_str())) {
    ReportError("cannot open the training matrix " + ShownPath(name));
    return false;
  }
  std::string line;
  in.Next(line);
  const std::vector<std::string> header = Split(line);
  int l = 0, dimension = 0, classes = 0;
  if (header.size() < 3 || !ToInt(header[0], l) || !ToInt(header[1], dimension) || !ToInt(header[2], classes)) {
    ReportError("corrupt training matrix " + ShownPath(name) + ": bad header " + line);
    return false;
  }
  // The text form cannot hold a document without features: its lines would be empty.
  if (l <= 0 || dimension < 1 || dimension > kMaxFeatures) {
    ReportError("no document or a feature count outside 1.." + std::to_string(kMaxFeatures) +
                " in the training matrix " + ShownPath(name));
    return false;
  }
  if (classes <= 0) {
    ReportError("no class in the training matrix " + ShownPath(name));
    return false;
  }
  od::svm_problem prob;
  prob.dimension = dimension;
  prob.y = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(l)));
  prob.x = static_cast<od::svm_node**>(std::calloc(static_cast<size_t>(l), sizeof(od::svm_node*)));
  if (prob.y == nullptr || prob.x == nullptr) {
    std::free(prob.y);
    std::free(prob.x);
    return false;
  }
  int count = 0;
  // Documents beyond the header's count are not read: the slots hold exactly l.
  while (count < l && in.Next(line)) {
    if (line.size() < 2) continue;
    const std::vector<std::string> values = Split(line);
    if (values.size() < static_cast<size_t>(dimension)) continue;
    auto* nodes = static_cast<od::svm_node*>(std::malloc((static_cast<size_t>(dimension) + 1) * sizeof(od::svm_node)));
    if (nodes == nullptr) break;
    for (int i = 0; i < dimension; ++i) nodes[i] = {i + 1, std::atof(values[i].c_str())};
    nodes[dimension] = {-1, 0};
    std::free(prob.x[count]);
    prob.x[count] = nodes;
    std::string classLine;
    if (!in.Next(classLine)) break;
    const std::vector<std::string> oneHot = Split(classLine);
    int label = -1;
    for (size_t j = 0; j < oneHot.size() && j < static_cast<size_t>(classes); ++j) {
      if (std::atof(oneHot[j].c_str()) == 1.0) label = static_cast<int>(j);
    }
    // A class line too short or without a 1 drops the document; the next one takes its slot.
    if (oneHot.size() < static_cast<size_t>(classes) || label < 0) continue;
    prob.y[count++] = label;
  }
  // A slot filled by a dropped last document is freed with the rest below.
  prob.l = count;
  bool ok = count > 0;
  if (ok) {
    ok = TrainProblem(prob, param);
    if (!ok) ReportError("out of memory training from " + ShownPath(name));
  } else {
    ReportError("no sound document in the training matrix " + ShownPath(name));
  }
  for (int i = 0; i < l; ++i) std::free(prob.x[i]);
  std::free(prob.x);
  std::free(prob.y);
  return ok;
}
