// Running text of the People's Daily corpus (../shared/data/pfr1998/199801.zip) in the four
// encodings the detector tells apart, for the model builder (tools/codetrans_model.cpp) and the
// accuracy harness (bench/CodeTransAccuracy.cpp). The archive is unpacked into a temporary folder
// that is removed afterwards; nothing of the corpus is kept.
//
// Paragraphs are stripped of their ids, tags and brackets. GBK is the corpus itself; UTF-8 and
// UCS-2 (little-endian) are iconv conversions of it; BIG5 is the text after conversion to
// traditional characters with the opencc program (s2t), in code page 950 (characters it lacks are
// left out). Paragraphs dated 1 to 27 January train, 28 to 31 January are held out.
//
// The corpus writes digits and Latin letters full-width and holds no markup, while real input is
// full of ASCII. So, when an English text is given (WordNet's glosses), ASCII is mixed into the
// GBK paragraphs before they are converted: glosses inserted at character boundaries, paragraphs
// wrapped in markup, and English paragraphs of their own. The training part is mixed with the noun
// glosses; a mixed copy of the held-out part, with the verb glosses, measures detection on such
// text.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/IconvConvert.h"
#include "base/ReadFile.h"
#include "base/SystemRun.h"
#include "encoding/CodeTable.h"
#include "encoding/UnicodeCoders.h"

namespace codetrans_corpus {

// Class order of the detector's score digits.
enum Class { kGBK = 0, kBig5 = 1, kUCS2 = 2, kUTF8 = 3, kClassCount = 4 };
inline const char* ClassName(int k) {
  static const char* const names[] = {"GBK", "BIG5", "UCS-2", "UTF-8"};
  return names[k];
}

struct Texts {
  // Paragraphs (one text per paragraph) of each class; train, held-out, held-out with ASCII mixed in.
  std::vector<std::string> train[kClassCount];
  std::vector<std::string> test[kClassCount];
  std::vector<std::string> mixedTest[kClassCount];
};

// The glosses of a WordNet data file (the text after "| "), up to about maxBytes.
inline std::vector<std::string> EnglishGlosses(const std::string& sFile, size_t maxBytes) {
  std::vector<std::string> glosses;
  char* data = nullptr;
  const size_t size = ReadFile(sFile.c_str(), &data);
  if (!data) return glosses;
  const std::string all(data, size);
  delete[] data;
  size_t total = 0;
  for (size_t pos = 0; pos < all.size() && total < maxBytes;) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    const size_t bar = all.find("| ", pos);
    if (all[pos] != ' ' && bar < end) {
      std::string gloss = all.substr(bar + 2, end - bar - 2);
      while (!gloss.empty() && gloss.back() == ' ') gloss.pop_back();
      total += gloss.size();
      glosses.push_back(gloss);
    }
    pos = end + 1;
  }
  return glosses;
}

