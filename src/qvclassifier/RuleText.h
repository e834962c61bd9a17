// Texts of the rule classifier that are GBK in its output (messages, hit-text prefixes), written
// here in UTF-8 and converted with iconv where they are used.
#pragma once

#include <string>

// The GBK form of a UTF-8 text (unchanged when it does not convert).
std::string Gbk(const char* sUtf8);

// A name (file name, class name) for a GBK message: a name that is UTF-8 with some non-ASCII
// character is converted, any other is kept as it stands.
std::string GbkName(const std::string& s);
