#include "ScanResult.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>
#include <memory>
#include <string_view>

#include <json/reader.h>

#include "base/Globals.h"
#include "base/Log.h"

namespace {

const char kReadError[] = "Read Record Infor Error!";

bool ParseJson(const std::string& sText, Json::Value& root) {
  // One reader per thread: a merge parses many thousands of records.
  thread_local const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  std::string sErrors;
  try {
    return reader->parse(sText.data(), sText.data() + sText.size(), &root, &sErrors);
  } catch (const std::exception&) {
    return false;
  }
}

// A GBK JSON line written for GBK readers keeps a trail byte 0x5C unescaped; for a byte reader it
// becomes an escape. This puts the escape back: every two-byte character whose trail is 0x5C gets
// "\\\\" as its trail.
std::string EscapeGbkTrails(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    out += s[i];
    if (c >= 0x81 && c != 0xFF && i + 1 < s.size()) {
      ++i;
      if (s[i] == '\\') {
        out += "\\\\";
      } else {
        out += s[i];
      }
    }
  }
  return out;
}

std::string MemberString(const Json::Value& root, const char* sName) {
  const Json::Value& v = root[sName];
  return v.isString() ? v.asString() : std::string();
}

double MemberDouble(const Json::Value& root, const char* sName) {
  const Json::Value& v = root[sName];
  return v.isNumeric() ? v.asDouble() : 0.0;
}

int MemberInt(const Json::Value& root, const char* sName) {
  const Json::Value& v = root[sName];
  return v.isInt() ? v.asInt() : 0;
}

void ReadStrings(const Json::Value& v, CTextList& out) {
  out.clear();
  if (!v.isArray()) return;
  for (const Json::Value& item : v) {
    if (item.isString()) out.push_back(item.asString());
  }
}

// The writer of the JSON line, byte for byte as jsoncpp's compact writer with raw UTF-8 writes it
// (members by name, doubles with 17 significant digits). With bDoubleByte the strings are written
// for readers of a double-byte text: a trail byte 0x5C stays as it is, and a byte from 0x80 up that
// starts no whole character becomes '?'.
//
// The writer writes into the string's own bytes: before each piece it makes room for the longest
// form the piece can take, and the string is cut to what was written at the end.
class JsonLine {
 public:
  JsonLine(std::string& out, bool bDoubleByte) : m_out(out), m_bDoubleByte(bDoubleByte) {}
  ~JsonLine() { m_out.resize(m_nPos); }
  JsonLine(const JsonLine&) = delete;
  JsonLine& operator=(const JsonLine&) = delete;

