// Reader and writer of profile files: sections ("[name]") of key lines ("key = value" or
// "key: value"), read and changed one key at a time. Every call opens the file anew.
//
// Lines are read whole, however long. A write builds the new content in memory and replaces the
// file through a temporary file in its folder, so a failed write leaves the old file whole.
#pragma once

#include <string>

class Profile {
 public:
  // A name longer than 255 bytes is refused (it would name another file if cut): the object then
  // has the empty name, reads give their defaults and writes give 0. A null name is the empty name.
  explicit Profile(const char* filename);

  // The value of key in section (null: the whole file), or the default when the file, the key or
  // a value is missing.
  int fn_iReadInt(const char* section, const char* key, int value);
  float fn_fReadFloat(const char* section, const char* key, float value);
  // Copies the value (or the default) into dest, cut to size - 1 bytes; the length copied. 0 and
  // nothing else for a null dest, a size below 1 or a null default.
  int fn_iReadString(const char* section, const char* key, const char* value, char* dest, int size);

  // Sets key in section to the value ("key = value\r\n"): replaces the key's first line in the
  // section, or adds the line at the section's end, or the section (and line) at the end of the
  // file. 1 written, 0 not (null key; file neither readable nor writable).
  int fn_iWriteInt(const char* section, const char* key, int value);
  int fn_iWriteFloat(const char* section, const char* key, float value);
  int fn_iWriteString(const char* section, const char* key, const char* value);

  // In-place string helpers; null is accepted and does nothing.
  static void fn_vFilterLRSpace(char* str);  // blanks, tabs, CR and LF off both ends
  static void fn_vFilterSpace(char* str);    // every blank, tab, CR and LF removed
  static void fn_vReverse(char* str);
  // num in base n (2 to 36; digits 0-9 then A-Z; a leading "-" when negative) into buf, which must
  // hold 34 bytes. 1 written; 0 for another base or a null buf.
  static int fn_pIntToString(int num, char* buf, int n);
  // num as "%f" into buf, which must hold 48 bytes. 1 written; 0 for a null buf.
  static int fn_pFloatToString(float num, char* buf);

 private:
  // The value text of key in section; false when not found or empty.
  bool ReadValue(const char* section, const char* key, std::string& sOut);
  int WriteLine(const char* section, const char* key, const char* sValueText);

  char m_asFileName[256];
};
