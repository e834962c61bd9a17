/*
 * Converts text between UTF-8, 16-bit units, GBK and BIG5 by table look-up. DecodeUtf8 is the
 * strict reader that the unit coders, the whole-text converters and the validity check build on:
 * it yields a character or the number of bytes to pass over, and PutUtf8 is its counterpart for
 * writing. Utf8ToGBK, CodeToUtf8 and Big5ToGBK each give ConvertText a step for characters with a
 * high lead byte, while ConvertText copies the ASCII runs, sizes the output and reports exactness.
 * A zero table entry stands for "no character" in all the look-ups.
 */
#include "encoding/UnicodeCoders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "encoding/CodeTable.h"
#include "encoding/EncodingDetector.h"
#include "encoding/Utf8.h"

namespace {

typedef unsigned char uchar;

inline bool IsCont(uchar c) { return IsUtf8Continuation(c); }

// One strictly decoded UTF-8 character: cp and len when ok; when not ok, len is the number of
// bytes to pass over (the lead byte and the continuation bytes that follow it in its sequence).
struct Utf8Char {
  // Zero when ok is false, but a NUL byte also decodes to 0, so callers must test ok and not cp.
  uint32_t cp;
  int len;
  bool ok;
};

// Needs rem of at least 1, because p[0] is read unchecked. The result's len is at least 1 and at
// most rem, so a loop that adds it to its index moves on and stays inside the text. Example: E4 B8
// AD starts with cp 4, becomes 0x138, then 0x4E2D, with len 3.
inline Utf8Char DecodeUtf8(const uchar* p, size_t rem) {
  const uchar c = p[0];
  if (c < 0x80) return {c, 1, true};
  int need;
  uint32_t cp;
  uint32_t minimum;
  // C0 and C1 are left out because they could only begin overlong two-byte forms; they end in the
  // last branch as single bad bytes, as do stray continuation bytes and F5 to FF.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, cp = c & 0x1F, minimum = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    need = 2, cp = c & 0x0F, minimum = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, cp = c & 0x07, minimum = 0x10000;
  } else {
    return {0, 1, false};
  }
  int got = 0;
  // The bound is tested before the byte is read. A byte that is no continuation ends the loop
  // unconsumed, so it can start the next character.
  while (got < need && static_cast<size_t>(got + 1) < rem && IsCont(p[got + 1])) {
    cp = (cp << 6) | (p[got + 1] & 0x3F);
    ++got;
  }
  if (got < need) return {0, 1 + got, false};
  // The bit pattern alone admits overlong forms, surrogates and values past the Unicode range. E0
  // 80 80 gives cp 0, below the minimum 0x800, and is refused with all three bytes passed over.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return {0, 1 + need, false};
  return {cp, 1 + need, true};
}

// Writes at o without a capacity check, so the caller must leave room for up to four bytes.
// Surrogates are encoded like other three-byte values; callers that do not want them must filter
// first. Returns the position after the last byte written.
inline uchar* PutUtf8(uchar* o, uint32_t cp) {
  if (cp < 0x80) {
    *o++ = static_cast<uchar>(cp);
  } else if (cp < 0x800) {
    *o++ = static_cast<uchar>(0xC0 | (cp >> 6));
    *o++ = static_cast<uchar>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *o++ = static_cast<uchar>(0xE0 | (cp >> 12));
    *o++ = static_cast<uchar>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<uchar>(0x80 | (cp & 0x3F));
  } else {
    *o++ = static_cast<uchar>(0xF0 | (cp >> 18));
    *o++ = static_cast<uchar>(0x80 | ((cp >> 12) & 0x3F));
    *o++ = static_cast<uchar>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<uchar>(0x80 | (cp & 0x3F));
  }
  return o;
}

// Stores the low byte first whatever the host's byte order, and needs no alignment of o.
inline void PutUnit(char* o, unsigned short u) {
  o[0] = static_cast<char>(u & 0xFF);
  o[1] = static_cast<char>(u >> 8);
}

