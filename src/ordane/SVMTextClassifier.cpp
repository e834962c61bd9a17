/*
 * Collects labelled texts, writes them out as a training matrix, trains an SVM from that matrix
 * and names the class of new texts. The steps meet through files: preprocessor writes the matrix,
 * classes and features, train_svm turns the matrix into a model file and drops the model from
 * memory, and load_data reads the results back for Predict. The class id ties them together: it is
 * stored with each matrix record, comes back from prediction and indexes the class list. Features,
 * model and class list must therefore come from the same training. Most failures leave a
 * last-error text and answer false or null.
 */
#include "SVMTextClassifier.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/DataDirs.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "dict/PDAT.h"
#include "base/TableIO.h"

namespace {

const char kTrainFile[] = "od_train.dat";
const char kModelFile[] = "od_model.dat";
// Only a stem: the class dictionary and the class list append .pdat and .wordlist to it.
const char kClassFile[] = "od_class";
const char kFeatureFile[] = "od_class.features";

// The largest class id a 16-bit class field holds.
constexpr int kMaxClasses = 32767;

// Sparse node list of the nonzero values among F (value i has index i + 1), then the terminator.
// The solver's kernels cost the nodes they walk: a text names few of the features.
od::svm_node* SparseNodes(const float* values, int F) {
  // The count comes first so that the block has the exact size. With F = 4, the values 0, 0.6, 0,
  // 0.8 give {2, 0.6}, {4, 0.8}, {-1, 0}; a text of zeros still gets a valid list, the terminator
  // alone.
  size_t nonzero = 0;
  for (int i = 0; i < F; ++i) nonzero += values[i] != 0 ? 1 : 0;
  auto* nodes = static_cast<od::svm_node*>(std::malloc((nonzero + 1) * sizeof(od::svm_node)));
  if (nodes == nullptr) return nullptr;
  size_t n = 0;
  for (int i = 0; i < F; ++i) {
    if (values[i] != 0) nodes[n++] = {i + 1, static_cast<double>(values[i])};
  }
  nodes[n] = {-1, 0};
  return nodes;
}

// The binary model file holds every support vector as exactly `dimension` nodes: the sparse lists
// of training become dense ones. False when memory runs out (the model keeps what it had).
bool DensifySupportVectors(od::svm_model* model) {
  const int d = model->dimension;
  for (int i = 0; i < model->l; ++i) {
    // For d = 3 the sparse list {2, 0.6}, {-1, 0} becomes {1, 0}, {2, 0.6}, {3, 0}, {-1, 0}: zeros
    // are laid down first, then the known values are written over them.
    auto* dense = static_cast<od::svm_node*>(std::malloc((static_cast<size_t>(d) + 1) * sizeof(od::svm_node)));
    // Vectors before i are dense by now and the rest still sparse, so a caller must not save this
    // model; TrainProblem drops it.
    if (dense == nullptr) return false;
    for (int n = 0; n < d; ++n) dense[n] = {n + 1, 0};
    dense[d] = {-1, 0};
    for (const od::svm_node* p = model->SV[i]; p->index != -1; ++p) {
      // An index outside 1..d would write outside the new block.
      if (p->index >= 1 && p->index <= d) dense[p->index - 1].value = p->value;
    }
    // The old list is released only after its values are copied. This needs each support vector to
    // be a malloc block of its own.
    std::free(model->SV[i]);
    model->SV[i] = dense;
  }
  return true;
}

// Whether a model was trained on unit-length vectors: every support vector has length 1 (or is
// all zeros), as the classifier trains them. Models trained on unscaled vectors (weight x count,
// by earlier versions) never meet this by chance; texts are then turned into vectors as those
// versions did (weight x count, unscaled).
bool TrainedOnUnitVectors(const od::svm_model* model) {
  // Stays false until a nonzero vector is seen, so a model without support vectors, or with only
  // zero ones, does not count as unit length.
  bool unit = false;
  for (int i = 0; i < model->l; ++i) {
    double sum = 0;
    for (const od::svm_node* p = model->SV[i]; p->index != -1; ++p) sum += p->value * p->value;
    if (sum == 0) continue;
    // The squared length is compared, which needs no root: (0.6, 0.8) gives 1, while (3, 4) gives
    // 25 and settles the answer at once. The tolerance absorbs the rounding of values stored as
    // float.
    if (std::fabs(sum - 1) > 1e-4) return false;
    unit = true;
  }
  return unit;
}

}  // namespace

