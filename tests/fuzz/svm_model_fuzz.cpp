// Loading arbitrary model files: the first byte picks the binary (even) or the text (odd) loader,
// the rest is the file. A model that loads must predict and save without reading out of bounds;
// a binary model saved again must load again.
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "svm.h"

namespace {

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return false;
  const bool written = fwrite(data, 1, size, fp) == size;
  return fclose(fp) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path = "/tmp/svm_model_fuzz." + std::to_string(getpid());
  static const std::string again = path + ".again";
  if (!WriteBytes(path, data + 1, size - 1)) return 0;
  const bool binary = (data[0] & 1) == 0;
  od::svm_model* model = binary ? od::svm_load_model_ex(path.c_str()) : od::svm_load_model(path.c_str());
  if (model == nullptr) return 0;
  // A dense vector as long as the model's vectors (a precomputed model reads the vector at the
  // serial numbers its support vectors hold, so those get a vector long enough for them).
  int length = model->dimension;
  if (model->param.kernel_type == od::PRECOMPUTED) {
    for (int i = 0; i < model->l; ++i) length = std::max(length, static_cast<int>(model->SV[i][0].value));
  }
  if (length <= 4096) {
    std::vector<od::svm_node> x(static_cast<size_t>(length) + 2);
    for (int i = 0; i <= length; ++i) x[i] = {i + (model->param.kernel_type == od::PRECOMPUTED ? 0 : 1), 0.5};
    x[static_cast<size_t>(length) + (model->param.kernel_type == od::PRECOMPUTED ? 1 : 0)].index = -1;
    std::vector<od::_tClassValue> ranked;
    od::svm_predict(model, x.data(), ranked);
  }
  if (binary) {
    if (od::svm_save_model_ex(again.c_str(), model) != 0) __builtin_trap();
    od::svm_model* reloaded = od::svm_load_model_ex(again.c_str());
    if (reloaded == nullptr) __builtin_trap();
    od::svm_free_and_destroy_model(&reloaded);
  } else {
    od::svm_save_model(again.c_str(), model);
  }
  od::svm_free_and_destroy_model(&model);
  return 0;
}
