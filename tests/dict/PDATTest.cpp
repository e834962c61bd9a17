// The double-array dictionary: building, compiling, lookups, .pdat files and text forms.
#include "dict/PDAT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "base/Globals.h"
#include "TestUtil.h"

using testutil::G;
using testutil::Slurp;
using testutil::WriteFile;

namespace {

// The charset is 65536 ids of 4 bytes, 262144 bytes in all; the lower bound follows at 262144 and
// the item count at 262148, so the first cell starts at 262152.
constexpr size_t kHeader = 262144 + 8;  // charset, lower bound, item count

// Reads four bytes, lowest first, whatever the byte order of the machine. The cast to unsigned
// char keeps bytes from 0x80 up from sign-extending into the bits already gathered. The caller
// must make sure that at + 3 lies inside the string.
int32_t Int32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
  return static_cast<int32_t>(v);
}

// Counterpart of Int32At: it overwrites four bytes in place and never grows the string. Going
// through uint32_t makes the shifts well defined for negative values, so -1 becomes four 0xFF
// bytes.
void SetInt32At(std::string& bytes, size_t at, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
}

// A cell takes 12 bytes and comes back as base, check and handle, in that order. Only indexes from
// 0 to the lower bound exist in the file.
std::array<int32_t, 3> CellAt(const std::string& file, int index) {
  const size_t at = kHeader + 12 * static_cast<size_t>(index);
  return {Int32At(file, at), Int32At(file, at + 4), Int32At(file, at + 8)};
}

// A failed save is recorded but does not stop the caller. Calls that keep the default name
// overwrite the same file, so the bytes are returned as a copy rather than left to be read later.
std::string SavedBytes(const CPDAT& dict, const std::string& name = "saved.pdat") {
  EXPECT_TRUE(dict.Save(name.c_str()));
  return Slurp(name);
}

// A newline at the end of the text adds no empty last line, and an empty text gives no lines, so
// the result can be compared directly with a list of words.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---- An independent model of the character codes of each mode ----

bool Delim2(int code) {
  // Each value is lead byte * 256 + trail byte in GBK; the full-width comma, bytes A3 AC, is
  // 0xA3AC.
  static const std::set<int> set = {0xA3DC, 0xA3FC, 0xA3AC, 0xA3AE, 0xA1A3, 0xA1A2, 0xA3AD, 0xA1AA, 0xAAA4};
  return set.count(code) > 0;
}
// strchr also finds the terminating zero of its string, so a zero byte would count as a delimiter
// without the second test.
bool Delim1(unsigned char c) { return std::strchr(" \t\r\n,/_", c) != nullptr && c != 0; }

// The codes a word is stored under (code 9 dropped), from the mode's rules.
std::vector<int> StoredCodes(const std::string& word, int mode) {
  // "AB" gives 97, 98 in modes 0 and 2 but 65, 66 in mode 1, which takes each byte as it stands. A
  // tab is itself code 9 and is therefore dropped in every mode. A word may end up with no codes
  // at all.
  std::vector<int> codes;
  for (size_t i = 0; i < word.size();) {
    const auto c = static_cast<unsigned char>(word[i]);
    // Two bytes are taken as one character before any single-byte rule is tried, so a trail byte
    // such as 0x5F is never mistaken for "_" or folded as a letter. A high byte at the very end
    // has no partner and falls through to the single-byte branch.
    if (mode != 1 && c >= 0x80 && i + 1 < word.size()) {
      int code = c * 256 + static_cast<unsigned char>(word[i + 1]);
      i += 2;
      // Mode 2 folds full-width forms onto their ASCII ones, and both letter cases onto lower
      // case: 0xA3C2 is 'a' + 1 = 'b', and so is 0xA3E2. Delimiters become 9, which is dropped
      // below.
      if (mode == 2) {
        if (code == 0xA3A8 || code == 0xA1BE) code = '(';
        else if (code == 0xA3A9 || code == 0xA1BF) code = ')';
        else if (code == 0xA1B0 || code == 0xA1B1 || code == 0xA1AE || code == 0xA3A7) code = '"';
        else if (code >= 0xA3B0 && code <= 0xA3B9) code = '0' + code - 0xA3B0;
        else if (code >= 0xA3C1 && code <= 0xA3DA) code = 'a' + code - 0xA3C1;
        else if (code >= 0xA3E1 && code <= 0xA3FA) code = 'a' + code - 0xA3E1;
        else if (Delim2(code)) code = 9;
      }
      if (code != 9) codes.push_back(code);
      continue;
    }
    int code = c;
    ++i;
    if (mode != 1 && c >= 'A' && c <= 'Z') code = c + 32;
    if (mode == 2 && Delim1(c)) code = 9;
    if (code != 9) codes.push_back(code);
  }
  return codes;
}

// Turns codes back into bytes, high byte first for codes above 255. Folding is not undone: "AB"
// passed through StoredCodes in mode 0 comes back as "ab", which makes the result usable as a key
// for equal words.
std::string CodesToText(const std::vector<int>& codes) {
  std::string text;
  for (int code : codes) {
    if (code > 255) text += static_cast<char>(code / 256);
    text += static_cast<char>(code % 256);
  }
  return text;
}

// ---- The compile rules, written out plainly (list scans, linear first fit) ----

