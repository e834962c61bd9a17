// The text model file in libsvm's layout: a header of "key values" lines, then "SV" and one line
// per support vector (its coefficients, then its "index:value" nodes). Numbers are written and read
// in the "C" format whatever the process's locale. The reader checks the header's order and counts
// and every support-vector line before it builds the model.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale.h>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "base/Log.h"
#include "base/TableIO.h"
#include "SvmFiles.h"
#include "svm.h"

namespace od {
namespace {

// The object is made once, on the first call, and kept for the life of the process, so a
// conversion costs no locale set-up.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// printf into a string in the "C" locale, whatever the thread's locale is.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  // uselocale swaps the locale of the calling thread only. Nothing between here and the restoring
  // call may return early, or the thread would keep the "C" locale.
  locale_t previous = uselocale(CLocale());
  char buffer[64];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  uselocale(previous);
  // vsnprintf answers the length the full text would have had, so it is capped at the 63
  // characters the buffer can hold; a longer piece is cut. A number fits easily: "%.17g" gives at
  // most 24 characters, as in -1.7976931348623157e+308.
  if (n > 0) out.append(buffer, static_cast<size_t>(std::min<int>(n, sizeof buffer - 1)));
}

void LoadFailure(const std::string& sText) {
  SetLastErrorMessage(sText);
  WriteError(sText, g_sDefaultDir.c_str());
}

// Splits a line at blanks and tabs.
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    // Blanks at the end of a line leave j equal to i, so no empty token is ever stored: "0.5 1:2
    // \r" gives two tokens.
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole token must be a number: "1.5x" stops before the terminator and an empty token converts
// nothing, and both fail.
bool ParseDouble(const std::string& s, double& value) {
  char* end = nullptr;
  value = strtod_l(s.c_str(), &end, CLocale());
  return end != s.c_str() && *end == '\0';
}

// Accepts a whole decimal token within 32 bits and leaves value alone on failure. errno is cleared
// first because strtol sets it only on error. The explicit range test is needed where long has 64
// bits: 2147483648 converts without error there but does not fit.
bool ParseInt(const std::string& s, int& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

// Fills a new malloc'd array from the tokens after the key, so a line for 3 values must have 4
// tokens. A target that is already set means the key came twice; refusing it keeps the first array
// from being lost. A count of 0 still allocates a byte, so the key is seen as present. After a bad
// value the array stays in the model, which the loader destroys.
template <typename T, typename Parse>
bool ParseArray(const std::vector<std::string>& tokens, size_t count, T*& out, Parse parse) {
  if (tokens.size() != count + 1 || out != nullptr) return false;
  out = static_cast<T*>(std::malloc(count == 0 ? 1 : count * sizeof(T)));
  if (out == nullptr) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!parse(tokens[i + 1], out[i])) return false;
  }
  return true;
}

// Tries the ids from 0 upwards until nameOf answers null, so the names must be numbered without
// gaps. Answers -1 for an unknown name.
int Lookup(const std::string& name, const char* (*nameOf)(int)) {
  for (int i = 0; nameOf(i) != nullptr; ++i) {
    if (name == nameOf(i)) return i;
  }
  return -1;
}

