// The binary model file: little-endian fields without magic or padding between them (see
// svm_save_model_ex for the order). The loader checks every count against the file's size before
// it allocates anything, and the model it answers is one prediction can use safely.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Globals.h"
#include "base/Log.h"
#include "base/TableIO.h"
#include "SvmFiles.h"
#include "svm.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the model file is written in the host's order");

namespace od {
namespace {

bool UsesDegree(int kernel) { return kernel == POLY; }
bool UsesGamma(int kernel) { return kernel == POLY || kernel == RBF || kernel == SIGMOID; }
bool UsesCoef0(int kernel) { return kernel == POLY || kernel == SIGMOID; }

class CBytes {
 public:
  template <typename T>
  void Put(T value) {
    m_s.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  template <typename T>
  void PutArray(const T* values, size_t count) {
    m_s.append(reinterpret_cast<const char*>(values), sizeof(T) * count);
  }
  void Reserve(size_t bytes) { m_s.reserve(bytes); }
  // Room for bytes more at the end, to be written through the pointer before the next call.
  char* Extend(size_t bytes) {
    const size_t at = m_s.size();
    m_s.resize(at + bytes);
    return &m_s[at];
  }
  // Hands the bytes so far to the writer and starts again (the room stays).
  bool FlushTo(CTableWriter& writer) {
    const bool ok = writer.WriteBytes(m_s.data(), m_s.size());
    m_s.clear();
    return ok;
  }
  const std::string& Text() const { return m_s; }

 private:
  std::string m_s;
};

// Reads fields from the loaded bytes; every read checks what is left.
class CFields {
 public:
  explicit CFields(CTableReader& reader) : m_reader(reader) {}
  bool Int(int& value) {
    int32_t v = 0;
    if (!m_reader.ReadInt32(v)) return false;
    value = v;
    return true;
  }
  bool Double(double& value) { return m_reader.ReadBytes(&value, sizeof value); }
  // count values of T into a new malloc'd array (null for 0); false when the file is too short.
  template <typename T>
  bool Array(T*& out, uint64_t count) {
    if (count > m_reader.Remaining() / sizeof(T)) return false;
    out = static_cast<T*>(std::malloc(count == 0 ? 1 : count * sizeof(T)));
    return out != nullptr && m_reader.ReadBytes(out, count * sizeof(T));
  }
  // A flag (0 or 1) and, when 1, its array.
  template <typename T>
  bool Flagged(T*& out, uint64_t count) {
    int flag = 0;
    if (!Int(flag) || (flag != 0 && flag != 1)) return false;
    return flag == 0 || Array(out, count);
  }
  size_t Remaining() const { return m_reader.Remaining(); }

