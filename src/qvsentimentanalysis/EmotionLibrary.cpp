// The emotion-count library's calls (EmotionLibrary.h).
#include "EmotionLibrary.h"

#include <string>

#include "base/Globals.h"
#include "base/Log.h"
#include "core/TAVRO.h"
#include "edge/CoreLease.h"
#include "EmotionCount.h"

namespace emotion {

namespace {

// Result of the two calls that return a string.
std::string g_sSentiAnalysisResult;

bool CoreReady() {
  if (CoreIsActive()) return true;
  SetLastErrorMessage("The library is not started");
  return false;
}

}  // namespace

int Init(const char* sInitDirPath, int encode) {
  if (StartTaskLibrary(sInitDirPath, encode) != 1) return 0;
  // The emotion tags are read from the output of tag map 2. Nothing else in this library selects
  // a map, so it is selected once here rather than by every count call while others run.
  TAVRO_SetPOSmap(2);
  return 1;
}

bool ParagraphSent(const char* lpszParagraph, char* szRes, size_t nCapacity) {
  if (lpszParagraph == nullptr || *lpszParagraph == '\0') {
    ReportError("No paragraph given");
    return false;
  }
  if (!CoreReady()) return false;
  CountParagraph(lpszParagraph, szRes, nCapacity);
  return true;
}

bool FileSent(const char* lpszFilename, char* szRes, size_t nCapacity) {
  if (lpszFilename == nullptr || *lpszFilename == '\0') {
    ReportError("No file name given");
    return false;
  }
  if (!CoreReady()) return false;
  std::string sName;
  GetAnsiFilename(lpszFilename, sName, false);
  if (!CountFile(sName.c_str(), szRes, nCapacity)) {
    ReportError(std::string("Failed to read file ") + lpszFilename);
    return false;
  }
  return true;
}

const char* KeptCounts(bool (*count)(const char*, char*), const char* sArg, size_t nCapacity) {
  std::string szRes(nCapacity, '\0');
  count(sArg, &szRes[0]);
  g_sSentiAnalysisResult = szRes.c_str();
  return g_sSentiAnalysisResult.c_str();
}

bool NoCounts(const char* sKept) { return *sKept == '\0'; }

void ClearKept() { g_sSentiAnalysisResult.clear(); }

}  // namespace emotion
