// What the two model-file formats share.
#pragma once

#include <cstddef>
#include <string>

namespace od {

struct svm_model;

// The counts a model is written with: classes, support vectors and class pairs (k(k-1)/2).
struct ModelCounts {
  int k = 0;
  int l = 0;
  size_t pairs = 0;
};

// Reads the counts of a model about to be saved: 0 when it can be written, -2 for no model (with a
// line in the error file), -1 for a negative count.
int CountsToSave(const svm_model* model, ModelCounts& counts);

// Writes a model file's bytes through a temporary file renamed over the target: 0 written, -1 not
// (the old file, if any, stays whole).
int WriteModelFile(const char* model_file_name, const std::string& bytes);

}  // namespace od