std::string NaiveCompile(const std::vector<std::string>& words, int mode) {
  // One trie node. A handle of -1 means that no word ends here; kids holds indexes into nodes, in
  // order of first appearance, and that order later decides ties between nodes.
  struct Node {
    int code = 0;
    int handle = -1;
    std::vector<int> kids;
    int cell = 0;
  };
  std::vector<Node> nodes(1);
  std::map<int, int> freq;
  unsigned count = 0;
  for (const std::string& word : words) {
    const std::vector<int> codes = StoredCodes(word, mode);
    // A word that folds to nothing takes no handle and adds nothing to the frequencies.
    if (codes.empty()) continue;
    int at = 0;
    for (int code : codes) {
      // Every occurrence counts, also those of a repeated word, so duplicates can change the ids
      // although they add no node.
      ++freq[code];
      int next = -1;
      for (int kid : nodes[at].kids) {
        if (nodes[kid].code == code) next = kid;
      }
      if (next < 0) {
        next = static_cast<int>(nodes.size());
        // push_back may move the whole vector, which is why the parent is reached again as
        // nodes[at] afterwards and no reference to it is held across this line.
        nodes.push_back({code, -1, {}, 0});
        nodes[at].kids.push_back(next);
      }
      at = next;
    }
    // Only the first occurrence takes a number from count; a later duplicate finds the handle set
    // and leaves both alone.
    if (nodes[at].handle < 0) nodes[at].handle = static_cast<int>(count++);
  }
  // Negating the frequency lets a plain ascending sort put the most frequent character first and
  // break ties by the smaller code. For "ab" and "a" the pairs are (-2, 97) and (-1, 98), so a
  // gets id 0 and b gets id 1.
  std::vector<std::pair<int, int>> order;  // (-freq, code)
  for (auto& [code, f] : freq) order.push_back({-f, code});
  std::sort(order.begin(), order.end());
  std::vector<int32_t> charset(65536, -1);
  for (size_t id = 0; id < order.size(); ++id) charset[order[id].second] = static_cast<int32_t>(id);

  // One free cell exists from the start, so a dictionary without words still writes cell 0 with
  // lower bound 0.
  std::vector<std::array<int32_t, 3>> cells(1, {-1, -1, -1});
  int lowerBound = 0;
  // Grows the table on demand and raises lowerBound to the highest index touched. The returned
  // reference is used at once and not kept, because the next call may resize the vector.
  auto cell = [&](int index) -> std::array<int32_t, 3>& {
    if (index >= static_cast<int>(cells.size())) cells.resize(index + 1, {-1, -1, -1});
    lowerBound = std::max(lowerBound, index);
    return cells[index];
  };
  // A cell is free only while base and check are both -1. The handle plays no part, and indexes
  // past the end count as free because the table can grow.
  auto unused = [&](int index) {
    return index >= static_cast<int>(cells.size()) || (cells[index][0] == -1 && cells[index][1] == -1);
  };
  std::vector<int> list;
  // First-level cells sit directly at the id of their character. All of them are claimed before
  // the first base search, otherwise children of other nodes could land on them.
  for (int kid : nodes[0].kids) {
    Node& n = nodes[kid];
    n.cell = charset[n.code];
    // The check of -2 marks a first-level cell and also makes it count as taken while its base is
    // still -1.
    cell(n.cell)[1] = -2;
    // A leaf stores minus its own index as base. For cell 0 that is 0, for cell 1 it is -1.
    if (n.kids.empty()) cell(n.cell) = {-n.cell, -2, n.handle};
    list.push_back(kid);
  }
  for (;;) {
    // Leaves already have their final cell contents, so they leave the list here; the loop ends
    // once no node with children waits for a base.
    list.erase(std::remove_if(list.begin(), list.end(), [&](int k) { return nodes[k].kids.empty(); }), list.end());
    if (list.empty()) break;
    // The node with the most children is placed first. The strict comparison lets the earliest one
    // win a tie, and since the result is compared byte for byte, that tie rule is part of the
    // expected layout.
    size_t pick = 0;
    for (size_t k = 1; k < list.size(); ++k) {
      if (nodes[list[k]].kids.size() > nodes[list[pick]].kids.size()) pick = k;
    }
    Node& n = nodes[list[pick]];
    int base = 1;
    for (;; ++base) {
      // A word that also has children stores -base, and -base equal to minus its own index is the
      // mark of a leaf. The one base that would confuse the two is skipped: a node in cell 1
      // starts at base 2.
      if (n.handle >= 0 && base == n.cell) continue;
      bool fits = true;
      // All children must fit at the same base, each at base plus its character id. The search
      // ends because every index past the table is free.
      for (int kid : n.kids) fits = fits && unused(base + charset[nodes[kid].code]);
      if (fits) break;
    }
    // The sign of the base tells whether a word ends here: negative with a handle, positive
    // without one.
    if (n.handle >= 0) {
      cell(n.cell)[0] = -base;
      cell(n.cell)[2] = n.handle;
    } else {
      cell(n.cell)[0] = base;
    }
    for (int kid : n.kids) {
      Node& k = nodes[kid];
      k.cell = base + charset[k.code];
      // The check of a child is the cell index of its parent, which lets a reader confirm a step
      // down and walk back up to the first level.
      cell(k.cell)[1] = n.cell;
      if (k.kids.empty()) {
        cell(k.cell)[0] = -k.cell;
        cell(k.cell)[2] = k.handle;
      }
    }
    const std::vector<int> kids = n.kids;
    n.kids.clear();
    // The first child takes the place of its parent in the list and the others go to the end.
    // Changing this order would change which node wins later ties, and so the cell positions. The
    // copy made before the clear is what keeps the children available here.
    list[pick] = kids[0];
    list.insert(list.end(), kids.begin() + 1, kids.end());
  }
  std::string out;
  auto put = [&](int32_t v) {
    for (int k = 0; k < 4; ++k) out += static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
  };
  for (int32_t id : charset) put(id);
  put(lowerBound);
  put(static_cast<int32_t>(count));
  // The lower bound is the last index, not the number of cells, so lowerBound + 1 cells are
  // written. The mode comes after them as the last four bytes.
  for (int i = 0; i <= lowerBound; ++i) {
    const auto& c = i < static_cast<int>(cells.size()) ? cells[i] : std::array<int32_t, 3>{-1, -1, -1};
    put(c[0]);
    put(c[1]);
    put(c[2]);
  }
  put(mode);
  return out;
}