  // A member name with its separator and colon: ',"name":' or '"name":' for the first member.
  template <size_t N>
  void Key(const char (&sName)[N]) {
    char* p = Room(N + 4);
    if (!m_bFirst) *p++ = ',';
    *p++ = '"';
    std::memcpy(p, sName, N - 1);
    p += N - 1;
    *p++ = '"';
    *p++ = ':';
    Done(p);
    m_bFirst = false;
  }
  void Open(char c) {
    Put(c);
    m_bFirst = true;
  }
  void Close(char c) {
    Put(c);
    m_bFirst = false;
  }
  void Put(char c) { *Room(1) = c, ++m_nPos; }
  template <size_t N>
  void Literal(const char (&sText)[N]) {
    std::memcpy(Room(N - 1), sText, N - 1);
    m_nPos += N - 1;
  }
  void Int(long long n) {
    char* p = Room(24);
    Done(std::to_chars(p, p + 24, n).ptr);
  }
  void Null() { Literal("null"); }
  void Double(double d) {
    if (std::isnan(d)) {
      Literal("null");
    } else if (std::isinf(d)) {
      if (d < 0) {
        Literal("-1e+9999");
      } else {
        Literal("1e+9999");
      }
    } else if (m_nLastDouble > 0 && std::memcmp(&d, &m_fLastDouble, sizeof d) == 0) {
      // The same value as the last one (a score equal to the illegal value): its text again.
      std::memcpy(Room(m_nLastDouble), m_sLastDouble, m_nLastDouble);
      m_nPos += m_nLastDouble;
    } else {
      char* p = Room(48);
      char* end;
      if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        // A whole number: its digits, as "%.17g" writes it.
        end = std::to_chars(p, p + 40, static_cast<long long>(d)).ptr;
        if (d == 0 && std::signbit(d)) {
          std::memmove(p + 1, p, static_cast<size_t>(end - p));
          *p = '-';
          ++end;
        }
      } else {
        // As printf's "%.17g".
        end = Digits17(p, d);
        if (end == nullptr) end = std::to_chars(p, p + 40, d, std::chars_format::general, 17).ptr;
      }
      if (std::find_if(p, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
        *end++ = '.';
        *end++ = '0';
      }
      m_fLastDouble = d;
      m_nLastDouble = static_cast<size_t>(end - p);
      std::memcpy(m_sLastDouble, p, m_nLastDouble);
      Done(end);
    }
  }
  void String(std::string_view s) { Done(Escaped(Room(6 * s.size() + 2), s)); }
  // A list of strings: '[' texts joined by ',' ']', room made for all of them at once. A list
  // equal to the one written before (a side's keys are often the rules) is that one's text again.
  void Strings(const CTextList& vec) {
    if (m_pLastList != nullptr && *m_pLastList == vec) {
      const size_t nLength = m_nLastListEnd - m_nLastListStart;
      char* out = Room(nLength);
      std::memcpy(out, m_out.data() + m_nLastListStart, nLength);
      m_nPos += nLength;
      return;
    }
    size_t nRoom = 2;
    for (std::string_view s : vec) nRoom += 6 * s.size() + 3;
    char* out = Room(nRoom);
    m_pLastList = &vec;
    m_nLastListStart = m_nPos;
    *out++ = '[';
    bool bFirst = true;
    for (std::string_view s : vec) {
      if (!bFirst) *out++ = ',';
      bFirst = false;
      out = Escaped(out, s);
    }
    *out++ = ']';
    Done(out);
    m_nLastListEnd = m_nPos;
  }
  // A side: {"classes":[...],"hit_count":n,"keys":[...],"scan_val":x}.
  void Side(const _tScanResultBasic& side) {
    Put('{');
    if (!side.vecClass.empty()) {
      Literal("\"classes\":[");
      // Each entry: {"freq":n,"word":"..."} with its comma; n takes 11 bytes at most.
      size_t nRoom = 0;
      for (const _stTermFreq& entry : side.vecClass) nRoom += 6 * entry.word.size() + 40;
      char* out = Room(nRoom);
      bool bFirst = true;
      for (const _stTermFreq& entry : side.vecClass) {
        if (!bFirst) *out++ = ',';
        bFirst = false;
        std::memcpy(out, "{\"freq\":", 8);
        out = std::to_chars(out + 8, out + 20, entry.freq).ptr;
        std::memcpy(out, ",\"word\":", 8);
        out = Escaped(out + 8, entry.word);
        *out++ = '}';
      }
      Done(out);
      Literal("],");
    }
    Literal("\"hit_count\":");
    Int(side.hit_count);
    if (!side.vecKey.empty()) {
      Literal(",\"keys\":");
      Strings(side.vecKey);
    }
    Literal(",\"scan_val\":");
    Double(side.scan_val);
    Put('}');
  }

