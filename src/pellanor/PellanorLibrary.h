// The document-extraction library's state and calls: the core's document extraction on a worker,
// the countries and provinces of its places, the lists in the caller's encoding, and documents kept
// behind handles of the edge's handle table (numbers from 1, never given twice: a released or
// forged handle never reaches a document). The exports (api/Pellanor.cpp) forward to these through
// the edge's guard.
#pragma once

namespace pellanor {

// A document's handle, as the exports give it out (0 is no document).
using DocHandle = unsigned long;

// Starts the location tables and the core from the start folder sInitDirPath with the caller's
// encoding nEncoding; 1 when both started, else 0 with nothing left started by this call.
int Init(const char* sInitDirPath, int nEncoding);
void Exit();

// Extracts the document sText on a core worker; its handle, or 0 (last-error text set for a null text).
DocHandle ParseDoc(const char* sText, const char* sUserDefPos, bool bSummaryNeeded, unsigned int nFuncRequired);
// List nPellanType of a document; null for an unknown handle.
const char* GetResult(DocHandle handle, int nPellanType);
// The sentiment score of a document; 0 for an unknown handle.
int GetSentimentScore(DocHandle handle);
void ReleaseHandle(DocHandle handle);

// Reads "word score" lines from the caller's file sFilename into the sentiment tables, saves them
// in the state folder and puts them in place; the number of words read, 0 on failure.
unsigned int ImportSentimentDict(const char* sFilename);

}  // namespace pellanor
