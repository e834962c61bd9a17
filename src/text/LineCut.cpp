#include "text/LineCut.h"

#include <cstdint>
#include <cstring>

#include "text/CharClass.h"

const char* sgets(const char* sBuffer, char* sLine, size_t nLineSize) {
  if (sLine != nullptr && nLineSize > 0) {
    *sLine = '\0';
  }
  if (sBuffer == nullptr) {
    return nullptr;
  }
  const size_t len = std::strcspn(sBuffer, "\r\n");
  if (sLine != nullptr && nLineSize > 0) {
    const size_t copy = len < nLineSize - 1 ? len : nLineSize - 1;
    std::memcpy(sLine, sBuffer, copy);
    sLine[copy] = '\0';
  }
  const char* next = sBuffer + len;
  next += std::strspn(next, "\r\n");
  return *next != '\0' ? next : nullptr;
}

const char* sgets(const char* sBuffer, std::string& sLine) {
  sLine.clear();
  if (sBuffer == nullptr) {
    return nullptr;
  }
  const size_t len = std::strcspn(sBuffer, "\r\n");
  sLine.assign(sBuffer, len);
  const char* next = sBuffer + len;
  next += std::strspn(next, "\r\n");
  return *next != '\0' ? next : nullptr;
}

char* StrLine(char* pCur, char** pNextRet, char* chSep, int* n_pStatus, bool bInvalidCharConsidered) {
  if (n_pStatus != nullptr) {
    *n_pStatus = 0;
  }
  if (chSep != nullptr) {
    *chSep = '\0';
  }
  if (pNextRet != nullptr) {
    *pNextRet = nullptr;
  }
  if (pCur == nullptr) {
    return nullptr;
  }
  char* start = pCur + std::strspn(pCur, " \t\r\n");
  if (*start == '\0') {
    return nullptr;
  }
  char* lineEnd = std::strpbrk(start, "\r\n");
  if (bInvalidCharConsidered) {
    // Only a '^' before the line end can open a span: searching the line alone keeps the walk over
    // a long text linear.
    char* h = lineEnd != nullptr ? static_cast<char*>(std::memchr(start, '^', static_cast<size_t>(lineEnd - start)))
                                 : std::strchr(start, '^');
    if (h != nullptr && h[1] == '^' && (lineEnd == nullptr || h + 2 < lineEnd)) {
      char* close = std::strchr(h + 2, '^');
      if (close != nullptr && close[1] == '^') {
        if (h == start) {
          // The marked span is the line; its closing pair may lie beyond a line break.
          start = h + 2;
          *close = '\0';
          lineEnd = close + 2;
          if (n_pStatus != nullptr) {
            *n_pStatus = 1;
          }
        } else {
          lineEnd = h;  // the span comes back on the next call
        }
      }
    }
  }
  if (lineEnd != nullptr) {
    if (chSep != nullptr) {
      *chSep = *lineEnd;
    }
    *lineEnd = '\0';
    if (pNextRet != nullptr) {
      *pNextRet = lineEnd;
    }
  }
  return start;
}