// ---- Random words ----

struct WordMaker {
  // The generator is advanced by each Word call, so a seed fixes the whole sequence of words and a
  // failing run can be repeated.
  std::mt19937 rng;
  std::vector<std::string> pieces;

  WordMaker(unsigned seed, int mode) : rng(seed) {
    // A small alphabet, so that words share prefixes and the table gets real fan-outs.
    for (const char* c : {"中", "国", "人", "民", "大", "学", "生", "活", "北", "京"}) pieces.push_back(G(c));
    for (const char* c : {"a", "b", "c", "A", "B", "7", "-", "."}) pieces.push_back(c);
    pieces.push_back("\xB0\x5F");  // a GBK character whose trail byte is "_"
    if (mode == 2) {
      for (const char* c : {"Ａ", "ｂ", "３", "（", "）", "，", "、"}) pieces.push_back(G(c));
      pieces.push_back("_");
      pieces.push_back(",");
    }
  }
  // Joins one to six pieces. In mode 2 all of them may be delimiters, which gives a word without
  // any stored code.
  std::string Word() {
    std::uniform_int_distribution<int> length(1, 6);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string word;
    for (int n = length(rng); n > 0; --n) word += pieces[pick(rng)];
    return word;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(PDAT, TwoWordsGiveTheDocumentedCells) {
  CPDAT dict(0);
  EXPECT_EQ(dict.AddWord("ab"), 0);
  EXPECT_EQ(dict.AddWord("a"), 1);
  ASSERT_TRUE(dict.AddWordComplete());
  const std::string file = SavedBytes(dict);
  // a occurs twice, b once: ids 0 and 1. "a" ends a word and has a child, so its base skips its
  // own index 0 and is 1; b sits at 1 + 1 with -base equal to its own index.
  EXPECT_EQ(Int32At(file, 'a' * 4), 0);
  EXPECT_EQ(Int32At(file, 'b' * 4), 1);
  EXPECT_EQ(dict.GetLowerBound(), 2);
  // A lower bound of 2 means three cells, the unused cell 1 included, followed by four bytes for
  // the mode.
  EXPECT_EQ(file.size(), kHeader + 12 * 3 + 4);
  EXPECT_EQ(CellAt(file, 0), (std::array<int32_t, 3>{-1, -2, 1}));
  EXPECT_EQ(CellAt(file, 1), (std::array<int32_t, 3>{-1, -1, -1}));
  // Here -2 is the leaf mark of cell 2, the check 0 points back to the cell of "a", and the last 0
  // is the handle of "ab".
  EXPECT_EQ(CellAt(file, 2), (std::array<int32_t, 3>{-2, 0, 0}));
}

TEST(PDAT, DocumentedLookups) {
  CPDAT m0(0);
  m0.AddWord("ab");
  m0.AddWord("a");
  m0.AddWordComplete();

  CPDAT spaced(0);
  spaced.AddWord("new york");
  spaced.AddWordComplete();

  CPDAT m2(2);
  EXPECT_EQ(m2.AddWord(G("ＡＢ，").c_str()), 0);
  m2.AddWord(G("（ｘ）").c_str());
  m2.AddWordComplete();

  // Each row points to its dictionary, so the dictionaries above must stay alive until the loop
  // has run. The rows with "new york" show that a run of spaces, tabs or line ends matches one
  // stored space, while a missing space does not match.
  struct Case {
    const CPDAT* dict;
    std::string text;
    int handle;
  } cases[] = {
      {&m0, "AB", 0},
      {&m0, "ab", 0},
      {&m0, "a", 1},
      {&m0, "A", 1},
      {&m0, "b", -1},
      {&m0, "", -1},
      {&m0, "abc", -1},
      {&m0, "\"ab\"", 0},            // quotes stripped
      {&m0, "\xEF\xBB\xBF" "ab", 0},  // byte-order mark skipped
      {&m0, "\xEF\xBB\xBF\"a\"", 1},
      {&m0, "\"", -1},
      {&spaced, "new york", 0},
      {&spaced, "new  york", 0},
      {&spaced, "new\tyork", 0},
      {&spaced, "new\r\n york", 0},
      {&spaced, "newyork", -1},
      {&m2, "ab", 0},  // full-width capitals folded, the trailing comma dropped
      {&m2, G("ａＢ"), 0},
      {&m2, "(x)", 1},
      {&m2, G("（Ｘ）"), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.dict->Find(c.text.c_str()), c.handle) << c.text;
  EXPECT_EQ(m0.Find(nullptr), -1);
  // The length limits the lookup to the first two bytes, so "ab" is found although the whole text
  // is no word.
  EXPECT_EQ(m0.Find("abab", 2), 0);
}

TEST(PDAT, DuplicatesKeepTheFirstHandle) {
  CPDAT dict(0);
  EXPECT_EQ(dict.AddWord("word"), 0);
  EXPECT_EQ(dict.AddWord("other"), 1);
  EXPECT_EQ(dict.AddWord("WORD"), 0);
  EXPECT_EQ(dict.GetItemCount(), 2u);
  // FindWord already answers before AddWordComplete, from the words added so far, and it folds
  // case like AddWord. "wor" is a path on the way to "word", but no word ends there.
  EXPECT_EQ(dict.FindWord("Word"), 0);
  EXPECT_EQ(dict.FindWord("wor"), -1);
  EXPECT_EQ(dict.AddWord("given", 42), 42);   // an int second argument is a handle
  EXPECT_EQ(dict.AddWord("x", -5, false), -1);  // negative handles are no handles
  // With a bool as second argument the value is the counting flag and not a handle. Both texts
  // hold nothing to store, since a lone tab is code 9, so no handle is used up.
  EXPECT_EQ(dict.AddWord("", false), -1);
  EXPECT_EQ(dict.AddWord("\t", false), -1);
  dict.AddWordComplete();
  EXPECT_EQ(dict.AddWord("late"), -1);  // compiled: no build tree until AddWordInit
}

TEST(PDAT, OneCharacterWordsByTextAndCode) {
  CPDAT dict(0);
  dict.AddWord("a");
  dict.AddWord("b");
  dict.AddWordComplete();
  EXPECT_EQ(dict.Find("a"), 0);
  EXPECT_EQ(dict.Find("b"), 1);
  // The integer form looks up a one-character word by its character code. The codes -1 and 65536
  // lie just outside the 65536 entries of the charset and must give -1.
  EXPECT_EQ(dict.Find(97), 0);
  EXPECT_EQ(dict.Find(98), 1);
  EXPECT_EQ(dict.Find(99), -1);
  EXPECT_EQ(dict.Find(-1), -1);
  EXPECT_EQ(dict.Find(65536), -1);
  const std::string file = SavedBytes(dict);
  // a and b occur once each, so the smaller code gets id 0. Both are leaves on the first level:
  // cell 0 holds base -0 = 0, and cell 1 holds base -1.
  EXPECT_EQ(CellAt(file, 0), (std::array<int32_t, 3>{0, -2, 0}));
  EXPECT_EQ(CellAt(file, dict.GetLowerBound()), (std::array<int32_t, 3>{-1, -2, 1}));
  EXPECT_FALSE(dict.IsEmpty());

  CPDAT single(0);
  single.AddWord(G("中").c_str());
  single.AddWordComplete();
  // An empty dictionary has lower bound 0 as well, so the bound alone cannot tell the two apart.
  EXPECT_EQ(single.GetLowerBound(), 0);
  EXPECT_FALSE(single.IsEmpty());  // one word in cell 0 is not an empty dictionary
  EXPECT_EQ(single.Find(0xD6D0), 0);
  single.SetEmpty();
  EXPECT_TRUE(single.IsEmpty());
  EXPECT_EQ(single.Find(G("中").c_str()), -1);
  EXPECT_EQ(single.GetItemCount(), 0u);
}

// The last character of each word of two or more characters, as the dictionary's character id:
// the same character gives the same id, one-character words and missing handles -1.
TEST(PDAT, LastCharIdsOfTheWords) {
  CPDAT dict(0);
  // The result is indexed by handle, and the handles follow this order: ab is 0, a is 1, cb is 2,
  // ba is 3 and abc is 4.
  const char* const words[] = {"ab", "a", "cb", "ba", "abc"};
  for (const char* w : words) dict.AddWord(w);
  ASSERT_TRUE(dict.AddWordComplete());
  const std::vector<int> ids = dict.LastCharIds();
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_GE(ids[0], 0);
  EXPECT_EQ(ids[1], -1);
  EXPECT_EQ(ids[2], ids[0]);  // cb, ab
  EXPECT_GE(ids[3], 0);
  EXPECT_NE(ids[3], ids[0]);  // ba
  EXPECT_GE(ids[4], 0);
  EXPECT_NE(ids[4], ids[0]);  // abc
  EXPECT_NE(ids[4], ids[3]);
  // A loaded dictionary answers the same.
  ASSERT_TRUE(dict.Save("lastchars.pdat"));
  CPDAT loaded(0);
  ASSERT_TRUE(loaded.Load("lastchars.pdat"));
  EXPECT_EQ(loaded.LastCharIds(), ids);
  CPDAT empty(0);
  EXPECT_TRUE(empty.LastCharIds().empty());
}

TEST(PDAT, EmptyDictionary) {
  CPDAT dict(1);
  ASSERT_TRUE(dict.AddWordComplete());
  EXPECT_TRUE(dict.IsEmpty());
  EXPECT_EQ(dict.Find("a"), -1);
  EXPECT_EQ(dict.Find(97), -1);
  const std::string file = SavedBytes(dict, "empty.pdat");
  // The bytes are the header, a single free cell and the mode.
  ASSERT_EQ(file.size(), kHeader + 12 + 4);
  EXPECT_EQ(CellAt(file, 0), (std::array<int32_t, 3>{-1, -1, -1}));
  EXPECT_EQ(Int32At(file, kHeader + 12), 1);  // the mode

  CPDAT loaded(0);
  ASSERT_TRUE(loaded.Load("empty.pdat"));
  EXPECT_TRUE(loaded.IsEmpty());
  EXPECT_EQ(loaded.GetMode(), 1);
  EXPECT_EQ(loaded.GetItemCount(), 0u);
  EXPECT_EQ(loaded.Find("a"), -1);
  ASSERT_TRUE(loaded.Export("empty.txt"));
  EXPECT_EQ(Slurp("empty.txt"), "");
  // Starts at 7 so that the check for -1 proves GetMaxWord writes the handle even when nothing
  // matches.
  int handle = 7;
  EXPECT_EQ(loaded.GetMaxWord("abc", &handle, nullptr), 0);
  EXPECT_EQ(handle, -1);
  EXPECT_STREQ(loaded.MMSegment("ab", -1, '#'), "ab#");
}

TEST(PDAT, CompiledTableFollowsTheCompileRules) {
  for (int mode = 0; mode < 3; ++mode) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      WordMaker maker(seed * 31 + mode, mode);
      std::vector<std::string> words;
      // The four seeds give 60, 240, 540 and 960 words, from sparse tables to crowded ones with
      // many duplicates and shared prefixes.
      for (int k = 0; k < 60 * static_cast<int>(seed * seed); ++k) words.push_back(maker.Word());
      CPDAT dict(mode);
      for (const std::string& w : words) dict.AddWord(w.c_str());
      dict.AddWordComplete();
      // Comparing whole files checks ids, cell positions, lower bound, item count and mode at
      // once, so any change to a tie rule shows up here.
      EXPECT_EQ(SavedBytes(dict), NaiveCompile(words, mode)) << "mode " << mode << " seed " << seed;
    }
  }
}

// Random GBK and ASCII words against a std::map of their folded forms, in every mode.
TEST(PDAT, PropertyAgainstMapOracle) {
  for (int mode = 0; mode < 3; ++mode) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " seed " + std::to_string(seed));
      WordMaker maker(seed * 7 + mode, mode);
      std::map<std::string, int> oracle;  // folded form -> handle
      CPDAT dict(mode);
      for (int k = 0; k < 1500; ++k) {
        const std::string word = maker.Word();
        const std::string key = CodesToText(StoredCodes(word, mode));
        int expected = -1;
        // The size is read before the insertion, so a new key gets the next free handle: 0, then 1
        // and so on. For a known key emplace inserts nothing and returns the entry with its first
        // handle.
        if (!key.empty()) expected = oracle.emplace(key, static_cast<int>(oracle.size())).first->second;
        ASSERT_EQ(dict.AddWord(word.c_str()), expected) << word;
      }
      dict.AddWordComplete();
      ASSERT_EQ(dict.GetItemCount(), oracle.size());

