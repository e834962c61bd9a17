// The clustering library's state and calls: two engines (the caller's documents, and the
// sub-phrases of one cluster at a time), the output limits and the caller's encoding. The exports
// (api/QVCluster.cpp) forward to these through the edge's guard.
#pragma once

namespace qvcluster {

// Stops what ran before, then starts both engines and the caller's encoding encode from the data
// directory of the start folder sInitDirPath (the current directory for null or ""); false, with
// everything stopped again and the last-error text set, when any of them fails.
bool Init(const char* sInitDirPath, int encode);
// Stops both engines and frees the caller's encoding.
void Exit();

// The most clusters and documents per cluster of a result; false (nothing changed) for a bound
// that is not positive.
bool SetParameter(int nMaxClus, int nMaxDoc);
// Adds a document's text (its first bytes, cut on a whole character) under sSignature.
bool AddContent(const char* sText, const char* sSignature);
// Adds the text at the head of the caller's file sFileName (the name as given, else in GBK).
bool AddFile(const char* sFileName, const char* sSignature);
// Clusters the documents and writes the result to the file sXmlFileName.
bool WriteResult(const char* sXmlFileName);
// Clusters the documents; the result, valid until the next result is made.
const char* LatestResult();
// Forgets the documents and the result.
void CleanData();

}  // namespace qvcluster
