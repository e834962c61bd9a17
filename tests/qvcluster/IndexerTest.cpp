// The inverted index: building, freezing, spills to block files and their merge, and the index
// file format.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <dirent.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Indexer.h"
#include "IndexerControl.h"
#include "dict/PDAT.h"
#include "TestUtil.h"
#include "dict/WordList.h"

using testutil::Slurp;
using testutil::WriteFile;

namespace {

using Posting = std::pair<int, int>;
using NaiveIndex = std::map<int, std::vector<Posting>>;

// A dictionary whose ids 0 .. n-1 are the words "w0" .. "w<n-1>".
std::unique_ptr<CPDAT> MakeDict(int n) {
  // Ids are given explicitly and AddWordComplete follows the last word, before any index uses the
  // dictionary.
  std::unique_ptr<CPDAT> dict(new CPDAT(1));
  for (int i = 0; i < n; ++i) dict->AddWord(("w" + std::to_string(i)).c_str(), i);
  dict->AddWordComplete();
  return dict;
}

// For an id without postings the list pointer is null, but the frequency is 0, so the loop never
// reads through it.
std::vector<Posting> ListOf(const CIndexer& index, int id) {
  std::vector<Posting> out;
  const tINDEX_STRUCTURE* list = index.GetPostList(id);
  for (int k = 0; k < index.GetDF(id); ++k) out.emplace_back(list[k].doc_id, list[k].offset);
  return out;
}

// Compares every id of the index, including those the naive map lacks, whose list must be null.
// The total then has to match the posting count. The index must be frozen first; a failed
// assertion here leaves only this helper, not the calling test.
void ExpectSameAs(const CIndexer& index, const NaiveIndex& naive) {
  ASSERT_TRUE(index.IsReadOnly());
  long long total = 0;
  for (int id = 0; id < index.GetIDCount(); ++id) {
    auto it = naive.find(id);
    const std::vector<Posting> want = it != naive.end() ? it->second : std::vector<Posting>{};
    EXPECT_EQ(ListOf(index, id), want) << "id " << id;
    EXPECT_EQ(index.GetPostList(id) == nullptr, want.empty());
    total += static_cast<long long>(want.size());
  }
  EXPECT_EQ(index.GetPostCount(), total);
}

// Returns -1 when the directory cannot be opened, which the tests use as proof that it was
// removed; an existing empty directory gives 0.
int CountEntries(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
  }
  closedir(d);
  return n;
}

int CountBlockFiles(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    if (std::string(e->d_name).rfind("block.idx", 0) == 0) ++n;
  }
  closedir(d);
  return n;
}

TEST(IndexerControl, SpillsAndMergesLikeAnInMemoryIndex) {
  auto dict = MakeDict(40);
  std::mt19937 rng(7);
  // Small sizes force many spills, while 100000 exceeds the 300 postings and covers the path
  // without any block.
  for (int controlSize : {2, 3, 7, 50, 100000}) {
    SCOPED_TRACE(controlSize);
    // Two engines spilling at the same time must not disturb each other.
    CIndexerControl a(dict.get(), false, true, controlSize, nullptr);
    CIndexerControl b(dict.get(), false, true, controlSize, nullptr);
    NaiveIndex naiveA, naiveB;
    const int postings = 300;
    for (int pos = 0; pos < postings; ++pos) {
      // The second value runs from -1 to 39, so negative offsets also have to survive the trip
      // through the block files.
      const int idA = static_cast<int>(rng() % 40), next = static_cast<int>(rng() % 41) - 1;
      ASSERT_TRUE(a.indexing(idA, pos, next));
      naiveA[idA].emplace_back(pos, next);
      const int idB = static_cast<int>(rng() % 40);
      // The second engine gets other ids and negated offsets, so postings that crossed from one
      // engine to the other would show up in the comparison.
      ASSERT_TRUE(b.indexing(idB, pos, -next));
      naiveB[idB].emplace_back(pos, -next);
    }
    // A spill happens when a posting arrives while memory is already full, hence the minus one:
    // size 50 gives 299 / 50 = 5 blocks, not 6, because the last 50 postings stay in memory.
    const int expectBlocks = controlSize < postings ? (postings - 1) / controlSize : 0;
    EXPECT_EQ(a.GetBlockCount(), expectBlocks);
    // The directory names are taken before the merge because the merge removes the directories.
    const std::string dirA = a.GetBlockDir(), dirB = b.GetBlockDir();
    if (expectBlocks > 0) {
      EXPECT_NE(dirA, dirB);
      EXPECT_EQ(CountEntries(dirA), expectBlocks);
    }
    ASSERT_TRUE(a.MergeIndex());
    ASSERT_TRUE(b.MergeIndex());
    // Without blocks the merge leaves the index in its building state, so it is frozen here. After
    // a real merge it is already frozen and the call merely answers false, which is why the result
    // is ignored.
    a.GetIndexer()->Dynamic2Static();
    b.GetIndexer()->Dynamic2Static();
    ExpectSameAs(*a.GetIndexer(), naiveA);
    ExpectSameAs(*b.GetIndexer(), naiveB);
    if (expectBlocks > 0) {
      EXPECT_EQ(CountEntries(dirA), -1) << "block directory left behind";
    }
    EXPECT_EQ(CountBlockFiles("."), 0) << "no block file in the current directory";
  }
}