namespace {

inline bool IsChineseEnd(unsigned char lead, unsigned char trail) {
  // 。 ！ ？ ；
  return (lead == 0xA1 && trail == 0xA3) ||
         (lead == 0xA3 && (trail == 0xA1 || trail == 0xBF || trail == 0xBB));
}

inline bool IsEnglishEnd(char c) {
  switch (c) {
    case '.':
    case '!':
    case ';':
    case '?':
    case '\r':
    case '\n':
    case '\t':
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

constexpr uint64_t kHighBytes = 0x8080808080808080ull;

// Four two-byte characters of eight high-bit bytes, read as 16-bit lanes (lead byte low): the top
// bit of each lane that is a Chinese sentence end mark ("。！？；") is set.
uint64_t ChineseEndLanes(uint64_t w) {
  constexpr uint64_t kLanes = 0x0001000100010001ull;
  constexpr uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFull;
  // The top bit of ((v & 0x7FFF) + 0x7FFF) | v is set where the lane v is not 0.
  const auto zero = [](uint64_t v) { return ~(((v & kLow15) + kLow15) | v) & ~kLow15; };
  return zero(w ^ (kLanes * 0xA3A1)) | zero(w ^ (kLanes * 0xA1A3)) | zero(w ^ (kLanes * 0xBFA3)) |
         zero(w ^ (kLanes * 0xBBA3));
}

// The marks of the bytes at p (nWords words of eight, all high-bit bytes: two-byte characters from
// p on), one top bit per character, character k at bit 16k + 15; nWords is 1 or 2.
bool ChineseEndMarks(const char* p, size_t nWords, uint64_t marks[2]) {
  uint64_t w[2] = {0, 0};
  std::memcpy(w, p, 8 * nWords);
  if ((w[0] & kHighBytes) != kHighBytes || (nWords == 2 && (w[1] & kHighBytes) != kHighBytes)) return false;
  marks[0] = ChineseEndLanes(w[0]);
  marks[1] = nWords == 2 ? ChineseEndLanes(w[1]) : 0;
  return true;
}

}  // namespace

size_t FindSentenceEnd(const char* sLine, size_t nLocatePos, size_t nLimited) {
  if (sLine == nullptr) {
    return 0;
  }
  return FindSentenceEnd(sLine, std::strlen(sLine), nLocatePos, nLimited);
}

size_t FindSentenceEnd(const char* sLine, size_t len, size_t nLocatePos, size_t nLimited) {
  if (sLine == nullptr) {
    return 0;
  }
  // Within 16 bytes of Chinese characters the walk reads characters only: their marks at once.
  const size_t nWords = nLimited <= 8 ? 1 : 2;
  uint64_t marks[2];
  if (nLimited > 0 && nLimited <= 16 && nLocatePos + 8 * nWords <= len && ChineseEndMarks(sLine + nLocatePos, nWords, marks)) {
    for (size_t h = 0; h < nWords; ++h) {
      if (marks[h] == 0) continue;
      const size_t at = 8 * h + static_cast<size_t>(__builtin_ctzll(marks[h])) / 8 - 1;  // the mark's lead byte
      return at < nLimited ? nLocatePos + at + 2 : len;
    }
    return len;
  }
  size_t pos = nLocatePos;
  size_t walked = 0;
  while (pos < len && walked < nLimited) {
    // One character as Getchar takes it: two bytes for a high byte with a byte after it.
    const unsigned char c = static_cast<unsigned char>(sLine[pos]);
    if (c == 0) {
      break;
    }
    const unsigned char next = static_cast<unsigned char>(sLine[pos + 1]);
    const size_t n = (c & 0x80) != 0 && next != 0 ? 2 : 1;
    if (n == 2 ? IsChineseEnd(c, next) : IsEnglishEnd(static_cast<char>(c))) {
      return pos + n;
    }
    pos += n;
    walked += n;
  }
  return len;
}

size_t FindSentenceStart(const char* sLine, size_t nLocatePos, size_t nLimited) {
  if (sLine == nullptr || nLocatePos == 0) {
    return 0;
  }
  return FindSentenceStart(sLine, std::strlen(sLine), nLocatePos, nLimited);
}

size_t FindSentenceStart(const char* sLine, size_t len, size_t nLocatePos, size_t nLimited) {
  if (sLine == nullptr || nLocatePos == 0) {
    return 0;
  }
  // A position past the text would read beyond it: the walk starts at the text's end instead.
  if (nLocatePos > len) {
    nLocatePos = len;
    if (len == 0) {
      return 0;
    }
  }
  // Within 16 bytes of Chinese characters before the place (and not near the text's start, where
  // the walk stops early) the walk reads characters only: their marks at once, the nearest first.
  const size_t nWords = nLimited <= 8 ? 1 : 2;
  uint64_t marks[2];
  if (nLimited > 0 && nLimited <= 16 && nLocatePos >= 8 * nWords + 2 &&
      ChineseEndMarks(sLine + nLocatePos - 8 * nWords, nWords, marks)) {
    for (size_t h = nWords; h-- > 0;) {
      if (marks[h] == 0) continue;
      // The mark's last byte, and the bytes the walk passes before reaching it.
      const size_t last = 8 * h + (63 - static_cast<size_t>(__builtin_clzll(marks[h]))) / 8;
      const size_t passed = 8 * nWords - 1 - last;
      return passed < nLimited ? nLocatePos - passed : 0;
    }
    return 0;
  }
  size_t pos = nLocatePos - 1;
  size_t examined = 0;
  while (pos > 0 && examined < nLimited) {
    const unsigned char b = static_cast<unsigned char>(sLine[pos]);
    size_t step = 1;
    if ((b & 0x80) != 0 && pos > 1) {
      if (IsChineseEnd(static_cast<unsigned char>(sLine[pos - 1]), b)) {
        return pos + 1;
      }
      step = 2;
    } else if (IsEnglishEnd(static_cast<char>(b))) {
      return pos + 1;
    }
    examined += step;
    pos = pos > step ? pos - step : 0;
  }
  return 0;
}

namespace {

bool EndsWithUtf8(const char* sLine, size_t len, const char* const* marks, size_t nMarks) {
  for (size_t i = 0; i < nMarks; ++i) {
    if (std::memcmp(sLine + len - 3, marks[i], 3) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsValidTitle(const char* sLine) {
  const size_t len = sLine != nullptr ? std::strlen(sLine) : 0;
  if (len == 0) {
    return true;
  }
  const unsigned char last = static_cast<unsigned char>(sLine[len - 1]);
  if (last < 0x80) {
    return last != ';';
  }
  if (len <= 3) {
    return true;
  }
  static const char* const kMarks[] = {"\xE3\x80\x82", "\xEF\xBC\x81"};  // 。！
  return !EndsWithUtf8(sLine, len, kMarks, 2);
}

bool IsValidSentence(const char* sLine) {
  const size_t len = sLine != nullptr ? std::strlen(sLine) : 0;
  if (len == 0) {
    return false;
  }
  const unsigned char last = static_cast<unsigned char>(sLine[len - 1]);
  if (last < 0x80) {
    return std::strchr(";.:)", last) != nullptr;
  }
  if (len <= 3) {
    return false;
  }
  // 。：！；）
  static const char* const kMarks[] = {"\xE3\x80\x82", "\xEF\xBC\x9A", "\xEF\xBC\x81", "\xEF\xBC\x9B",
                                       "\xEF\xBC\x89"};
  return EndsWithUtf8(sLine, len, kMarks, 5);
}

bool IsInRange(const std::string& sText, const std::string& range_start, const std::string& range_end,
               size_t nLoc) {
  const size_t nStart = sText.rfind(range_start, nLoc);
  const size_t nEnd = sText.find(range_end, nLoc);
  if (nStart == std::string::npos || nEnd == std::string::npos) {
    return false;
  }
  const size_t firstEnd = sText.find(range_end, nStart);
  const size_t lastStart = sText.rfind(range_start, nEnd);
  return firstEnd != std::string::npos && firstEnd >= nLoc && lastStart != std::string::npos &&
         lastStart <= nLoc;
}
