#include "encoding/EncodingDetector.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/Globals.h"
#include "encoding/UnicodeCoders.h"
#include "encoding/Utf8.h"

unsigned short* g_mapGBKToUnicode = nullptr;
unsigned short* g_mapBig5ToUnicode = nullptr;
_stTrieElem_* g_pstTrieTable = nullptr;
int32_t g_nTrieCount = 0;

namespace {

constexpr size_t kTableBytes = kCodeTransTableSize * sizeof(unsigned short);
constexpr size_t kCellsOffset = 2 * kTableBytes + sizeof(int32_t);

bool IsTypeCode(int32_t r) {
  return r == 0 || r == kCodeTypeUTF8 || r == kCodeTypeGBK || r == kCodeTypeBig5 || r == kCodeTypeUCS2;
}

// The cells reached from the root: every child edge stays inside the table (checked at each step
// of the walk as well), every fail of a reachable cell is reachable and strictly closer to the
// root (so fail chains end), and direct answers are type codes. Returns an empty text when sound.
std::string CheckAutomaton(const _stTrieElem_* cells, int32_t n) {
  if (n == 0) return "";
  // Depth along the parent (check) links; a cell is a real child of its parent only when the
  // parent's base reaches it with some byte. -1: not reachable from the root.
  std::vector<int32_t> depth(n, -2);  // -2: not yet known
  depth[0] = 0;
  std::vector<int32_t> chain;
  for (int32_t c = 1; c < n; ++c) {
    int32_t x = c;
    chain.clear();
    while (x != 0 && depth[x] == -2) {
      depth[x] = -3;  // on the current chain: meeting it again is a cycle
      chain.push_back(x);
      const int32_t p = cells[x].m_iCheck;
      const int64_t byte = static_cast<int64_t>(x) - (p >= 0 && p < n ? cells[p].m_iBase : 0);
      if (p < 0 || p >= n || byte < 0 || byte > 255) {
        x = -1;
        break;
      }
      x = p;
    }
    int32_t d = (x == 0) ? 0 : (x > 0 && depth[x] >= 0 ? depth[x] : -1);
    for (size_t k = chain.size(); k-- > 0;) {
      d = d >= 0 ? d + 1 : -1;
      depth[chain[k]] = d;
    }
  }
  for (int32_t c = 0; c < n; ++c) {
    if (depth[c] < 0) continue;
    const _stTrieElem_& e = cells[c];
    if (!IsTypeCode(e.m_iScore >> 20)) return "unknown direct answer in cell " + std::to_string(c);
    if (c == 0) continue;
    if (e.m_iFail < 0 || e.m_iFail >= n || depth[e.m_iFail] < 0 || depth[e.m_iFail] >= depth[c]) {
      return "fail link of cell " + std::to_string(c) + " does not lead towards the root";
    }
  }
  return "";
}

int FailLoad(int code, const std::string& sFile, const std::string& sWhy) {
  CodeTrans_Destroy();
  SetLastErrorMessage("Invalid encoding model " + sFile + ": " + sWhy);
  return code;
}

// 64-bit, so that no text is long enough to overflow them.
struct Counts {
  int64_t score[4] = {0, 0, 0, 0};  // GBK, BIG5, UCS-2, UTF-8
  int64_t hits[4] = {0, 0, 0, 0};
  int64_t notUnicode = 0;
};

// Applies a packed score; returns the direct answer it carries (0 for none).
inline int ApplyScore(int32_t v, Counts& k) {
  const int r = v >> 20;
  v &= 0x3FFFF;
  const int delta[4] = {v % 20 - 9, (v / 20) % 20 - 9, (v / 400) % 20 - 9, v / 8000 - 9};
  for (int j = 0; j < 4; ++j) {
    k.score[j] += delta[j];
    if (delta[j] > 0) ++k.hits[j];
  }
  if (delta[2] <= 0) ++k.notUnicode;
  return r;
}

// Resolves type 0 by detection, with a fallback that never drops the text.
int ResolveType(int enCodeType, const char* pcSour, size_t iSourLen) {
  if (enCodeType != kCodeTypeNone) return enCodeType;
  const int detected = CodeTrans_CodeDetect(pcSour, iSourLen);
  if (detected != kCodeTypeNone) return detected;
  return IsValidUtf8(pcSour, iSourLen) ? kCodeTypeUTF8 : kCodeTypeGBK;
}

// Length of the longest prefix of s, at most cap bytes, that ends on a character boundary of the
// given output type.
size_t WholeCharacters(const std::string& s, size_t cap, int outType) {
  if (cap == 0 || cap >= s.size()) return s.size();
  if (outType == kCodeTypeUTF8) {
    size_t n = cap;
    while (n > 0 && IsUtf8Continuation(static_cast<unsigned char>(s[n]))) --n;
    return n;
  }
  size_t i = 0;  // GBK: walk from the start, a high byte takes its follower
  while (i < cap) {
    const size_t step = (static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size()) ? 2 : 1;
    if (i + step > cap) break;
    i += step;
  }
  return i;
}

size_t CopyOut(const std::string& s, int outType, char* pcDest, size_t& iDestLen) {
  const size_t n = WholeCharacters(s, iDestLen, outType);
  memcpy(pcDest, s.data(), n);
  pcDest[n] = 0;
  iDestLen = n;
  return n;
}

// The frame of the text converters: resolves the type, lets convert(type, out) fill the whole
// result (false: a type it does not know) and copies the whole characters that fit.
template <typename Convert>
size_t ConvertInto(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen, int outType,
                   Convert convert) {
  std::string out;
  bool converted = false;
  try {
    converted = pcSour && pcDest && convert(ResolveType(enCodeType, pcSour, iSourLen), out);
  } catch (const std::bad_alloc&) {
    converted = false;  // no memory: nothing is written
  }
  if (!converted) {
    if (pcDest) pcDest[0] = 0;
    iDestLen = 0;
    return 0;
  }
  return CopyOut(out, outType, pcDest, iDestLen);
}

}  // namespace

