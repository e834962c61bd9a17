// The similarity library: the cosine of two term-count vectors in one of three term models.
// The core runs in GBK; the library converts the caller's texts itself, and every comparison
// builds and frees its own preprocessor or processor (the engine, Similarity.h).
#include "Parisol.h"

#include <string>

#include "base/DataDirs.h"
#include "base/Globals.h"
#include "analysis/KeyWordRecords.h"
#include "core/TAVRO.h"
#include "edge/CallerCoding.h"
#include "edge/CoreLease.h"
#include "edge/EdgeCall.h"
#include "Similarity.h"

// Keyword records ordered by their id in the comparison's vocabulary (exported, Parisol.h).
bool cmp_handle(const _tWordAV& a, const _tWordAV& b) { return a.pos_id < b.pos_id; }

namespace {

// The caller's encoding: a translator to GBK for encodings 1 to 4, detection for -1. The core
// itself runs in GBK with g_nEncodeType 0, so that no text it gets is converted a second time.
edge::CallerCoding g_coding;

std::string ToGbk(const char* sText) { return g_coding.ToGbk(sText); }

int Init(const char* sInitDirPath, int encode) {
  g_coding.Close();
  g_nEncodeType = 0;
  const std::string sData = SetStartFolder(sInitDirPath);
  edge::CoreLease lease;
  if (!lease.Start(sInitDirPath, 0)) return 0;
  edge::CallerCoding::Plan plan;
  plan.nLastTable = 4;
  plan.bDetect = true;
  if (!g_coding.Open(sData, encode, plan)) return 0;
  lease.Keep();
  return 1;
}

double ComputeSim(const char* sText1O, const char* sText2O, int nModel) {
  if (sText1O == nullptr || sText2O == nullptr || !CoreIsActive()) return 0;
  return parisol::TextSimilarity(ToGbk(sText1O), ToGbk(sText2O), nModel);
}

// A similarity is a measure, 0 included: only -1 (a file that cannot be read) is a failure.
bool Unreadable(double d) { return d < 0; }

}  // namespace

int PS_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  return edge::Call("PS_Init", 0, [&] { return Init(sInitDirPath, encode); });
}

bool PS_Exit() {
  return edge::Call("PS_Exit", false, [] {
    g_coding.Close();
    return TAVRO_Exit();
  });
}

const char* PS_GetLastErrorMsg() { return edge::ErrorText([] { return g_coding.LastError(); }); }

double PS_ComputeSim(const char* sText1O, const char* sText2O, int nModel) {
  return edge::CallJudged("PS_ComputeSim", 0.0, [&] { return ComputeSim(sText1O, sText2O, nModel); }, Unreadable);
}

double PS_ComputeSimFile(const char* sTextFilename1, const char* sTextFilename2, int nModel) {
  return edge::CallJudged("PS_ComputeSimFile", -1.0,
                          [&] { return parisol::FileSimilarity(sTextFilename1, sTextFilename2, nModel, ToGbk); }, Unreadable);
}

double PS_ComputeKeySim(const char* sText1, const char* sText2) {
  return edge::CallJudged("PS_ComputeKeySim", 0.0, [&] { return parisol::KeywordSimilarity(sText1, sText2); }, Unreadable);
}
