// The classifier's support-vector machine: Debian's libsvm does the solving (kernels, SMO, the
// formulations, probability estimates, cross validation); this module adds what the classifier
// needs on top of it and keeps the libsvm names inside namespace od, so that they never clash with
// the C names of libsvm itself:
//   - problems and models carry a `dimension` (feature nodes per vector, terminator not counted);
//   - svm_train takes over the problem's node lists (see there);
//   - prediction answers a ranked list of the classes that won pairwise votes;
//   - warnings go to the log files of the classifier directory (g_sDefaultDir); the solver's
//     progress trace is dropped (see svm_set_print_string_function);
//   - a model is stored in a text file (libsvm's layout) or in a binary file (svm_save_model_ex).
//
// Every array a model or a node list owns is allocated with malloc, as libsvm does, and released
// with free by svm_free_model_content.
//
// Threads: training, cross validation and text-model loading use process-wide state (the print
// function, the random generator of the fold shuffle) and are not run from two threads at once.
// Prediction only reads the model: many threads may predict with one model at once.
#pragma once

#include <libsvm/svm.h>

#include <vector>

namespace od {

using svm_node = ::svm_node;
using svm_parameter = ::svm_parameter;

enum { C_SVC = ::C_SVC, NU_SVC = ::NU_SVC, ONE_CLASS = ::ONE_CLASS, EPSILON_SVR = ::EPSILON_SVR, NU_SVR = ::NU_SVR };
enum { LINEAR = ::LINEAR, POLY = ::POLY, RBF = ::RBF, SIGMOID = ::SIGMOID, PRECOMPUTED = ::PRECOMPUTED };

// A training set: l vectors x with labels (or targets) y, each of `dimension` feature nodes.
struct svm_problem : ::svm_problem {
  int dimension;
  svm_problem() : ::svm_problem{0, nullptr, nullptr}, dimension(0) {}
};

// A trained or loaded model; libsvm's fields plus the training problem's dimension. free_sv is 1
// when the support vectors lie in one node block (text model file), 0 when each support vector's
// node list is owned separately (training, binary model file).
struct svm_model : ::svm_model {
  int dimension;
  svm_model() : ::svm_model{}, dimension(0) {}
};

// One entry of a ranked prediction: a class label and the number of pairwise votes it won.
struct _tClassValue {
  int class_id = 0;
  double weight = 0;
  bool operator<(const _tClassValue& other) const { return weight > other.weight; }
};

// Trains a model (never null). The model copies the parameters and takes prob->dimension.
// Ownership of the node lists:
//   - classification (C_SVC, NU_SVC): every slot of prob->x is null afterwards; the support
//     vectors' lists belong to the model and every other list has been freed, so the caller frees
//     only the arrays x and y. A problem of no vector gives a model of nr_class 0; one class gives
//     nr_class 1 without decision function or support vector.
//   - one-class and regression: the support vectors' lists move into the model and their slots
//     become null; the other lists stay with the caller.
svm_model* svm_train(svm_problem* prob, const svm_parameter* param);
// Stratified cross validation (classification) with nr_fold folds (l folds when nr_fold > l, with a
// warning in the log); target gets l predictions. prob is left as it was.
void svm_cross_validation(const svm_problem* prob, const svm_parameter* param, int nr_fold, double* target);

// Classification: fills dec_values with the k(k-1)/2 pairwise decision values, and vecClassValue
// with every class that won a vote, most votes first, equal votes in the model's label order;
// answers the first entry's label, or -1 when no class won (models of fewer than two classes).
// One-class and regression: libsvm's answer (+1/-1, or the regression value) and an empty list.
double svm_predict_values(const svm_model* model, const svm_node* x, double* dec_values,
                          std::vector<_tClassValue>& vecClassValue);
double svm_predict(const svm_model* model, const svm_node* x, std::vector<_tClassValue>& vecClassValue);
// With probA and probB: the class probabilities into prob_estimates (k values) and the most
// probable label; otherwise svm_predict's answer.
double svm_predict_probability(const svm_model* model, const svm_node* x, double* prob_estimates);

int svm_get_svm_type(const svm_model* model);
int svm_get_nr_class(const svm_model* model);
int svm_get_nr_sv(const svm_model* model);
void svm_get_labels(const svm_model* model, int* label);
void svm_get_sv_indices(const svm_model* model, int* sv_indices);
// probA[0] of a regression model with probability data; 0 and a log line otherwise.
double svm_get_svr_probability(const svm_model* model);

// Text model file (libsvm's layout, "C" number format). Save: 0 written, -1 not written, -2 null
// model (with an error line). Load: the model with free_sv 1 and dimension the largest feature
// index, or null with the reason in the last-error text; every count and line is checked.
int svm_save_model(const char* model_file_name, const svm_model* model);
svm_model* svm_load_model(const char* model_file_name);

// Binary model file (little-endian). Save: 0 written, -1 not written (also for a support vector of
// fewer than `dimension` nodes), -2 null model. Load: the model with free_sv 0, or null when the
// file is missing, short, longer than its header says, or inconsistent.
int svm_save_model_ex(const char* model_file_name, const svm_model* model);
svm_model* svm_load_model_ex(const char* model_file_name);

void svm_free_model_content(svm_model* model);
// Frees the model and sets *model_ptr_ptr to null; accepts null.
void svm_free_and_destroy_model(svm_model** model_ptr_ptr);
void svm_destroy_param(svm_parameter* param);

// Null when the parameters are usable, else the reason.
const char* svm_check_parameter(const svm_problem* prob, const svm_parameter* param);
int svm_check_probability_model(const svm_model* model);

// Where solver progress goes; null (the default) drops it. Nothing is ever written to the standard
// output or error.
void svm_set_print_string_function(void (*print_func)(const char*));

// Text forms of the codes ("c_svc", ..., "rbf", ...), null outside the ranges.
const char* svm_type_name(int svm_type);
const char* kernel_type_name(int kernel_type);

}  // namespace od