TEST(IndexerControl, SpillBoundaryAndMergeWithoutBlocks) {
  auto dict = MakeDict(3);
  CIndexerControl control(dict.get(), false, true, 5, nullptr);
  for (int i = 0; i < 5; ++i) control.indexing(i % 3, i, 0);
  EXPECT_EQ(control.GetBlockCount(), 0) << "the last posting up to the threshold stays in memory";
  EXPECT_TRUE(control.MergeIndex());
  EXPECT_FALSE(control.GetIndexer()->IsReadOnly()) << "no block: the index keeps building";
  control.indexing(0, 5, 0);
  // The sixth posting finds five in memory: those go into a block and only the new one stays,
  // giving a posting count of 1.
  EXPECT_EQ(control.GetBlockCount(), 1);
  EXPECT_EQ(control.GetIndexer()->GetPostCount(), 1);
}

TEST(IndexerControl, UnwritableBlockFolderKeepsBlocksInMemory) {
  auto dict = MakeDict(10);
  const char* old = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old != nullptr ? old : "";
  // The parent folder does not exist, so no block folder can be created below it. The setting must
  // be in place before the controller spills.
  setenv("TMPDIR", "no-such-folder/below", 1);
  NaiveIndex naive;
  {
    CIndexerControl control(dict.get(), false, true, 4, nullptr);
    for (int pos = 0; pos < 30; ++pos) {
      control.indexing(pos % 10, pos, pos * 2);
      naive[pos % 10].emplace_back(pos, pos * 2);
    }
    // Blocks are counted even though they could not be written. The merge has to restore all 30
    // postings from memory, three for each id.
    EXPECT_GT(control.GetBlockCount(), 0);
    ASSERT_TRUE(control.MergeIndex());
    ExpectSameAs(*control.GetIndexer(), naive);
  }
  // The environment is shared by all tests of the process, so the old state is restored, including
  // the case that the variable was not set at all.
  if (old != nullptr) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
}

TEST(IndexerControl, DamagedBlockFailsTheMerge) {
  auto dict = MakeDict(10);
  CIndexerControl control(dict.get(), false, true, 4, nullptr);
  // With a threshold of 4, the fifth and the ninth posting each trigger a spill, which gives two
  // blocks and one posting left in memory.
  for (int pos = 0; pos < 9; ++pos) control.indexing(pos % 10, pos, 0);
  ASSERT_EQ(control.GetBlockCount(), 2);
  const std::string block = control.GetBlockDir() + "/block.idx1";
  const std::string bytes = Slurp(block);
  ASSERT_FALSE(bytes.empty());
  // The file is cut short rather than deleted, so it still opens and the damage shows only while
  // its content is read.
  ASSERT_TRUE(WriteFile(block, bytes.substr(0, bytes.size() - 3)));
  const std::string dir = control.GetBlockDir();
  EXPECT_FALSE(control.MergeIndex());
  EXPECT_EQ(control.GetIndexer()->GetPostCount(), 0) << "no half-merged index is handed out";
  // The count of -1 means that the directory itself is gone, not just its files.
  EXPECT_EQ(CountEntries(dir), -1) << "blocks are removed after a failed merge too";
}