// The header up to "SV". False with the failure already reported when a word is unknown; false
// without a report for any other header fault.
bool ReadHeader(const std::vector<std::string>& lines, size_t& next, svm_model& model, bool& reported) {
  svm_parameter& param = model.param;
  bool haveType = false, haveKernel = false, haveClass = false, haveTotal = false;
  for (; next < lines.size(); ++next) {
    const std::vector<std::string> t = Tokens(lines[next]);
    if (t.empty()) return false;
    const std::string& key = t[0];
    // Worked out again for each line, since both counts are 0 until nr_class has been read. Four
    // classes give 4 * 3 / 2 = 6 pairs.
    const size_t k = haveClass ? static_cast<size_t>(model.nr_class) : 0;
    const size_t pairs = k * (k > 0 ? k - 1 : 0) / 2;
    if (key == "SV") {
      // Leaves next at the first support-vector line, where ReadVectors starts.
      ++next;
      return t.size() == 1 && haveType && haveKernel && haveClass && haveTotal;
    }
    if (key == "svm_type") {
      param.svm_type = t.size() == 2 ? Lookup(t[1], &svm_type_name) : -1;
      if (param.svm_type < 0) {
        LoadFailure("unknown svm type.\n");
        reported = true;
        return false;
      }
      haveType = true;
    } else if (key == "kernel_type") {
      param.kernel_type = t.size() == 2 ? Lookup(t[1], &kernel_type_name) : -1;
      if (param.kernel_type < 0) {
        LoadFailure("unknown kernel function.");
        reported = true;
        return false;
      }
      haveKernel = true;
    } else if (key == "degree") {
      if (t.size() != 2 || !ParseInt(t[1], param.degree)) return false;
    } else if (key == "gamma") {
      if (t.size() != 2 || !ParseDouble(t[1], param.gamma)) return false;
    } else if (key == "coef0") {
      if (t.size() != 2 || !ParseDouble(t[1], param.coef0)) return false;
    } else if (key == "nr_class") {
      // A second nr_class is refused because arrays may already have been sized by the first. With
      // at most 65535 classes, k(k-1) is at most 4294770690, which is still below 2^32.
      if (haveClass || t.size() != 2 || !ParseInt(t[1], model.nr_class) || model.nr_class < 0 ||
          model.nr_class > 65535) {
        return false;
      }
      haveClass = true;
    } else if (key == "total_sv") {
      if (haveTotal || t.size() != 2 || !ParseInt(t[1], model.l) || model.l < 0) return false;
      haveTotal = true;
    } else if (key == "rho" || key == "probA" || key == "probB") {
      // Their counts come from nr_class, which must stand before them.
      double*& target = key == "rho" ? model.rho : key == "probA" ? model.probA : model.probB;
      if (!haveClass || !ParseArray(t, pairs, target, &ParseDouble)) return false;
    } else if (key == "label" || key == "nr_sv") {
      int*& target = key == "label" ? model.label : model.nSV;
      if (!haveClass || !ParseArray(t, k, target, &ParseInt)) return false;
    } else {
      LoadFailure("unknown text in model file: " + key);
      reported = true;
      return false;
    }
  }
  // The lines ran out before "SV".
  return false;
}

// Whether the header describes a model that prediction can use.
bool Consistent(const svm_model& model) {
  const int type = model.param.svm_type;
  const int k = model.nr_class;
  // One-class and regression models have a single decision function, stored as two classes and
  // hence one rho value.
  if (type != C_SVC && type != NU_SVC) return k == 2 && model.rho != nullptr;
  if (k >= 2) {
    if (model.rho == nullptr || model.label == nullptr || model.nSV == nullptr) return false;
    // Summed in 64 bits, because the counts of up to 65535 classes can exceed an int. The classes
    // share out the vectors between them: nr_sv of 3 and 2 needs a total_sv of 5.
    int64_t total = 0;
    for (int i = 0; i < k; ++i) {
      if (model.nSV[i] < 0) return false;
      total += model.nSV[i];
    }
    return total == model.l;
  }
  // Classification with no class or one has no pairs to decide between, so no array is demanded.
  return true;
}