      // Run once on the compiled dictionary and once on the loaded one. A failed ASSERT inside
      // returns from the lambda only, and the rest of the test goes on.
      auto lookups = [&](const CPDAT& d) {
        for (const auto& [key, handle] : oracle) {
          // Keys made of folded characters are looked up by their stored form; quotes around a
          // whole key would be stripped by the lookup.
          if (key.size() > 1 && key.front() == '"' && key.back() == '"') continue;
          ASSERT_EQ(d.Find(key.c_str()), handle) << key;
        }
        // Another seed over the same pieces gives words that partly hit and partly miss, so wrong
        // matches are caught as well as lost words.
        WordMaker probes(seed + 1000, mode);
        for (int k = 0; k < 1500; ++k) {
          const std::string probe = probes.Word();
          const std::vector<int> codes = StoredCodes(probe, mode);
          // StoredCodes in mode 1 counts bytes, so in mode 2 the probes that remain consist of
          // single-byte characters only: 中a has 2 codes against 3 bytes and is passed over.
          if (codes.size() != StoredCodes(probe, 1).size() && mode == 2) continue;  // holds delimiters
          const std::string key = CodesToText(codes);
          if (key.size() > 1 && key.front() == '"' && key.back() == '"') continue;
          auto it = oracle.find(key);
          ASSERT_EQ(d.Find(probe.c_str()), it == oracle.end() ? -1 : it->second) << probe;
        }
      };
      lookups(dict);

