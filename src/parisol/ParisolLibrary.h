// The similarity library's state and calls: the caller's encoding (texts are brought into GBK by
// the library itself, the core runs in GBK) and the comparisons over it. The exports
// (api/Parisol.cpp) forward to these through the edge's guard.
#pragma once

namespace parisol {

// Starts the core from the start folder sInitDirPath in GBK and takes the caller's encoding
// nEncoding (code tables for 1 to 4, the detection model for -1); 1 when both are ready, else 0
// with nothing left started by this call. A second start replaces the first one's encoding.
int Init(const char* sInitDirPath, int nEncoding);
// Frees the caller's encoding and stops the core; false when the core was not started.
bool Exit();
// The last-error text in the caller's encoding.
const char* LastError();

// Similarity of two texts in the caller's encoding in model nModel; 0 for a null text and before
// the start.
double ComputeSim(const char* sText1, const char* sText2, int nModel);
// Similarity of two files in the caller's encoding; -1 when one cannot be read.
double ComputeSimFile(const char* sTextFilename1, const char* sTextFilename2, int nModel);

// A similarity is a measure, 0 included: only -1 (a file that cannot be read) is a failure.
inline bool Unreadable(double d) { return d < 0; }

}  // namespace parisol
