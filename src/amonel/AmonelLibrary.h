// The sentiment library's running state and calls: one library-wide Sentiment object over the
// core, answers registered with the core's string pool. The exports (api/Amonel.cpp) forward to
// these through the library edge, which guards them.
#pragma once

namespace amonel {

// The answer of a text call that failed or found nothing.
extern const char kEmpty[];

// Starts the core, the caller's encoding and the Sentiment object; 0 when it failed.
int Init(const char* sDataPath, int encode);
// Drops the Sentiment object (which stops the core); always 1.
int Exit();

int ImportUserDict(const char* sFilePath, int bSaveDict);
int SentiDictIO(const char* sPositiveFile, const char* sNegativeFile, bool bInputOutput);

// The pooled answers of the text calls, kEmpty when the library is not started.
const char* OneObjectResult(const char* sTitle, const char* sContent, const char* sObject);
const char* MultiObjectResult(const char* sTitleO, const char* sContentO, const char* sObjectRuleFileO);
const char* SentencePoint(const char* sSentenceO);

double SentimentPoint(const char* sSentenceO);
// The report of a folder's texts, or nullptr.
const char* ProcesDir(const char* sPath);

}  // namespace amonel
