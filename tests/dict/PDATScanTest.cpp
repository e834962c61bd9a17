// Scans of the double-array dictionary along a text, and its word counting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "dict/PDAT.h"
#include "TestUtil.h"

using testutil::G;
using testutil::Slurp;
using testutil::WriteFile;

namespace {

// The caller owns the result. The words are numbered in the order of the list, which the expected
// handles rely on, and AddWordComplete must run before the first scan.
CPDAT* Build(int mode, const std::vector<std::string>& words) {
  auto* dict = new CPDAT(mode);
  for (const std::string& w : words) dict->AddWord(w.c_str());
  dict->AddWordComplete();
  return dict;
}

// Returns the units, each followed by '#'. MMSegment gets null pointers to start from and hands
// back buffers that belong to the caller, so they are copied and then freed here. Without ids it
// is asked for no handle list at all.
std::string Segment(const CPDAT& dict, const std::string& text, int limit, std::vector<int>* ids = nullptr,
                    bool invalidStore = false) {
  char* out = nullptr;
  int outSize = 0;
  int* idList = nullptr;
  int idSize = 0;
  const int n = dict.MMSegment(text.c_str(), ids ? &idList : nullptr, ids ? &idSize : nullptr, &out, &outSize, false,
                               invalidStore, limit, '#');
  std::string result = out != nullptr ? out : "";
  // The return value of MMSegment is the number of handles in the list, which differs from the
  // number of units when units without a word are not stored.
  if (ids != nullptr) ids->assign(idList, idList + n);
  std::free(out);
  std::free(idList);
  return result;
}

// Lists the dictionary words that begin the text as pairs of handle and end offset in bytes.
// GetWords starts with null arrays of capacity 0 and has to allocate them itself; longest receives
// its return value, the byte length of the longest hit.
std::vector<std::pair<unsigned, unsigned>> Words(const CPDAT& dict, const std::string& text, int minLength,
                                                 int* longest = nullptr) {
  unsigned* handles = nullptr;
  unsigned* ends = nullptr;
  unsigned capacity = 0;
  unsigned count = 0;
  const int n = dict.GetWords(text.c_str(), &handles, &ends, &capacity, &count, minLength);
  if (longest != nullptr) *longest = n;
  std::vector<std::pair<unsigned, unsigned>> found;
  for (unsigned k = 0; k < count; ++k) found.push_back({handles[k], ends[k]});
  std::free(handles);
  std::free(ends);
  return found;
}

// Writes a hit as word@start:handle. Cutting the word out of the text by the reported start and
// length makes a wrong offset visible in the string.
std::string Positions(const CPDAT& dict, const std::string& text, int scanMode) {
  std::vector<_stTermPosition> hits;
  dict.MMScanPosition(text.c_str(), hits, scanMode);
  std::string out;
  for (const auto& h : hits) {
    out += text.substr(h.iStartPos, h.nWordLen) + "@" + std::to_string(h.iStartPos) + ":" + std::to_string(h.nHandle) + " ";
  }
  return out;
}

// ---- A naive reference: the dictionary as sets of character sequences ----

struct Ch {
  // Two-byte characters hold lead * 256 + trail, single bytes their own value, so a two-byte code
  // cannot equal a one-byte one.
  int code;
  size_t start;
  size_t len;
};

// Splits a text into the units the dictionary compares. Mode 0 joins a byte from 0x80 up with the
// byte after it and folds ASCII capitals to small letters; in mode 1 every byte is a character as
// it stands. The start and length refer to the original text, so output keeps its capitals.
std::vector<Ch> Chars(const std::string& text, int mode) {
  std::vector<Ch> chars;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A high byte at the very end has no partner and becomes a character of one byte.
    if (mode == 0 && c >= 0x80 && i + 1 < text.size()) {
      chars.push_back({c * 256 + static_cast<unsigned char>(text[i + 1]), i, 2});
      i += 2;
    } else {
      chars.push_back({mode == 0 && c >= 'A' && c <= 'Z' ? c + 32 : c, i, 1});
      ++i;
    }
  }
  return chars;
}

// Holds the dictionary as plain sets so that a walk can be checked by lookups alone. The reference
// scans below all build on Walk and differ in what they record and where they go on.
struct Reference {
  int mode;
  std::map<std::vector<int>, int> words;
  std::set<std::vector<int>> prefixes;  // every non-empty prefix of a word, words included
  std::set<std::vector<int>> inner;     // prefixes that a longer word continues
  std::set<int> codes;

