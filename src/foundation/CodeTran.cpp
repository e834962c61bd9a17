/*
 * Loads the six tables of one encoding and converts text by walking it with the source side's
 * dictionary. CodeToGBK and GBKToCode pick the tables of their direction and pass them to
 * CodeTrans, which maps each unit's handle to a target text or counts the unit as unconverted. The
 * file functions read, convert and replace a whole file through WriteConverted. The status becomes
 * 1 after the last table has loaded; until then the conversions give empty text.
 */
#include "CodeTran.h"

#include <cstring>
#include <new>

#include "IDMaps.h"
#include "Log.h"
#include "PDAT.h"
#include "ReadFile.h"
#include "TableFile.h"
#include "WordList.h"

namespace {

// Row encoding - 1. The constructor chooses table type and member by column, so the column order
// must match its switch.
const char* const kTableNames[6][6] = {
    {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "UTF2GBKA.map", "GBKA2UTF.map"},
    {"GBK.pdat", "GBK.wordlist", "BIG5.pdat", "BIG5.wordlist", "BIG2GBK.map", "GBK2BIG.map"},
    {"GBK.pdat", "GBK.wordlist", "GBKA.pdat", "GBKA.wordlist", "GBKA2GBK.map", "GBK2GBKA.map"},
    {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "GBKA2UTF.map", "UTF2GBKA.map"},
    {"GBK.pdat", "GBK.wordlist", "UTF8.pdat", "UTF8.wordlist", "UTF2GBK.map", "GBK2UTF.map"},
};

const char kBom[] = "\xEF\xBB\xBF";

// Length of the "^^" blank-run "^^" atom at p (the core's mark of text it could not convert), or 0.
size_t BlankAtomLength(const char* p) {
  // Each test runs only if the one before it held, so the closing NUL stops the reading.
  if (p[0] != '^' || p[1] != '^') return 0;
  size_t i = 2;
  while (p[i] == ' ') ++i;
  // At least one blank is required, so "^^^^" is ordinary text. For "^^  ^^" i stops at 4 and the
  // result is 6.
  return (i > 2 && p[i] == '^' && p[i + 1] == '^') ? i + 2 : 0;
}

}  // namespace

CCodeTran::CCodeTran(const char* sDataPath, int encoding) {
  if (encoding < 1 || encoding > 5) return;
  const char* const* names = kTableNames[encoding - 1];
  const std::string dir = std::string(sDataPath ? sDataPath : "") + "/";
  try {
    for (int k = 0; k < 6; ++k) {
      const std::string path = dir + names[k];
      bool loaded;
      switch (k) {
        case 0:
        case 2: {
          // A reference to the member, so the new object is owned by the translator before Load
          // runs and FreeTables can release it on failure.
          CPDAT*& dict = k == 0 ? m_pGBKSrcDict : m_pCodeDict;
          dict = new CPDAT(1);
          loaded = dict->Load(path.c_str());
          break;
        }
        case 1:
        case 3: {
          CWordList*& list = k == 1 ? m_pGBKWordList : m_pCodeWordList;
          list = new CWordList(false, nullptr);
          loaded = list->Load(path.c_str());
          break;
        }
        default: {
          CIDMaps*& map = k == 4 ? m_pCode2GBKMap : m_pGBK2CodeMap;
          map = new CIDMaps();
          loaded = map->Load(path.c_str());
          break;
        }
      }
      if (!loaded) {
        WriteError(path + " cannot load!");
        FreeTables();
        return;
      }
    }
  } catch (const std::bad_alloc&) {
    WriteError(dir + " cannot load!");
    FreeTables();
    return;
  }
  // Set last, so a failed load leaves both encoding and status at 0.
  m_nEncoding = encoding;
  m_nStatus = 1;
}

CCodeTran::~CCodeTran() { FreeTables(); }

void CCodeTran::FreeTables() {
  delete m_pGBKSrcDict;
  delete m_pGBKWordList;
  delete m_pCodeDict;
  delete m_pCodeWordList;
  delete m_pCode2GBKMap;
  delete m_pGBK2CodeMap;
  // After a failed load the destructor calls this again; the null pointers make the second round
  // harmless.
  m_pGBKSrcDict = m_pCodeDict = nullptr;
  m_pGBKWordList = m_pCodeWordList = nullptr;
  m_pCode2GBKMap = m_pGBK2CodeMap = nullptr;
}

const char* CCodeTran::CodeToGBK(const char* sLine, std::string& result) const {
  // strncmp stops at a NUL, so texts shorter than the mark are handled too.
  if (sLine && IsUtf8Encoding() && strncmp(sLine, kBom, 3) == 0) sLine += 3;
  return CodeTrans(sLine, result, m_pCodeDict, m_pCode2GBKMap, m_pGBKWordList, false);
}