      ASSERT_TRUE(dict.Save("prop.pdat"));
      CPDAT loaded((mode + 1) % 3);  // the stored mode wins over the constructor's
      ASSERT_TRUE(loaded.Load("prop.pdat"));
      EXPECT_EQ(loaded.GetMode(), mode);
      EXPECT_EQ(loaded.GetItemCount(), oracle.size());
      lookups(loaded);
      ASSERT_TRUE(loaded.Save("again.pdat"));
      EXPECT_EQ(Slurp("again.pdat"), Slurp("prop.pdat"));

      ASSERT_TRUE(loaded.Export("prop.txt"));
      // Export writes in cell order while the map is sorted by key, so the lines are sorted first.
      // Comparing complete lists also reveals a word written twice.
      std::vector<std::string> exported = Lines(Slurp("prop.txt"));
      std::sort(exported.begin(), exported.end());
      std::vector<std::string> keys;
      for (const auto& entry : oracle) keys.push_back(entry.first);
      EXPECT_EQ(exported, keys);
    }
  }
}

TEST(PDAT, ModeTwoKeepsGbkTrailUnderscore) {
  CPDAT dict(2);
  const std::string word = "ab\xB0\x5F";  // ends in a character whose trail byte is "_"
  EXPECT_EQ(dict.AddWord(word.c_str()), 0);
  EXPECT_EQ(dict.AddWord((word + "_,").c_str()), 0);  // real trailing delimiters are dropped
  dict.AddWordComplete();
  EXPECT_EQ(dict.Find(word.c_str()), 0);
  // A lone lead byte must not match the two-byte character that starts with it.
  EXPECT_EQ(dict.Find("ab\xB0"), -1);
  ASSERT_TRUE(dict.Export("m2.txt"));
  EXPECT_EQ(Slurp("m2.txt"), word + "\n");
}