TEST(Indexer, OrderedModeRefusesDuplicatesSortedModeKeepsThem) {
  auto dict = MakeDict(5);
  std::mt19937 rng(11);
  // The last constructor argument selects the mode: false keeps each list in order and free of
  // duplicates while building, true accepts every posting as it comes.
  CIndexer ordered(dict.get(), false, false);
  CIndexer sorted(dict.get(), false, true);
  std::map<int, std::set<Posting>> naive;
  for (int i = 0; i < 300; ++i) {
    // There are only 5 * 6 * 6 = 180 different postings for 300 draws, so at least 120 of them are
    // duplicates.
    const int id = static_cast<int>(rng() % 5), doc = static_cast<int>(rng() % 6), off = static_cast<int>(rng() % 6);
    const int count = ordered.GetPostCount();
    // The set reports whether the posting is new, which decides if the index may grow by one.
    const bool fresh = naive[id].emplace(doc, off).second;
    EXPECT_TRUE(ordered.termid_indexing(id, doc, off)) << "a refused duplicate still answers true";
    EXPECT_EQ(ordered.GetPostCount(), count + (fresh ? 1 : 0));
  }
  ASSERT_TRUE(ordered.Dynamic2Static());
  NaiveIndex want;
  // The sets run in rising order of document, then offset. The index must end up in the same order
  // although the postings arrived at random.
  for (auto& [id, set] : naive) want[id].assign(set.begin(), set.end());
  ExpectSameAs(ordered, want);

  sorted.termid_indexing(2, 1, 1);
  sorted.termid_indexing(2, 1, 1);
  sorted.Dynamic2Static();
  EXPECT_EQ(sorted.GetDF(2), 2);
}

TEST(Indexer, BuildingRulesAndFrozenState) {
  auto dict = MakeDict(4);
  CIndexer index(dict.get(), false, true);
  EXPECT_FALSE(index.termid_indexing(-1, 0, 0));
  // Valid ids run from 0 to GetIDCount() - 1, so this is the first one past the end.
  EXPECT_FALSE(index.termid_indexing(index.GetIDCount(), 0, 0));
  EXPECT_TRUE(index.term_indexing("w3", 4, 5));
  EXPECT_FALSE(index.term_indexing("unknown", 4, 5));
  ASSERT_TRUE(index.Dynamic2Static());
  // Freezing works once and cannot be undone: a second call and all three ways of adding a posting
  // answer false from here on.
  EXPECT_FALSE(index.Dynamic2Static());
  EXPECT_FALSE(index.termid_indexing(1, 0, 0));
  EXPECT_FALSE(index.term_indexing("w1", 0, 0));
  EXPECT_FALSE(index.line_indexing("w1", 0, 0));
  EXPECT_EQ(ListOf(index, 3), (std::vector<Posting>{{4, 5}}));
  // An id out of range is treated like one without postings and gives 0.
  EXPECT_EQ(index.GetDF(-1), 0);
  EXPECT_EQ(index.GetDF(1), 0);
  EXPECT_EQ(index.GetPostList(1), nullptr);

  CIndexer empty(dict.get(), false, true);
  // An index without postings can still be frozen, and each of its ids then has a null list.
  ASSERT_TRUE(empty.Dynamic2Static());
  EXPECT_EQ(empty.GetPostCount(), 0);
  for (int id = 0; id < empty.GetIDCount(); ++id) EXPECT_EQ(empty.GetPostList(id), nullptr);
}

TEST(Indexer, LineIndexingFieldBase) {
  using testutil::G;
  std::unique_ptr<CPDAT> dict(new CPDAT(0));
  const std::string x = G("甲"), y = G("乙"), z = G("丙");
  dict->AddWord(x.c_str(), 0);
  dict->AddWord(y.c_str(), 1);
  dict->AddWord(z.c_str(), 2);
  dict->AddWordComplete();
  const std::string line = x + y + z;
  // The third word has position 2. A field below 255 is put above the low eight bits: 2 * 256 + 2
  // = 514, and field 0 adds nothing. Field 255 means no field, so the plain position is stored.
  for (auto [field, offset] : std::vector<std::pair<int, int>>{{2, 514}, {255, 2}, {0, 2}}) {
    CIndexer index(dict.get(), false, true);
    ASSERT_TRUE(index.line_indexing(line.c_str(), 9, field));
    index.Dynamic2Static();
    EXPECT_EQ(ListOf(index, 2), (std::vector<Posting>{{9, offset}})) << "field " << field;
  }
}