  Reference(int m, const std::vector<std::string>& list) : mode(m) {
    for (const std::string& w : list) {
      std::vector<int> seq;
      for (const Ch& c : Chars(w, mode)) seq.push_back(c.code);
      // The size is read before the insertion, so a new word gets the next free number. A repeated
      // word is not inserted and uses up no number.
      words.emplace(seq, static_cast<int>(words.size()));
      for (size_t k = 1; k <= seq.size(); ++k) {
        prefixes.insert({seq.begin(), seq.begin() + k});
        // For "ab" and "abc" the inner set holds "a" and "ab". A word in it, here "ab", can still
        // grow, while "abc" cannot and ends a walk.
        if (k < seq.size()) inner.insert({seq.begin(), seq.begin() + k});
      }
      // The set of known characters separates the two ways to fail: one that occurs in no word
      // gives kNoId, a known one in the wrong place gives kFail.
      codes.insert(seq.begin(), seq.end());
    }
  }

  // How a walk stops: kEnd when the text or the length limit runs out, kNoId at a character of no
  // word, kFail at a known character that continues no word here, kLeaf at a word that no longer
  // word continues. The scans choose their next start by this value.
  enum Term { kEnd, kNoId, kFail, kLeaf };
  struct Run {
    // In order of growing length, so front() is the shortest word found and back() the longest.
    std::vector<std::pair<size_t, int>> ends;  // (index of the last character, handle)
    size_t consumed = 0;
    Term term = kEnd;
    size_t at = 0;  // index of the character that ended the run
  };
  // Follows the text from character k while it stays a prefix of some word.
  Run Walk(const std::vector<Ch>& chars, size_t k, size_t limitEnd = SIZE_MAX) const {
    Run run;
    std::vector<int> seq;
    for (size_t j = k; j < chars.size(); ++j) {
      run.at = j;
      // The limit is compared with the start of the character, so one that begins exactly at the
      // limit is still read. With limit 6 from offset 0, a two-byte character at 6 is accepted and
      // the match can reach 8 bytes. The term stays kEnd.
      if (chars[j].start > limitEnd) return run;
      if (!codes.count(chars[j].code)) return run.term = kNoId, run;
      seq.push_back(chars[j].code);
      if (!prefixes.count(seq)) return run.term = kFail, run;
      ++run.consumed;
      auto word = words.find(seq);
      if (word != words.end()) {
        run.ends.push_back({j, word->second});
        // Stops without looking at the next character. A leaf word followed by a character of no
        // word therefore ends with kLeaf and not with kNoId, which matters to the full scan.
        if (!inner.count(seq)) return run.term = kLeaf, run;
      }
    }
    run.at = chars.size();
    return run;
  }
};

// Tells whether two neighbouring bytes belong to one run of letters or one run of digits. The
// parameters are unsigned because isalpha and isdigit are undefined for negative values.
bool Joined(unsigned char a, unsigned char b) {
  return (std::isalpha(a) && std::isalpha(b)) || (std::isdigit(a) && std::isdigit(b));
}
// A hit from..end, with end exclusive, is valid if neither edge cuts such a run. The range must
// not be empty, since the byte before end is read.
bool Valid(const std::string& text, size_t from, size_t end) {
  if (from > 0 && Joined(text[from - 1], text[from])) return false;
  return !(end < text.size() && Joined(text[end - 1], text[end]));
}

// Takes the longest word at each position and goes on behind it. Where no word is found, either
// one character or a glued ASCII run forms the unit, with handle -1.
std::string RefSegment(const Reference& ref, const std::string& text, int limit, std::vector<int>& ids,
                       bool invalidStore) {
  const std::vector<Ch> chars = Chars(text, ref.mode);
  std::string out;
  auto glueStop = [](unsigned char c) { return std::strchr(" \t-_,.:/~#%^*()", c) != nullptr; };
  size_t k = 0;
  while (k < chars.size()) {
    // Measured from the start of the current unit, not from the start of the text. A limit of 0 or
    // less means none.
    const size_t limitEnd = limit > 0 ? chars[k].start + limit : SIZE_MAX;
    const Reference::Run run = ref.Walk(chars, k, limitEnd);
    size_t from = chars[k].start;
    size_t end;
    int handle = -1;
    if (!run.ends.empty()) {
      // The walk may have gone further than the last word. With 中国人 and a longer word that begins
      // 中国人民, it falls back to 中国人 and the next unit starts at 民.
      const auto& last = run.ends.back();
      end = chars[last.first].start + chars[last.first].len;
      handle = last.second;
    } else if (run.consumed > 0) {
      end = from + chars[k].len;  // the first character of a failed walk stands alone
    } else {
      // The longest word is none: an ASCII run glues to a one-byte character.
      const bool failing = ref.codes.count(chars[k].code) > 0;
      const auto c = static_cast<unsigned char>(text[from]);
      end = from + chars[k].len;
      // A blank or one of the listed signs stands alone, as does a two-byte character. A failing
      // character glues only if it is ASCII, while an unknown single byte from 128 up glues as
      // well.
      if (chars[k].len == 1 && !glueStop(c) && (!failing || c < 128)) {
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 128 && !glueStop(text[end])) ++end;
      }
    }
    out += text.substr(from, end - from) + "#";
    // Without invalidStore the list holds the handles of words alone, so its entries do not line
    // up with the units in the text.
    if (invalidStore || handle >= 0) ids.push_back(handle);
    while (k < chars.size() && chars[k].start < end) ++k;
  }
  return out;
}

