/*
 * Keeps tag names in a list whose position is the id, so the line order of the loaded file decides
 * every id. Load fills the list, GetID searches it from the front, and both GetPOS forms index it,
 * falling back to the default name for ids past the end.
 */
#include "lexicon/POSmap.h"

#include <cstring>
#include <strings.h>

#include "base/TableIO.h"
#include "lexicon/LexText.h"

CPOSmap::CPOSmap() : m_pDefaultPos("n") {}
CPOSmap::~CPOSmap() = default;

bool CPOSmap::Load(const char* sFilename) {
  if (sFilename == nullptr) return false;
  CTextLineReader reader;
  if (!reader.Open(sFilename)) return TableFail(std::string("Cannot open file ") + sFilename);
  std::vector<std::string> vecNames;
  std::string sLine;
  while (reader.Next(sLine)) {
    std::vector<std::string> vecFields = SplitFields(sLine);
    if (vecFields.empty()) continue;
    if (vecFields[0].size() > kMaxNameLen) {
      return TableFail(std::string("Tag name longer than 39 bytes in ") + sFilename + ": " + vecFields[0]);
    }
    // Tested before the push, so 255 names fit with ids 0 to 254 and the 256th fails.
    if (vecNames.size() == kMaxNames) return TableFail(std::string("More than 255 tag names in ") + sFilename);
    vecNames.push_back(vecFields[0]);
  }
  // Swapped in once the last line is read; a failure above drops just the local list.
  m_pData.swap(vecNames);
  return true;
}

unsigned char CPOSmap::GetID(const char* sPOS) const {
  if (sPOS == nullptr || sPOS[0] == '\0') return 255;
  for (size_t i = 0; i < m_pData.size(); i++) {
    if (strcasecmp(m_pData[i].c_str(), sPOS) == 0) return static_cast<unsigned char>(i);
  }
  return 255;
}

const char* CPOSmap::GetPOS(unsigned char nID) const {
  return nID < m_pData.size() ? m_pData[nID].c_str() : m_pDefaultPos.c_str();
}

bool CPOSmap::GetPOS(unsigned char nID, char* sPOSRet) const {
  const char* sName = GetPOS(nID);
  if (sPOSRet) memcpy(sPOSRet, sName, strlen(sName) + 1);
  return nID < m_pData.size();
}