TEST(Indexer, SaveWritesTheFileFormatAndLoadReadsIt) {
  auto dict = MakeDict(2);
  CIndexer index(dict.get(), false, true);
  index.termid_indexing(1, 7, 8);
  index.termid_indexing(1, 9, 10);
  // Save is called on an index that is still being built and freezes it on the way, as the next
  // check shows.
  ASSERT_TRUE(index.Save("tiny.idx"));
  EXPECT_TRUE(index.IsReadOnly());
  const int n = index.GetIDCount();
  std::string want;
  // Appends an int as four bytes, lowest first. The cast to unsigned keeps the shift well defined
  // for negative values.
  auto put = [&want](int v) {
    for (int k = 0; k < 4; ++k) want += static_cast<char>((static_cast<unsigned>(v) >> (8 * k)) & 0xff);
  };
  put(n);
  // Each id has two ints, its number of postings and the start of its list in the common posting
  // array. The start is the sum of all earlier counts: 0 for ids 0 and 1, and 2 for any id after
  // them.
  for (int id = 0; id < n; ++id) {
    put(id == 1 ? 2 : 0);
    put(id <= 1 ? 0 : 2);
  }
  // The total number of postings comes next, followed by the document and offset of each one.
  put(2);
  for (int v : {7, 8, 9, 10}) put(v);
  EXPECT_EQ(Slurp("tiny.idx"), want);

  CIndexer loaded(dict.get(), false, true);
  ASSERT_TRUE(loaded.Load("tiny.idx"));
  EXPECT_TRUE(loaded.IsReadOnly());
  EXPECT_EQ(ListOf(loaded, 1), (std::vector<Posting>{{7, 8}, {9, 10}}));
}

TEST(Indexer, LoadRefusesDamagedFiles) {
  auto dict = MakeDict(2);
  CIndexer index(dict.get(), false, true);
  index.termid_indexing(1, 7, 8);
  ASSERT_TRUE(index.Save("good.idx"));
  const std::string good = Slurp("good.idx");
  // Returns a copy of the good file with one int replaced at a byte position, so each case damages
  // exactly one field.
  auto withInt = [&good](size_t at, int v) {
    std::string s = good;
    for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((static_cast<unsigned>(v) >> (8 * k)) & 0xff);
    return s;
  };
  // Four bytes of id count and eight bytes for each id precede the posting count.
  const size_t postCountAt = 4 + 8 * static_cast<size_t>(index.GetIDCount());
  // The good file holds a single posting, for id 1, whose entry starts at byte 4 + 8. So a total
  // of 2, a frequency of 5 or a start of 1 each reach past the stored data, and 0x7fffffff ids
  // would need about 16 GB of entries.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"cut in the entries", good.substr(0, 10)},
      {"cut in the postings", good.substr(0, good.size() - 1)},
      {"one byte too many", good + "x"},
      {"huge id count", withInt(0, 0x7fffffff)},
      {"negative id count", withInt(0, -1)},
      {"posting count too large", withInt(postCountAt, 2)},
      {"negative df", withInt(4 + 8, -1)},
      {"df past the postings", withInt(4 + 8, 5)},
      {"index past the postings", withInt(4 + 8 + 4, 1)},
  };
  for (const auto& [what, bytes] : cases) {
    ASSERT_TRUE(WriteFile("bad.idx", bytes));
    CIndexer target(dict.get(), false, true);
    // The posting added beforehand tells an untouched index from one that was emptied by the
    // failed load: the count must still be 1 and building must still be possible.
    target.termid_indexing(0, 1, 1);
    EXPECT_FALSE(target.Load("bad.idx")) << what;
    EXPECT_FALSE(target.IsReadOnly()) << what << ": index unchanged";
    EXPECT_EQ(target.GetPostCount(), 1) << what;
  }
  CIndexer missing(dict.get(), false, true);
  EXPECT_FALSE(missing.Load("no-such.idx"));
}

TEST(Indexer, ExportWritesTheTextDump) {
  auto dict = MakeDict(3);
  CWordList words;
  // The word list is filled between AddWordInit and AddWordComplete, with the same ids as the
  // dictionary, because the dump looks up its words here.
  words.AddWordInit();
  for (int i = 0; i < 3; ++i) words.AddWord(("w" + std::to_string(i)).c_str(), i);
  words.AddWordComplete();
  CIndexer index(dict.get(), false, true);
  index.termid_indexing(1, 0, 2);
  index.termid_indexing(1, 3, 0);
  ASSERT_TRUE(index.Export("dump.txt", &words));
  const std::string n = std::to_string(index.GetIDCount());
  // Ids without postings are left out. The second number of a posting is printed as it is and also
  // read as a word id, so offset 2 appears as 2(w2).
  EXPECT_EQ(Slurp("dump.txt"), "m_IDCount=" + n + " m_nPostCount=2\n\nID=1(w1)\tPostCount=2\n0\t2(w2)\t3\t0(w0)\t");
  EXPECT_FALSE(index.Export("no-such-folder/dump.txt", &words));
}

}  // namespace