// The support-vector lines: coefficients and nodes, all nodes in one block.
bool ReadVectors(const std::vector<std::string>& lines, size_t next, svm_model& model) {
  const int l = model.l;
  const int rows = model.nr_class >= 2 ? model.nr_class - 1 : 0;
  // ReadHeader leaves next at most at lines.size(), so the subtraction cannot wrap. The test also
  // bounds l by the lines really present before anything is sized by it.
  if (lines.size() - next < static_cast<size_t>(l)) return false;
  for (size_t i = next + static_cast<size_t>(l); i < lines.size(); ++i) {
    if (!Tokens(lines[i]).empty()) return false;  // more vectors than total_sv
  }
  std::vector<std::vector<std::string>> tokens(static_cast<size_t>(l));
  size_t nodeCount = 0;
  for (int i = 0; i < l; ++i) {
    tokens[i] = Tokens(lines[next + i]);
    if (tokens[i].size() < static_cast<size_t>(rows)) return false;
    // The tokens after the coefficients are nodes, and one more slot holds the terminator. With 2
    // rows, "0.5 -1 1:0.25 3:1" takes 4 - 2 + 1 = 3 slots.
    nodeCount += tokens[i].size() - rows + 1;
  }
  // Zeroed, so that rows not yet allocated are null if a later step fails.
  model.sv_coef = static_cast<double**>(std::calloc(rows == 0 ? 1 : rows, sizeof(double*)));
  if (model.sv_coef == nullptr) return false;
  for (int r = 0; r < rows; ++r) {
    model.sv_coef[r] = static_cast<double*>(std::malloc((l == 0 ? 1 : l) * sizeof(double)));
    if (model.sv_coef[r] == nullptr) return false;
  }
  model.SV = static_cast<svm_node**>(std::calloc(l == 0 ? 1 : l, sizeof(svm_node*)));
  if (model.SV == nullptr) return false;
  // Marks the one-block layout, which the loader's failure path tests for.
  model.free_sv = 1;
  if (l == 0) return true;
  svm_node* block = static_cast<svm_node*>(std::malloc(nodeCount * sizeof(svm_node)));
  if (block == nullptr) return false;
  model.SV[0] = block;  // owned through SV[0] from here on
  int maxIndex = 0;
  size_t used = 0;
  for (int i = 0; i < l; ++i) {
    model.SV[i] = block + used;
    const std::vector<std::string>& t = tokens[i];
    for (int r = 0; r < rows; ++r) {
      // The file lists coefficients by vector, the model by row: token r of line i goes to row r,
      // column i.
      if (!ParseDouble(t[r], model.sv_coef[r][i])) return false;
    }
    for (size_t n = rows; n < t.size(); ++n) {
      const size_t colon = t[n].find(':');
      if (colon == std::string::npos) return false;
      svm_node& node = block[used++];
      // A negative index is refused because -1 ends a node list.
      if (!ParseInt(t[n].substr(0, colon), node.index) || node.index < 0 ||
          !ParseDouble(t[n].substr(colon + 1), node.value)) {
        return false;
      }
      if (node.index > maxIndex) maxIndex = node.index;
    }
    // A precomputed kernel has exactly one node per vector, "0:serial". The token count is tested
    // first, so the node exists when it is read.
    if (model.param.kernel_type == PRECOMPUTED && (t.size() != static_cast<size_t>(rows) + 1 ||
                                                   model.SV[i][0].index != 0 || model.SV[i][0].value < 0)) {
      return false;
    }
    // Uses the extra slot counted for this vector in the first pass, so used ends equal to
    // nodeCount.
    block[used++] = {-1, 0};
  }
  // The dimension is not in the text file; it is taken as the highest index met, so nodes 1 and 3
  // give 3.
  model.dimension = maxIndex;
  return true;
}

}  // namespace

