// The processor the fuzz targets drive: tables from PROCESSOR_DATA, else the build's data
// directory, loaded once with tagging and person names on; and the check that stops a target.
#pragma once

#include <cstdlib>
#include <string>

#include "base/CallerEncoding.h"
#include "base/Globals.h"
#include "encoding/TableTranslator.h"
#include "processor/MainSystem.h"
#include "lexicon/LexiconTables.h"
#include "lexicon/ProcessorTables.h"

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

// Sets the caller's encoding as a start of the core would: encodings 1 to 4 with their code
// translator (from the same data directory, made once; the process aborts when its tables do not
// load), the others without one.
inline void SetEncoding(int nEncode) {
  g_nEncodeType = nEncode;
  g_pCodeTranslator = nullptr;
  if (!IsCoreTranslatorEncoding(nEncode)) return;
  static CCodeTran* translators[kEncodeUTF8Exchanged + 1] = {};
  CCodeTran*& p = translators[nEncode];
  if (p == nullptr) {
    p = new CCodeTran(DataDir().c_str(), nEncode);
    if (p->GetStatus() != 1) std::abort();
  }
  g_pCodeTranslator = p;
}

}  // namespace fuzzutil