 private:
  // Writes the string's JSON form (quoted, escaped) at out, which has room for six bytes per byte
  // ("\u00XX") and the quotes; answers the end of what was written.
  char* Escaped(char* out, std::string_view s) const {
    const char* p = s.data();
    const size_t n = s.size();
    // Keywords and class names are short and mostly written as they stand: two words.
    if (n >= 8 && n <= 16 ? ShortPlain<uint64_t>(out + 1, p, n) : n >= 4 && n < 8 && ShortPlain<uint32_t>(out + 1, p, n)) {
      out[0] = '"';
      out[n + 1] = '"';
      return out + n + 2;
    }
    return EscapedBytes(out, s);
  }
  // Escaped for any string, byte by byte where needed (kept out of line, so that the short form
  // above stays small enough to be inlined).
  [[gnu::noinline]] char* EscapedBytes(char* out, std::string_view s) const {
    *out++ = '"';
    const unsigned char* table = ByteKinds()[m_bDoubleByte ? 1 : 0].data();
    const char* p = s.data();
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
      // Eight bytes at a time while they are written as they stand.
      while (i + 8 <= n && PlainWord<uint64_t>(p + i)) {
        std::memcpy(out, p + i, 8);
        out += 8;
        i += 8;
      }
      if (i + 4 <= n && PlainWord<uint32_t>(p + i)) {
        // A short keyword or class name: four bytes in one piece.
        std::memcpy(out, p + i, 4);
        out += 4;
        i += 4;
        continue;
      }
      if (i >= n) break;
      const unsigned char c = static_cast<unsigned char>(p[i]);
      const unsigned char kind = table[c];
      if (kind == kAsIs) {
        *out++ = static_cast<char>(c);
        ++i;
        continue;
      }
      if (kind == kLead) {
        const unsigned char t = i + 1 < n ? static_cast<unsigned char>(p[i + 1]) : 0;
        if (c == 0x80 || c == 0xFF || t < 0x40 || t == 0x7F || t == 0xFF) {
          *out++ = '?';
          ++i;
        } else {
          *out++ = static_cast<char>(c);
          *out++ = static_cast<char>(t);
          i += 2;
        }
        continue;
      }
      ++i;
      *out++ = '\\';
      switch (c) {
        case '"': *out++ = '"'; break;
        case '\\': *out++ = '\\'; break;
        case '\b': *out++ = 'b'; break;
        case '\f': *out++ = 'f'; break;
        case '\n': *out++ = 'n'; break;
        case '\r': *out++ = 'r'; break;
        case '\t': *out++ = 't'; break;
        default: {
          static const char kHex[] = "0123456789abcdef";
          *out++ = 'u';
          *out++ = '0';
          *out++ = '0';
          *out++ = kHex[c >> 4];
          *out++ = kHex[c & 15];
        }
      }
    }
    *out++ = '"';
    return out;
  }
  // printf's "%.17g" of a number from 1e-4 up to 1e15, from its exact value: its 17 significant
  // digits rounded to the nearest (ties to even), in fixed notation without trailing zeros. Null,
  // with nothing written, for other numbers.
  static char* Digits17(char* p, double d) {
    const double a = std::fabs(d);
    if (!(a >= 1e-4 && a < 1e15)) return nullptr;
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    // a = m / 2^s exactly (s > 0: a is below 2^53 and has a fraction, or is small).
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int s = 1075 - static_cast<int>(bits >> 52);
    if (s <= 0 || s > 120) return nullptr;
    using U128 = unsigned __int128;
    constexpr uint64_t k1e16 = 10000000000000000ull;
    constexpr uint64_t k1e17 = 10 * k1e16;
    // The decimal exponent x of a (10^x <= a < 10^(x+1)): the logarithm's, mended where it is one
    // off; then q = a * 10^(16 - x), the 17 digits, with what the shift drops.
    int x = static_cast<int>(std::floor(std::log10(a)));
    static const std::array<U128, 23> kPowers = [] {
      std::array<U128, 23> t{};
      t[0] = 1;
      for (size_t k = 1; k < t.size(); ++k) t[k] = t[k - 1] * 10;
      return t;
    }();
    U128 q = 0;
    U128 rest = 0;
    for (int attempt = 0;; ++attempt) {
      if (attempt == 3 || 16 - x < 0 || 16 - x >= static_cast<int>(kPowers.size())) return nullptr;
      const U128 n = static_cast<U128>(m) * kPowers[static_cast<size_t>(16 - x)];
      q = n >> s;
      rest = n & ((U128{1} << s) - 1);
      if (q < k1e16) {
        --x;
      } else if (q >= k1e17) {
        ++x;
      } else {
        break;
      }
    }
    const U128 half = U128{1} << (s - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    if (q == k1e17) {
      q = k1e16;  // rounded up to the next power of ten
      ++x;
    }
    if (x < -4 || x > 14) return nullptr;
    char digits[17];
    uint64_t v = static_cast<uint64_t>(q);
    for (int i = 16; i >= 0; --i, v /= 10) digits[i] = static_cast<char>('0' + v % 10);
    int nDigits = 17;
    while (nDigits > 1 && digits[nDigits - 1] == '0') --nDigits;
    if (d < 0) *p++ = '-';
    if (x >= 0) {
      // x + 1 digits before the point, the rest after it.
      for (int i = 0; i <= x; ++i) *p++ = i < nDigits ? digits[i] : '0';
      if (nDigits > x + 1) {
        *p++ = '.';
        for (int i = x + 1; i < nDigits; ++i) *p++ = digits[i];
      }
    } else {
      *p++ = '0';
      *p++ = '.';
      for (int i = -1; i > x; --i) *p++ = '0';
      for (int i = 0; i < nDigits; ++i) *p++ = digits[i];
    }
    return p;
  }
  // What a byte of a string needs: written as it stands, escaped, or (double-byte texts) looked at
  // with the byte after it.
  enum : unsigned char { kAsIs, kEscape, kLead };
  using KindTable = std::array<unsigned char, 256>;
  static const std::array<KindTable, 2>& ByteKinds() {
    static const std::array<KindTable, 2> tables = [] {
      std::array<KindTable, 2> t{};
      for (int m = 0; m < 2; ++m) {
        for (int c = 0; c < 256; ++c) {
          t[m][c] = c < 0x20 || c == '"' || c == '\\' ? kEscape : (m == 1 && c >= 0x80 ? kLead : kAsIs);
        }
      }
      return t;
    }();
    return tables;
  }
  // Whether the bytes of one word (eight or four), starting on a character, are all written as
  // they stand: none of them a control byte, '"' or '\\', and in a double-byte text either no high
  // byte or only high bytes other than 0x80 and 0xFF (whole characters).
  template <class Word>
  bool PlainWord(const char* p) const {
    constexpr Word kOnes = static_cast<Word>(0x0101010101010101ull);
    constexpr Word kHigh = static_cast<Word>(0x8080808080808080ull);
    Word w;
    std::memcpy(&w, p, sizeof w);
    // Whether some byte of v is zero.
    const auto anyZero = [](Word v) { return static_cast<Word>((v - kOnes) & ~v & kHigh) != 0; };
    if (m_bDoubleByte) {
      const Word high = w & kHigh;
      if (high == kHigh) return !anyZero(static_cast<Word>(~w)) && !anyZero(w ^ kHigh);
      if (high != 0) return false;
    }
    return !anyZero(w & static_cast<Word>(kOnes * 0xE0)) && !anyZero(w ^ static_cast<Word>(kOnes * '"')) &&
           !anyZero(w ^ static_cast<Word>(kOnes * '\\'));
  }
  // A string of one to two words (n bytes) written as it stands: copied to out as two words, the
  // second overlapping the first (true). False, with nothing written, when some byte needs more.
  template <class Word>
  bool ShortPlain(char* out, const char* p, size_t n) const {
    const char* pLast = p + n - sizeof(Word);
    if (!PlainWord<Word>(p) || !PlainWord<Word>(pLast)) return false;
    if (m_bDoubleByte) {
      // Each word is all high bytes or none: both alike, and high bytes only in whole characters.
      const bool bHigh = (static_cast<unsigned char>(p[0]) & 0x80) != 0;
      if (bHigh != ((static_cast<unsigned char>(p[n - 1]) & 0x80) != 0) || (bHigh && n % 2 != 0)) return false;
    }
    std::memcpy(out, p, sizeof(Word));
    std::memcpy(out + n - sizeof(Word), pLast, sizeof(Word));
    return true;
  }
  // Room for n more bytes after what is written; the place to write them.
  char* Room(size_t n) {
    if (m_nPos + n > m_out.size()) m_out.resize(std::max(m_nPos + n, 2 * m_out.size() + 256));
    return &m_out[m_nPos];
  }
  void Done(const char* pEnd) { m_nPos = static_cast<size_t>(pEnd - m_out.data()); }

  std::string& m_out;
  bool m_bDoubleByte;
  size_t m_nPos = 0;     // bytes written
  double m_fLastDouble = 0;  // the last number written as a double, and its text
  char m_sLastDouble[48];
  size_t m_nLastDouble = 0;
  const CTextList* m_pLastList = nullptr;  // the last list written, and where its text lies
  size_t m_nLastListStart = 0;
  size_t m_nLastListEnd = 0;
  bool m_bFirst = true;  // no member written yet in the open object
};

