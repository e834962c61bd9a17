// Single values out of XML-like and JSON-like text by plain substring search. Nothing here parses
// XML or JSON: the matching rules below are a contract with Configure.xml and the callers.
//
// XML: the opening tag is exactly "<name>" (case-sensitive, no attributes or blanks); its first
// occurrence counts, and the value is everything up to the first "</name>" after it, byte for byte
// (no trimming, entities, nesting, comments or CDATA). Names longer than 252 bytes are not found.
#pragma once

#include <cstddef>
#include <string>

// The value into a caller's buffer of nValueSize bytes. True when the opening tag was found (a
// missing closing tag gives the rest of the text). When the value does not fit, the buffer gets
// the empty text and the result is false: a cut value would be read as a different setting.
bool GetXMLItemValue(const char* sLine, const char* sItemName, char* sValue, size_t nValueSize);
// The value into a string. Returns the position of the closing tag in sLine; null when the opening
// tag (value empty) or the closing tag (value = the rest of the text) is missing.
const char* GetXMLItemValue(const char* sLine, const char* sItemName, std::string& sVal);
// atoi of the value; 0 when missing.
int GetXMLItemInt(const char* sLine, const char* sItemName);

// The value of the first attribute name="..." (no blanks around '=', double quotes only) that
// begins at or before sLineEnd (when given). Returns the position of the closing quote, or null.
const char* GetXMLPropertyValue(const char* sLine, const char* sItemName, std::string& sVal,
                                const char* sLineEnd);

// The quoted text that follows the first "name": in the text (for a value that is not a string,
// the next quoted text after the key). Returns the position of the closing quote, or null.
const char* GetJsonItemValue(const char* sLine, const char* sItemName, std::string& sVal);
// atoi of GetJsonItemValue's value.
int GetJsonItemInt(const char* sLine, const char* sItemName);
