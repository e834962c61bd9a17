// Loads the shared tables that a processor reads from a data directory into the process-wide
// globals, and frees them again. The tools, the accuracy harness, the fuzz target and the tests
// use it to run processors without the core's start call.
#pragma once

#include <string>

// Loads charset.type, CoreDict.pdat (and its class entries), CoreDict.unig, BiWord.big, the tagger
// tables and tag maps (sTagSet for map 0) when g_bPOSTagger is on, the person tables when
// g_bNERPerson is on, and the English tables. False with the failing file in sError; whatever
// was loaded stays until FreeProcessorTables.
bool LoadProcessorTables(const std::string& sDataPath, std::string& sError, const std::string& sTagSet = "TAVRO.map");
// Deletes every table LoadProcessorTables loaded and resets its global.
void FreeProcessorTables();