// Length of the ASCII run at p (at most n), eight bytes at a time.
inline size_t AsciiRun(const uchar* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // The copy through memcpy avoids an unaligned read. The mask tests the top bit of all eight
    // bytes at once; on a hit the byte loop below finds the exact end of the run.
    uint64_t w;
    memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ULL) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The character of a double-byte pair, 0 for none. With a loaded detection model its tables are
// used (their index form folds trail bytes up to 0x40 onto 0x40), else the compiled-in ones.
// The frame of the whole-text converters: ASCII runs are copied as they are, and each character
// starting with a high byte is handed to step(p, n, i, o, exact), which consumes it from p[i],
// writes its conversion at o and clears exact when the text is altered. The output is sized for
// at most maxPerByte bytes per input byte. Returns exact.
template <typename Step>
bool ConvertText(const char* pText, size_t nLen, size_t maxPerByte, std::string& sOut, Step step) {
  try {
    // Testing the length first keeps the product from overflowing, as maxPerByte is at most 3
    // here. Since sOut is resized before the text is read, pText must not point into it.
    sOut.resize(nLen > sOut.max_size() / 4 ? sOut.max_size() : maxPerByte * nLen);
  } catch (const std::exception&) {  // no memory for the result: nothing converted
    sOut.clear();
    return false;
  }
  if (nLen == 0) return true;
  const uchar* p = reinterpret_cast<const uchar*>(pText);
  uchar* o = reinterpret_cast<uchar*>(&sOut[0]);
  uchar* const start = o;
  bool exact = true;
  size_t i = 0;
  while (i < nLen) {
    // The step must consume at least one byte or the loop would not end, and may write at most
    // maxPerByte bytes per byte consumed, since nothing checks o against the buffer. The final
    // resize cuts off the unused tail.
    const size_t run = AsciiRun(p + i, nLen - i);
    memcpy(o, p + i, run);
    o += run, i += run;
    while (i < nLen && p[i] >= 0x80) step(p, nLen, i, o, exact);
  }
  sOut.resize(o - start);
  return exact;
}

// The model table is laid out by trail, with 128 leads per row: B0 A1 has index 0x30 + 128 x 0x61
// = 12464. The built-in table is indexed by the pair itself, 0xB0A1. The lead must be 0x80 or
// more.
inline unsigned short PairToUnicode(const uint16_t* builtin, const unsigned short* model, uchar lead, uchar trail) {
  if (model) return model[(lead - 0x80) + (trail > 0x40 ? 128 * (trail - 0x40) : 0)];
  return builtin[lead << 8 | trail];
}

}  // namespace

int UTF8Char_ToUnicode(const char* pcWord, size_t iWordLen, unsigned short& shUnicode) {
  // Set before any return, so that the empty, stray-byte and four- to six-byte cases report the
  // error value without further work.
  shUnicode = kUnicodeError;
  if (!pcWord || iWordLen == 0) return 1;
  const uchar* p = reinterpret_cast<const uchar*>(pcWord);
  const uchar c = p[0];
  int len;
  if (c < 0x80) {
    shUnicode = c;
    return 1;
  }
  if ((c & 0xE0) == 0xC0) {
    len = 2;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
  } else if ((c & 0xF8) == 0xF0) {
    return 4;
  } else if ((c & 0xFC) == 0xF8) {
    return 5;
  } else if ((c & 0xFE) == 0xFC) {
    return 6;
  } else {
    return 1;
  }
  // The length returned comes from the lead byte even when decoding fails: E4 41 gives 3 with the
  // error value. UTF8_ToUnicode therefore works out its own step for broken sequences.
  const Utf8Char ch = DecodeUtf8(p, iWordLen);
  if (ch.ok) shUnicode = static_cast<unsigned short>(ch.cp);
  return len;
}

