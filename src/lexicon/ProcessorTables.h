// Loads the shared tables that a processor reads from a data directory into the process-wide
// globals, and frees them again. The tools, the accuracy harness, the fuzz target and the tests
// use it to run processors without the core's start call.
#pragma once

#include <string>

// Loads charset.type, CoreDict.pdat (and its class entries), CoreDict.unig, BiWord.big, the tagger
// tables and tag maps (sTagSet for map 0) when g_bPOSTagger is on, the person tables when
// g_bNERPerson is on, and the English tables when the folder has
// them. False with the failing file in sError; whatever
// was loaded stays until FreeProcessorTables.
bool LoadProcessorTables(const std::string& sDataPath, std::string& sError, const std::string& sTagSet = "TAVRO.map");
// Looks up the class entries of the loaded core dictionary (gSent_StartID, gUnknown_m_ID, ...);
// false when one the segmenter needs is missing.
bool LookUpClassEntries(std::string& sError);
// Deletes every table LoadProcessorTables loaded and resets its global.
void FreeProcessorTables();
