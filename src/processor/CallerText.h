// The one edge between the caller's text and the GBK the core works in, for the processor and the
// core's calls alike. Encoding -1 is detected per text and answered in UTF-8; a code translator,
// when one is set (the core's start builds one for encodings 1 to 4), converts both ways; every
// other encoding (0, 5 and any other code, also 1 to 4 without a translator) is GBK as it stands.
#pragma once

#include <string>

// The caller's text in GBK into sGbk; false when the text is GBK as it stands (sGbk untouched).
bool CallerTextToGbk(const char* sText, std::string& sGbk);
// A GBK text in the caller's encoding into sOut; false when GBK is the caller's (sOut untouched).
bool GbkToCallerText(const std::string& sGbk, std::string& sOut);