size_t UTF8_ToUnicode(const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen) {
  const size_t cap = iDestLen;
  size_t i = 0, o = 0;
  if (!pcSour || !pcDest) {
    iDestLen = 0;
    return 0;
  }
  const uchar* p = reinterpret_cast<const uchar*>(pcSour);
  // A capacity of 0 means no limit; otherwise a whole unit must fit, so an odd last byte of
  // capacity stays unused.
  while (i < iSourLen && (cap == 0 || o + 2 <= cap)) {
    unsigned short u;
    int len = UTF8Char_ToUnicode(pcSour + i, iSourLen - i, u);
    // The error value is also what EF BB BF and a valid four-byte character yield here. The second
    // decoding tells them apart from broken bytes: when it is ok, the full length stands and one
    // unit is written for the character.
    if (u == kUnicodeError && p[i] >= 0x80) {
      // Pass over only the bytes of the broken sequence, so that a byte starting the next
      // character is not swallowed (also for a sequence cut off at the end of the text).
      const Utf8Char ch = DecodeUtf8(p + i, iSourLen - i);
      if (!ch.ok) len = ch.len;
    }
    if (static_cast<size_t>(len) > iSourLen - i) len = static_cast<int>(iSourLen - i);
    PutUnit(pcDest + o, u);
    o += 2;
    i += len;
  }
  iDestLen = o;
  return i;
}

size_t GBKBig5_ToUnicode(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen) {
  const size_t cap = iDestLen;
  // Cleared after the capacity is saved, so that a refused call reports nothing written.
  iDestLen = 0;
  if (!pcSour || !pcDest || (enCodeType != kCodeTypeGBK && enCodeType != kCodeTypeBig5)) return 0;
  const bool gbk = enCodeType == kCodeTypeGBK;
  const uint16_t* builtin = gbk ? GBKDecodeTable() : Big5DecodeTable();
  const unsigned short* model = gbk ? g_mapGBKToUnicode : g_mapBig5ToUnicode;
  const uchar* p = reinterpret_cast<const uchar*>(pcSour);
  size_t i = 0, o = 0;
  while (i < iSourLen && (cap == 0 || o + 2 <= cap)) {
    const uchar c = p[i];
    unsigned short u;
    if (c < 0x80) {
      u = c, i += 1;
    } else if (gbk && c == 0x80) {
      u = 0x20AC, i += 1;  // code page 936's one-byte euro
    } else if (i + 1 < iSourLen) {
      // Both bytes are consumed even when the pair is no character, whereas CodeToUtf8 passes over
      // just the lead byte in that case.
      u = PairToUnicode(builtin, model, c, p[i + 1]);
      if (u == 0) u = kUnicodeError;
      i += 2;
    } else {
      u = kUnicodeError, i += 1;
    }
    PutUnit(pcDest + o, u);
    o += 2;
  }
  iDestLen = o;
  return i;
}

size_t utf8_to_unicode(const unsigned char* in, unsigned short** out, size_t* outsize) {
  const size_t n = in ? strlen(reinterpret_cast<const char*>(in)) : 0;
  // Each unit comes from at least one source byte, so n units and the closing 0 fit.
  unsigned short* buf = static_cast<unsigned short*>(malloc(2 * (n + 2)));
  if (out) *out = buf;
  if (outsize) *outsize = 0;
  if (!buf) return 1;
  size_t i = 0, k = 0;
  while (i < n) {
    const Utf8Char ch = DecodeUtf8(in + i, n - i);
    // A valid character above U+FFFF has no single unit and is dropped; its bytes are still passed
    // over as a whole.
    if (ch.ok && ch.cp < 0x10000) buf[k++] = static_cast<unsigned short>(ch.cp);
    i += ch.len;
  }
  buf[k] = 0;
  // Counted in bytes without the closing 0, while unicode_to_utf8 takes a number of units: halve
  // this value before passing it on.
  if (outsize) *outsize = 2 * k;
  return 0;
}

