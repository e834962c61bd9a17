// Library-wide state of the keyword scanner that every scanning instance reads: the caller's
// encoding, its code translator and the glyph map (read from the library's state, VorskLibrary.h),
// and the result-file key. The library's start sets them before the first instance is made and its
// stop clears them after the last is gone.
#pragma once

#include <string>

class CCodeTran;
class CStrTran;

// Encoding of the caller's texts and answers: 0 GBK, 1..5 through VorskCodeTranslator() (UTF-8 for
// 1, 4, 5), -1 detected per text (answers in UTF-8). The core the scanner uses runs in GBK.
int VorskEncodeType();
// The caller-encoding translator; null when the library runs in GBK or detects.
const CCodeTran* VorskCodeTranslator();
// The glyph map the library loaded at start (variant and traditional characters to standard
// ones); null without its files.
const CStrTran* VorskGlyphMap();

// The result-file key: ".vk" units are XORed with it when scrambling is asked for. The scrambling
// hides results from a casual look only; it protects nothing (every unit starts with known text,
// so the key shows through). The built-in default is a GBK text of 182 bytes; a setting may
// replace it. Safe from any thread; the key is never logged.
const char* GetDefaultResultFileKey();
std::string GetResultFileKey();
// Replaces the key in force; null or "" restores the default.
void SetResultFileKey(const char* sKey);

// Whether result files of this encoding start with the UTF-8 byte-order mark: the encodings whose
// answers are UTF-8 (1, 4, 5 and detection).
bool ResultFileHasBOM(int nEncodeType);