TEST(PDAT, SaveAndLoadAcrossModes) {
  CPDAT dict(0);
  for (const char* w : {"Apple", "apple pie", "zoo"}) dict.AddWord(w);
  dict.AddWord(G("北京大学").c_str());
  dict.AddWordComplete();
  ASSERT_TRUE(dict.Save("m0.pdat"));
  CPDAT loaded(1);
  ASSERT_TRUE(loaded.Load("m0.pdat"));
  EXPECT_EQ(loaded.GetMode(), 0);
  // "app" and 北京 are only beginnings of stored words, so both dictionaries must answer -1 for
  // them.
  for (const std::string& w : {std::string("APPLE"), std::string("apple  pie"), std::string("zoo"), G("北京大学"),
                               G("北京"), std::string("app")}) {
    EXPECT_EQ(loaded.Find(w.c_str()), dict.Find(w.c_str())) << w;
  }
  // A successful load leaves the file-name line as the last-error text.
  EXPECT_EQ(GetLastErrorMessage(), "GetAnsiFilename m0.pdat");
  // Export of a loaded dictionary: every word once, in cell order, and no handle error logged.
  ASSERT_TRUE(loaded.Export("m0.txt"));
  std::vector<std::string> lines = Lines(Slurp("m0.txt"));
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected = {"apple", "apple pie", "zoo", G("北京大学")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().extension() == ".log") {
      EXPECT_EQ(Slurp(entry.path().string()).find("handle error"), std::string::npos);
    }
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "temporary file left behind";
  }
  // Loading after adding keeps the loaded table until the new words are compiled.
  CPDAT fresh(0);
  ASSERT_TRUE(fresh.Load("m0.pdat"));
  EXPECT_EQ(fresh.AddWord("kiwi"), 4);  // handles continue after the loaded count
  EXPECT_EQ(fresh.Find("zoo"), dict.Find("zoo"));
  // Compiling builds the table from the newly added words alone and replaces the loaded one.
  // "kiwi" keeps its handle 4, and the four loaded words are gone.
  fresh.AddWordComplete();
  EXPECT_EQ(fresh.Find("kiwi"), 4);
  EXPECT_EQ(fresh.Find("zoo"), -1);
}

TEST(PDAT, SaveFailuresAreReported) {
  CPDAT uncompiled(0);
  uncompiled.AddWord("a");
  EXPECT_FALSE(uncompiled.Save("never.pdat"));
  EXPECT_FALSE(std::filesystem::exists("never.pdat"));
  CPDAT dict(0);
  dict.AddWord("a");
  dict.AddWordComplete();
  EXPECT_FALSE(dict.Save("no/such/folder/x.pdat"));
  EXPECT_NE(GetLastErrorMessage().find("no/such/folder/x.pdat"), std::string::npos);
  // A failed save leaves the existing file whole.
  ASSERT_TRUE(WriteFile("keep.pdat", "old"));
  // A folder under the target name makes the save fail at a path that exists, unlike the missing
  // parent folder above.
  std::filesystem::create_directory("keep.pdat.dir");
  EXPECT_FALSE(dict.Save("keep.pdat.dir"));
  EXPECT_TRUE(std::filesystem::is_directory("keep.pdat.dir"));
  EXPECT_EQ(Slurp("keep.pdat"), "old");
}