const char* CCodeTran::GBKToCode(const char* sLine, std::string& result) const {
  return CodeTrans(sLine, result, m_pGBKSrcDict, m_pGBK2CodeMap, m_pCodeWordList, true);
}

size_t CCodeTran::CharLength(const unsigned char* p, bool bUtf8) const {
  if (p[0] < 0x80) return 1;
  // A lead byte just before the closing NUL counts as one byte, so the walk cannot step over the
  // end.
  if (!bUtf8) return p[1] != 0 ? 2 : 1;
  // A UTF-8 character: the lead byte and the continuation bytes that follow it, at most four.
  const size_t want = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 1;
  size_t n = 1;
  while (n < want && (p[n] & 0xC0) == 0x80) ++n;
  return n;
}

const char* CCodeTran::CodeTrans(const char* sLine, std::string& result, const CPDAT* pSrcDict,
                                 const CIDMaps* pIDMaps, const CWordList* pDsnWordList, bool bOutput) const {
  // Cleared before sLine is read, so sLine must not point into result.
  result.clear();
  if (!sLine || !*sLine || !pSrcDict || !pIDMaps || !pDsnWordList) return result.c_str();
  // The source side is the caller's encoding towards GBK, GBK (two-byte characters) towards it.
  const bool srcUtf8 = !bOutput && IsUtf8Encoding();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sLine);
  size_t unconverted = 0;  // units of the pending run that could not be converted
  // Writing is put off until something else follows, so neighbouring unconverted units share one
  // atom: three of them before "a" give "^^   ^^a" towards GBK.
  auto flushRun = [&]() {
    if (unconverted == 0) return;
    if (!bOutput) result += "^^";
    result.append(unconverted, ' ');
    if (!bOutput) result += "^^";
    unconverted = 0;
  };
  size_t i = 0;
  while (p[i] != 0) {
    if (bOutput) {
      // Tested before the dictionary, which could otherwise cut the mark into units and convert
      // its carets as text.
      const size_t atom = BlankAtomLength(sLine + i);
      if (atom > 0) {
        flushRun();
        // Skips the two opening carets and leaves out four in all: an atom of length 6 yields 2
        // blanks.
        result.append(sLine + i + 2, atom - 4);
        i += atom;
        continue;
      }
    }
    int handle = -1;
    size_t len = static_cast<size_t>(pSrcDict->GetMaxWord(sLine + i, &handle, nullptr));
    if (len > 0 && handle >= 0) {
      int count = 0;
      const idmaps_info* targets = pIDMaps->GetMaps(handle, &count);
      // Targets are sorted: the first is the smallest handle.
      const char* text = (count > 0 && targets) ? pDsnWordList->GetWord(targets[0].handle2) : "";
      if (*text) {
        flushRun();
        result += text;
        i += len;
        continue;
      }
    }
    // A unit the dictionary knows but that has no target keeps the dictionary's length and counts
    // once, whatever its number of bytes.
    if (len == 0) len = CharLength(p + i, srcUtf8);
    if (p[i] < 0x80) {
      flushRun();
      result.append(sLine + i, len);
    } else {
      ++unconverted;
    }
    i += len;
  }
  // Writes out a run that reaches the end of the text.
  flushRun();
  return result.c_str();
}

bool CCodeTran::WriteConverted(const char* sSrcFile, const char* sDsnFile, bool bToGBK) const {
  if (!sSrcFile || !sDsnFile || m_nStatus != 1) return false;
  char* data = nullptr;
  const size_t size = ReadFile(sSrcFile, &data);
  if (!data) return false;
  // The text ends at the first NUL in the file, or at its size when there is none, since the
  // conversion works on NUL-terminated text.
  const std::string text(data, strnlen(data, size));
  delete[] data;
  if (text.empty()) return false;
  std::string converted;
  if (bToGBK) {
    CodeToGBK(text.c_str(), converted);
  } else {
    GBKToCode(text.c_str(), converted);
    if (m_nEncoding == 1) converted.insert(0, kBom);
  }
  converted += "\n";
  return WriteFileReplacing(sDsnFile, converted);
}

bool CCodeTran::CodeToGBKFile(const char* sSrcFile, const char* sDsnFile) const {
  return WriteConverted(sSrcFile, sDsnFile, true);
}

bool CCodeTran::GBKToCodeFile(const char* sSrcFile, const char* sDsnFile) const {
  return WriteConverted(sSrcFile, sDsnFile, false);
}
