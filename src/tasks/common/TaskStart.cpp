/*
 * Sets the encoding and start folder, then starts the core with them.
 */
#include "TaskStart.h"

#include "base/DataDirs.h"
#include "base/Globals.h"
#include "core/TAVRO.h"

int StartTaskLibrary(const char* sInitDirPath, int encode) {
  g_nEncodeType = encode;
  SetStartFolder(sInitDirPath);
  return TAVRO_Init(sInitDirPath, encode, nullptr) != 0 ? 1 : 0;
}