// Reads the record lines this library writes (the JSON of _tScanResult::WriteJson, members in any
// order) straight into a record, without building a JSON tree. It takes only what it is sure to
// read as jsoncpp reads it: one object from the first byte to the last, no blanks, the record's
// members and the sides' members each at most once, strings without raw control bytes and with
// escapes jsoncpp decodes alike (no surrogate escapes), whole numbers that fit an int where an int
// is read, and plain JSON numbers (finite) where a double is read. Anything else makes it give up
// (false), and the caller reads the line through jsoncpp.
class RecordReader {
 public:
  explicit RecordReader(std::string_view s) : m_p(s.data()), m_end(s.data() + s.size()) {}

  bool Read(_tScanResult& r) {
    unsigned nSeen = 0;
    return Object([&](std::string_view key) {
      if (key == "Details") return Once(nSeen, 1) && Strings(r.vecDetail, false);
      if (key == "Rules") return Once(nSeen, 2) && Strings(r.vecRule, true);
      if (key == "filename") return Once(nSeen, 4) && String(r.filename);
      if (key == "illegal") return Once(nSeen, 8) && Side(r.illegal);
      if (key == "legal") return Once(nSeen, 16) && Side(r.legal);
      if (key == "line_id") return Once(nSeen, 32) && Int(r.line_id);
      if (key == "org_file") return Once(nSeen, 64) && String(r.org_file);
      if (key == "score") return Once(nSeen, 128) && Double(r.score);
      return false;
    }) && m_p == m_end;
  }

