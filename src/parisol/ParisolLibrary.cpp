// The similarity library's state and calls (ParisolLibrary.h).
#include "ParisolLibrary.h"

#include <string>

#include "Similarity.h"
#include "base/DataDirs.h"
#include "base/Globals.h"
#include "core/TAVRO.h"
#include "edge/CallerCoding.h"
#include "edge/CoreLease.h"

namespace parisol {
namespace {

// The caller's encoding: a translator to GBK for encodings 1 to 4, detection for -1. The core
// itself runs in GBK with g_nEncodeType 0, so that no text it gets is converted a second time.
edge::CallerCoding g_coding;

std::string ToGbk(const char* sText) { return g_coding.ToGbk(sText); }

}  // namespace

int Init(const char* sInitDirPath, int nEncoding) {
  g_coding.Close();
  g_nEncodeType = 0;
  const std::string sData = SetStartFolder(sInitDirPath);
  edge::CoreLease lease;
  if (!lease.Start(sInitDirPath, 0)) return 0;
  edge::CallerCoding::Plan plan;
  plan.nLastTable = 4;
  plan.bDetect = true;
  if (!g_coding.Open(sData, nEncoding, plan)) return 0;
  lease.Keep();
  return 1;
}

bool Exit() {
  g_coding.Close();
  return TAVRO_Exit();
}

const char* LastError() { return g_coding.LastError(); }

double ComputeSim(const char* sText1, const char* sText2, int nModel) {
  if (sText1 == nullptr || sText2 == nullptr || !CoreIsActive()) return 0;
  return TextSimilarity(ToGbk(sText1), ToGbk(sText2), nModel);
}

double ComputeSimFile(const char* sTextFilename1, const char* sTextFilename2, int nModel) {
  return FileSimilarity(sTextFilename1, sTextFilename2, nModel, ToGbk);
}

}  // namespace parisol