int CodeTrans_Initialize(const char* pcModelFile) {
  CodeTrans_Destroy();
  const std::string sFile = pcModelFile ? pcModelFile : "";
  FILE* fp = pcModelFile ? fopen(pcModelFile, "rb") : nullptr;
  if (!fp) return FailLoad(-1, sFile, "cannot open");
  struct stat st;
  const long long fileSize = (fstat(fileno(fp), &st) == 0) ? static_cast<long long>(st.st_size) : -1;
  int result = 0;
  std::string why;
  int32_t n = 0;
  try {
    g_mapGBKToUnicode = new unsigned short[kCodeTransTableSize];
    g_mapBig5ToUnicode = new unsigned short[kCodeTransTableSize];
    if (fread(g_mapGBKToUnicode, 1, kTableBytes, fp) != kTableBytes) {
      result = -1, why = "GBK table short";
    } else if (fread(g_mapBig5ToUnicode, 1, kTableBytes, fp) != kTableBytes) {
      result = -2, why = "BIG5 table short";
    } else if (fread(&n, sizeof n, 1, fp) != 1) {
      result = -3, why = "no cell count";
    } else if (n < 0 || fileSize < 0 ||
               static_cast<long long>(n) * 16 > fileSize - static_cast<long long>(kCellsOffset)) {
      result = -4, why = "cell count " + std::to_string(n) + " beyond the file's size";
    } else {
      g_pstTrieTable = new _stTrieElem_[n > 0 ? n : 1];
      g_nTrieCount = n;
      if (fread(g_pstTrieTable, sizeof(_stTrieElem_), n, fp) != static_cast<size_t>(n)) {
        result = -4, why = "cells short";
      } else if (fileSize != static_cast<long long>(kCellsOffset) + 16LL * n) {
        result = -5, why = "bytes after the cells";
      } else {
        why = CheckAutomaton(g_pstTrieTable, n);
        if (!why.empty()) result = -5;
      }
    }
  } catch (const std::bad_alloc&) {
    result = -127, why = "no memory";
  }
  fclose(fp);
  if (result != 0) return FailLoad(result, sFile, why);
  return 0;
}

void CodeTrans_Destroy() {
  delete[] g_mapGBKToUnicode;
  delete[] g_mapBig5ToUnicode;
  delete[] g_pstTrieTable;
  g_mapGBKToUnicode = nullptr;
  g_mapBig5ToUnicode = nullptr;
  g_pstTrieTable = nullptr;
  g_nTrieCount = 0;
}

