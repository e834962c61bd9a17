#include "encoding/TableTranslator.h"

#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "base/FileHelpers.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "dict/IDMaps.h"
#include "dict/PDAT.h"
#include "dict/WordList.h"
#include "encoding/Utf8.h"

namespace {

const char* const kTableNames[6][6] = {
    {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "UTF2GBKA.map", "GBKA2UTF.map"},
    {"GBK.pdat", "GBK.wordlist", "BIG5.pdat", "BIG5.wordlist", "BIG2GBK.map", "GBK2BIG.map"},
    {"GBK.pdat", "GBK.wordlist", "GBKA.pdat", "GBKA.wordlist", "GBKA2GBK.map", "GBK2GBKA.map"},
    {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "GBKA2UTF.map", "UTF2GBKA.map"},
    {"GBK.pdat", "GBK.wordlist", "UTF8.pdat", "UTF8.wordlist", "UTF2GBK.map", "GBK2UTF.map"},
};

const char kBom[] = "\xEF\xBB\xBF";
// Texts from this size on are converted into room of their own (see ConvertByTable).
const size_t kLongConversion = 1 << 20;

// Length of the "^^" blank-run "^^" atom at p (the core's mark of text it could not convert), or 0.
size_t BlankAtomLength(const char* p) {
  if (p[0] != '^' || p[1] != '^') return 0;
  size_t i = 2;
  while (p[i] == ' ') ++i;
  return (i > 2 && p[i] == '^' && p[i + 1] == '^') ? i + 2 : 0;
}

// The character at p (rem bytes up to the text's end): its key and length. Two-byte sides key a
// lead byte and its follower as (lead << 8 | trail); UTF-8 keys the code point of a well-formed
// character. False (with the unit length the dictionary walk would take) when there is no key.
inline bool CharKey(const unsigned char* p, bool bUtf8, uint32_t* pKey, size_t* pLen) {
  if (!bUtf8) {
    if (p[1] == 0) {
      *pLen = 1;
      return false;
    }
    *pKey = static_cast<uint32_t>(p[0] << 8 | p[1]);
    *pLen = 2;
    return true;
  }
  const unsigned char c = p[0];
  const size_t want = Utf8SequenceLength(c);
  size_t n = 1;
  uint32_t cp = want == 4 ? (c & 0x07) : want == 3 ? (c & 0x0F) : (c & 0x1F);
  while (n < want && IsUtf8Continuation(p[n])) cp = (cp << 6) | (p[n++] & 0x3F);
  *pLen = n;
  *pKey = cp;
  return n == want && want > 1;
}

}  // namespace

// Direct table of one direction: key -> target text (offset << 3 | length in pool), or -1.
struct CCodeTran::CharTable {
  bool utf8 = false;
  std::vector<int32_t> bmp = std::vector<int32_t>(0x10000, -1);
  std::unordered_map<uint32_t, int32_t> astral;
  std::string pool;

  int32_t Find(uint32_t key) const {
    if (key < 0x10000) return bmp[key];
    const auto it = astral.find(key);
    return it == astral.end() ? -1 : it->second;
  }
};

std::unique_ptr<CCodeTran::CharTable> CCodeTran::BuildCharTable(const CPDAT* pSrcDict, const CWordList* pSrcWordList,
                                                                const CIDMaps* pIDMaps,
                                                                const CWordList* pDsnWordList, bool bUtf8) {
  std::unique_ptr<CharTable> table(new CharTable);
  table->utf8 = bUtf8;
  size_t units = 0;
  for (int h = 0; h < pSrcWordList->GetBound(); ++h) {
    const char* word = pSrcWordList->GetWord(h);
    if (!*word) continue;
    const unsigned char* w = reinterpret_cast<const unsigned char*>(word);
    uint32_t key;
    size_t len;
    // Only units of exactly one non-ASCII character that the dictionary gives this handle.
    if (w[0] < 0x80 || !CharKey(w, bUtf8, &key, &len) || word[len] != 0 || pSrcDict->Find(word) != h) return nullptr;
    ++units;
    int count = 0;
    const idmaps_info* targets = pIDMaps->GetMaps(h, &count);
    const char* text = (count > 0 && targets) ? pDsnWordList->GetWord(targets[0].handle2) : "";
    const size_t n = strlen(text);
    if (n == 0 || n > 7 || table->pool.size() > 0x0FFFFFFF) continue;  // stays unconverted
    const int32_t entry = static_cast<int32_t>(table->pool.size() << 3 | n);
    table->pool += text;
    if (key < 0x10000) {
      table->bmp[key] = entry;
    } else {
      table->astral[key] = entry;
    }
  }
  // Every unit of the dictionary must be one of those: then the walk would find no longer unit.
  if (units != pSrcDict->GetItemCount()) return nullptr;
  table->pool.append(8, '\0');
  return table;
}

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
  m_nEncoding = encoding;
  m_nStatus = 1;
  try {
    m_pToGBK = BuildCharTable(m_pCodeDict, m_pCodeWordList, m_pCode2GBKMap, m_pGBKWordList, IsUtf8Encoding());
    m_pToCode = BuildCharTable(m_pGBKSrcDict, m_pGBKWordList, m_pGBK2CodeMap, m_pCodeWordList, false);
  } catch (const std::bad_alloc&) {
    m_pToGBK.reset();  // the dictionary walk still works
    m_pToCode.reset();
  }
}