// The working path is used as a plain prefix, so it must end with a separator; null becomes an
// empty path. Handle 3 gives the file prefix "Channel3_", which keeps instances apart in one
// folder.
CSVMTextClassifier::CSVMTextClassifier(const char* working_path, int featuresnum, int encoding_type, int handle)
    : m_pVSM(new CVSM), temp_dir(working_path != nullptr ? working_path : ""), encoding(encoding_type),
      features_num(featuresnum) {
  std::snprintf(m_sHandle, sizeof m_sHandle, "Channel%d_", handle);
}

// The model is a raw pointer, unlike the members held by unique_ptr, and has to be released by
// hand.
CSVMTextClassifier::~CSVMTextClassifier() { DropModel(); }

void CSVMTextClassifier::ScaleToUnit(float* values, int F) {
  double sum = 0;
  for (int i = 0; i < F; ++i) sum += static_cast<double>(values[i]) * values[i];
  // A text with none of the features has length 0; leaving here avoids a division by zero.
  if (sum <= 0) return;
  // For (3, 4) the sum is 25 and the scale 0.2, which gives (0.6, 0.8).
  const double scale = 1 / std::sqrt(sum);
  for (int i = 0; i < F; ++i) values[i] = static_cast<float>(values[i] * scale);
}

std::string CSVMTextClassifier::FilePath(const char* sName) const { return temp_dir + m_sHandle + sName; }

// The pointer's address is passed so that it is null afterwards; Predict and HasModel take null to
// mean that there is no model.
void CSVMTextClassifier::DropModel() { od::svm_free_and_destroy_model(&model); }

int CSVMTextClassifier::add_classname(const char* classname) {
  if (classname == nullptr || *classname == '\0') return -1;
  if (!m_pClassDict) m_pClassDict.reset(new CPDAT(0));
  // Only a new name is refused at the limit; a known one still gets its id. This also keeps the
  // count within int16_t.
  if (m_pClassDict->FindWord(classname) < 0 && count_classnum >= kMaxClasses) return -1;
  const int id = m_pClassDict->AddWord(classname);
  if (id < 0) return -1;
  // The item count grows only for a new name, so a repeated name adds no second entry and
  // m_vecClassName stays in step with the dictionary.
  if (static_cast<int>(m_pClassDict->GetItemCount()) > count_classnum) {
    count_classnum = static_cast<int16_t>(m_pClassDict->GetItemCount());
    m_vecClassName.push_back({classname, classname, 0});
  }
  return id;
}

bool CSVMTextClassifier::add_train_data(const char* classname, const char* buffer) {
  if (classname == nullptr || *classname == '\0') {
    ReportError("CSVMTextClassifier::add_train_data: empty class name");
    return false;
  }
  if (m_pVSM->IsCompleted()) {
    ReportError("CSVMTextClassifier::add_train_data: the classifier is trained or loaded and takes no more texts");
    return false;
  }
  // The same limit as in add_classname, tested before the text is processed, so a refused text
  // adds neither a class nor a vector.
  if (m_pClassDict && m_pClassDict->FindWord(classname) < 0 && count_classnum >= kMaxClasses) {
    ReportError(std::string("CSVMTextClassifier::add_train_data: too many classes, refused ") + classname);
    return false;
  }
  std::map<int, int> terms;
  m_pVSM->txt2Vec(buffer, terms, false);
  const int id = add_classname(classname);
  if (id < 0) {
    ReportError(std::string("CSVMTextClassifier::add_train_data: no class id for ") + classname);
    return false;
  }
  m_pVSM->AddVector(terms, id);
  return true;
}

