#include "TaskStart.h"

#include "base/Globals.h"
#include "core/TAVRO.h"

int StartTaskLibrary(const char* sInitDirPath, int encode) {
  g_nEncodeType = encode;
  GetDefaultPath(sInitDirPath);
  g_sDataPath = g_sDefaultDir + "/Data";
  return TAVRO_Init(sInitDirPath, encode, nullptr) != 0 ? 1 : 0;
}
