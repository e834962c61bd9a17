// Tag names by id: a plain text file with one name per non-blank line (the line's first
// blank-delimited token); the n-th name, counted from 0, has id n. Id 255 means "no tag".
#pragma once

#include <string>
#include <vector>

class CPOSmap {
 public:
  // Longest name a map accepts: names are copied into the 40-byte tag field of word records.
  static constexpr size_t kMaxNameLen = 39;
  // At most 255 names, since id 255 means no tag.
  static constexpr size_t kMaxNames = 255;

  CPOSmap();
  virtual ~CPOSmap();

  // Replaces the names with those of the file. False (map unchanged, last-error text set) when
  // the name is null, the file cannot be read as a file, a name is longer than kMaxNameLen bytes
  // or the file holds more than kMaxNames names.
  bool Load(const char* sFilename);

  // Id of the first name equal to sPOS without regard to ASCII case; 255 for null, empty or unknown.
  unsigned char GetID(const char* sPOS) const;
  // Name of an id; the default "n" when the id is not in the map.
  const char* GetPOS(unsigned char nID) const;
  // Copies the name (or the default) into sPOSRet, which must hold kMaxNameLen + 1 bytes; true
  // when the id was in the map.
  bool GetPOS(unsigned char nID, char* sPOSRet) const;
  unsigned char GetItemCount() const { return static_cast<unsigned char>(m_pData.size()); }

 protected:
  std::vector<std::string> m_pData;
  std::string m_pDefaultPos;
};