bool CSVMTextClassifier::preprocessor() {
  training_set.clear();
  m_pVSM->GenerateVSM(training_set, features_num, 0);
  // Read after GenerateVSM, because the selection decides the size; it need not equal the
  // requested features_num.
  const int F = m_pVSM->GetFeatureSize();
  CTableWriter out;
  const std::string path = FilePath(kTrainFile);
  // Cleared so that a value left by an earlier call cannot pass for the cause of a failure here.
  errno = 0;
  bool ok = out.Open(path.c_str(), false);
  ok = ok && out.WriteInt32(static_cast<int32_t>(training_set.size())) && out.WriteInt32(F) &&
       out.WriteInt32(static_cast<uint16_t>(count_classnum));
  // The first failed write ends the loop and also skips Commit. With F = 3 a record takes 3 * 4 +
  // 2 = 14 bytes, the size train_on_file checks against.
  for (size_t i = 0; ok && i < training_set.size(); ++i) {
    ScaleToUnit(training_set[i]->input, F);
    const int16_t type = training_set[i]->type;
    ok = out.WriteBytes(training_set[i]->input, sizeof(float) * static_cast<size_t>(F)) && out.WriteBytes(&type, 2);
  }
  ok = ok && out.Commit();
  training_set.clear();
  if (!ok) {
    ReportError(WriteFailure(ShownPath(FilePath(kTrainFile))));
    return false;
  }
  // Both saves run even when the first fails. The matrix is already committed here, so a false
  // answer can leave a new matrix beside older class or feature files.
  const bool classes = save_classes_checked();
  const bool features = save_features();
  return classes && features;
}

void CSVMTextClassifier::save_classes() { save_classes_checked(); }

bool CSVMTextClassifier::save_classes_checked() {
  if (!m_pClassDict || m_pClassDict->GetItemCount() == 0) {
    ReportError("no class to save in " + ShownPath(FilePath(kClassFile)) + ".pdat");
    return false;
  }
  // The dictionary is completed before it is saved and before the list is imported against it;
  // keep this order.
  m_pClassDict->AddWordComplete();
  const std::string dictPath = FilePath(kClassFile) + ".pdat";
  if (!m_pClassDict->Save(dictPath.c_str())) {
    ReportError("cannot write the class dictionary " + ShownPath(dictPath));
    return false;
  }
  auto list = std::make_unique<CWordList>(false, m_pClassDict.get());
  list->Import(m_vecClassName, m_pClassDict.get(), true);
  m_pClassName = std::move(list);
  const std::string listPath = FilePath(kClassFile) + ".wordlist";
  if (!m_pClassName->Save(listPath.c_str())) {
    ReportError("cannot write the class list " + ShownPath(listPath));
    return false;
  }
  return true;
}

bool CSVMTextClassifier::save_features() {
  const std::string prefix = FilePath(kFeatureFile);
  if (!m_pVSM->Save(prefix.c_str())) {
    ReportError("cannot write the feature files " + ShownPath(prefix) + ".sel/.pdat/.wordlist");
    return false;
  }
  return true;
}

od::svm_parameter CSVMTextClassifier::TrainingParameters() {
  // Zeroed first, then set field by field. Degree, gamma and coef0 have no effect on a linear
  // kernel, nor nu and p on C-SVC.
  od::svm_parameter param{};
  param.svm_type = od::C_SVC;
  param.kernel_type = od::LINEAR;
  param.degree = 3;
  param.gamma = 0;
  param.coef0 = 0;
  param.cache_size = 100;
  param.eps = 0.001;
  param.C = 1;
  param.nr_weight = 0;
  // Null because svm_destroy_param frees both weight arrays; they must never point at memory that
  // free cannot release.
  param.weight_label = nullptr;
  param.weight = nullptr;
  param.nu = 0;
  param.p = 0.1;
  param.shrinking = 1;
  param.probability = 0;
  return param;
}