// Lays out the whole text in memory and writes it in one call at the end, so an early return
// leaves the target file untouched. The order of the lines matters: ReadHeader needs nr_class
// before any array.
int svm_save_model(const char* model_file_name, const svm_model* model) {
  ModelCounts counts;
  if (const int nFail = CountsToSave(model, counts)) return nFail;
  const svm_parameter& param = model->param;
  const int k = counts.k;
  const int l = counts.l;
  const size_t pairs = counts.pairs;
  if (svm_type_name(param.svm_type) == nullptr || kernel_type_name(param.kernel_type) == nullptr) return -1;
  std::string out;
  Append(out, "svm_type %s\n", svm_type_name(param.svm_type));
  Append(out, "kernel_type %s\n", kernel_type_name(param.kernel_type));
  if (param.kernel_type == POLY) Append(out, "degree %d\n", param.degree);
  // Full precision: a model read back decides exactly as the one written.
  if (param.kernel_type == POLY || param.kernel_type == RBF || param.kernel_type == SIGMOID) {
    Append(out, "gamma %.17g\n", param.gamma);
  }
  if (param.kernel_type == POLY || param.kernel_type == SIGMOID) Append(out, "coef0 %.17g\n", param.coef0);
  Append(out, "nr_class %d\n", k);
  Append(out, "total_sv %d\n", l);
  // A null array is left out altogether, and the reader then leaves its pointer unset.
  auto doubles = [&out, pairs](const char* key, const double* values) {
    if (values == nullptr) return;
    out += key;
    for (size_t i = 0; i < pairs; ++i) Append(out, " %.17g", values[i]);
    out += "\n";
  };
  auto ints = [&out, k](const char* key, const int* values) {
    if (values == nullptr) return;
    out += key;
    for (int i = 0; i < k; ++i) Append(out, " %d", values[i]);
    out += "\n";
  };
  // Without pairs the key stands alone, which ParseArray takes as an array of 0 values; the loop
  // then never touches rho, which may be null.
  if (model->rho != nullptr || pairs == 0) {
    out += "rho";
    for (size_t i = 0; i < pairs; ++i) Append(out, " %.17g", model->rho[i]);
    out += "\n";
  }
  ints("label", model->label);
  doubles("probA", model->probA);
  doubles("probB", model->probB);
  ints("nr_sv", model->nSV);
  out += "SV\n";
  for (int i = 0; i < l; ++i) {
    // Writes k - 1 coefficients, the number ReadVectors expects: 2 for three classes, none for k
    // below 2.
    for (int r = 0; r + 1 < k; ++r) Append(out, "%.16g ", model->sv_coef[r][i]);
    const svm_node* p = model->SV[i];
    if (param.kernel_type == PRECOMPUTED) {
      Append(out, "0:%d ", static_cast<int>(p->value));
    } else {
      // A vector without nodes writes only its coefficients. The blank after the last item does no
      // harm, as Tokens skips it.
      for (; p->index != -1; ++p) Append(out, "%d:%.8g ", p->index, p->value);
    }
    out += "\n";
  }
  return WriteModelFile(model_file_name, out);
}

// Answers a new model that the caller owns, or null.
svm_model* svm_load_model(const char* model_file_name) {
  if (model_file_name == nullptr || !IsRegularFile(model_file_name)) return nullptr;
  std::ifstream in(model_file_name, std::ios::binary);
  if (!in) return nullptr;
  std::vector<std::string> lines;
  // The file is opened as binary, so a "\r" before the line break stays in the line; Tokens treats
  // it as a blank.
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  auto* model = new svm_model;
  size_t next = 0;
  bool reported = false;
  if (!ReadHeader(lines, next, *model, reported) || !Consistent(*model)) {
    LoadFailure("ERROR: fscanf failed to read model");
    svm_free_and_destroy_model(&model);
    return nullptr;
  }
  if (!ReadVectors(lines, next, *model)) {
    LoadFailure("ERROR: fscanf failed to read model");
    // Only the lists built so far exist: the block hangs from SV[0].
    if (model->SV != nullptr && model->l > 0 && model->free_sv == 1) {
      // These entries point into the block and are not allocations of their own, so they are
      // cleared before the model is destroyed and SV[0] alone keeps the block.
      for (int i = 1; i < model->l; ++i) model->SV[i] = nullptr;
    }
    svm_free_and_destroy_model(&model);
    return nullptr;
  }
  (void)reported;
  return model;
}

}  // namespace od
