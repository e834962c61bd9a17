// What the two model-file formats share.
#pragma once

#include <string>

namespace od {

// Writes a model file's bytes through a temporary file renamed over the target: 0 written, -1 not
// (the old file, if any, stays whole).
int WriteModelFile(const char* model_file_name, const std::string& bytes);

}  // namespace od
