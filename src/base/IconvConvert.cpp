#include "base/IconvConvert.h"

#include <errno.h>
#include <iconv.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

const char* const kGBK = "CP936";
const char* const kUTF8 = "UTF-8";
// wchar_t holds one UTF-32 code point in host byte order here.
static_assert(sizeof(wchar_t) == 4, "wide strings are UTF-32");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
const char* const kWide = "UTF-32BE";
#else
const char* const kWide = "UTF-32LE";
#endif

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// iconv_open is costly next to a short conversion, so each thread keeps its converters (a
// descriptor must not be used by two threads at once).
class ConverterCache {
 public:
  ~ConverterCache() {
    for (Entry& e : m_entries) iconv_close(e.cd);
  }
  iconv_t Get(const char* sFrom, const char* sTo) {
    for (Entry& e : m_entries) {
      if (e.from == sFrom && e.to == sTo) return e.cd;
    }
    iconv_t cd = iconv_open(sTo, sFrom);
    if (cd == kNoConverter) return cd;
    if (m_entries.size() >= kMaxEntries) {
      iconv_close(m_entries.front().cd);
      m_entries.erase(m_entries.begin());
    }
    m_entries.push_back(Entry{sFrom, sTo, cd});
    return cd;
  }

 private:
  struct Entry {
    std::string from;
    std::string to;
    iconv_t cd;
  };
  static constexpr size_t kMaxEntries = 16;
  std::vector<Entry> m_entries;
};

iconv_t Converter(const char* sFrom, const char* sTo) {
  thread_local ConverterCache cache;
  return cache.Get(sFrom, sTo);
}

enum class Outcome { kDone, kBadInput };

// Converts len bytes at pIn, appending to sOut. On kBadInput, *pConsumed is the offset of the
// input that could not be converted (invalid, unrepresentable or cut off) and sOut holds
// everything converted before it.
Outcome Convert(iconv_t cd, const char* pIn, size_t len, std::string& sOut, size_t* pConsumed) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
  char* in = const_cast<char*>(pIn);
  size_t inLeft = len;
  const size_t base = sOut.size();
  size_t used = 0;  // output bytes written after base
  // Room for the usual growth (GBK to UTF-8 takes at most half as much again); more is made when
  // the converter asks for it.
  sOut.resize(base + len + len / 2 + 16);
  Outcome outcome = Outcome::kDone;
  bool bFlushed = false;
  while (!bFlushed) {
    char* out = &sOut[base + used];
    size_t outLeft = sOut.size() - base - used;
    // Once the input is through, one more call writes any closing shift sequence.
    const bool bFlush = inLeft == 0;
    size_t rc = bFlush ? iconv(cd, nullptr, nullptr, &out, &outLeft) : iconv(cd, &in, &inLeft, &out, &outLeft);
    used = sOut.size() - base - outLeft;
    if (rc != static_cast<size_t>(-1)) {
      bFlushed = bFlush;
      continue;
    }
    if (errno == E2BIG) {
      sOut.resize(sOut.size() + inLeft * 4 + 64);
      continue;
    }
    outcome = Outcome::kBadInput;
    break;
  }
  sOut.resize(base + used);
  if (pConsumed != nullptr) *pConsumed = len - inLeft;
  return outcome;
}

// Length of the well-formed UTF-8 sequence at p (n bytes available), or 0 when it is not one.
size_t Utf8SequenceLength(const unsigned char* p, size_t n) {
  if (n == 0) return 0;
  const unsigned char c = p[0];
  size_t len;
  unsigned minimum;
  unsigned cp;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, minimum = 0x80, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, minimum = 0x800, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, minimum = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

bool ConvertCodeSet(const std::string& sText, const char* sFrom, const char* sTo, std::string& sOut) {
  sOut.clear();
  if (sFrom == nullptr || sTo == nullptr) return false;
  try {
    iconv_t cd = Converter(sFrom, sTo);
    if (cd == kNoConverter) return false;
    return Convert(cd, sText.data(), sText.size(), sOut, nullptr) == Outcome::kDone;
  } catch (const std::bad_alloc&) {
    sOut.clear();
    return false;
  }
}

size_t ANSIToUTF8(const char* Str, std::string& sUTF8Str) {
  const char* pText = Str != nullptr ? Str : "";
  std::string sOut;
  if (!ConvertCodeSet(std::string(pText), kGBK, kUTF8, sOut)) {
    sUTF8Str = pText;
    return static_cast<size_t>(-1);
  }
  size_t nChars = 0;
  for (unsigned char c : sOut) {
    if ((c & 0xC0) != 0x80) ++nChars;
  }
  sUTF8Str.swap(sOut);
  return nChars;
}

size_t UTF8ToANSI(const char* sUTF8Str, std::string& sAnsiStr) {
  sAnsiStr.clear();
  if (sUTF8Str == nullptr) return 1;
  const size_t len = std::strlen(sUTF8Str);
  bool bExact = true;
  try {
    iconv_t cd = Converter(kUTF8, kGBK);
    if (cd == kNoConverter) return static_cast<size_t>(-1);
    size_t pos = 0;
    while (pos < len) {
      size_t consumed = 0;
      if (Convert(cd, sUTF8Str + pos, len - pos, sAnsiStr, &consumed) == Outcome::kDone) break;
      pos += consumed;
      bExact = false;
      // A character GBK lacks keeps its place as an ideographic space (the rule of the built-in
      // Unicode-to-GBK table); a byte that is not UTF-8 at all is dropped.
      const size_t seq = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(sUTF8Str + pos), len - pos);
      if (seq > 0) {
        sAnsiStr += "\xA1\xA1";
        pos += seq;
      } else {
        pos += 1;
      }
    }
  } catch (const std::bad_alloc&) {
    return static_cast<size_t>(-1);
  }
  return bExact ? 1 : static_cast<size_t>(-1);
}

size_t ANSIToUnicode(const std::string& Str, std::wstring& wStr) {
  wStr.clear();
  std::string sBytes;
  const bool bOk = ConvertCodeSet(Str, kGBK, kWide, sBytes);
  try {
    wStr.resize(sBytes.size() / sizeof(wchar_t));
  } catch (const std::bad_alloc&) {
    wStr.clear();
    return static_cast<size_t>(-1);
  }
  if (!wStr.empty()) std::memcpy(&wStr[0], sBytes.data(), wStr.size() * sizeof(wchar_t));
  return bOk ? wStr.size() : static_cast<size_t>(-1);
}

size_t UnicodeToANSI(const std::wstring& wStr, std::string& Str) {
  std::string sBytes;
  try {
    sBytes.assign(reinterpret_cast<const char*>(wStr.data()), wStr.size() * sizeof(wchar_t));
  } catch (const std::bad_alloc&) {
    Str.clear();
    return static_cast<size_t>(-1);
  }
  const bool bOk = ConvertCodeSet(sBytes, kWide, kGBK, Str);
  return bOk ? Str.size() : static_cast<size_t>(-1);
}