bool CSVMTextClassifier::train_svm() {
  od::svm_parameter param = TrainingParameters();
  const bool trained = train_on_file(FilePath(kTrainFile).c_str(), &param);
  const std::string modelPath = FilePath(kModelFile);
  const int saved = od::svm_save_model_ex(modelPath.c_str(), model);
  // Without a model the reason reported by train_on_file stays the last error instead of being
  // replaced by a write failure.
  if (model != nullptr && saved != 0) ReportError("cannot write the model " + ShownPath(modelPath));
  od::svm_destroy_param(&param);
  // Dropped after success too: classification needs a load, which also sets m_bUnitVectors to suit
  // the model.
  DropModel();
  return trained && saved == 0;
}

bool CSVMTextClassifier::train_on_file(const char* filename, const od::svm_parameter* param) {
  const std::string name = ShownPath(filename != nullptr ? filename : "");
  CTableReader in;
  if (filename == nullptr || !IsRegularFile(filename) || !in.Open(filename)) {
    ReportError("cannot open the training matrix " + name);
    return false;
  }
  int32_t l = 0, dimension = 0, classes = 0;
  if (!in.ReadInt32(l) || !in.ReadInt32(dimension) || !in.ReadInt32(classes)) {
    ReportError("corrupt training matrix " + name + ": no header");
    return false;
  }
  if (l <= 0) {
    ReportError("no document in the training matrix " + name);
    return false;
  }
  // Checked before the count enters the size calculation and the allocations below.
  if (dimension < 0 || dimension > kMaxFeatures) {
    ReportError("feature count " + std::to_string(dimension) + " outside 0.." + std::to_string(kMaxFeatures) +
                " in the training matrix " + name);
    return false;
  }
  // No feature at all (a single class) still trains: a model of one class.
  if (dimension == 0) WriteLog("no feature in the training matrix " + name);
  if (classes <= 0) {
    ReportError("no class in the training matrix " + name);
    return false;
  }
  // Computed in 64 bits so that the product cannot overflow. Two documents of 3 features need
  // exactly 28 bytes after the header; the check also stops a false document count before memory
  // is reserved for it.
  const uint64_t record = 4ull * static_cast<uint64_t>(dimension) + 2;
  if (in.Remaining() != static_cast<uint64_t>(l) * record) {
    ReportError("corrupt training matrix " + name + ": its size does not match its header");
    return false;
  }
  od::svm_problem prob;
  prob.l = l;
  prob.dimension = dimension;
  prob.y = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(l)));
  // Zeroed by calloc, so slots not reached after a failure are null and the cleanup loop can pass
  // them to free.
  prob.x = static_cast<od::svm_node**>(std::calloc(static_cast<size_t>(l), sizeof(od::svm_node*)));
  // The extra element keeps data() a valid pointer when the dimension is 0.
  std::vector<float> values(static_cast<size_t>(dimension) + 1);
  bool ok = prob.y != nullptr && prob.x != nullptr;
  for (int i = 0; ok && i < l; ++i) {
    int16_t type = 0;
    ok = in.ReadBytes(values.data(), 4 * static_cast<size_t>(dimension)) && in.ReadBytes(&type, 2) && type >= 0 &&
         type < classes;
    if (!ok) break;
    prob.y[i] = type;
    prob.x[i] = SparseNodes(values.data(), dimension);
    ok = prob.x[i] != nullptr;
  }
  if (ok) {
    ok = TrainProblem(prob, param);
    if (!ok) ReportError("out of memory training from " + name);
  } else {
    ReportError("corrupt training matrix " + name + ": a bad record or class id");
  }
  for (int i = 0; prob.x != nullptr && i < l; ++i) std::free(prob.x[i]);
  std::free(prob.x);
  std::free(prob.y);
  return ok;
}

bool CSVMTextClassifier::TrainProblem(od::svm_problem& prob, const od::svm_parameter* param) {
  if (const char* message = od::svm_check_parameter(&prob, param)) WriteError(message);
  // svm_train's result overwrites the pointer, so an earlier model would leak if it were not
  // released first.
  DropModel();
  model = od::svm_train(&prob, param);
  if (DensifySupportVectors(model)) return true;
  DropModel();
  return false;
}