CCodeTran::~CCodeTran() { FreeTables(); }

void CCodeTran::FreeTables() {
  delete m_pGBKSrcDict;
  delete m_pGBKWordList;
  delete m_pCodeDict;
  delete m_pCodeWordList;
  delete m_pCode2GBKMap;
  delete m_pGBK2CodeMap;
  m_pGBKSrcDict = m_pCodeDict = nullptr;
  m_pGBKWordList = m_pCodeWordList = nullptr;
  m_pCode2GBKMap = m_pGBK2CodeMap = nullptr;
}

const char* CCodeTran::CodeToGBK(const char* sLine, std::string& result) const {
  if (sLine && IsUtf8Encoding() && strncmp(sLine, kBom, 3) == 0) sLine += 3;
  return CodeTrans(sLine, result, m_pCodeDict, m_pCode2GBKMap, m_pGBKWordList, false);
}

const char* CCodeTran::GBKToCode(const char* sLine, std::string& result) const {
  return CodeTrans(sLine, result, m_pGBKSrcDict, m_pGBK2CodeMap, m_pCodeWordList, true);
}

size_t CCodeTran::CharLength(const unsigned char* p, bool bUtf8) const {
  if (p[0] < 0x80) return 1;
  if (!bUtf8) return p[1] != 0 ? 2 : 1;
  // A UTF-8 character: the lead byte and the continuation bytes that follow it, at most four.
  const size_t want = Utf8SequenceLength(p[0]);
  size_t n = 1;
  while (n < want && IsUtf8Continuation(p[n])) ++n;
  return n;
}

const char* CCodeTran::CodeTrans(const char* sLine, std::string& result, const CPDAT* pSrcDict,
                                 const CIDMaps* pIDMaps, const CWordList* pDsnWordList, bool bOutput) const {
  result.clear();
  if (!sLine || !*sLine || !pSrcDict || !pIDMaps || !pDsnWordList) return result.c_str();
  try {
    Convert(sLine, result, pSrcDict, pIDMaps, pDsnWordList, bOutput);
  } catch (const std::bad_alloc&) {
    result.clear();
    SetLastErrorMessage("Out of memory converting a text");
  }
  return result.c_str();
}

void CCodeTran::Convert(const char* sLine, std::string& result, const CPDAT* pSrcDict, const CIDMaps* pIDMaps,
                        const CWordList* pDsnWordList, bool bOutput) const {
  if (m_pToGBK && pSrcDict == m_pCodeDict && pIDMaps == m_pCode2GBKMap && pDsnWordList == m_pGBKWordList && !bOutput) {
    ConvertByTable(*m_pToGBK, sLine, result, bOutput);
    return;
  }
  if (m_pToCode && pSrcDict == m_pGBKSrcDict && pIDMaps == m_pGBK2CodeMap && pDsnWordList == m_pCodeWordList && bOutput) {
    ConvertByTable(*m_pToCode, sLine, result, bOutput);
    return;
  }
  // The source side is the caller's encoding towards GBK, GBK (two-byte characters) towards it.
  const bool srcUtf8 = !bOutput && IsUtf8Encoding();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sLine);
  size_t unconverted = 0;  // units of the pending run that could not be converted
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
      const size_t atom = BlankAtomLength(sLine + i);
      if (atom > 0) {
        flushRun();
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
    if (len == 0) len = CharLength(p + i, srcUtf8);
    if (p[i] < 0x80) {
      flushRun();
      result.append(sLine + i, len);
    } else {
      ++unconverted;
    }
    i += len;
  }
  flushRun();
}