 private:
  CTableReader& m_reader;
};

// The body of the loader: false as soon as a field is missing or inconsistent.
bool ReadModel(CTableReader& reader, svm_model& model) {
  CFields in(reader);
  svm_parameter& param = model.param;
  if (!in.Int(param.svm_type) || !in.Int(param.kernel_type)) return false;
  if (svm_type_name(param.svm_type) == nullptr || kernel_type_name(param.kernel_type) == nullptr) return false;
  if (UsesDegree(param.kernel_type) && !in.Int(param.degree)) return false;
  if (UsesGamma(param.kernel_type) && !in.Double(param.gamma)) return false;
  if (UsesCoef0(param.kernel_type) && !in.Double(param.coef0)) return false;
  int k = 0, l = 0, d = 0;
  if (!in.Int(k) || !in.Int(l) || !in.Int(d) || k < 0 || l < 0 || d < 0 || k > 65535) return false;
  const bool classification = param.svm_type == C_SVC || param.svm_type == NU_SVC;
  // One-class and regression models always have two "classes": one decision function.
  if (!classification && k != 2) return false;
  model.nr_class = k;
  model.dimension = d;
  const uint64_t pairs = static_cast<uint64_t>(k) * (k - (k > 0 ? 1 : 0)) / 2;
  if (!in.Array(model.rho, pairs)) return false;
  if (!in.Flagged(model.label, static_cast<uint64_t>(k))) return false;
  if (!in.Flagged(model.probA, pairs) || !in.Flagged(model.probB, pairs)) return false;
  if (!in.Flagged(model.nSV, static_cast<uint64_t>(k))) return false;
  if (classification && k >= 2) {
    // Prediction finds each class's support vectors through label and nSV.
    if (model.label == nullptr || model.nSV == nullptr) return false;
    int64_t total = 0;
    for (int i = 0; i < k; ++i) {
      if (model.nSV[i] < 0) return false;
      total += model.nSV[i];
    }
    if (total != l) return false;
  }
  // Every coefficient row and support vector must be in the file before anything is allocated.
  // Each vector costs its coefficients plus its record (under 2^36 bytes), so the count of
  // vectors is checked by division: the product could wrap round. Vectors that take no bytes
  // (no coefficient rows, no dimensions) would let a few bytes ask for any count.
  const uint64_t rows = k >= 2 ? static_cast<uint64_t>(k - 1) : 0;
  const uint64_t record = param.kernel_type == PRECOMPUTED ? 4 : static_cast<uint64_t>(d) * 16;
  const uint64_t perVector = rows * 8 + record;
  const uint64_t remaining = in.Remaining();
  if (l > 0 && (perVector == 0 || static_cast<uint64_t>(l) > remaining / perVector)) return false;
  if (static_cast<uint64_t>(l) * perVector != remaining) return false;

  model.sv_coef = static_cast<double**>(std::calloc(rows == 0 ? 1 : rows, sizeof(double*)));
  if (model.sv_coef == nullptr) return false;
  for (uint64_t r = 0; r < rows; ++r) {
    if (!in.Array(model.sv_coef[r], static_cast<uint64_t>(l))) return false;
  }
  model.SV = static_cast<svm_node**>(std::calloc(l == 0 ? 1 : static_cast<size_t>(l), sizeof(svm_node*)));
  if (model.SV == nullptr) return false;
  // From here on l counts the lists allocated so far, so a failure frees exactly those.
  model.l = 0;
  for (int i = 0; i < l; ++i) {
    if (param.kernel_type == PRECOMPUTED) {
      int serial = 0;
      if (!in.Int(serial) || serial < 0) return false;
      svm_node* nodes = static_cast<svm_node*>(std::malloc(2 * sizeof(svm_node)));
      if (nodes == nullptr) return false;
      nodes[0] = {0, static_cast<double>(serial)};
      nodes[1] = {-1, 0};
      model.SV[model.l++] = nodes;
      continue;
    }
    svm_node* nodes = static_cast<svm_node*>(std::malloc((static_cast<size_t>(d) + 1) * sizeof(svm_node)));
    if (nodes == nullptr) return false;
    model.SV[model.l++] = nodes;
    for (int n = 0; n < d; ++n) {
      int32_t index = 0;
      uint32_t padding = 0;
      if (!reader.ReadInt32(index) || !reader.ReadBytes(&padding, 4) || !in.Double(nodes[n].value)) return false;
      // The terminator's index cannot stand inside a stored vector.
      if (index < 0) return false;
      nodes[n].index = index;
    }
    nodes[d] = {-1, 0};
  }
  return in.Remaining() == 0;
}

}  // namespace

int svm_save_model_ex(const char* model_file_name, const svm_model* model) {
  ModelCounts counts;
  if (const int nFail = CountsToSave(model, counts)) return nFail;
  const svm_parameter& param = model->param;
  const int k = counts.k;
  const int l = counts.l;
  const size_t pairs = counts.pairs;
  const int d = model->dimension;
  if (d < 0) return -1;
  // The loader counts vectors by their bytes: vectors of no bytes could not be read back.
  if (l > 0 && k < 2 && d == 0 && param.kernel_type != PRECOMPUTED) return -1;
  // The support vectors make nearly all of the file: they go to the file in blocks of about a
  // megabyte as they are laid out, so the file's bytes are never all held (a model of many
  // classes and texts runs to tens of megabytes). A failure leaves the file as it was.
  CTableWriter writer;
  if (!writer.Open(model_file_name, false)) return -1;
  CBytes out;
  const size_t kBlock = size_t{1} << 20;
  const size_t record = param.kernel_type == PRECOMPUTED ? 4 : static_cast<size_t>(d) * 16;
  out.Reserve(128 + pairs * 24 + static_cast<size_t>(k) * 8 + kBlock + std::max(static_cast<size_t>(l) * 8, record));
  out.Put<int32_t>(param.svm_type);
  out.Put<int32_t>(param.kernel_type);
  if (UsesDegree(param.kernel_type)) out.Put<int32_t>(param.degree);
  if (UsesGamma(param.kernel_type)) out.Put<double>(param.gamma);
  if (UsesCoef0(param.kernel_type)) out.Put<double>(param.coef0);
  out.Put<int32_t>(k);
  out.Put<int32_t>(l);
  out.Put<int32_t>(d);
  if (pairs > 0) out.PutArray(model->rho, pairs);
  auto flagged = [&out](const auto* values, size_t count) {
    out.Put<int32_t>(values != nullptr ? 1 : 0);
    if (values != nullptr && count > 0) out.PutArray(values, count);
  };
  flagged(model->label, static_cast<size_t>(k));
  flagged(model->probA, pairs);
  flagged(model->probB, pairs);
  flagged(model->nSV, static_cast<size_t>(k));
  for (int r = 0; r + 1 < k; ++r) {
    out.PutArray(model->sv_coef[r], static_cast<size_t>(l));
    if (out.Text().size() >= kBlock && !out.FlushTo(writer)) return -1;
  }
  for (int i = 0; i < l; ++i) {
    const svm_node* nodes = model->SV[i];
    if (param.kernel_type == PRECOMPUTED) {
      out.Put<int32_t>(static_cast<int32_t>(nodes[0].value));
      continue;
    }
    // Exactly d nodes are stored per vector: a shorter one cannot be written. Each node is its
    // index, four zero bytes and its value; a vector's nodes are written in one block.
    char* at = out.Extend(static_cast<size_t>(d) * 16);
    for (int n = 0; n < d; ++n, at += 16) {
      if (nodes[n].index == -1) return -1;
      const int32_t index = nodes[n].index;
      const uint32_t zero = 0;
      std::memcpy(at, &index, 4);
      std::memcpy(at + 4, &zero, 4);
      std::memcpy(at + 8, &nodes[n].value, 8);
    }
    if (out.Text().size() >= kBlock && !out.FlushTo(writer)) return -1;
  }
  if (!out.FlushTo(writer) || !writer.Commit()) return -1;
  return 0;
}

int CountsToSave(const svm_model* model, ModelCounts& counts) {
  if (model == nullptr) {
    WriteError("model is empty in svm_save_model");
    return -2;
  }
  counts.k = model->nr_class;
  counts.l = model->l;
  if (counts.k < 0 || counts.l < 0) return -1;
  counts.pairs = static_cast<size_t>(counts.k) * static_cast<size_t>(counts.k > 0 ? counts.k - 1 : 0) / 2;
  return 0;
}

int WriteModelFile(const char* model_file_name, const std::string& bytes) {
  CTableWriter writer;
  if (!writer.Open(model_file_name, false)) return -1;
  if (!writer.WriteBytes(bytes.data(), bytes.size()) || !writer.Commit()) return -1;
  return 0;
}

svm_model* svm_load_model_ex(const char* model_file_name) {
  if (model_file_name == nullptr || !IsRegularFile(model_file_name)) return nullptr;
  CTableReader reader;
  if (!reader.Open(model_file_name)) return nullptr;
  auto* model = new svm_model;
  if (!ReadModel(reader, *model)) {
    SetLastErrorMessage(std::string("corrupt model file ") + model_file_name);
    WriteError(std::string("corrupt model file ") + model_file_name);
    svm_free_and_destroy_model(&model);
    return nullptr;
  }
  return model;
}

}  // namespace od