// Scan mode 1 reports the longest word at each start and so finds overlapping hits. The other
// modes jump behind a hit: in 北京大学生, mode 1 also reports 大学生, the others go on at 生.
std::string RefPositions(const Reference& ref, const std::string& text, int scanMode) {
  const std::vector<Ch> chars = Chars(text, ref.mode);
  std::string out;
  auto record = [&](size_t k, const std::pair<size_t, int>& end, bool test) {
    const size_t from = chars[k].start;
    const size_t to = chars[end.first].start + chars[end.first].len;
    // Mode 2 keeps hits inside a run of letters or digits; the other modes drop them.
    if (test && scanMode != 2 && !Valid(text, from, to)) return;
    out += text.substr(from, to - from) + "@" + std::to_string(from) + ":" + std::to_string(end.second) + " ";
  };
  size_t k = 0;
  while (k < chars.size()) {
    const Reference::Run run = ref.Walk(chars, k);
    const bool hit = !run.ends.empty();
    size_t next = k + 1;
    // The jump happens even if the boundary test then refuses the hit, so no shorter or later word
    // within it is tried in its place.
    if (hit && scanMode != 1) next = run.ends.back().first + 1;
    if (hit) record(k, run.ends.back(), true);
    // A character of no word ends the walk and is skipped with it, except in scan mode 1, where
    // the next walk starts one character after this one's start.
    if (!hit && run.term == Reference::kNoId && scanMode != 1) next = run.at + 1;
    k = next;
  }
  return out;
}

// Writes the shortest word at a position and, depending on how the walk ended, the longest one
// too. The same word can therefore appear twice in a row.
std::string RefFullScan(const Reference& ref, const std::string& text) {
  const std::vector<Ch> chars = Chars(text, ref.mode);
  std::string out;
  auto write = [&](size_t k, size_t last, bool atEnd) {
    const size_t from = chars[k].start;
    const size_t to = chars[last].start + chars[last].len;
    if (!Valid(text, from, to)) return;
    // The output is held to five times the text length, the blank after the word included. A hit
    // that would pass this is left out, but the scan goes on, so a shorter one may still fit.
    if (out.size() + (to - from) + (atEnd ? 0 : 1) > 5 * text.size()) return;
    out += text.substr(from, to - from);
    if (!atEnd) out += ' ';
  };
  size_t k = 0;
  while (k < chars.size()) {
    const Reference::Run run = ref.Walk(chars, k);
    if (!run.ends.empty()) {
      // Traced for 中国人民 with 中国, 中国人, 国人 and 人民: at 中 the shortest word 中国 is written and then the
      // leaf 中国人. The next starts, 国 and 人, give one leaf word each.
      write(k, run.ends.front().first, false);  // the shortest word at k
      // The single word cannot grow, so there is no extension to write. Without this case it would
      // be written a second time below.
      if (run.term == Reference::kLeaf && run.ends.size() == 1) {
        k += 1;
        continue;
      }
      // Its extension: the word without continuation, or the longest one before a character
      // of no word or the end of the text; nothing when the walk fails.
      if (run.term == Reference::kLeaf || run.term == Reference::kNoId) write(k, run.ends.back().first, false);
      // The text ran out while a longer word was still possible. The longest word is written
      // without a blank and the scan stops, so words that start later in that tail are not looked
      // for.
      if (run.term == Reference::kEnd) {
        write(k, run.ends.back().first, true);
        break;
      }
      // After a character of no word the scan goes on behind it, passing over the starts in
      // between. After a leaf or a failed walk it moves on by one character.
      k = run.term == Reference::kNoId ? run.at + 1 : k + 1;
      continue;
    }
    // The rest of the text is the beginning of a word but holds no complete one, and the scan
    // gives up the starts behind this one too.
    if (run.term == Reference::kEnd) break;
    if (run.term == Reference::kNoId) {
      k = run.at + 1;
    } else if (run.consumed == 0 && chars[k].len == 1 && k + 1 < chars.size() && text[chars[k + 1].start] == ' ') {
      // A one-byte character that begins no word takes the blank after it along, so no walk starts
      // at that blank.
      k += 2;
    } else {
      k += 1;
    }
  }
  return out;
}