 private:
  static bool Once(unsigned& nSeen, unsigned nBit) {
    if ((nSeen & nBit) != 0) return false;
    nSeen |= nBit;
    return true;
  }
  bool Take(char c) {
    if (m_p == m_end || *m_p != c) return false;
    ++m_p;
    return true;
  }
  // '{' "key":value, ... '}', each value read by member(key).
  template <class Member>
  bool Object(Member member) {
    if (!Take('{')) return false;
    if (Take('}')) return true;
    std::string key;
    do {
      if (!String(key) || !Take(':') || !member(std::string_view(key))) return false;
    } while (Take(','));
    return Take('}');
  }
  template <class Item>
  bool Array(Item item) {
    if (!Take('[')) return false;
    if (Take(']')) return true;
    do {
      if (!item()) return false;
    } while (Take(','));
    return Take(']');
  }
  bool Strings(CTextList& out, bool bNullable) {
    out.clear();
    if (bNullable && m_end - m_p >= 4 && std::memcmp(m_p, "null", 4) == 0) {
      m_p += 4;
      return true;
    }
    std::string text;
    return Array([&] {
      if (!String(text)) return false;
      out.push_back(text);
      return true;
    });
  }
  bool Side(_tScanResultBasic& side) {
    side.reset();
    unsigned nSeen = 0;
    return Object([&](std::string_view key) {
      if (key == "classes") {
        return Once(nSeen, 1) && Array([&] {
                 _stTermFreq entry;
                 unsigned nEntry = 0;
                 if (!Object([&](std::string_view name) {
                       if (name == "freq") return Once(nEntry, 1) && Int(entry.freq);
                       if (name == "word") return Once(nEntry, 2) && String(entry.word);
                       return false;
                     })) {
                   return false;
                 }
                 side.vecClass.push_back(std::move(entry));
                 return true;
               });
      }
      if (key == "hit_count") return Once(nSeen, 2) && Int(side.hit_count);
      if (key == "keys") return Once(nSeen, 4) && Strings(side.vecKey, false);
      if (key == "scan_val") return Once(nSeen, 8) && Double(side.scan_val);
      return false;
    });
  }
  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    for (;;) {
      const char* pStart = m_p;
      while (m_p != m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20) ++m_p;
      out.append(pStart, static_cast<size_t>(m_p - pStart));
      if (m_p == m_end || static_cast<unsigned char>(*m_p) < 0x20) return false;
      if (*m_p++ == '"') return true;
      if (m_p == m_end) return false;
      const char c = *m_p++;
      switch (c) {
        case '"': out += '"'; break;
        case '/': out += '/'; break;
        case '\\': out += '\\'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned u = 0;
          if (m_end - m_p < 4) return false;
          for (int k = 0; k < 4; ++k) {
            const char h = *m_p++;
            u <<= 4;
            if (h >= '0' && h <= '9') {
              u |= static_cast<unsigned>(h - '0');
            } else if ((h | 0x20) >= 'a' && (h | 0x20) <= 'f') {
              u |= static_cast<unsigned>((h | 0x20) - 'a' + 10);
            } else {
              return false;
            }
          }
          if (u >= 0xD800 && u <= 0xDFFF) return false;
          if (u < 0x80) {
            out += static_cast<char>(u);
          } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
          }
          break;
        }
        default:
          return false;
      }
    }
  }
  // The bytes of a JSON number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?; empty when there
  // is none. bWhole: without a fraction or an exponent.
  std::string_view Number(bool& bWhole) {
    const char* p = m_p;
    auto digits = [&] {
      const char* pFrom = p;
      while (p != m_end && *p >= '0' && *p <= '9') ++p;
      return p != pFrom;
    };
    if (p != m_end && *p == '-') ++p;
    const char* pInt = p;
    if (!digits() || (*pInt == '0' && p - pInt > 1)) return {};
    bWhole = true;
    if (p != m_end && *p == '.') {
      ++p;
      if (!digits()) return {};
      bWhole = false;
    }
    if (p != m_end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p != m_end && (*p == '+' || *p == '-')) ++p;
      if (!digits()) return {};
      bWhole = false;
    }
    std::string_view s(m_p, static_cast<size_t>(p - m_p));
    m_p = p;
    return s;
  }
  bool Int(int& n) {
    bool bWhole = false;
    const std::string_view s = Number(bWhole);
    if (s.empty() || !bWhole) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
  }
  bool Double(double& d) {
    bool bWhole = false;
    const std::string_view s = Number(bWhole);
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    // Values beyond a double's normal range (or rounded to zero) are left to the stream reader.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(d) &&
           (d != 0 || s.find_first_of("123456789") == std::string_view::npos) &&
           (d == 0 || std::fabs(d) >= std::numeric_limits<double>::min());
  }

  const char* m_p;
  const char* m_end;
};

}  // namespace

