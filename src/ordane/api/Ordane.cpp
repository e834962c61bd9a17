// The classifier library's exports, each a forwarder through the library edge to the library's
// calls (OrdaneLibrary.h).
#include "Ordane.h"

#include "edge/EdgeCall.h"
#include "OrdaneLibrary.h"

// The third and fourth parameters are unnamed because nothing here reads them: a caller may pass
// any value without changing the result. The feature count that does matter is given to
// OD_NewInstance for each instance.
int OD_Init(const char* sInitDirPath, int encode, int /*nFeatureCount*/, const char* /*sLicenceCode*/) {
  return edge::Call("OD_Init", 0, [&] { return ordane::Init(sInitDirPath, encode); });
}
void OD_Exit() { edge::Run("OD_Exit", ordane::Exit); }
// The edge gets -1 here, where the other exports that answer an int give 0.
int OD_NewInstance(int nFeatureCount) {
  return edge::Call("OD_NewInstance", -1, [&] { return ordane::NewInstance(nFeatureCount); });
}
int OD_DeleteInstance(int handle) {
  return edge::Call("OD_DeleteInstance", 0, [&] { return ordane::DeleteInstance(handle); });
}

int OD_AddTrain(const char* sClassName, const char* sTextO, int handle) {
  return edge::Call("OD_AddTrain", 0, [&] { return ordane::AddTrain(sClassName, sTextO, handle); });
}
int OD_AddTrainFile(const char* sClassName, const char* sFilename, int handle) {
  return edge::Call("OD_AddTrainFile", 0, [&] { return ordane::AddTrainFile(sClassName, sFilename, handle); });
}
int OD_Train(int handle) { return edge::Call("OD_Train", 0, [&] { return ordane::Train(handle); }); }
int OD_LoadTrainResult(int handle) {
  return edge::Call("OD_LoadTrainResult", 0, [&] { return ordane::LoadTrainResult(handle); });
}
int OD_ExportFeatures(const char* sFilename, int handle) {
  return edge::Call("OD_ExportFeatures", 0, [&] { return ordane::ExportFeatures(sFilename, handle); });
}

// A bare nullptr has its own type, so the result type is spelled out as const char*. The last
// argument of ordane::Classify is all that separates this export from OD_ClassifyEx.
const char* OD_Classify(const char* sTextO, int handle) {
  return edge::Call<const char*>("OD_Classify", nullptr, [&] { return ordane::Classify(sTextO, handle, false); });
}
const char* OD_ClassifyEx(const char* sTextO, int handle) {
  return edge::Call<const char*>("OD_ClassifyEx", nullptr, [&] { return ordane::Classify(sTextO, handle, true); });
}
// The two file variants hand the edge ordane::kEmpty, not the null pointer that the text variants
// give.
const char* OD_ClassifyFile(const char* sFilename, int handle) {
  return edge::Call<const char*>("OD_ClassifyFile", ordane::kEmpty,
                                 [&] { return ordane::ClassifyFile(sFilename, handle, false); });
}
const char* OD_ClassifyExFile(const char* sFilename, int handle) {
  return edge::Call<const char*>("OD_ClassifyExFile", ordane::kEmpty,
                                 [&] { return ordane::ClassifyFile(sFilename, handle, true); });
}

// Goes through edge::ErrorText, which takes neither an export name nor a substitute value.
const char* OD_GetLastErrorMsg() { return edge::ErrorText([] { return ordane::LastError(); }); }

// Gives out the classifier object behind a handle as a raw pointer.
CSVMTextClassifier* GetWorker(int handle) {
  return edge::Call<CSVMTextClassifier*>("GetWorker", nullptr, [&] { return ordane::Worker(handle); });
}