int CodeTrans_CodeDetect(const char* pcSour, size_t iSourLen) {
  if (!g_mapGBKToUnicode) return kCodeTypeNone;
  if (!pcSour) iSourLen = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pcSour);
  // Blanks and line ends alone are plain ASCII, whatever their byte pairs score as 16-bit units.
  size_t nBlank = 0;
  while (nBlank < iSourLen && (p[nBlank] == ' ' || p[nBlank] == '\t' || p[nBlank] == '\r' || p[nBlank] == '\n')) ++nBlank;
  if (nBlank == iSourLen) return kCodeTypeGBK;
  const _stTrieElem_* cells = g_pstTrieTable;
  const int64_t n = g_nTrieCount;
  Counts k;
  int64_t h = 0;
  int r = 0;
  int32_t s = 0;
  size_t i = 0;
  while (i < iSourLen && r == 0) {
    const unsigned b = p[i];
    if (n > 0) {
      const int64_t c = static_cast<int64_t>(cells[s].m_iBase) + b;
      if (c >= 0 && c < n && cells[c].m_iCheck == s) {
        s = static_cast<int32_t>(c);
        if (cells[s].m_iScore != kCodeTransNoScore) r = ApplyScore(cells[s].m_iScore, k);
      } else if (s != 0) {
        s = cells[s].m_iFail;  // the same byte is taken again from the shorter suffix
        continue;
      }
    }
    if (b >= 0x80) ++h;
    ++i;
  }
  if (r != 0) return r;
  int64_t best = k.score[0];
  int answer = (h / 4 < k.hits[0] || h == 0) ? kCodeTypeGBK : kCodeTypeNone;
  if (k.score[1] > best) {
    best = k.score[1];
    answer = (h / 4 < k.hits[1]) ? kCodeTypeBig5 : kCodeTypeNone;
  }
  if (k.score[3] > best) {
    best = k.score[3];
    answer = (h / 6 < k.hits[3]) ? kCodeTypeUTF8 : kCodeTypeNone;
  }
  if (k.score[2] > best && (k.hits[2] + 9) / (k.notUnicode + 1) > 9) answer = kCodeTypeUCS2;
  return answer;
}

size_t CodeTrans_ToUnicode(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen) {
  if (!pcSour || !pcDest) {
    iDestLen = 0;
    return 0;
  }
  switch (ResolveType(enCodeType, pcSour, iSourLen)) {
    case kCodeTypeUTF8:
      return UTF8_ToUnicode(pcSour, iSourLen, pcDest, iDestLen);
    case kCodeTypeGBK:
      return GBKBig5_ToUnicode(kCodeTypeGBK, pcSour, iSourLen, pcDest, iDestLen);
    case kCodeTypeBig5:
      return GBKBig5_ToUnicode(kCodeTypeBig5, pcSour, iSourLen, pcDest, iDestLen);
    case kCodeTypeUCS2: {
      size_t n = iSourLen;
      if (iDestLen != 0 && n > iDestLen) n = iDestLen & ~static_cast<size_t>(1);
      memcpy(pcDest, pcSour, n);
      pcDest[n] = 0;
      iDestLen = n;
      return n;
    }
    default:
      iDestLen = 0;
      return 0;
  }
}

size_t CodeTrans_ToUtf8(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen) {
  return ConvertInto(enCodeType, pcSour, iSourLen, pcDest, iDestLen, kCodeTypeUTF8, [&](int type, std::string& out) {
    switch (type) {
      case kCodeTypeUTF8:
        out.assign(pcSour, iSourLen);
        return true;
      case kCodeTypeGBK:
      case kCodeTypeBig5:
        CodeToUtf8(type, pcSour, iSourLen, out);
        return true;
      case kCodeTypeUCS2:
        Ucs2ToUtf8(pcSour, iSourLen, out);
        return true;
      default:
        return false;
    }
  });
}

size_t CodeTrans_ToAnsi(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen) {
  return ConvertInto(enCodeType, pcSour, iSourLen, pcDest, iDestLen, kCodeTypeGBK, [&](int type, std::string& out) {
    switch (type) {
      case kCodeTypeUTF8:
        Utf8ToGBK(pcSour, iSourLen, out);
        return true;
      case kCodeTypeGBK:
        out.assign(pcSour, iSourLen);
        return true;
      case kCodeTypeBig5:
        Big5ToGBK(pcSour, iSourLen, out);
        return true;
      case kCodeTypeUCS2: {
        // utoGbk takes host-order units; the text is little-endian.
        const size_t units = iSourLen / 2;
        std::vector<unsigned short> host(units);
        for (size_t k = 0; k < units; ++k) {
          host[k] = static_cast<unsigned char>(pcSour[2 * k]) | (static_cast<unsigned char>(pcSour[2 * k + 1]) << 8);
        }
        out.resize(2 * units + 1);
        out.resize(utoGbk(reinterpret_cast<const char*>(host.data()), &out[0], units));
        return true;
      }
      default:
        return false;
    }
  });
}
