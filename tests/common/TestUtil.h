// Small helpers shared by the tests.
#pragma once

#include <string>

namespace testutil {

// Path of a file under tests/fixtures.
std::string Fixture(const std::string& name);
// Path of a file under the shared open-data folder.
std::string SharedData(const std::string& name);
// Whole file as bytes ("" when missing).
std::string Slurp(const std::string& path);
// Writes bytes to a file, replacing it; returns false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);
// Converts text between code sets with iconv (e.g. "UTF-8" to "CP936"); throws nothing, returns "" on failure.
std::string Iconv(const std::string& text, const char* from, const char* to);
// UTF-8 literal to GBK bytes: tests write Chinese in UTF-8 and feed GBK to the libraries.
inline std::string G(const std::string& utf8) { return Iconv(utf8, "UTF-8", "CP936"); }

}  // namespace testutil