// ---- _tScanResultBasic ----

bool _tScanResultBasic::AddClass(const std::string& sClass, int nFreq) {
  for (_stTermFreq& entry : vecClass) {
    if (entry.word == sClass) {
      entry.freq += nFreq;
      return false;
    }
  }
  _stTermFreq entry;
  entry.word = sClass;
  entry.freq = nFreq;
  vecClass.push_back(entry);
  return true;
}

bool _tScanResultBasic::AddKey(const std::string& sKey) {
  if (std::find(vecKey.begin(), vecKey.end(), std::string_view(sKey)) != vecKey.end()) return false;
  vecKey.push_back(sKey);
  return true;
}

void _tScanResultBasic::reset() {
  scan_val = 0;
  hit_count = 0;
  vecClass.clear();
  vecKey.clear();
}

const char* _tScanResultBasic::GetClassStr(std::string& out) const {
  out.clear();
  for (const _stTermFreq& entry : vecClass) {
    if (entry.word.empty()) continue;
    if (!out.empty()) out += '#';
    out += entry.word;
    out += '/';
    out += std::to_string(entry.freq);
  }
  return out.c_str();
}

void _tScanResultBasic::ReadJson(const Json::Value& root) {
  reset();
  if (!root.isObject()) return;
  scan_val = MemberDouble(root, "scan_val");
  hit_count = MemberInt(root, "hit_count");
  const Json::Value& classes = root["classes"];
  if (classes.isArray()) {
    for (const Json::Value& item : classes) {
      if (!item.isObject()) continue;
      _stTermFreq entry;
      entry.word = MemberString(item, "word");
      entry.freq = MemberInt(item, "freq");
      vecClass.push_back(entry);
    }
  }
  ReadStrings(root["keys"], vecKey);
}

// ---- _tScanResult ----