void CCodeTran::ConvertByTable(const CharTable& table, const char* sLine, std::string& result, bool bOutput) const {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sLine);
  const size_t n = strlen(sLine);
  // At most 4 output bytes per input byte (a lone byte between ASCII bytes becomes a run of five
  // towards GBK; a target text has at most 7 bytes for a unit of at least 2), plus 8 bytes of
  // slack for the fixed-width copies of target texts.
  // A long text is converted into room from new[], whose pages only the bytes written make
  // resident, and copied out: zero-filling the string's room would make all four times of it so.
  const size_t nRoom = 4 * n + 16;
  std::unique_ptr<char[]> room;
  if (n >= kLongConversion) {
    room.reset(new char[nRoom]);
  } else {
    result.resize(nRoom);
  }
  char* const start = room ? room.get() : &result[0];
  char* o = start;
  const char* pool = table.pool.data();
  size_t unconverted = 0;
  auto flushRun = [&]() {
    if (unconverted == 0) return;
    if (!bOutput) *o++ = '^', *o++ = '^';
    memset(o, ' ', unconverted);
    o += unconverted;
    if (!bOutput) *o++ = '^', *o++ = '^';
    unconverted = 0;
  };
  size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      size_t end = i + 1;
      while (end < n && p[end] < 0x80) ++end;
      flushRun();
      if (!bOutput) {
        memcpy(o, sLine + i, end - i);
        o += end - i;
        i = end;
        continue;
      }
      // Towards the caller the core's "^^" blank-run "^^" atoms become their blanks.
      while (i < end) {
        const char* caret = static_cast<const char*>(memchr(sLine + i, '^', end - i));
        const size_t stop = caret ? static_cast<size_t>(caret - sLine) : end;
        memcpy(o, sLine + i, stop - i);
        o += stop - i;
        i = stop;
        if (i >= end) break;
        const size_t atom = BlankAtomLength(sLine + i);
        if (atom > 0) {
          memset(o, ' ', atom - 4);
          o += atom - 4;
          i += atom;
        } else {
          *o++ = '^';
          ++i;
        }
      }
      continue;
    }
    uint32_t key;
    size_t len;
    const int32_t entry = CharKey(p + i, table.utf8, &key, &len) ? table.Find(key) : -1;
    if (entry >= 0) {
      flushRun();
      memcpy(o, pool + (entry >> 3), 8);  // the pool carries 8 bytes of padding
      o += entry & 7;
    } else {
      ++unconverted;
    }
    i += len;
  }
  flushRun();
  if (room) {
    result.assign(start, static_cast<size_t>(o - start));
  } else {
    result.resize(static_cast<size_t>(o - start));
  }
}

bool CCodeTran::WriteConverted(const char* sSrcFile, const char* sDsnFile, bool bToGBK) const {
  if (!sSrcFile || !sDsnFile || m_nStatus != 1) return false;
  char* data = nullptr;
  const size_t size = ReadFile(sSrcFile, &data);
  if (!data) return false;
  try {
    const std::string text(data, strnlen(data, size));
    delete[] data;
    data = nullptr;
    if (text.empty()) return false;
    std::string converted;
    if (bToGBK) {
      CodeToGBK(text.c_str(), converted);
    } else {
      GBKToCode(text.c_str(), converted);
      if (m_nEncoding == kEncodeUTF8) converted.insert(0, kBom);
    }
    converted += "\n";
    return gfn_bWriteFile(sDsnFile, converted);
  } catch (const std::bad_alloc&) {
    delete[] data;
    SetLastErrorMessage(std::string("Out of memory converting ") + sSrcFile);
    return false;
  }
}

bool CCodeTran::CodeToGBKFile(const char* sSrcFile, const char* sDsnFile) const {
  return WriteConverted(sSrcFile, sDsnFile, true);
}

bool CCodeTran::GBKToCodeFile(const char* sSrcFile, const char* sDsnFile) const {
  return WriteConverted(sSrcFile, sDsnFile, false);
}