std::string CSVMTextClassifier::ShownPath(const std::string& sPath) const {
  std::error_code error;
  // The error_code form does not throw. Normalizing works on the text alone, so "/a/./b//c" reads
  // "/a/b/c"; the result is for messages, and files are opened by their original path.
  const std::filesystem::path full = std::filesystem::absolute(sPath, error);
  return error ? sPath : full.lexically_normal().string();
}

// Loads into the live feature model and leaves the SVM model alone; load_data is the call that
// replaces them together.
bool CSVMTextClassifier::load_features() {
  const std::string prefix = FilePath(kFeatureFile);
  if (!m_pVSM->Load(prefix.c_str())) {
    ReportError("cannot read the feature files " + ShownPath(prefix) + ".sel/.pdat/.wordlist");
    return false;
  }
  return true;
}

od::svm_model* CSVMTextClassifier::ReadModel(int nFeatures) const {
  od::svm_model* loaded = od::svm_load_model_ex(FilePath(kModelFile).c_str());
  // The classifier's vectors are dense over the selected features; a model of another kind (or a
  // precomputed kernel, which reads the vector at indexes the file names) is not one of its own.
  if (loaded != nullptr && (loaded->param.svm_type != od::C_SVC || loaded->param.kernel_type == od::PRECOMPUTED ||
                            loaded->dimension != nFeatures)) {
    // This sets loaded to null, so a rejected model takes the same error path as an unreadable
    // one. A returned model belongs to the caller.
    od::svm_free_and_destroy_model(&loaded);
  }
  if (loaded == nullptr) ReportError("cannot load the model " + ShownPath(FilePath(kModelFile)));
  return loaded;
}

bool CSVMTextClassifier::ReadClasses(std::unique_ptr<CPDAT>& dict, std::unique_ptr<CWordList>& list) const {
  dict = std::make_unique<CPDAT>(0);
  const std::string dictPath = FilePath(kClassFile) + ".pdat";
  if (!dict->Load(dictPath.c_str())) {
    ReportError("cannot read the class dictionary " + ShownPath(dictPath));
    return false;
  }
  // The list is built on the dictionary, so the dictionary has to be loaded first. On failure the
  // outputs may be half filled, but no member has changed.
  list = std::make_unique<CWordList>(false, dict.get());
  const std::string listPath = FilePath(kClassFile) + ".wordlist";
  if (!list->Load(listPath.c_str())) {
    ReportError("cannot read the class list " + ShownPath(listPath));
    return false;
  }
  return true;
}

void CSVMTextClassifier::TakeClasses(std::unique_ptr<CPDAT>& dict, std::unique_ptr<CWordList>& list) {
  // The old list goes before the dictionary it was built on.
  m_pClassName = std::move(list);
  m_pClassDict = std::move(dict);
  const size_t count = std::min<size_t>(m_pClassDict->GetItemCount(), kMaxClasses);
  count_classnum = static_cast<int16_t>(count);
  m_vecClassName.clear();
  // Rebuilt in id order, so that the position in m_vecClassName is again the class id.
  for (size_t id = 0; id < count; ++id) {
    const char* name = m_pClassName->GetWord(static_cast<int>(id));
    m_vecClassName.push_back({name, name, 0});
  }
}

bool CSVMTextClassifier::load_svm() {
  // The model is checked against the current feature count, so the features must be loaded before
  // this call. A failed read leaves the old model in place.
  od::svm_model* loaded = ReadModel(m_pVSM->GetFeatureSize());
  if (loaded == nullptr) return false;
  DropModel();
  model = loaded;
  m_bUnitVectors = TrainedOnUnitVectors(model);
  m_pVSM->SetDampedCounts(m_bUnitVectors);
  return true;
}

bool CSVMTextClassifier::load_classes() {
  std::unique_ptr<CPDAT> dict;
  std::unique_ptr<CWordList> list;
  if (!ReadClasses(dict, list)) return false;
  TakeClasses(dict, list);
  return true;
}