// Mixes ASCII into GBK paragraphs (see above); deterministic for a seed.
inline std::vector<std::string> MixAscii(const std::vector<std::string>& gbk, const std::vector<std::string>& english,
                                         unsigned seed) {
  if (english.empty()) return gbk;
  static const char* const kTags[] = {"p", "div", "span", "td", "li", "b", "h2"};
  uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 7;
  auto next = [&state](uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  std::vector<std::string> out;
  size_t g = 0;
  for (const std::string& p : gbk) {
    const std::string& gloss = english[g++ % english.size()];
    switch (next(8)) {
      case 0:
      case 1: {  // a gloss inside the paragraph, at a character boundary
        size_t at = 0, i = 0;
        const size_t target = next(p.size() + 1);
        while (i < p.size() && i <= target) {
          at = i;
          i += static_cast<unsigned char>(p[i]) >= 0x80 ? 2 : 1;
        }
        if (i <= target) at = p.size();
        out.push_back(p.substr(0, at) + " " + gloss + " (" + std::to_string(next(100000)) + ") " + p.substr(at));
        break;
      }
      case 2: {  // markup around it
        const std::string tag = kTags[next(7)];
        out.push_back("<" + tag + " class=\"c" + std::to_string(next(50)) + "\">" + p + "</" + tag + ">");
        break;
      }
      case 3:  // an English paragraph of its own, then the paragraph
        out.push_back(gloss + "; " + english[g++ % english.size()] + ".");
        out.push_back(p);
        break;
      default:
        out.push_back(p);
    }
  }
  return out;
}

// One corpus line "id/m  word/tag  [word/tag ...]nt ..." as plain GBK text; day from the id.
inline std::string PlainParagraph(const std::string& line, int* pDay) {
  std::string text;
  *pDay = 0;
  size_t pos = 0;
  bool first = true;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\r' || line[pos] == '\n')) ++pos;
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    std::string token = line.substr(pos, end - pos);
    pos = end;
    if (token.empty()) continue;
    if (first) {  // the paragraph id, e.g. 19980101-01-001-001/m
      first = false;
      if (token.size() >= 8) *pDay = atoi(token.substr(6, 2).c_str());
      continue;
    }
    if (token[0] == '[') token.erase(0, 1);  // "/" (0x2F) is never a GBK trail byte
    const size_t slash = token.rfind('/');
    if (slash != std::string::npos && slash > 0) token.resize(slash);
    text += token;
  }
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

// The whole corpus member as bytes, unpacked with the unzip program into a temporary folder.
inline bool ReadCorpus(const std::string& sZip, std::string& sBytes) {
  char dir[] = "/tmp/codetrans_corpusXXXXXX";
  if (!mkdtemp(dir)) return false;
  const int status = system_run({"unzip", "-q", "-o", sZip, "-d", dir});
  bool ok = false;
  if (status == 0) {
    const std::string member = std::string(dir) + "/199801.txt";
    char* data = nullptr;
    const size_t size = ReadFile(member.c_str(), &data);
    if (data) {
      sBytes.assign(data, size);
      delete[] data;
      ok = size > 0;
    }
    remove(member.c_str());
  }
  rmdir(dir);
  return ok;
}

// Simplified to traditional characters with opencc (UTF-8 in and out, one paragraph a line).
inline bool ToTraditional(const std::vector<std::string>& utf8, std::vector<std::string>& out) {
  char dir[] = "/tmp/codetrans_occXXXXXX";
  if (!mkdtemp(dir)) return false;
  const std::string in = std::string(dir) + "/in.txt", res = std::string(dir) + "/out.txt";
  std::string all;
  for (const std::string& p : utf8) all += p + "\n";
  FILE* fp = fopen(in.c_str(), "wb");
  bool ok = fp && fwrite(all.data(), 1, all.size(), fp) == all.size();
  if (fp) ok = (fclose(fp) == 0) && ok;
  ok = ok && system_run({"opencc", "-c", "s2t.json", "-i", in, "-o", res}) == 0;
  if (ok) {
    char* data = nullptr;
    const size_t size = ReadFile(res.c_str(), &data);
    ok = data != nullptr;
    if (data) {
      out.clear();
      std::string cur;
      for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
          out.push_back(cur);
          cur.clear();
        } else {
          cur += data[i];
        }
      }
      delete[] data;
      ok = out.size() == utf8.size();
    }
  }
  remove(in.c_str());
  remove(res.c_str());
  rmdir(dir);
  return ok;
}

// UTF-8 to code page 950 over the compiled-in table (the smallest code of a character with two);
// characters BIG5 lacks are left out.
inline std::string Utf8ToBig5(const std::string& utf8) {
  static const std::vector<uint16_t> encode = [] {
    std::vector<uint16_t> t(0x10000, 0);
    const uint16_t* decode = Big5DecodeTable();
    for (unsigned code = 0xFFFF; code >= 0x8140; --code) {
      if (decode[code]) t[decode[code]] = static_cast<uint16_t>(code);
    }
    return t;
  }();
  std::string out;
  const std::wstring w = utf8_to_unicode(utf8.c_str());
  for (wchar_t wc : w) {
    if (wc < 0x80) {
      out += static_cast<char>(wc);
    } else if (encode[wc]) {
      out += static_cast<char>(encode[wc] >> 8);
      out += static_cast<char>(encode[wc] & 0xFF);
    }
  }
  return out;
}

inline std::string Utf8ToUcs2(const std::string& utf8) {
  std::string out;
  ConvertCodeSet(utf8, "UTF-8", "UTF-16LE", out);
  return out;
}

