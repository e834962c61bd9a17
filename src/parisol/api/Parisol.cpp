// The similarity library's exports: each forwards through the edge's guard to the library's calls
// (ParisolLibrary.h) or to the similarity engine (Similarity.h).
#include "Parisol.h"

#include "ParisolLibrary.h"
#include "Similarity.h"
#include "analysis/KeyWordRecords.h"
#include "edge/EdgeCall.h"

// Keyword records ordered by their id in the comparison's vocabulary (exported, Parisol.h).
bool cmp_handle(const _tWordAV& a, const _tWordAV& b) { return a.pos_id < b.pos_id; }

int PS_Init(const char* sInitDirPath, int encode, const char* /*sLicenceCode*/) {
  return edge::Call("PS_Init", 0, [&] { return parisol::Init(sInitDirPath, encode); });
}

bool PS_Exit() { return edge::Call("PS_Exit", false, parisol::Exit); }

const char* PS_GetLastErrorMsg() { return edge::ErrorText(parisol::LastError); }

double PS_ComputeSim(const char* sText1O, const char* sText2O, int nModel) {
  return edge::CallJudged("PS_ComputeSim", 0.0, [&] { return parisol::ComputeSim(sText1O, sText2O, nModel); },
                          parisol::Unreadable);
}

double PS_ComputeSimFile(const char* sTextFilename1, const char* sTextFilename2, int nModel) {
  return edge::CallJudged("PS_ComputeSimFile", -1.0,
                          [&] { return parisol::ComputeSimFile(sTextFilename1, sTextFilename2, nModel); },
                          parisol::Unreadable);
}

double PS_ComputeKeySim(const char* sText1, const char* sText2) {
  return edge::CallJudged("PS_ComputeKeySim", 0.0, [&] { return parisol::KeywordSimilarity(sText1, sText2); },
                          parisol::Unreadable);
}