size_t unicode_to_utf8(const unsigned short* in, size_t insize, unsigned char** out) {
  // A 16-bit unit takes at most three bytes of UTF-8. Units are encoded one by one, so surrogate
  // pairs are not joined.
  unsigned char* buf = static_cast<unsigned char*>(malloc(3 * insize + 1));
  if (out) *out = buf;
  if (!buf) return 1;
  uchar* o = buf;
  for (size_t i = 0; i < insize; ++i) o = PutUtf8(o, in[i]);
  *o = 0;
  return 0;
}

int unicode_to_utf8_one(unsigned long unic, unsigned char* pOutput, int outSize) {
  // The room for six bytes is demanded even when the value needs one, so the code below needs no
  // further checks. No NUL is written.
  if (!pOutput || outSize <= 5 || unic > 0x7FFFFFFFUL) return 0;
  if (unic < 0x80) {
    pOutput[0] = static_cast<uchar>(unic);
    return 1;
  }
  int len;
  uchar lead;
  if (unic < 0x800) {
    len = 2, lead = 0xC0;
  } else if (unic < 0x10000) {
    len = 3, lead = 0xE0;
  } else if (unic < 0x200000) {
    len = 4, lead = 0xF0;
  } else if (unic < 0x4000000) {
    len = 5, lead = 0xF8;
  } else {
    len = 6, lead = 0xFC;
  }
  // Fills from the back, six bits at a time, until what remains fits beside the lead's marker
  // bits. 0x4E2D gives AD, then B8, and leaves 4, so the lead becomes E4.
  for (int k = len - 1; k > 0; --k) {
    pOutput[k] = static_cast<uchar>(0x80 | (unic & 0x3F));
    unic >>= 6;
  }
  pOutput[0] = static_cast<uchar>(lead | unic);
  return len;
}

int utf8tou(const char* utf8string, char* unicode) {
  if (!unicode) return 0;
  const uchar* p = reinterpret_cast<const uchar*>(utf8string ? utf8string : "");
  const size_t n = strlen(reinterpret_cast<const char*>(p));
  size_t i = 0;
  int units = 0;
  while (i < n) {
    const Utf8Char ch = DecodeUtf8(p + i, n - i);
    if (ch.ok && ch.cp < 0x10000) {
      PutUnit(unicode + 2 * units, static_cast<unsigned short>(ch.cp));
      ++units;
    }
    // A malformed sequence is left one byte at a time; its continuation bytes then fail by
    // themselves, so no unit comes from them.
    i += ch.ok ? ch.len : 1;
  }
  unicode[2 * units] = 0;
  return units;
}

size_t utoGbk(const char* unicode, char* Gbkstring, size_t num) {
  if (!Gbkstring) return 0;
  const uint16_t* table = CodeTable();
  size_t o = 0;
  for (size_t k = 0; unicode && k < num; ++k) {
    unsigned short u;
    // Copied with memcpy because a char buffer need not be aligned for 16-bit access. The value is
    // taken in host order, unlike the little-endian output of utf8tou.
    memcpy(&u, unicode + 2 * k, 2);
    if (u == 0) break;
    if (u < 0x80) {
      Gbkstring[o++] = static_cast<char>(u);
      continue;
    }
    // A zero entry means GBK has no such character. The code is stored high byte first, as GBK
    // text requires.
    const uint16_t code = table[u] ? table[u] : 0xA1A1;
    Gbkstring[o++] = static_cast<char>(code >> 8);
    Gbkstring[o++] = static_cast<char>(code & 0xFF);
  }
  Gbkstring[o] = 0;
  return o;
}