TEST(PDAT, CorruptAndTruncatedFilesAreRejected) {
  CPDAT dict(0);
  for (const char* w : {"ab", "abc", "b", "cab"}) dict.AddWord(w);
  dict.AddWordComplete();
  const std::string good = SavedBytes(dict, "good.pdat");
  // By the compile rules b, a and c get ids 0, 1 and 2 here, and the last cell, number 6, is the
  // final b of "cab". Patches at the lower bound therefore damage a leaf.
  const int lb = dict.GetLowerBound();
  const size_t cells = kHeader;
  const size_t modeAt = good.size() - 4;

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", ""});
  cases.push_back({"charset cut", good.substr(0, 1000)});
  cases.push_back({"header only", good.substr(0, kHeader)});
  cases.push_back({"mode cut", good.substr(0, good.size() - 1)});
  cases.push_back({"no mode", good.substr(0, good.size() - 4)});
  cases.push_back({"trailing byte", good + "x"});
  // Each case starts again from the intact bytes and changes one field, so a rejection can be
  // traced to that field.
  auto patched = [&](const char* what, size_t at, int32_t value) {
    std::string bytes = good;
    SetInt32At(bytes, at, value);
    cases.push_back({what, bytes});
  };
  patched("negative lower bound", 262144, -1);
  // At 12 bytes a cell this bound asks for far more than 32 bits can count.
  patched("huge lower bound", 262144, INT_MAX);
  // One more cell needs 12 bytes that the file does not have.
  patched("lower bound too large for the file", 262144, lb + 1);
  patched("bad mode", modeAt, 7);
  patched("id beyond the table", 'a' * 4, lb + 1);
  patched("id below -1", 'a' * 4, -2);
  patched("id given twice", 'b' * 4, Int32At(good, 'a' * 4));
  patched("check beyond the table", cells + 12 * static_cast<size_t>(lb) + 4, lb + 1);
  patched("check below -2", cells + 12 * static_cast<size_t>(lb) + 4, -3);
  // INT_MIN has no positive counterpart in 32 bits, so a reader could not negate this base.
  patched("base of INT_MIN", cells + 12 * static_cast<size_t>(lb), INT_MIN);
  patched("base beyond the table", cells + 12 * static_cast<size_t>(lb), lb + 5);
  patched("handle below -1", cells + 12 * static_cast<size_t>(lb) + 8, -9);
  {
    // A cell whose parent chain loops: point a deeper cell's parent at itself.
    std::string bytes = good;
    // Cells 0 to 2 are first-level cells with check -2, so the first cell changed is 3, the b of
    // "ab", which then names itself as its parent.
    for (int i = 0; i <= lb; ++i) {
      const auto c = CellAt(good, i);
      if (c[1] >= 0) {
        SetInt32At(bytes, cells + 12 * static_cast<size_t>(i) + 4, i);
        break;
      }
    }
    cases.push_back({"cycle", bytes});
  }
  {
    // A first-level cell whose index is no character id.
    std::string bytes = good;
    // Cell 2 stays in use on the first level, but after this no character has id 2.
    SetInt32At(bytes, 'c' * 4, -1);
    cases.push_back({"unknown character", bytes});
  }

  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile("bad.pdat", c.bytes));
    CPDAT target(0);
    target.AddWord("kept");
    target.AddWordComplete();
    // Clears the text left by the case before, so that the check below can only pass on an error
    // set by this load.
    SetLastErrorMessage("");
    EXPECT_FALSE(target.Load("bad.pdat")) << c.what;
    const std::string error = GetLastErrorMessage();
    EXPECT_NE(error.find("bad.pdat"), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(target.Find("kept"), 0) << c.what;  // a failed load changes nothing
    EXPECT_TRUE(target.Export("kept.txt"));
  }

  CPDAT target(0);
  EXPECT_FALSE(target.Load("missing.pdat"));
  EXPECT_EQ(GetLastErrorMessage(), "Fail read file missing.pdat");
  std::filesystem::create_directory("folder.pdat");
  EXPECT_FALSE(target.Load("folder.pdat"));
  EXPECT_FALSE(target.Load(nullptr));
  // The same object loads a sound file after three failed attempts.
  EXPECT_TRUE(target.Load("good.pdat"));
  EXPECT_EQ(target.Find("cab"), dict.Find("cab"));
}

TEST(PDAT, ImportReadsTheFirstTokenOfEachLine) {
  // Longer than the part of a line that is kept: the expected word is 4 + 3067 = 3071 bytes. The
  // rest of the line must be skipped and not read as another word, which "afterlong" shows by
  // getting the very next handle.
  const std::string longLine = "long" + std::string(4000, 'x') + " 5\nafterlong 1\n";
  // The literal is split after the byte-order mark because a hex escape takes in every hex digit
  // that follows, and the f of "first" is one.
  const std::string list = "\xEF\xBB\xBF" "first 10 n\n"
                           "tabbed\t12\n"
                           "\n"
                           "   \r\n"
                           "  indented 3\r\n"
                           "[New York] 7 ns\n"
                           "hot_dog 4\n" +
                           G("中文") + "_x 2\n"
                           "a\xB0\x5F" "b_c 1\n" +  // the GBK trail byte "_" stays
                           longLine + "skipme 1\n";
  ASSERT_TRUE(WriteFile("words.txt", list));
  CPDAT core(0);
  core.AddWord("skipme");
  core.AddWordComplete();

  CPDAT dict(0);
  const int count = dict.Import("words.txt", &core);
  // Position in this list is the expected handle, so blank lines must not use up a number. The
  // opening bracket stays part of the word in "[New York", while the closing one ends it.
  const std::vector<std::string> expected = {"first", "tabbed", "indented", "[New York", "hot dog",
                                             G("中文") + "_x", "a\xB0\x5F" "b c", "long" + std::string(3067, 'x'),
                                             "afterlong"};
  EXPECT_EQ(count, static_cast<int>(expected.size()));
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(dict.Find(expected[k].c_str()), static_cast<int>(k)) << expected[k];
  EXPECT_EQ(dict.Find("skipme"), -1);
  const std::string side = Slurp("words.txt_export.txt");
  // The side file puts brackets around words that hold a space, which is why "[New York" appears
  // with two opening ones. It also lists "skipme", although the core dictionary kept that word out
  // of the result.
  EXPECT_EQ(side, "first\ntabbed\nindented\n[[New York]\n[hot dog]\n" + G("中文") + "_x\n[a\xB0\x5F" "b c]\n" +
                      "long" + std::string(3067, 'x') + "\nafterlong\nskipme\n");
  EXPECT_EQ(dict.Import("missing.txt", nullptr), 0);
}