// Makes words and texts from a small set of pieces, so that words share prefixes and texts hit
// them often. The seed fixes the whole sequence.
struct Random {
  std::mt19937 rng;
  std::vector<std::string> wordPieces;
  std::vector<std::string> textPieces;

  explicit Random(unsigned seed) : rng(seed) {
    for (const char* c : {"中", "国", "人", "民", "大", "学"}) wordPieces.push_back(G(c));
    for (const char* c : {"a", "b", "A", "1", "2", "-"}) wordPieces.push_back(c);
    // Copied before the extra pieces are added: blanks, "z" and the last three characters then
    // occur in texts but in none of the generated words, which gives the walks their kNoId
    // endings.
    textPieces = wordPieces;
    for (const char* c : {" ", "  ", "z", "\t"}) textPieces.push_back(c);
    for (const char* c : {"丁", "，", "Ａ"}) textPieces.push_back(G(c));
  }
  // The lengths count pieces, not bytes, and both ends are included. A minimum of 0 can give the
  // empty string.
  std::string Make(const std::vector<std::string>& pieces, int minLen, int maxLen) {
    std::uniform_int_distribution<int> length(minLen, maxLen);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string s;
    for (int n = length(rng); n > 0; --n) s += pieces[pick(rng)];
    return s;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(PDATScan, SegmentExamples) {
  std::unique_ptr<CPDAT> dict(Build(0, {G("中国"), G("中国人"), G("人民"), G("大学"), G("学生"), "new", "york", "ny"}));
  struct Case {
    std::string text;
    int limit;
    std::string expect;
  } cases[] = {
      {"", -1, ""},
      {G("中国人民大学"), -1, G("中国人#民#大学#")},
      {G("大学生"), -1, G("大学#生#")},
      // Characters of no word: each GBK character alone, each ASCII run as one unit.
      {G("甲乙") + "ab12" + G("丙") + "x-y", -1, G("甲#乙#") + "ab12#" + G("丙#") + "x#-#y#"},
      {"newyork", -1, "new#york#"},
      {"NEW york!", -1, "NEW# #york#!#"},
      {"ab1 new", -1, "ab1# #new#"},
      // A length limit of 6 stops a match 6 bytes after its start, plus the character read.
      {G("中国人民"), 6, G("中国人#民#")},
      {G("中国人民"), 2, G("中国#人民#")},
      {G("中国人民"), 1, G("中#国#人#民#")},
  };
  // Traced for 中国人民 with limit 2: 国 starts at 2 and is read, 人 starts at 4 and is not, which
  // leaves 中国. With limit 1 even 国 starts too late, so each character stands alone. "NEW" matches
  // "new", but the unit keeps its capitals.
  for (const Case& c : cases) EXPECT_EQ(Segment(*dict, c.text, c.limit), c.expect) << c.text;

  std::vector<int> ids;
  Segment(*dict, G("中国人民大学x"), -1, &ids, false);
  // The units are 中国人, 民, 大学 and x. Only the first and third are words, with handles 1 and 3; the
  // next call stores -1 for the other two as well.
  EXPECT_EQ(ids, (std::vector<int>{1, 3}));
  Segment(*dict, G("中国人民大学x"), -1, &ids, true);
  EXPECT_EQ(ids, (std::vector<int>{1, -1, 3, -1}));
  EXPECT_STREQ(dict->MMSegment(G("人民大学").c_str(), -1, '/'), G("人民/大学/").c_str());
}

TEST(PDATScan, LongestLimitedMatchesNeverExceedTheLimit) {
  // The long word needs 16 bytes and cannot be reached within the limit, so the walk falls back to
  // 一二三. None of the characters after it begins a word.
  std::unique_ptr<CPDAT> dict(Build(0, {G("一二三四五六七八"), G("一二三")}));
  const std::string units = Segment(*dict, G("一二三四五六七八"), 6);
  for (size_t from = 0, to; from < units.size(); from = to + 1) {
    to = units.find('#', from);
    // 8 is the limit of 6 plus one two-byte character that starts exactly at the limit.
    EXPECT_LE(to - from, 8u) << units;
  }
  EXPECT_EQ(units, G("一二三#四#五#六#七#八#"));
}

TEST(PDATScan, PrefixScans) {
  std::unique_ptr<CPDAT> dict(Build(0, {G("中"), G("中国"), G("中国人"), G("中国人民银行"), "new york", "new"}));
  int longest = 0;
  // The minimum is exclusive: 中 has 2 bytes and is left out at 2. 中国人民 is the beginning of a
  // longer word but no word itself, so the longest hit ends at 6.
  EXPECT_EQ(Words(*dict, G("中国人民"), 2, &longest), (std::vector<std::pair<unsigned, unsigned>>{{1, 4}, {2, 6}}));
  EXPECT_EQ(longest, 6);
  EXPECT_EQ(Words(*dict, G("中国人民"), 0).size(), 3u);
  EXPECT_TRUE(Words(*dict, G("国"), 0).empty());
  // Enough hits to grow the caller's arrays more than once.
  std::vector<std::string> many;
  std::string chain;
  // The chain grows by one letter per step and is stored each time, giving the words of 1 to 12
  // letters, all of them prefixes of the text scanned below.
  for (int k = 0; k < 12; ++k) many.push_back(chain += "a");
  std::unique_ptr<CPDAT> deep(Build(1, many));
  EXPECT_EQ(Words(*deep, chain + "b", 0).size(), 12u);

  struct Case {
    std::string text;
    int length;
    int handle;
    bool blank;
  } cases[] = {
      {G("中国人民币"), 6, 2, false},
      {G("国人"), 0, -1, false},
      {"new  \t york city", 11, 4, true},
      {"new\nyork", 8, 4, true},
      {"newyork", 3, 5, false},
      {"new  yo", 3, 5, false},
  };
  for (const Case& c : cases) {
    int handle = 99;
    // Both outputs start with a wrong value, so GetMaxWord has to write them even when nothing
    // matches. Then it gives length 0, handle -1 and false.
    bool blank = !c.blank;
    // The length counts bytes of the text, not of the word: in "new  \t york city", three letters,
    // four white-space bytes and four letters make 11. For "new  yo" the match falls back to
    // "new", and blank is false because that word has none.
    EXPECT_EQ(dict->GetMaxWord(c.text.c_str(), &handle, &blank), c.length) << c.text;
    EXPECT_EQ(handle, c.handle) << c.text;
    EXPECT_EQ(blank, c.blank) << c.text;
  }
  EXPECT_EQ(dict->GetMaxWord(G("中国").c_str(), nullptr, nullptr), 4);
}

TEST(PDATScan, ScanPositionModes) {
  std::unique_ptr<CPDAT> dict(Build(0, {G("北京大学"), G("大学生"), "e-mail", G("ａ，ｂ"), "mail", "ab"}));
  // The five GBK characters fill bytes 0 to 9, "e-mail" starts at 11, the full-width word at 18
  // and "ab" at 26. The x before "ab" makes it a hit that fails the boundary test, while the '-'
  // before "mail" is a boundary.
  const std::string text = G("北京大学生") + " e-mail " + G("ａ，ｂ") + " xab";
  // Mode 1: overlapping longest words; any character of a word continues a walk (punctuation and
  // full-width forms included), one of no word ends it.
  EXPECT_EQ(Positions(*dict, text, 1), G("北京大学") + "@0:0 " + G("大学生") + "@4:1 e-mail@11:2 mail@13:4 " +
                                           G("ａ，ｂ") + "@18:3 ");
  // Mode 2: non-overlapping, no boundary test.
  EXPECT_EQ(Positions(*dict, text, 2),
            G("北京大学") + "@0:0 e-mail@11:2 " + G("ａ，ｂ") + "@18:3 ab@26:5 ");
  // Other modes: non-overlapping valid hits.
  EXPECT_EQ(Positions(*dict, text, 0), G("北京大学") + "@0:0 e-mail@11:2 " + G("ａ，ｂ") + "@18:3 ");
  std::vector<_stTermPosition> hits(1);
  EXPECT_EQ(dict->MMScanPosition("", hits, 1), nullptr);
  EXPECT_EQ(hits.size(), 1u);  // appended to, never cleared
}

TEST(PDATScan, FullScanFindsOverlappingWords) {
  std::unique_ptr<CPDAT> dict(Build(0, {G("中国"), G("中国人"), G("国人"), G("人民"), "ab", "abc"}));
  EXPECT_STREQ(dict->MMFullScan(G("中国人民").c_str()), G("中国 中国人 国人 人民 ").c_str());
  // Hits glued to letters are dropped. A word with longer words below it is written when first
  // reached and again as the longest word before a character of no word.
  EXPECT_STREQ(dict->MMFullScan("xab abc"), "abc ");
  // The "-" is in no word, so "ab" is written twice and the scan goes on behind it. In "abcd" both
  // "ab" and "abc" are followed by a letter and are dropped.
  EXPECT_STREQ(dict->MMFullScan("ab-abcd"), "ab ab ");
  // Only a hit written when the text ends has no blank after it.
  EXPECT_STREQ(dict->MMFullScan(G("人中国").c_str()), G("中国 中国").c_str());
  // An empty text must give an empty string and not a null pointer, which EXPECT_STREQ would tell
  // apart.
  EXPECT_STREQ(dict->MMFullScan(""), "");
}

TEST(PDATScan, ScanReportsHitsOrTheirExistence) {
  std::unique_ptr<CPDAT> dict(Build(0, {G("中国"), G("中国人"), "ab"}));
  // MMScan writes just the longest word at a hit: 中国 inside 中国人 is not listed, and "xab" fails the
  // boundary test. "ab" has no longer word below it and gets its blank even at the end of the
  // text, whereas 中国 in the next check could still grow and gets none.
  EXPECT_STREQ(dict->MMScan((G("中国人") + "xab ab").c_str(), nullptr), (G("中国人") + " ab ").c_str());
  EXPECT_STREQ(dict->MMScan(G("人中国").c_str(), nullptr), G("中国").c_str());
  bool exists = false;
  dict->MMScan("xx ab", &exists);
  EXPECT_TRUE(exists);
  // The flag is still true from the call before, so this also checks that a scan without a valid
  // hit sets it back to false.
  dict->MMScan("xxab", &exists);
  EXPECT_FALSE(exists);
  char* out = nullptr;
  int size = 0;
  // This overload fills a buffer that the caller owns, so the result is compared before the buffer
  // is freed.
  EXPECT_STREQ(dict->MMScan(G("中国").c_str(), &out, &size, nullptr), G("中国").c_str());
  EXPECT_GE(size, 7);
  std::free(out);
}

TEST(PDATScan, FileSegmentWritesTheUnits) {
  std::unique_ptr<CPDAT> dict(Build(0, {G("中国"), G("人民")}));
  ASSERT_TRUE(WriteFile("in.txt", G("中国人民")));
  // Success gives a value above 0. A missing input file or an output path that cannot be opened
  // gives exactly 0.
  EXPECT_GT(dict->FileSegment("in.txt", "out.txt"), 0.0f);
  // Every unit is followed by a tab, the last one too, and a line end is written although the
  // input has none.
  EXPECT_EQ(Slurp("out.txt"), G("中国\t人民\t") + "\n");
  EXPECT_EQ(dict->FileSegment("missing.txt", "out2.txt"), 0.0f);
  EXPECT_EQ(dict->FileSegment("in.txt", "no/such/dir/out.txt"), 0.0f);
}

TEST(PDATScan, Counting) {
  CPDAT dict(0);
  std::vector<std::string> terms = {"ab", "abc", "ab"};
  // The result is the number of different terms, here 2 for three entries. "abc" stays in the list
  // below although it contains "ab", because "ab" has fewer than 4 bytes.
  EXPECT_EQ(dict.WordFreq(terms), 2u);
  EXPECT_STREQ(dict.GetTopWords(-1), "ab/2#abc/1#");

  CPDAT twice(0);
  std::vector<std::string> first = {"x", "y", "x"};
  std::vector<std::string> second = {"y", "z"};
  twice.WordFreq(first);
  // 3 counts x, y and z: x does not occur in the second list, but it is still a known term.
  EXPECT_EQ(twice.WordFreq(second), 3u);
  // The second call counts from 0; the first call's terms stay with count 0.
  std::map<std::string, int> counts;
  for (const auto& t : twice.GetTopWordVector()) counts[t.word] = t.freq;
  EXPECT_EQ(counts, (std::map<std::string, int>{{"x", 0}, {"y", 1}, {"z", 1}}));

  // A term of 5 bytes or more containing an earlier term of 4 bytes or more is left out, but
  // still counts toward the number examined.
  CPDAT nested(0);
  std::vector<std::string> list = {G("中国"), G("中国"), G("中国"), G("中国人"), G("中国人"), G("美国人"), "abcd", "abcde"};
  nested.WordFreq(list);
  EXPECT_EQ(std::string(nested.GetTopWords(-1)), G("中国") + "/3#" + G("美国人") + "/1#abcd/1#");
  // The limit of 2 covers 中国 and 中国人. The second is left out because it contains the first, so one
  // entry remains.
  EXPECT_EQ(std::string(nested.GetTopWords(2)), G("中国") + "/3#");
  // A match must start at a character boundary: "\xB9\xFA\xC8" inside a word is no term.
  CPDAT aligned(0);
  // 国人 comes twice and ranks first. The other two contain it, once after a two-byte character and
  // once after the single byte x, which makes 5 bytes and so just long enough to be left out.
  std::vector<std::string> odd = {"\xB9\xFA\xC8\xCB", "\xB9\xFA\xC8\xCB", "\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1",
                                  "x\xB9\xFA\xC8\xCB"};
  aligned.WordFreq(odd);
  EXPECT_EQ(std::string(aligned.GetTopWords(-1)), "\xB9\xFA\xC8\xCB/2#");
}

// Every scan against the naive reference over random dictionaries and texts.
TEST(PDATScan, DifferentialAgainstNaiveReference) {
  for (int mode = 0; mode < 2; ++mode) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      // Multiplying by 13 keeps the seeds of the two modes apart, so each of the twelve rounds
      // gets its own words and texts.
      Random random(seed * 13 + mode);
      std::vector<std::string> list;
      for (int k = 0; k < 40; ++k) list.push_back(random.Make(random.wordPieces, 1, 4));
      std::vector<std::string> distinct;
      std::set<std::vector<int>> seen;
      for (const std::string& w : list) {
        std::vector<int> seq;
        for (const Ch& c : Chars(w, mode)) seq.push_back(c.code);
        // Repeats are judged by character codes and not by bytes, since "A" and "a" are one word
        // in mode 0. Both sides get the list without repeats, so their handles agree.
        if (seen.insert(seq).second) distinct.push_back(w);
      }
      std::unique_ptr<CPDAT> dict(Build(mode, distinct));
      const Reference ref(mode, distinct);
      // Words holding a blank, for the white-space folding of GetMaxWord.
      std::unique_ptr<CPDAT> spaced(Build(mode, {"a b", "a b1", G("中 国"), "1", "a"}));
      const Reference spacedRef(mode, {"a b", "a b1", G("中 国"), "1", "a"});
      for (int t = 0; t < 300; ++t) {
        const std::string text = random.Make(random.textPieces, 0, 24);
        SCOPED_TRACE("mode " + std::to_string(mode) + " seed " + std::to_string(seed) + " text [" + text + "]");
        for (int limit : {-1, 3, 6}) {
          std::vector<int> ids;
          std::vector<int> refIds;
          // Alternates between texts, so both forms of the handle list are compared.
          const bool store = t % 2 == 0;
          ASSERT_EQ(Segment(*dict, text, limit, &ids, store), RefSegment(ref, text, limit, refIds, store));
          ASSERT_EQ(ids, refIds);
        }
        for (int scanMode : {0, 1, 2}) ASSERT_EQ(Positions(*dict, text, scanMode), RefPositions(ref, text, scanMode));
        ASSERT_EQ(std::string(dict->MMFullScan(text.c_str())), RefFullScan(ref, text));

        // Prefix scans at every character start.
        const std::vector<Ch> chars = Chars(text, mode);
        for (const Ch& c : chars) {
          const std::string rest = text.substr(c.start);
          const std::vector<Ch> restChars = Chars(rest, mode);
          std::vector<std::pair<unsigned, unsigned>> expected;
          for (const auto& [seq, handle] : ref.words) {
            // Longer words are skipped first; otherwise the comparison would read past the end of
            // the rest.
            if (seq.size() > restChars.size()) continue;
            bool prefix = true;
            for (size_t k = 0; k < seq.size(); ++k) prefix = prefix && restChars[k].code == seq[k];
            const Ch& last = restChars[seq.size() - 1];
            if (prefix) expected.push_back({static_cast<unsigned>(handle), static_cast<unsigned>(last.start + last.len)});
          }
          // The map yields the words in the order of their codes, while GetWords reports them by
          // growing length. Different words that begin the same text have different lengths, so
          // there are no ties.
          std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.second < b.second; });
          int longest = -1;
          ASSERT_EQ(Words(*dict, rest, 0, &longest), expected);
          ASSERT_EQ(longest, expected.empty() ? 0 : static_cast<int>(expected.back().second));

          // GetMaxWord: white-space runs read as one blank.
          std::vector<std::pair<int, size_t>> folded;  // (code, end of its first character)
          for (const Ch& r : restChars) {
            const bool blank = r.code == ' ' || r.code == '\t' || r.code == '\r' || r.code == '\n';
            // The later characters of a white-space run are dropped, but those behind it keep
            // their true ends. For "a \t b" the letter b ends at 5, so the word "a b" has a length
            // of 5 bytes in the text.
            if (blank && !folded.empty() && folded.back().first == ' ') continue;
            folded.push_back({blank ? ' ' : r.code, r.start + r.len});
          }
          int refLength = 0;
          int refHandle = -1;
          bool refBlank = false;
          for (const auto& [seq, handle] : spacedRef.words) {
            if (seq.size() > folded.size()) continue;
            bool prefix = true;
            for (size_t k = 0; k < seq.size(); ++k) prefix = prefix && folded[k].first == seq[k];
            // Keeps the longest match. The blank flag comes from the word that won and not from
            // the text, so white space behind a match does not set it.
            if (prefix && static_cast<int>(folded[seq.size() - 1].second) > refLength) {
              refLength = static_cast<int>(folded[seq.size() - 1].second);
              refHandle = handle;
              refBlank = std::find(seq.begin(), seq.end(), ' ') != seq.end();
            }
          }
          int handle = 0;
          bool blank = false;
          ASSERT_EQ(spaced->GetMaxWord(rest.c_str(), &handle, &blank), refLength) << rest;
          ASSERT_EQ(handle, refHandle) << rest;
          ASSERT_EQ(blank, refBlank) << rest;
        }
      }
    }
  }
}

