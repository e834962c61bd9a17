// The processor the fuzz targets drive: tables from PROCESSOR_DATA, else the build's data
// directory, loaded once with tagging and person names on; and the check that stops a target.
#pragma once

#include <cstdlib>
#include <string>

#include "Globals.h"
#include "MainSystem.h"
#include "ProcessorGlobals.h"
#include "ProcessorTables.h"

namespace fuzzutil {

inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The data directory of the tables.
inline std::string DataDir() {
  const char* env = std::getenv("PROCESSOR_DATA");
  return env != nullptr ? env : PROJECT_BUILD_DIR "/Data";
}

// The processor, made at the first call (the process aborts when the tables do not load).
inline CMainSystem* Processor() {
  static CMainSystem* p = [] {
    g_bLog = false;
    g_bPOSTagger = true;
    g_bNERPerson = true;
    g_sPOSDelimiter = "/";
    g_sWordBoundary = "  ";
    std::string err;
    if (!LoadProcessorTables(DataDir(), err)) std::abort();
    return new CMainSystem();
  }();
  return p;
}

}  // namespace fuzzutil
