// Checks of Chinese resident identity-card numbers: 18 characters (17 digits and a check character
// of ISO 7064 MOD 11-2), or the older 15 digits, which are checked in their 18-character form.
#pragma once

#include <ctime>
#include <string>

// Details read from an 18-character number.
struct _tPersonInfo {
  int gender = 0;       // 1 when the sequence digit (17th character) is odd, else 0
  tm birthday{};        // tm_year, tm_mon and tm_mday of the birth date
  int district_id = 0;  // six-digit area code
  char prov[14] = {};   // GBK province name of the area code, "" when unknown
};

class CCIDChecker {
 public:
  CCIDChecker() = default;
  virtual ~CCIDChecker() = default;

  // 1 valid; -1 length not 15 or 18; -2 one of the first 17 characters (first 15 of a 15-digit
  // number) not a digit; -3 wrong check character (only an upper-case X stands for ten);
  // -4 province not known; -5 birth date impossible or in the future. Null counts as "".
  int ValidCheck(const char* sID) const;

  // The 18-character form of a 15-digit number: area code, "19", the other nine digits, check
  // character. The caller has made sure the 15 characters are digits.
  std::string Change15To18(const char* sID15) const;
  // Check character ('0'-'9' or 'X') of the first 17 characters, which must be digits.
  char GetCheckCode(const char* sID17) const;
  // Area code, birth date and gender of an 18-character number whose first 17 characters are
  // digits; the province name is filled in by GetProv.
  void ExtractPersonInfo(const char* sID18, _tPersonInfo& info) const;
  // Copies the province name of a six-digit area code into sProv (14 bytes); false when its first
  // two digits are not a province code.
  bool GetProv(int nDistrictId, char* sProv) const;
};