// One compiled dictionary scanned by many threads at once, with caller-owned buffers.
TEST(PDATScanConcurrency, SharedDictionaryManyReaders) {
  Random random(77);
  std::vector<std::string> list;
  for (int k = 0; k < 400; ++k) list.push_back(random.Make(random.wordPieces, 1, 4));
  std::unique_ptr<CPDAT> dict(Build(0, list));
  std::vector<std::string> texts;
  for (int k = 0; k < 60; ++k) texts.push_back(random.Make(random.textPieces, 0, 30));

  // Joins the results of all the scans into one string, so that comparing two strings covers
  // everything. It starts at every byte, also in the middle of a two-byte character, and uses no
  // buffers shared between threads.
  auto scanAll = [&](const std::string& text) {
    std::string out = Segment(*dict, text, -1) + "|" + Positions(*dict, text, 1) + "|" + Positions(*dict, text, 2);
    for (size_t i = 0; i < text.size(); ++i) {
      int handle = -1;
      out += std::to_string(dict->GetMaxWord(text.c_str() + i, &handle, nullptr)) + "," + std::to_string(handle);
      out += std::to_string(Words(*dict, text.substr(i), 0).size()) + ";";
      out += std::to_string(dict->Find(text.c_str() + i));
    }
    return out;
  };
  std::vector<std::string> expected;
  // The expected strings come from the same dictionary before any thread starts. The test is about
  // agreement between readers; the comparison with the reference is made elsewhere.
  for (const std::string& t : texts) expected.push_back(scanAll(t));

  std::atomic<int> mismatches{0};
  // Holds the threads back until all of them exist. Without it the first ones could finish before
  // the last are created, and the scans would hardly overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < 3; ++round) {
        for (size_t k = 0; k < texts.size(); ++k) {
          // Thread t begins at text 7 * t, so different texts are scanned at the same time, yet
          // each thread still goes through all 60.
          const size_t at = (k + static_cast<size_t>(t) * 7) % texts.size();
          if (scanAll(texts[at]) != expected[at]) ++mismatches;
        }
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Checks the two building blocks of the scans directly: the boundary test with an exclusive end,
// and the reading of one character. In the case with GBK bytes the literal is split because "ab"
// would otherwise be read as part of the hex escape.
TEST(PDATScan, HitBoundaries) {
  struct Case {
    const char* text;
    int start;
    int end;
    bool valid;
  } cases[] = {
      {"xaby", 1, 3, false},  // starts and ends inside a word
      {"x ab y", 2, 4, true},
      {"1ab2", 1, 3, true},   // a letter beside a digit is a boundary
      {"12ab", 1, 2, false},  // ends between two digits
      {"ab", 0, 2, true},
      {"\xD6\xD0" "ab", 2, 4, true},  // GBK bytes are neither letters nor digits
      {"abc", 0, 2, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CPDAT::IsValidString(c.text, c.start, c.end, static_cast<int>(std::strlen(c.text))), c.valid) << c.text;
  }
  CPDAT gbk(0);
  CPDAT bytes(1);
  int len = 0;
  // Two bytes form one code, 0xD6 * 256 + 0xD0, and the length tells the caller how far to move
  // on. Mode 1 below reads the same bytes one at a time.
  EXPECT_EQ(gbk.GetCharCode("\xD6\xD0", 0, 2, &len), 0xD6D0);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(gbk.GetCharCode("a\xD6", 1, 2, &len), 0xD6);  // a lone lead byte at the end
  EXPECT_EQ(len, 1);
  EXPECT_EQ(gbk.GetCharCode("Q", 0, 1, &len), 'q');
  EXPECT_EQ(bytes.GetCharCode("\xD6\xD0", 0, 2, &len), 0xD6);
  CPDAT folding(2);
  // Two delimiters of two bytes and a blank make a run of 5 bytes that mode 2 reads as the single
  // code 9; the x behind it is not part of it.
  EXPECT_EQ(folding.GetCharCode(G("，、 x").c_str(), 0, 6, &len), 9);  // one delimiter run
  EXPECT_EQ(len, 5);
}
