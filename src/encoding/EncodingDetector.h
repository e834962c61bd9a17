// Encoding detection with a scoring automaton loaded from "CodeTrans.model", and the three
// converters that use it. The model is loaded once at library start and freed at exit; in between
// any number of threads may detect and convert.
//
// Model file (little-endian, no magic number):
//   uint16 x 24576   GBK -> Unicode, index (lead - 0x80) + 128 x (trail - 0x40) (trail > 0x40),
//                    or (lead - 0x80) for a trail byte up to 0x40
//   uint16 x 24576   BIG5 -> Unicode, the same index
//   int32 n          automaton cells
//   n x 16 bytes     int32 base, check, fail, score
// The automaton is an Aho-Corasick machine over bytes (tools/codetrans_model.cpp builds it): the
// child of cell s for byte b is cell base(s) + b when its check is s; fail leads to the cell of the
// longest proper suffix. A score packs four deltas in -9..+10 as base-20 digits with offset 9 (GBK
// lowest, then BIG5, UCS-2, UTF-8) and may carry a type code in the bits from 20 up that ends the
// detection at once. 75789 (four zero deltas) is not applied at all.
#pragma once

#include <cstddef>
#include <cstdint>

// Type codes of the converters (0 as an argument: detect first).
constexpr int kCodeTypeNone = 0;
constexpr int kCodeTypeUTF8 = 1;
constexpr int kCodeTypeGBK = 2;
constexpr int kCodeTypeBig5 = 3;
constexpr int kCodeTypeUCS2 = 8;

struct _stTrieElem_ {
  int32_t m_iBase;
  int32_t m_iCheck;
  int32_t m_iFail;
  int32_t m_iScore;
};

constexpr int kCodeTransTableSize = 0x6000;
constexpr int32_t kCodeTransNoScore = 75789;

// Model state, written only by CodeTrans_Initialize and CodeTrans_Destroy.
extern unsigned short* g_mapGBKToUnicode;
extern unsigned short* g_mapBig5ToUnicode;
extern _stTrieElem_* g_pstTrieTable;
extern int32_t g_nTrieCount;

// Loads the model. 0 on success; -1 the file cannot be opened or its GBK table is short; -2 the
// BIG5 table is short; -3 no cell count; -4 the count is negative or more cells are announced than
// the file holds; -5 the cells do not form a sound automaton (a child or fail cell out of range, a
// fail that does not lead closer to the root, an unknown direct answer) or bytes follow the
// cells; -127 no memory. On failure nothing stays loaded and the last-error text says why. A model
// loaded before is replaced.
int CodeTrans_Initialize(const char* pcModelFile);
// Frees the model; harmless when nothing is loaded.
void CodeTrans_Destroy();
// The type code of the text: 1, 2, 3 or 8, a code given directly by the model, or 0 when the
// evidence is too weak (always 0 without a model). Empty or plain ASCII text is GBK (2), and so is
// a text of blanks, tabs and line ends only.
int CodeTrans_CodeDetect(const char* pcSour, size_t iSourLen);

// Converters. enCodeType 0 detects first; when detection finds nothing, well-formed UTF-8 is taken
// as UTF-8 and anything else as GBK, so that no text is dropped. iSourLen counts bytes for every
// type (UCS-2: iSourLen / 2 units). iDestLen is the capacity in bytes on entry (0 = no limit) and
// the bytes written on return; the destination needs one byte more for the terminating NUL.
// Characters are never cut: a character that does not fit ends the output.

// To 16-bit little-endian units. Types 1, 2, 3 return the source bytes consumed (no terminator);
// type 8 copies the bytes (at most the capacity, whole units) with a NUL and returns the count.
size_t CodeTrans_ToUnicode(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen);
// To UTF-8 (GBK and BIG5 through the code tables). Returns the bytes written.
size_t CodeTrans_ToUtf8(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen);
// To GBK: UTF-8 and UCS-2 through `CodeTable`, BIG5 through Unicode; characters GBK lacks become
// A1 A1. Returns the bytes written.
size_t CodeTrans_ToAnsi(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen);