bool CSVMTextClassifier::load_data() {
  // Features, model and classes are read in that order and taken over together, so that a failed
  // reload never leaves a model working with another training's features or class names: on a
  // failure the instance holds no model at all.
  const std::string prefix = FilePath(kFeatureFile);
  // Read into a separate object, so the live feature model stays untouched until the model and
  // classes are read as well.
  CVSM features;
  if (!features.ReadFiles(prefix.c_str())) {
    ReportError("cannot read the feature files " + ShownPath(prefix) + ".sel/.pdat/.wordlist");
    DropModel();
    return false;
  }
  od::svm_model* loaded = ReadModel(features.GetFeatureSize());
  std::unique_ptr<CPDAT> dict;
  std::unique_ptr<CWordList> list;
  if (loaded == nullptr || !ReadClasses(dict, list)) {
    // Either null or a good model whose classes could not be read; in the second case it would
    // leak without this.
    od::svm_free_and_destroy_model(&loaded);
    DropModel();
    return false;
  }
  m_pVSM->AdoptSelection(features);
  DropModel();
  model = loaded;
  m_bUnitVectors = TrainedOnUnitVectors(model);
  // Term counts must be damped exactly when the model was trained that way, or texts would be
  // weighted differently from its support vectors.
  m_pVSM->SetDampedCounts(m_bUnitVectors);
  TakeClasses(dict, list);
  return true;
}

const char* CSVMTextClassifier::classification(const char* buffer) {
  std::vector<od::_tClassValue> scratch;
  return classification(buffer, scratch);
}

const char* CSVMTextClassifier::classification(const char* buffer, std::vector<od::_tClassValue>& vecClassValue) {
  return int_to_classname(Predict(buffer, vecClassValue));
}

unsigned int CSVMTextClassifier::Predict(const char* buffer, std::vector<od::_tClassValue>& vecClassValue) {
  vecClassValue.clear();
  if (model == nullptr) return UINT_MAX;
  const int F = m_pVSM->GetFeatureSize();
  std::vector<float> values(static_cast<size_t>(F) + 1);
  m_pVSM->txt2VecFloat(buffer, values.data(), true);
  if (m_bUnitVectors) ScaleToUnit(values.data(), F);
  std::vector<od::svm_node> nodes(static_cast<size_t>(F) + 1);
  // Zeros are kept, so the text has the same dense layout as the stored support vectors.
  for (int i = 0; i < F; ++i) nodes[i] = {i + 1, static_cast<double>(values[i])};
  nodes[F] = {-1, 0};
  const double id = od::svm_predict(model, nodes.data(), vecClassValue);
  // A negative double has no defined conversion to unsigned, so it is mapped to UINT_MAX, which
  // ClassName answers with "".
  return id < 0 ? UINT_MAX : static_cast<unsigned int>(id);
}

const char* CSVMTextClassifier::classificationEx(const char* buffer) {
  // The ranked answer has a buffer of its own: the best class answered last stays as it is.
  std::vector<od::_tClassValue> ranked;
  Predict(buffer, ranked);
  m_sResult.clear();
  for (const od::_tClassValue& entry : ranked) {
    m_sResult += ClassName(static_cast<unsigned int>(entry.class_id));
    char weight[64];
    // Two classes weighing 0.75 and 0.25 give "a/0.75##b/0.25##", in the order svm_predict filled
    // the vector.
    std::snprintf(weight, sizeof weight, "/%.2f##", entry.weight);
    m_sResult += weight;
  }
  return m_sResult.c_str();
}

std::string CSVMTextClassifier::ClassName(unsigned int nClassID) const {
  // The bound keeps UINT_MAX, the answer for no class, from turning into a negative index.
  return m_pClassName && nClassID <= static_cast<unsigned int>(INT_MAX) ? m_pClassName->GetWord(static_cast<int>(nClassID))
                                                                        : "";
}

const char* CSVMTextClassifier::int_to_classname(unsigned int nClassID) {
  // Kept as the instance's own copy, so the returned pointer outlives a reload of the class list
  // and changes only with the next best-class answer.
  m_sBest = ClassName(nClassID);
  return m_sBest.c_str();
}

bool CSVMTextClassifier::export_features(const char* sFilename) {
  return m_pVSM != nullptr && m_pVSM->FeaturesOutput(sFilename);
}
