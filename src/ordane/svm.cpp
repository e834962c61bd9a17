// Training and prediction on top of libsvm: node-list takeover, the ranked vote list, the
// parameter check, the print function and the log routing of warnings.
#include "svm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "base/Globals.h"
#include "base/Log.h"

namespace od {
namespace {

// A library prints nothing: libsvm's progress trace (dots, counters, objective values) is dropped
// unless a caller installs a print function of its own.
void Discard(const char*) {}

// Never null: it starts as Discard, and the setter turns null into Discard, so Dispatch calls it
// unchecked.
void (*g_pPrint)(const char*) = &Discard;

// libsvm's own progress goes through here: its warning about the iteration limit belongs in the
// classifier directory's log, everything else goes to the chosen print function.
void Dispatch(const char* s) {
  // libsvm begins this warning with a newline, so leading newlines are skipped before comparing.
  const char* p = s;
  while (*p == '\n') ++p;
  // 42 is the length of the literal, so this is a prefix test and a trailing newline in the
  // message does not matter.
  if (std::strncmp(p, "WARNING: reaching max number of iterations", 42) == 0) {
    WriteLog("WARNING: reaching max number of iterations", g_sDefaultDir.c_str());
    return;
  }
  // Passes s and not p, so the print function gets the text with its newlines intact.
  g_pPrint(s);
}

// libsvm keeps one print function for the whole process, so installing once is enough. Dispatch
// reads g_pPrint at each call, and a later change of it needs no new installation.
void InstallDispatch() {
  static std::once_flag once;
  std::call_once(once, [] { ::svm_set_print_string_function(&Dispatch); });
}

bool IsClassification(int svm_type) { return svm_type == C_SVC || svm_type == NU_SVC; }

// Moves the fields of a model libsvm allocated into one of ours and frees libsvm's shell.
svm_model* Adopt(::svm_model* raw, int dimension) {
  auto* model = new svm_model;
  // Copies the pointers, not the arrays behind them. Only the shell may be freed afterwards, since
  // the new model now owns the arrays.
  static_cast<::svm_model&>(*model) = *raw;
  std::free(raw);
  model->dimension = dimension;
  // 0 tells svm_free_model_content that each support vector is an allocation of its own; 1 would
  // mean one block starting at SV[0].
  model->free_sv = 0;
  return model;
}

}  // namespace

// The names follow the order of libsvm's enum values. Null for a number out of range is what
// svm_check_parameter tests for.
const char* svm_type_name(int svm_type) {
  static const char* const names[] = {"c_svc", "nu_svc", "one_class", "epsilon_svr", "nu_svr"};
  return svm_type >= 0 && svm_type < 5 ? names[svm_type] : nullptr;
}

const char* kernel_type_name(int kernel_type) {
  static const char* const names[] = {"linear", "polynomial", "rbf", "sigmoid", "precomputed"};
  return kernel_type >= 0 && kernel_type < 5 ? names[kernel_type] : nullptr;
}

void svm_set_print_string_function(void (*print_func)(const char*)) {
  g_pPrint = print_func != nullptr ? print_func : &Discard;
  InstallDispatch();
}

// Takes node lists over from prob, so they must come from malloc. After classification every
// prob->x entry is null. For the other types only the entries that became support vectors are
// nulled, and the caller still owns the rest.
svm_model* svm_train(svm_problem* prob, const svm_parameter* param) {
  InstallDispatch();
  const bool classification = IsClassification(param->svm_type);
  // With no documents libsvm is not called; the model gets just the parameters and the dimension.
  if (classification && prob->l <= 0) {
    auto* model = new svm_model;
    model->param = *param;
    model->dimension = prob->dimension;
    return model;
  }
  if (classification && param->nr_weight > 0) {
    // libsvm reports unknown weight labels on the standard error stream; the log gets them here.
    std::unordered_set<int> labels;
    // libsvm also truncates class labels to int when grouping, so the comparison uses the same
    // values.
    for (int i = 0; i < prob->l; ++i) labels.insert(static_cast<int>(prob->y[i]));
    for (int i = 0; i < param->nr_weight; ++i) {
      if (labels.count(param->weight_label[i]) == 0) {
        char line[128];
        std::snprintf(line, sizeof line, "WARNING: class label %d specified in weight is not found\n",
                      param->weight_label[i]);
        WriteLog(line, g_sDefaultDir.c_str());
      }
    }
  }
  svm_model* model = Adopt(::svm_train(prob, param), prob->dimension);

  // The support vectors' node lists now belong to the model.
  std::unordered_set<const svm_node*> support(model->SV, model->SV + model->l);
  if (classification) {
    // Several entries may point to one list, and the set makes sure it is freed once. With x = {A,
    // B, A} and only B a support vector, A is freed at the first entry and skipped at the third.
    std::unordered_set<svm_node*> freed;
    for (int i = 0; i < prob->l; ++i) {
      svm_node* list = prob->x[i];
      prob->x[i] = nullptr;
      if (list != nullptr && support.count(list) == 0 && freed.insert(list).second) std::free(list);
    }
  } else {
    for (int i = 0; i < prob->l; ++i) {
      if (prob->x[i] != nullptr && support.count(prob->x[i]) != 0) prob->x[i] = nullptr;
    }
  }
  return model;
}

// Unlike svm_train, this leaves the node lists with the caller.
void svm_cross_validation(const svm_problem* prob, const svm_parameter* param, int nr_fold, double* target) {
  InstallDispatch();
  if (nr_fold > prob->l) {
    WriteLog("WARNING: # folds > # data. Will use # folds = # data instead (i.e., leave-one-out cross validation)\n",
             g_sDefaultDir.c_str());
    // Ten folds on four documents become four.
    nr_fold = prob->l;
  }
  ::svm_cross_validation(prob, param, nr_fold, target);
}

double svm_predict_values(const svm_model* model, const svm_node* x, double* dec_values,
                          std::vector<_tClassValue>& vecClassValue) {
  vecClassValue.clear();
  // For regression and one-class models the vote list stays empty and the answer is libsvm's own
  // value.
  if (!IsClassification(model->param.svm_type)) return ::svm_predict_values(model, x, dec_values);
  const int k = model->nr_class;
  // Fewer than two classes leave no pair to decide, so dec_values stays unwritten.
  if (k < 2) return -1;
  ::svm_predict_values(model, x, dec_values);
  std::vector<int> votes(static_cast<size_t>(k), 0);
  int p = 0;
  // libsvm stores one decision per class pair, in the order (0,1), (0,2), (1,2). For k = 3 and
  // values 0.5, -1, -2 the votes are {1, 0, 2}, so class 2 leads, class 0 follows and class 1 is
  // left out. A value of exactly 0 votes for the second class of the pair.
  for (int i = 0; i < k; ++i) {
    for (int j = i + 1; j < k; ++j) {
      ++votes[dec_values[p++] > 0 ? i : j];
    }
  }
  for (int i = 0; i < k; ++i) {
    if (votes[i] > 0) vecClassValue.push_back({model->label[i], static_cast<double>(votes[i])});
  }
  // Stable: classes of equal votes stay in label order, whatever their number.
  std::stable_sort(vecClassValue.begin(), vecClassValue.end());
  return vecClassValue.empty() ? -1 : vecClassValue.front().class_id;
}

double svm_predict(const svm_model* model, const svm_node* x, std::vector<_tClassValue>& vecClassValue) {
  const int k = model->nr_class;
  // Four classes need 6 values; the other model types and models with fewer than two classes get
  // one. The cast comes before the multiplication, so the product is not computed in int.
  const size_t count = IsClassification(model->param.svm_type) && k >= 2 ? static_cast<size_t>(k) * (k - 1) / 2 : 1;
  std::vector<double> dec_values(count);
  return svm_predict_values(model, x, dec_values.data(), vecClassValue);
}

// Without probability data this falls back to the plain prediction and leaves prob_estimates
// untouched.
double svm_predict_probability(const svm_model* model, const svm_node* x, double* prob_estimates) {
  if (IsClassification(model->param.svm_type) && model->nr_class >= 2 && model->probA != nullptr &&
      model->probB != nullptr) {
    return ::svm_predict_probability(model, x, prob_estimates);
  }
  std::vector<_tClassValue> scratch;
  return svm_predict(model, x, scratch);
}

int svm_get_svm_type(const svm_model* model) { return model->param.svm_type; }
int svm_get_nr_class(const svm_model* model) { return model->nr_class; }
int svm_get_nr_sv(const svm_model* model) { return model->l; }

// The caller provides room for nr_class labels; a model without labels leaves the array as it was.
void svm_get_labels(const svm_model* model, int* label) {
  if (model->label != nullptr) std::copy(model->label, model->label + model->nr_class, label);
}

void svm_get_sv_indices(const svm_model* model, int* sv_indices) {
  if (model->sv_indices != nullptr) std::copy(model->sv_indices, model->sv_indices + model->l, sv_indices);
}

double svm_get_svr_probability(const svm_model* model) {
  const int type = model->param.svm_type;
  if ((type == EPSILON_SVR || type == NU_SVR) && model->probA != nullptr) return model->probA[0];
  WriteLog("Model doesn't contain information for SVR probability inference", g_sDefaultDir.c_str());
  return 0;
}

int svm_check_probability_model(const svm_model* model) {
  const int type = model->param.svm_type;
  return ((type == C_SVC || type == NU_SVC) && model->probA != nullptr && model->probB != nullptr) ||
         ((type == EPSILON_SVR || type == NU_SVR) && model->probA != nullptr);
}

// Null means the parameters are acceptable. The checks made here run first, so their message wins
// over one from libsvm.
const char* svm_check_parameter(const svm_problem* prob, const svm_parameter* param) {
  if (svm_type_name(param->svm_type) == nullptr) return "unknown svm type";
  if (kernel_type_name(param->kernel_type) == nullptr) return "unknown kernel type";
  // These two hold for every kernel, also those that do not read the value.
  if (param->gamma < 0) return "gamma < 0";
  if (param->degree < 0) return "degree of polynomial kernel < 0";
  return ::svm_check_parameter(prob, param);
}

// Frees what the model points to but not the model itself. Each pointer is nulled after its
// release, so a second call finds nothing left to free.
void svm_free_model_content(svm_model* model) {
  if (model == nullptr) return;
  if (model->SV != nullptr) {
    if (model->free_sv == 1) {
      if (model->l > 0) std::free(model->SV[0]);
    } else {
      // The lists must go before the SV array that holds their addresses.
      for (int i = 0; i < model->l; ++i) std::free(model->SV[i]);
    }
  }
  std::free(model->SV);
  model->SV = nullptr;
  if (model->sv_coef != nullptr) {
    // sv_coef has one row fewer than there are classes: three classes have two rows.
    for (int i = 0; i < model->nr_class - 1; ++i) std::free(model->sv_coef[i]);
  }
  std::free(model->sv_coef);
  model->sv_coef = nullptr;
  std::free(model->rho);
  model->rho = nullptr;
  std::free(model->probA);
  model->probA = nullptr;
  std::free(model->probB);
  model->probB = nullptr;
  std::free(model->sv_indices);
  model->sv_indices = nullptr;
  std::free(model->label);
  model->label = nullptr;
  std::free(model->nSV);
  model->nSV = nullptr;
}

// Models from svm_train are made with new, hence delete here and not free. The caller's pointer is
// nulled, so calling again does nothing.
void svm_free_and_destroy_model(svm_model** model_ptr_ptr) {
  if (model_ptr_ptr == nullptr || *model_ptr_ptr == nullptr) return;
  svm_free_model_content(*model_ptr_ptr);
  delete *model_ptr_ptr;
  *model_ptr_ptr = nullptr;
}

// libsvm frees the weight arrays inside the structure, not the structure itself.
void svm_destroy_param(svm_parameter* param) { ::svm_destroy_param(param); }

}  // namespace od