size_t utf8toGbk(const char* utf8string, char* Gbkstring) {
  if (!Gbkstring) return 0;
  const size_t n = utf8string ? strlen(utf8string) : 0;
  // Room for one unit per source byte plus the single NUL byte that utf8tou appends.
  char* scratch = static_cast<char*>(malloc(2 * n + 1));
  if (!scratch) {
    Gbkstring[0] = 0;
    return 0;
  }
  const int units = utf8tou(utf8string, scratch);
  // Units are written little-endian; utoGbk reads host order.
  for (int k = 0; k < units; ++k) {
    const unsigned short u = static_cast<uchar>(scratch[2 * k]) | (static_cast<uchar>(scratch[2 * k + 1]) << 8);
    memcpy(scratch + 2 * k, &u, 2);
  }
  const size_t written = utoGbk(scratch, Gbkstring, static_cast<size_t>(units));
  free(scratch);
  return written;
}

std::wstring utf8_to_unicode(const char* sUTF8) {
  std::wstring w;
  const uchar* p = reinterpret_cast<const uchar*>(sUTF8 ? sUTF8 : "");
  const size_t n = strlen(reinterpret_cast<const char*>(p));
  for (size_t i = 0; i < n;) {
    const Utf8Char ch = DecodeUtf8(p + i, n - i);
    if (ch.ok && ch.cp < 0x10000) w += static_cast<wchar_t>(ch.cp);
    i += ch.len;
  }
  return w;
}

std::wstring UtfStr2Unicode(const char* pText) {
  if (pText && memcmp(pText, "\xEF\xBB\xBF", 3) == 0) pText += 3;
  return utf8_to_unicode(pText);
}

std::string unicode_to_utf8(const std::wstring& sWStr) {
  std::string s;
  uchar buf[4];
  for (wchar_t wc : sWStr) {
    const uint32_t cp = static_cast<uint32_t>(wc);
    if (cp > 0xFFFF) continue;
    // PutUtf8 runs while the arguments are evaluated, so buf is filled before append reads it.
    // Values up to U+FFFF use at most three of its four bytes.
    s.append(reinterpret_cast<char*>(buf), PutUtf8(buf, cp) - buf);
  }
  return s;
}

int dump_utf8(const unsigned char* utf8) {
  for (const unsigned char* p = utf8; p && *p; ++p) printf("%02X", *p);
  printf("\n");
  return 0;
}

// Here size is in bytes, as utf8_to_unicode reports it, and the bytes appear in memory order.
int dump_unicode(const unsigned short* utf16, size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf16);
  for (size_t i = 0; p && i < size; ++i) printf("%02X", p[i]);
  printf("\n");
  return 0;
}

bool Utf8ToGBK(const char* pText, size_t nLen, std::string& sOut) {
  const uint16_t* table = CodeTable();
  // Never longer: 1 -> 1, 2 -> 2, 3 -> 2, 4 -> 2 bytes, broken bytes dropped.
  return ConvertText(pText, nLen, 1, sOut, [table](const uchar* p, size_t n, size_t& i, uchar*& o, bool& exact) {
    const uchar c = p[i];
    uint16_t code;
    // Fast path for the three-byte characters that make up Chinese text.
    if ((c & 0xF0) == 0xE0 && i + 2 < n && IsCont(p[i + 1]) && IsCont(p[i + 2])) {
      const uint32_t cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      i += 3;
      // The fast path bypasses DecodeUtf8, so it has to repeat the checks for overlong forms and
      // surrogates. The three bytes are already consumed and nothing is written for them.
      if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000)) {
        exact = false;
        return;
      }
      code = table[cp];
    } else {
      const Utf8Char ch = DecodeUtf8(p + i, n - i);
      i += ch.len;
      if (!ch.ok) {
        exact = false;
        return;
      }
      // The table covers 16-bit values, so characters above U+FFFF are sent to the replacement
      // below without a look-up.
      code = ch.cp < 0x10000 ? table[ch.cp] : 0;
    }
    // A genuine ideographic space also comes out as A1 A1; exact is what tells a replacement from
    // it.
    if (code == 0) code = 0xA1A1, exact = false;
    *o++ = static_cast<uchar>(code >> 8);
    *o++ = static_cast<uchar>(code & 0xFF);
  });
}

