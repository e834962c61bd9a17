// The word-list key: the repeating-key XOR applied to the text block of scrambled word lists
// (FieldDict.wordlist and the like). The scrambling only keeps the lists from being read at a
// glance; it is not encryption and hides nothing from anyone who looks.
//
// Every library reads and writes the same data directory, so all of them must use the same key.
// The built-in default is that shared value; the core may replace it from its configuration
// ("WordListKey" in Configure.xml) before any list is loaded.
#pragma once

#include <string>

// The built-in key text (136 GBK bytes).
const char* GetDefaultWordListKey();
// The key in force: the configured one, or the default. Safe from any thread.
std::string GetWordListKey();
// Replaces the key in force; null or "" restores the default.
void SetWordListKey(const char* sKey);
