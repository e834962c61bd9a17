// The clustering library's exports: each forwards through the edge's guard to the library's calls
// (ClusterLibrary.h).
#include "QVCluster.h"

#include "ClusterLibrary.h"
#include "base/Globals.h"
#include "edge/CallerCoding.h"
#include "edge/EdgeCall.h"

extern "C" {

QVCLUSTER_API bool AGGL_Init(const char* sInitDirPath, const char* /*sUnused*/, int encode) {
  return edge::Call("AGGL_Init", false, [&] { return qvcluster::Init(sInitDirPath, encode); });
}
QVCLUSTER_API bool AGGL_SetParameter(int nMaxClus, int nMaxDoc) {
  return edge::Call("AGGL_SetParameter", false, [&] { return qvcluster::SetParameter(nMaxClus, nMaxDoc); });
}
QVCLUSTER_API bool AGGL_AddContent(const char* sText, const char* sSignature) {
  return edge::Call("AGGL_AddContent", false, [&] { return qvcluster::AddContent(sText, sSignature); });
}
QVCLUSTER_API bool AGGL_AddFile(const char* sFileName, const char* sSignature) {
  return edge::Call("AGGL_AddFile", false, [&] { return qvcluster::AddFile(sFileName, sSignature); });
}
QVCLUSTER_API bool AGGL_GetLatestResult(const char* sXmlFileName) {
  return edge::Call("AGGL_GetLatestResult", false, [&] { return qvcluster::WriteResult(sXmlFileName); });
}
QVCLUSTER_API const char* AGGL_GetLatestResultE(void) {
  return edge::Call<const char*>("AGGL_GetLatestResultE", "", qvcluster::LatestResult);
}
QVCLUSTER_API void AGGL_CleanData(void) {
  edge::Run("AGGL_CleanData", qvcluster::CleanData);
}
QVCLUSTER_API void AGGL_Exit(void) { edge::Run("AGGL_Exit", qvcluster::Exit); }
// The texts name the caller's files as given, so they are handed out as they stand.
QVCLUSTER_API const char* AGGL_GetLastErrMsg(void) {
  return edge::ErrorText([] { return edge::HandOut(GetLastErrorMessage()); });
}

}  // extern "C"