_tScanResult& _tScanResult::operator=(const _tScanResult& other) {
  if (this == &other) return *this;
  org_file = other.org_file;
  filename = other.filename;
  line_id = other.line_id;
  score = other.score;
  illegal = other.illegal;
  legal = other.legal;
  vecRule = other.vecRule;
  vecDetail = other.vecDetail;
  return *this;
}

void _tScanResult::Merge(const _tScanResult& other) {
  const _tScanResultBasic* from[2] = {&other.illegal, &other.legal};
  _tScanResultBasic* into[2] = {&illegal, &legal};
  for (int k = 0; k < 2; ++k) {
    into[k]->hit_count += from[k]->hit_count;
    into[k]->scan_val += from[k]->scan_val;
    for (const _stTermFreq& entry : from[k]->vecClass) into[k]->AddClass(entry.word, entry.freq);
    for (size_t i = 0; i < from[k]->vecKey.size(); ++i) into[k]->AddKey(std::string(from[k]->vecKey[i]));
  }
  for (size_t i = 0; i < other.vecRule.size(); ++i) AddRule(std::string(other.vecRule[i]));
  for (size_t i = 0; i < other.vecDetail.size(); ++i) {
    std::string sDetail(other.vecDetail[i]);
    AddDetail(sDetail);
  }
}

bool _tScanResult::AddRule(const std::string& sRule) {
  if (sRule.empty() || std::find(vecRule.begin(), vecRule.end(), std::string_view(sRule)) != vecRule.end()) return false;
  vecRule.push_back(sRule);
  return true;
}

void _tScanResult::AddDetail(std::string& sDetail) {
  if (sDetail.empty()) return;
  for (char& c : sDetail) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  for (std::string_view listed : vecDetail) {
    if (listed == sDetail) return;
  }
  vecDetail.push_back(sDetail);
}

void _tScanResult::reset() {
  line_id = 0;
  score = 0;
  vecRule.clear();
  vecDetail.clear();
  illegal.reset();
  legal.reset();
}

bool _tScanResult::operator<(const _tScanResult& other) const {
  if (score != other.score) return score > other.score;
  return illegal.scan_val > other.illegal.scan_val;
}

const char* _tScanResult::WriteJson(std::string& out, bool bDoubleByte) {
  score = illegal.scan_val + 2 * legal.scan_val;
  out.clear();
  {
    JsonLine json(out, bDoubleByte);
    json.Open('{');
    if (!vecDetail.empty()) {
      json.Key("Details");
      json.Strings(vecDetail);
    }
    json.Key("Rules");
    if (vecRule.empty()) {
      json.Null();
    } else {
      json.Strings(vecRule);
    }
    json.Key("filename");
    json.String(filename);
    json.Key("illegal");
    json.Side(illegal);
    json.Key("legal");
    json.Side(legal);
    json.Key("line_id");
    json.Int(line_id);
    json.Key("org_file");
    json.String(org_file);
    json.Key("score");
    json.Double(score);
    json.Close('}');
    json.Put('\n');
  }
  return out.c_str();
}

bool _tScanResult::ReadJson(const char* sJson) {
  *this = _tScanResult();
  const std::string sText = sJson != nullptr ? sJson : "";
  // The lines this library writes are read straight into the record.
  if (RecordReader(sText).Read(*this)) return true;
  *this = _tScanResult();
  Json::Value root;
  // A GBK line written for GBK readers is retried with its trail bytes 0x5C escaped.
  if ((!ParseJson(sText, root) || !root.isObject()) && (!ParseJson(EscapeGbkTrails(sText), root) || !root.isObject())) {
    SetLastErrorMessage(kReadError);
    WriteError(std::string(kReadError) + " (" + std::to_string(sText.size()) + " bytes)");
    return false;
  }
  ReadJson(root);
  return true;
}

void _tScanResult::ReadJson(const Json::Value& root) {
  *this = _tScanResult();
  if (!root.isObject()) return;
  legal.ReadJson(root["legal"]);
  illegal.ReadJson(root["illegal"]);
  ReadStrings(root["Rules"], vecRule);
  ReadStrings(root["Details"], vecDetail);
  org_file = MemberString(root, "org_file");
  filename = MemberString(root, "filename");
  line_id = MemberInt(root, "line_id");
  score = MemberDouble(root, "score");
}
