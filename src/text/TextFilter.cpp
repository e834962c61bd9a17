/*
 * Reduces HTML to plain text, folds text to one spelling in place and decodes percent escapes.
 * vHtmlToText asks MarkupLength at a "<" and ReferenceLength at a "&" how many bytes to consume;
 * an answer of 0 means the byte is ordinary text and is copied. A second pass then squeezes the
 * blanks. str_normalization depends on the global g_nLangType, which decides whether high bytes
 * are read as two-byte characters.
 */
#include "text/TextFilter.h"

#include <strings.h>

#include <cstring>

#include "base/Globals.h"
#include "encoding/EncodingDetector.h"
#include "encoding/UnicodeCoders.h"

namespace {

// Setting bit 0x20 maps upper case onto lower; bytes from 0x80 on keep their high bit and so never
// pass.
inline bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool IsUpperHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Position of needle in [from, end), or end.
size_t FindIn(const char* p, size_t from, size_t end, const char* needle) {
  const size_t n = strlen(needle);
  // The bound keeps memcmp inside the range, so a needle cut off by end counts as absent.
  for (size_t i = from; i + n <= end; ++i) {
    if (memcmp(p + i, needle, n) == 0) return i;
  }
  return end;
}

// Length of the markup at p[i] (which is "<"), or 0 when the "<" is ordinary text.
size_t MarkupLength(const char* p, size_t i, size_t end) {
  const unsigned char next = i + 1 < end ? static_cast<unsigned char>(p[i + 1]) : 0;
  // The "<" of "a < b" fails this test and stays text.
  if (!(IsAsciiLetter(next) || next == '/' || next == '!' || next == '?')) return 0;
  if (end - i >= 5 && memcmp(p + i, "<!--", 4) == 0) {
    const size_t close = FindIn(p, i + 4, end, "-->");
    // An unclosed comment answers 0, so only its "<" is taken as text and the rest is still
    // examined.
    return close < end ? close + 3 - i : 0;
  }
  // A bare "<script>" goes together with its body, up to the ">" that follows the closing tag.
  if (end - i >= 16 && strncasecmp(p + i + 1, "script>", 7) == 0) {
    size_t close = FindIn(p, i + 8, end, "</s");
    if (close == end) close = FindIn(p, i + 8, end, "</S");
    if (close == end) return 0;
    const size_t gt = FindIn(p, close, end, ">");
    return gt < end ? gt + 1 - i : 0;
  }
  // For "<br>" at 0, gt is 3 and the length 4. The limit of 500 keeps a stray "<" from swallowing
  // everything up to a distant ">".
  const size_t gt = FindIn(p, i + 1, end, ">");
  return (gt < end && gt - i < 500) ? gt + 1 - i : 0;
}

// The replacement of the reference at p[i] (which is "&") in out (outLen bytes, or a single blank
// as " "), and its length in the input; 0 when the "&" is ordinary text.
size_t ReferenceLength(const char* p, size_t i, size_t end, unsigned char* out, int* outLen, bool bGbk) {
  const size_t semi = FindIn(p, i + 1, end, ";");
  if (semi == end) return 0;
  // The limit leaves at most eight digits, so n cannot overflow. "&#65;" has semi - i = 4, gives n
  // = 65 and consumes 5 bytes; "&#x41;" stops the digit loop before semi and stays text.
  if (i + 1 < end && p[i + 1] == '#' && semi - i <= 10 && semi > i + 2) {
    unsigned long n = 0;
    size_t k = i + 2;
    for (; k < semi && p[k] >= '0' && p[k] <= '9'; ++k) n = n * 10 + static_cast<unsigned long>(p[k] - '0');
    if (k == semi) {
      // A NUL would end the text, a surrogate is no character and nothing lies past U+10FFFF:
      // all become a blank.
      const bool blank = n == 0 || (n >= 127 && n <= 254) || (n >= 0xD800 && n < 0xE000) || n > 0x10FFFF;
      if (blank) {
        *outLen = 0;
      } else if (!bGbk || n < 0x80) {
        *outLen = unicode_to_utf8_one(n, out, 8);
      } else if (n <= 0xFFFF) {
        // GBK text gets the GBK character (a full-width blank for one GBK lacks).
        const char unit[2] = {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
        char gbk[8];
        size_t nGbk = sizeof gbk - 1;
        CodeTrans_ToAnsi(kCodeTypeUCS2, unit, 2, gbk, nGbk);
        *outLen = nGbk == 2 ? 2 : 0;
        if (nGbk == 2) memcpy(out, gbk, 2);
      } else {
        *outLen = 0;  // beyond the 16-bit plane GBK has nothing
      }
      if (*outLen == 0) out[0] = ' ', *outLen = 1;
      return semi + 1 - i;
    }
  }
  if (end - i >= 4 && (memcmp(p + i, "&lt;", 4) == 0 || memcmp(p + i, "&gt;", 4) == 0)) {
    out[0] = p[i + 1] == 'l' ? '<' : '>';
    *outLen = 1;
    return 4;
  }
  // Other named references, "&amp;" included, become one blank. The distance is limited because
  // the semicolon was searched for through the whole input.
  if (i + 1 < end && IsAsciiLetter(static_cast<unsigned char>(p[i + 1])) && semi - i < 10) {
    out[0] = ' ';
    *outLen = 1;
    return semi + 1 - i;
  }
  return 0;
}

// Folding of one GBK character; 0 when it stays as it is.
char FoldGBK(unsigned code) {
  switch (code) {
    case 0xA3A8: case 0xA1BE:
      return '(';
    case 0xA3A9: case 0xA1BF:
      return ')';
    case 0xA1B0: case 0xA1B1: case 0xA1AE: case 0xA3A7:
      return '"';
    case 0xA3DC: case 0xA3FC: case 0xA3AC: case 0xA3AE: case 0xA1A3:
    case 0xA1A2: case 0xA3AD: case 0xA1AA: case 0xAAA4: case 0xA1A1:
      return '\t';
    default:
      break;
  }
  if (code >= 0xA3B0 && code <= 0xA3B9) return static_cast<char>('0' + (code - 0xA3B0));
  // Both letter cases end as lower case: 0xA3C2 gives 'a' + 1 = 'b'.
  if (code >= 0xA3C1 && code <= 0xA3DA) return static_cast<char>('a' + (code - 0xA3C1));
  if (code >= 0xA3E1 && code <= 0xA3FA) return static_cast<char>('a' + (code - 0xA3E1));
  return 0;
}

}  // namespace

size_t vHtmlToText(const char* pInPut, size_t iInPutLen, char* pOutPut, size_t& iOutPutLen, bool bGbkRefs) {
  // iOutPutLen brings the capacity in and takes the length out; a capacity of 0 means no limit.
  // The terminator is not counted, so the buffer must hold one byte more than the capacity.
  const size_t cap = iOutPutLen;
  iOutPutLen = 0;
  if (!pOutPut) return 0;
  pOutPut[0] = 0;
  if (!pInPut) return 0;
  size_t i = (iInPutLen >= 3 && memcmp(pInPut, "\xEF\xBB\xBF", 3) == 0) ? 3 : 0;
  size_t o = 0;
  auto room = [&](size_t n) { return cap == 0 || o + n <= cap; };
  auto putBlank = [&]() {
    if (room(1)) pOutPut[o++] = ' ';
  };
  while (i < iInPutLen && room(1)) {
    const unsigned char c = static_cast<unsigned char>(pInPut[i]);
    if (c == '<') {
      const size_t len = MarkupLength(pInPut, i, iInPutLen);
      if (len > 0) {
        putBlank();
        i += len;
        continue;
      }
    } else if (c == '&') {
      unsigned char rep[8];
      int repLen = 0;
      const size_t len = ReferenceLength(pInPut, i, iInPutLen, rep, &repLen, bGbkRefs);
      if (len > 0) {
        // A replacement that does not fit whole ends the text, so no multi-byte character is cut.
        if (!room(static_cast<size_t>(repLen))) break;
        memcpy(pOutPut + o, rep, static_cast<size_t>(repLen));
        o += static_cast<size_t>(repLen);
        i += len;
        continue;
      }
    } else if (c == '%' && i + 2 < iInPutLen && IsUpperHex(pInPut[i + 1]) && IsUpperHex(pInPut[i + 2])) {
      const char byte = x2c(pInPut + i + 1);
      pOutPut[o++] = byte != 0 ? byte : ' ';  // a NUL would end the text
      i += 3;
      continue;
    } else if (c == 0) {
      if (i + 1 < iInPutLen && pInPut[i + 1] == 0) {
        ++i;
        continue;
      }
      break;  // a single NUL ends the text
    } else if (c == 'n' && iInPutLen - i > 5 && memcmp(pInPut + i, "nbsp;", 5) == 0) {
      // In "&amp;nbsp;" the "&amp;" has already become a blank, so what is left adds no second
      // one.
      if (o == 0 || pOutPut[o - 1] != ' ') putBlank();
      i += 5;
      continue;
    }
    if (!(c == ' ' && o > 0 && pOutPut[o - 1] == ' ')) pOutPut[o++] = static_cast<char>(c);
    ++i;
  }
  // Compaction: no leading blanks, no blank after a blank.
  size_t w = 0;
  // "<p>a</p> <b>b" arrives here as " a  b", since markup writes its blank without looking back,
  // and leaves as "a b". One trailing blank may remain.
  for (size_t r = 0; r < o; ++r) {
    if (pOutPut[r] == ' ' && (w == 0 || pOutPut[w - 1] == ' ')) continue;
    pOutPut[w++] = pOutPut[r];
  }
  pOutPut[w] = 0;
  iOutPutLen = w;
  return 0;
}

size_t str_normalization(char* sLine, size_t nLen, bool bQueryPaser) {
  if (!sLine) return 0;
  unsigned char* p = reinterpret_cast<unsigned char*>(sLine);
  // o never overtakes i, so no byte is overwritten before it is read. The bytes A3 C1 A3 AC 42
  // become 'a', tab, 'b' with length 3 when g_nLangType is not 0. If nothing shrinks, the
  // terminator lands at sLine[nLen], so the buffer needs nLen + 1 bytes.
  size_t o = 0;
  for (size_t i = 0; i < nLen;) {
    const unsigned char c = p[i];
    if (g_nLangType != 0 && c >= 0x80 && i + 1 < nLen) {
      const char folded = FoldGBK(static_cast<unsigned>(c << 8 | p[i + 1]));
      if (folded) {
        p[o++] = static_cast<unsigned char>(folded);
      } else {
        p[o++] = c;
        p[o++] = p[i + 1];
      }
      i += 2;
      continue;
    }
    unsigned char out = c;
    if (!bQueryPaser && (c == ',' || c == '/' || c == '_')) {
      out = '\t';
    } else if (c >= 'A' && c <= 'Z') {
      out = static_cast<unsigned char>(c + 32);
    }
    p[o++] = out;
    ++i;
  }
  p[o] = 0;
  return o;
}

size_t zipname_normalization(char* sLine, size_t nLen, bool bQueryPaser) {
  return str_normalization(sLine, nLen, bQueryPaser);
}

// "4A" gives 4 * 16 + 10 = 74, 'J'; lower-case digits work too. The bytes are not checked here, so
// a caller that wants only real escapes tests them first, as vHtmlToText does with IsUpperHex.
char x2c(const char* from) {
  auto digit = [](unsigned char d) {
    return d <= 64 ? d - 48 : (d >= 'a' && d <= 'z' ? d - 32 : d) - 55;
  };
  return static_cast<char>(digit(static_cast<unsigned char>(from[0])) * 16 +
                           digit(static_cast<unsigned char>(from[1])));
}

// The output is never longer than the input and gets no terminator; the caller must use
// iOutPutLen, which is 0 for a null pointer. '+' stays '+', and a '%' with fewer than two bytes
// after it is copied.
int iURIDecode(const char* pInPut, int iInPutLen, char* pOutPut, int& iOutPutLen) {
  int o = 0;
  for (int i = 0; pInPut && pOutPut && i < iInPutLen; ++i) {
    if (pInPut[i] == '%' && i + 2 < iInPutLen) {
      pOutPut[o++] = x2c(pInPut + i + 1);
      i += 2;
    } else {
      pOutPut[o++] = pInPut[i];
    }
  }
  iOutPutLen = o;
  return 0;
}