TEST(PDAT, FilterWordBlocksLongerWords) {
  CPDAT dict(0);
  const int ab = dict.AddFilterWord("ab");
  ASSERT_GE(ab, 0);
  // "abc" begins with the filter word "ab", so a counting add refuses it and leaves nothing
  // behind.
  EXPECT_EQ(dict.AddWord("abc", true), -1);
  EXPECT_EQ(dict.FindWord("abc"), -1);
  EXPECT_EQ(dict.AddWord("ab", true), ab);
  // The filter mark is a frequency of -1, and the counting add of "ab" just before must not have
  // changed it.
  EXPECT_EQ(dict.GetTopWordVector()[0].freq, -1);
  // The handle is 1 because the blocked add used up none.
  EXPECT_EQ(dict.AddWord("abc", false), 1);  // without counting, filter words block nothing
}

// Damaged files either load as a sound table or fail with a last-error text; whatever loads can
// be walked, exported and scanned without leaving the table.
TEST(PDAT, DamagedFilesNeverBreakReaders) {
  WordMaker maker(99, 0);
  CPDAT dict(0);
  for (int k = 0; k < 400; ++k) dict.AddWord(maker.Word().c_str());
  dict.AddWordComplete();
  const std::string good = SavedBytes(dict, "fuzz.pdat");
  const int cells = dict.GetLowerBound() + 1;
  std::mt19937 rng(5);
  // Values on both sides of the limits: the special marks -1 and -2, the last valid index, the
  // first invalid one and the extremes of the type.
  const int32_t values[] = {-3, -2, -1, 0, 1, 2, cells - 1, cells, cells + 1, INT_MIN, INT_MAX};
  int loaded = 0;
  for (int round = 0; round < 120; ++round) {
    std::string bytes = good;
    // Between one and four fields are changed per round.
    for (int edits = 1 + round % 4; edits > 0; --edits) {
      // Mostly cell fields, sometimes a character id or the header.
      size_t at;
      if (rng() % 4 == 0) {
        at = 4 * (rng() % 65536);
      } else {
        at = kHeader + 4 * (rng() % (3 * static_cast<size_t>(cells)));
      }
      // In-range values pass the checks and leave odd but walkable tables.
      const int pick = static_cast<int>(rng() % 4);
      // A quarter of the edits take any 32-bit value, a quarter a limit from the list, and half a
      // value from -cells + 1 to cells. With 100 cells, rng() % 200 - 99 runs from -99 to 100.
      const int32_t value = pick == 0   ? static_cast<int32_t>(rng())
                            : pick == 1 ? values[rng() % std::size(values)]
                                        : static_cast<int32_t>(rng() % (2 * static_cast<unsigned>(cells))) - cells + 1;
      SetInt32At(bytes, at, value);
    }
    ASSERT_TRUE(WriteFile("fuzz-bad.pdat", bytes));
    CPDAT target(0);
    if (!target.Load("fuzz-bad.pdat")) {
      EXPECT_NE(GetLastErrorMessage().find("fuzz-bad.pdat"), std::string::npos);
      continue;
    }
    ++loaded;
    EXPECT_TRUE(target.Export("fuzz.txt"));
    for (int t = 0; t < 5; ++t) {
      const std::string text = maker.Word() + maker.Word() + " " + maker.Word();
      // The results are ignored on purpose: a damaged table may give odd answers, and the calls
      // only have to end without leaving the table.
      target.Find(text.c_str());
      target.MMSegment(text.c_str(), -1, '/');
      target.MMFullScan(text.c_str());
      std::vector<_stTermPosition> hits;
      target.MMScanPosition(text.c_str(), hits, 1);
      target.GetMaxWord(text.c_str(), nullptr, nullptr);
    }
  }
  // Without this the test would also pass if every damaged file were rejected and no reader ever
  // ran.
  EXPECT_GT(loaded, 0);  // some edits (handles, unused cells) keep a sound table
}

TEST(PDAT, CompareTwoCountingDictionaries) {
  CPDAT first(0);
  CPDAT second(0);
  // The flag true counts repeated adds: a 3, b 2 and c 1 here, b 2 and d 3 in the second. Neither
  // dictionary is compiled before the comparison.
  for (const char* w : {"a", "b", "a", "c", "a", "b"}) first.AddWord(w, true);
  for (const char* w : {"b", "d", "b", "d", "d"}) second.AddWord(w, true);
  std::string same;
  std::string diff1;
  std::string diff2;
  CPDAT::WordTermCompare(&first, &second, same, diff1, diff2);
  // Shared words carry both counts, first dictionary first; words found in one dictionary only
  // carry a single count. Each entry ends with "#".
  EXPECT_EQ(same, "b/2/2#");
  EXPECT_EQ(diff1, "a/3#c/1#");
  EXPECT_EQ(diff2, "d/3#");
}
