// Code translator: converts text between GBK, the encoding everything inside the core works in,
// and one other encoding chosen at construction, by table look-ups only. The text is cut into the
// longest units a byte dictionary of the source side knows; each unit's handle is mapped through an
// id map to a handle of the other side, whose text comes from that side's word list. The six tables
// of an encoding lie in the data directory (tools/codetable_data builds them from iconv):
//
//   encoding  GBK side             other side           other -> GBK    GBK -> other
//   1         GBKA.pdat/.wordlist  UTF8.pdat/.wordlist  UTF2GBKA.map    GBKA2UTF.map
//   2         GBK.pdat/.wordlist   BIG5.pdat/.wordlist  BIG2GBK.map     GBK2BIG.map
//   3         GBK.pdat/.wordlist   GBKA.pdat/.wordlist  GBKA2GBK.map    GBK2GBKA.map
//   4         as 1, with the two maps exchanged (the same, since the UTF8 and GBKA handles coincide)
//   5         GBK.pdat/.wordlist   UTF8.pdat/.wordlist  UTF2GBK.map     GBK2UTF.map
//
// GBK is code page 936 (plus A2E3 for the euro), GBKA the two-byte part of GB18030, BIG5 code page
// 950; characters are mapped one for one through Unicode, so round trips are exact.
//
// Conversions keep every byte they can convert, white space and line ends included. Towards GBK a
// run of n units that cannot be converted (and do not start with an ASCII byte) becomes "^^", n
// blanks and "^^", which the segmenter takes as one atom; towards the caller each such unit becomes
// one blank, and a "^^" blank-run "^^" atom of the core's text becomes its blanks. ASCII passes
// unchanged both ways. The caller's own "^^" is ordinary text: nothing is passed to the GBK side
// unconverted.
//
// When every unit of a side is one character (as in the generated tables), construction also
// derives a direct character-to-text table for that direction, which gives the same results as the
// dictionary walk at the speed of a table look-up.
//
// After construction the translator only reads its tables: any number of threads may convert at
// once, each with its own result string.
#pragma once

#include <memory>
#include <string>

#include "base/CallerEncoding.h"

class CPDAT;
class CWordList;
class CIDMaps;

class CCodeTran {
 public:
  // Loads the six tables of `encoding` (1 to 5) from sDataPath + "/" + name. When one fails,
  // "<path> cannot load!" goes to the error log, everything loaded is freed and the status stays 0.
  // Any other encoding loads nothing (status 0).
  CCodeTran(const char* sDataPath, int encoding);
  virtual ~CCodeTran();
  CCodeTran(const CCodeTran&) = delete;
  CCodeTran& operator=(const CCodeTran&) = delete;

  // 1 when all six tables are loaded.
  int GetStatus() const { return m_nStatus; }
  int GetEncodeType() const { return m_nEncoding; }

  // Text of the translator's encoding to GBK (a leading UTF-8 byte-order mark is dropped for the
  // UTF-8 encodings 1, 4 and 5). Null or "" gives "". Returns result's text.
  const char* CodeToGBK(const char* sLine, std::string& result) const;
  // GBK text to the translator's encoding. Null or "" gives "". Returns result's text.
  const char* GBKToCode(const char* sLine, std::string& result) const;
  // Whole files: the converted text and one line end, written through a temporary file renamed
  // over the destination. GBKToCodeFile starts the file with the UTF-8 byte-order mark for
  // encoding 1. False when the source is empty or unreadable or the destination cannot be written.
  bool CodeToGBKFile(const char* sSrcFile, const char* sDsnFile) const;
  bool GBKToCodeFile(const char* sSrcFile, const char* sDsnFile) const;

  // The conversion itself: source units cut by pSrcDict, mapped by pIDMaps, target text from
  // pDsnWordList; bOutput is true towards the caller's encoding. Returns result's text ("" with a
  // last-error text when memory runs out).
  const char* CodeTrans(const char* sLine, std::string& result, const CPDAT* pSrcDict, const CIDMaps* pIDMaps,
                        const CWordList* pDsnWordList, bool bOutput) const;

 private:
  void FreeTables();
  bool IsUtf8Encoding() const { return ::IsUtf8Encoding(m_nEncoding); }
  // Byte length of the character at p of the side being converted (used for units the
  // dictionary does not know).
  size_t CharLength(const unsigned char* p, bool bUtf8) const;
  bool WriteConverted(const char* sSrcFile, const char* sDsnFile, bool bToGBK) const;

  struct CharTable;
  // The direct table of a direction, or null when its units are not all single characters.
  static std::unique_ptr<CharTable> BuildCharTable(const CPDAT* pSrcDict, const CWordList* pSrcWordList,
                                                   const CIDMaps* pIDMaps, const CWordList* pDsnWordList,
                                                   bool bUtf8);
  void Convert(const char* sLine, std::string& result, const CPDAT* pSrcDict, const CIDMaps* pIDMaps,
               const CWordList* pDsnWordList, bool bOutput) const;
  void ConvertByTable(const CharTable& table, const char* sLine, std::string& result, bool bOutput) const;

  CPDAT* m_pGBKSrcDict = nullptr;
  CWordList* m_pGBKWordList = nullptr;
  CPDAT* m_pCodeDict = nullptr;
  CWordList* m_pCodeWordList = nullptr;
  CIDMaps* m_pCode2GBKMap = nullptr;
  CIDMaps* m_pGBK2CodeMap = nullptr;
  int m_nEncoding = 0;
  int m_nStatus = 0;
  std::unique_ptr<CharTable> m_pToGBK;   // derived from the code side's tables
  std::unique_ptr<CharTable> m_pToCode;  // derived from the GBK side's tables
};