// Loads the corpus and builds the four encodings; with a WordNet folder ("" for none), ASCII is
// mixed in as described above. Prints the reason and returns false on failure.
inline bool LoadTexts(const std::string& sZip, Texts& texts, const std::string& sWordNetDir = "") {
  std::string bytes;
  if (!ReadCorpus(sZip, bytes)) {
    fprintf(stderr, "cannot unpack %s (is unzip installed?)\n", sZip.c_str());
    return false;
  }
  std::vector<std::string> gbk[3];  // 0 train, 1 test, 2 mixed test
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    int day = 0;
    const std::string text = PlainParagraph(bytes.substr(pos, end - pos), &day);
    pos = end + 1;
    if (!text.empty() && day > 0) gbk[day >= 28 ? 1 : 0].push_back(text);
  }
  if (!sWordNetDir.empty()) {
    const std::vector<std::string> nouns = EnglishGlosses(sWordNetDir + "/data.noun", 2000000);
    const std::vector<std::string> verbs = EnglishGlosses(sWordNetDir + "/data.verb", 500000);
    if (nouns.empty() || verbs.empty()) {
      fprintf(stderr, "no WordNet glosses in %s: no ASCII mixed in\n", sWordNetDir.c_str());
    } else {
      gbk[0] = MixAscii(gbk[0], nouns, 1);
      gbk[2] = MixAscii(gbk[1], verbs, 2);
    }
  }
  for (int part = 0; part < 3; ++part) {
    std::vector<std::string>* dst = part == 0 ? texts.train : part == 1 ? texts.test : texts.mixedTest;
    if (gbk[part].empty()) continue;
    std::vector<std::string> utf8;
    for (const std::string& p : gbk[part]) {
      std::string u;
      if (!ConvertCodeSet(p, "CP936", "UTF-8", u)) continue;
      dst[kGBK].push_back(p);
      utf8.push_back(u);
    }
    std::vector<std::string> trad;
    if (!ToTraditional(utf8, trad)) {
      fprintf(stderr, "cannot convert to traditional characters (is opencc installed?)\n");
      return false;
    }
    for (size_t i = 0; i < utf8.size(); ++i) {
      dst[kUTF8].push_back(utf8[i]);
      dst[kUCS2].push_back(Utf8ToUcs2(utf8[i]));
      dst[kBig5].push_back(Utf8ToBig5(trad[i]));
    }
  }
  return true;
}

// Byte offsets at which characters start in a text of the class (GBK and BIG5: a high byte takes
// its follower; UTF-8: not a continuation byte; UCS-2: even offsets).
inline std::vector<size_t> CharStarts(const std::string& s, int k) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size();) {
    starts.push_back(i);
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (k == kUCS2) {
      i += 2;
    } else if (k == kUTF8) {
      i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    } else {
      i += c >= 0x80 ? 2 : 1;
    }
  }
  return starts;
}

// Whether the detector's answer reads the sample right: its own code, or, for a sample without
// high bytes in an ASCII-compatible class, any of GBK, BIG5 and UTF-8 (they read it alike).
inline bool AnswerFits(int answer, int k, const std::string& sample) {
  static const int codes[] = {2, 3, 8, 1};  // kCodeTypeGBK, kCodeTypeBig5, kCodeTypeUCS2, kCodeTypeUTF8
  if (answer == codes[k]) return true;
  if (k == kUCS2) return false;
  for (unsigned char c : sample) {
    if (c >= 0x80) return false;
  }
  return answer == 1 || answer == 2 || answer == 3;
}

// Newline of the class (paragraphs are joined with it).
inline std::string Newline(int k) { return k == kUCS2 ? std::string("\n\0", 2) : std::string("\n"); }

inline std::string Join(const std::vector<std::string>& paragraphs, int k) {
  std::string all;
  for (const std::string& p : paragraphs) all += p + Newline(k);
  return all;
}

// Deterministic samples of at most nBytes bytes of whole characters, starting at random characters.
inline std::vector<std::string> Samples(const std::string& all, int k, size_t nBytes, int nCount, unsigned seed) {
  const std::vector<size_t> starts = CharStarts(all, k);
  std::vector<std::string> out;
  uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
  for (int n = 0; n < nCount && starts.size() > 1; ++n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const size_t first = (state >> 33) % (starts.size() - 1);
    size_t last = first;
    while (last + 1 < starts.size() && starts[last + 1] - starts[first] <= nBytes) ++last;
    out.push_back(all.substr(starts[first], starts[last] - starts[first]));
  }
  return out;
}

}  // namespace codetrans_corpus