bool CodeToUtf8(int enCodeType, const char* pText, size_t nLen, std::string& sOut) {
  // Any type other than GBK is read as BIG5. The compiled-in tables are used even when a detection
  // model is loaded.
  const bool gbk = enCodeType == kCodeTypeGBK;
  const uint16_t* table = gbk ? GBKDecodeTable() : Big5DecodeTable();
  // A lone byte may become U+FFFD (3 bytes).
  return ConvertText(pText, nLen, 3, sOut, [table, gbk](const uchar* p, size_t n, size_t& i, uchar*& o, bool& exact) {
    const uchar c = p[i];
    uint16_t u = i + 1 < n ? table[c << 8 | p[i + 1]] : 0;
    if (u != 0) {
      i += 2;
    } else {
      // A pair that is no character: only the lead byte is bad, the next byte starts anew.
      u = (gbk && c == 0x80) ? 0x20AC : 0xFFFD;
      exact = exact && u != 0xFFFD;
      i += 1;
    }
    o = PutUtf8(o, u);
  });
}

bool Big5ToGBK(const char* pText, size_t nLen, std::string& sOut) {
  const uint16_t* decode = Big5DecodeTable();
  const uint16_t* encode = CodeTable();
  // A lone lead byte becomes A1 A1.
  return ConvertText(pText, nLen, 2, sOut, [decode, encode](const uchar* p, size_t n, size_t& i, uchar*& o, bool& exact) {
    const uint16_t u = i + 1 < n ? decode[p[i] << 8 | p[i + 1]] : 0;
    // An unknown pair loses just its lead byte, while a known character that GBK lacks is consumed
    // whole. Both end as A1 A1 with exact cleared.
    i += u ? 2 : 1;
    uint16_t code = u ? encode[u] : 0;
    if (code == 0) code = 0xA1A1, exact = false;
    *o++ = static_cast<uchar>(code >> 8);
    *o++ = static_cast<uchar>(code & 0xFF);
  });
}

bool Ucs2ToUtf8(const char* pText, size_t nLen, std::string& sOut) {
  const size_t units = nLen / 2;
  try {
    // Three bytes per unit are enough: a surrogate pair needs four bytes but comes from two units.
    sOut.resize(3 * units);
  } catch (const std::exception&) {
    sOut.clear();
    return false;
  }
  if (units == 0) return true;
  const uchar* p = reinterpret_cast<const uchar*>(pText);
  uchar* o = reinterpret_cast<uchar*>(&sOut[0]);
  uchar* const start = o;
  for (size_t k = 0; k < units; ++k) {
    uint32_t u = p[2 * k] | (p[2 * k + 1] << 8);
    if (u >= 0xD800 && u < 0xDC00 && k + 1 < units) {
      const uint32_t lo = p[2 * k + 2] | (p[2 * k + 3] << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of k keeps the
        // low half from being read again as a lone surrogate.
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        ++k;
      }
    }
    // Joined pairs are at least 0x10000 and pass untouched. After a high half without its partner,
    // the next unit is still converted by itself.
    if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;  // a lone surrogate
    o = PutUtf8(o, u);
  }
  sOut.resize(o - start);
  return true;
}

bool IsValidUtf8(const char* pText, size_t nLen) {
  const uchar* p = reinterpret_cast<const uchar*>(pText);
  for (size_t i = 0; i < nLen;) {
    const size_t run = AsciiRun(p + i, nLen - i);
    i += run;
    // The ASCII run may reach the end, and DecodeUtf8 must not be called with no bytes left. Empty
    // text is valid.
    if (i >= nLen) break;
    const Utf8Char ch = DecodeUtf8(p + i, nLen - i);
    if (!ch.ok) return false;
    i += ch.len;
  }
  return true;
}
