// Settings and shared tables for the processor tests.
#pragma once

#include <string>

#include "Globals.h"
#include "ProcessorGlobals.h"
#include "ProcessorTables.h"
#include "TestUtil.h"

namespace proctest {

// The core's default output settings, tagging and person recognition on, no logging.
inline void DefaultSettings() {
  g_bLog = false;
  g_bPOSTagger = true;
  g_bNERPerson = true;
  g_sPOSDelimiter = "/";
  g_sWordBoundary = "  ";
  g_bFinerSegCombined = false;
  g_nEncodeType = 0;
}

// Loads the fixture data directory once for the test binary (the tables are read-only).
inline bool LoadFixtureTables() {
  static bool loaded = [] {
    DefaultSettings();
    std::string err;
    return LoadProcessorTables(testutil::Fixture("data"), err);
  }();
  return loaded;
}

}  // namespace proctest
