// The user-word trie: adding, deleting and finding words, the longest word at a position,
// UserDict.pdat files (round trip, corrupt and truncated files), text forms, concurrent readers.
#include "dict/Trie.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "base/Globals.h"
#include "TableTestUtil.h"
#include "TestUtil.h"

using tabletest::Int32At;
using tabletest::SetInt32At;
using testutil::G;
using testutil::Slurp;
using testutil::WriteFile;

namespace {

// Fetches the tag through the GetFreq form that also fills a buffer, and drops the handle. The
// buffer is read as a C string, so the callers ask for words they have just added.
std::string PosOf(CTrie& trie, const char* word) {
  int handle = 0;
  char pos[CTrie::kMaxPos];
  trie.GetFreq(word, handle, pos, sizeof pos);
  return pos;
}

const size_t kHead = 20;  // header bytes of UserDict.pdat
// Byte offset of a node record: records are 64 bytes long and follow the header without gaps, so
// NodeAt(4) is 20 + 256 = 276 and a file of five nodes ends at 340.
size_t NodeAt(int index) { return kHead + 64 * static_cast<size_t>(index); }

}  // namespace

TEST(Trie, AddingFindingAndDeletingFollowTheHandleRules) {
  CTrie trie;
  EXPECT_EQ(trie.Find("x"), -1);
  int handle = 7;
  // On a trie without words a failed GetMaxWord leaves the caller's handle alone. Once the trie
  // holds words, a miss sets it to -1, as the table in LongestWordAtTheStart expects.
  EXPECT_EQ(trie.GetMaxWord("x", &handle), -1);
  EXPECT_EQ(handle, 7);

  // A word added with v then with nr: 1 then 2, same handle, count 2, the newest tag.
  EXPECT_EQ(trie.AddTrie(G("苹果 v").c_str(), false), 1);
  EXPECT_EQ(trie.AddTrie(G("苹果 nr").c_str(), false), 2);
  EXPECT_EQ(trie.Find(G("苹果").c_str()), 0);
  EXPECT_EQ(trie.GetFreq(G("苹果").c_str(), handle), 2);
  EXPECT_EQ(handle, 0);
  char pos[CTrie::kMaxPos];
  trie.GetPos(pos, sizeof pos);
  EXPECT_STREQ(pos, "nr");

  // No tag given: "n". Capitals and small letters match each other.
  EXPECT_EQ(trie.AddTrie("OpenAI", false), 1);
  EXPECT_EQ(PosOf(trie, "openai"), "n");
  // Without a length, Find ends the word at the first blank. With one, as in the call for 8 bytes
  // below, the given bytes are the word, blank included.
  EXPECT_EQ(trie.Find("OPENai ignored-second-token"), 1);
  EXPECT_EQ(trie.AddTrie("openai x", true), 1);  // the whole line is the word
  EXPECT_EQ(trie.Find("openai x", 8), 2);

  // Deleting keeps the nodes; adding again gives the next unused handle and result 2.
  EXPECT_EQ(trie.DelTrie("OPENAI"), 1);
  // The 1 returned by the first delete is the handle the word had; a second delete finds no word
  // and returns -1.
  EXPECT_EQ(trie.Find("openai"), -1);
  EXPECT_EQ(trie.DelTrie("openai"), -1);
  EXPECT_EQ(trie.GetFreq("openai", handle), -1);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(trie.AddTrie("openai", false), 2);
  EXPECT_EQ(trie.Find("openai"), 3);
  // Handles 0 to 3 have been given out, the deleted 1 among them, so the next one is 4. The word
  // count goes by additions: 苹果 twice, openai twice and "openai x" once make 5, and the deletion
  // takes nothing off.
  EXPECT_EQ(trie.GetLowerBound(), 4);
  EXPECT_EQ(trie.GetWordNum(), 5);
}

// AddTrie answers 1 for an ignored line just as for a new word, so the result cannot tell them
// apart. The lower bound staying at 0 shows that no handle was used up.
TEST(Trie, IgnoredLinesTable) {
  struct Case {
    const char* name;
    std::string line;
    bool whole;
  } cases[] = {
      {"line of 1024 bytes", std::string(1024, 'a'), true},
      {"tag of 40 bytes", "word " + std::string(40, 't'), false},
      {"empty word", "   ", false},
      {"empty line", "", true},
  };
  for (const Case& c : cases) {
    CTrie trie;
    EXPECT_EQ(trie.AddTrie(c.line.c_str(), c.whole), 1) << c.name;
    EXPECT_EQ(trie.GetLowerBound(), 0) << c.name;
  }
  // The longest input still taken: 1023 bytes of word, or 39 bytes of tag. The tag field of a node
  // is 40 bytes wide, which leaves one for the NUL.
  CTrie trie;
  EXPECT_EQ(trie.AddTrie(std::string(1023, 'a').c_str(), true), 1);
  EXPECT_EQ(trie.AddTrie(("word " + std::string(39, 't')).c_str(), false), 1);
  EXPECT_EQ(PosOf(trie, "word"), std::string(39, 't'));
  EXPECT_EQ(trie.GetLowerBound(), 2);
}

// Lengths are in bytes, so 中国 counts 4. The match falls back to the last complete word it passed:
// "abcx" shares "abc" with the stored "abcd", but "abc" is no word, so the answer is "ab" with
// length 2.
TEST(Trie, LongestWordAtTheStart) {
  CTrie trie;
  trie.AddTrie("ab x", false);
  trie.AddTrie("abcd y", false);
  trie.AddTrie(G("中国 ns").c_str(), false);
  struct Case {
    std::string text;
    int length, handle;
    const char* pos;
  } cases[] = {
      {"abcx", 2, 0, "x"},   {"abcdx", 4, 1, "y"}, {"ABCD", 4, 1, "y"},      {"a", 0, -1, ""},
      {"zzz", 0, -1, ""},    {"", 0, -1, ""},      {G("中国人"), 4, 2, "ns"}, {G("中"), 0, -1, ""},
  };
  for (const Case& c : cases) {
    // Both outputs start with values no row expects, so a miss has to write -1 and the empty tag
    // itself to pass.
    int handle = 99;
    char pos[8] = "junk";
    EXPECT_EQ(trie.GetMaxWord(c.text.c_str(), &handle, pos, sizeof pos), c.length) << c.text;
    EXPECT_EQ(handle, c.handle) << c.text;
    EXPECT_STREQ(pos, c.pos) << c.text;
  }
  // The nodes of "abcd" stay in place after the delete, but they no longer end a word, so the
  // match drops back to "ab".
  trie.DelTrie("abcd");
  int handle = 0;
  EXPECT_EQ(trie.GetMaxWord("abcdx", &handle), 2);
  EXPECT_EQ(handle, 0);
  // A null handle pointer makes the call fail with -1, even though a word matches.
  EXPECT_EQ(trie.GetMaxWord("abcdx", nullptr), -1);
  // A lead byte at the very end of a text is a character of its own.
  trie.AddTrie("q\xD6", true);
  EXPECT_EQ(trie.GetMaxWord("q\xD6", &handle), 2);
}

// GetPos reports the tag of the latest lookup, so GetMaxWord has to come first. With capacity 3 it
// may write two characters and the NUL; the X behind them shows that nothing went further.
TEST(Trie, GetPosAlwaysTerminatesWithinTheCapacity) {
  CTrie trie;
  trie.AddTrie("word nrfg", false);
  int handle = 0;
  trie.GetMaxWord("word", &handle);
  char pos[8];
  std::memset(pos, 'X', sizeof pos);
  trie.GetPos(pos, 3);
  EXPECT_STREQ(pos, "nr");
  EXPECT_EQ(pos[3], 'X');
}

// The fixed seed repeats the same 3000 steps on each run, so a failure can be reproduced. One step
// in four, on average, is a delete.
TEST(Trie, RandomOperationsMatchAMapOracle) {
  std::mt19937 rng(11);
  // Twelve characters, so that nodes pass the fan-out at which children are indexed.
  const std::vector<std::string> alphabet = {"a", "B", "c", "D", "e", "f", "G",
                                             G("中"), G("国"), G("人"), G("民"), "\x81\x40"};
  struct Entry {
    int handle = -1;
    int freq = 0;
    std::string pos;
  };
  std::map<std::string, Entry> oracle;  // keyed by the folded word
  // Lowers ASCII letters as the trie's matching does, but steps over the byte after a GBK lead
  // byte. Such a trail byte can lie in the ASCII range, like the 0x40 in the alphabet, and is not
  // a letter.
  auto fold = [](std::string w) {
    for (size_t i = 0; i < w.size(); ++i) {
      if (static_cast<unsigned char>(w[i]) >= 0x80) {
        ++i;
      } else {
        w[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(w[i])));
      }
    }
    return w;
  };
  CTrie trie;
  int nextHandle = 0;
  for (int step = 0; step < 3000; ++step) {
    std::string word;
    for (size_t n = 1 + rng() % 4; n > 0; --n) word += alphabet[rng() % alphabet.size()];
    // Indexing creates an entry for a word not seen before, with handle -1 and frequency 0. Words
    // that were drawn only for deletion are therefore also looked up at the end, as absent ones.
    Entry& e = oracle[fold(word)];
    if (rng() % 4 == 0) {
      EXPECT_EQ(trie.DelTrie(word.c_str()), e.handle);
      e.handle = -1;
    } else {
      const std::string pos = "t" + std::to_string(rng() % 5);
      const int result = trie.AddTrie((word + " " + pos).c_str(), false);
      // A deleted word gets a fresh handle but keeps its frequency. Add, delete, add gives the
      // second handle with frequency 2, which is why the result is then 2 and not 1.
      if (e.freq == 0 || e.handle == -1) e.handle = nextHandle++;
      ++e.freq;
      e.pos = pos;
      ASSERT_EQ(result, e.freq > 1 ? 2 : 1);
    }
  }
  ASSERT_TRUE(trie.Save("random.pdat"));
  CTrie loaded;
  ASSERT_TRUE(loaded.Load("random.pdat"));
  // The saved and reloaded trie must answer like the one in memory. A deleted word reports -1 as
  // its frequency, although its count lives on inside.
  for (const CTrie* t : {&trie, &loaded}) {
    for (const auto& [word, e] : oracle) {
      int handle = 0;
      char pos[CTrie::kMaxPos];
      ASSERT_EQ(t->Find(word.c_str(), word.size()), e.handle);
      ASSERT_EQ(t->GetFreq(word.c_str(), handle, pos, sizeof pos), e.handle == -1 ? -1 : e.freq);
      if (e.handle != -1) {
        ASSERT_EQ(pos, e.pos);
      }
    }
  }
  // The next handle is kept in the file too, so handles of deleted words are not given out again
  // after a load.
  EXPECT_EQ(loaded.GetLowerBound(), nextHandle);
}

// Needs a working directory without a UserDict.pdat at the start, since the check is that Save did
// not create one.
TEST(Trie, SaveOfANewTrieWritesNothing) {
  CTrie trie;
  EXPECT_FALSE(trie.Save("UserDict.pdat"));
  EXPECT_FALSE(std::filesystem::exists("UserDict.pdat"));
  EXPECT_EQ(trie.Export("export.txt"), 0);
}

TEST(Trie, RoundTripAfterGrowthPastTheFirstNodeStep) {
  // 6000 two-character words with distinct characters: 12000 nodes and a head.
  CTrie trie;
  std::vector<std::string> words;
  // Distinct first characters: lead bytes from 0x81, trail bytes 0x40..0xFE without 0x7F.
  for (int i = 0; i < 6000; ++i) {
    // Each lead byte serves 190 words. For i = 62 the trail is 0x7E, for i = 63 the sum 0x7F is
    // moved up to 0x80, and i = 189 ends at 0xFE; i = 190 starts again at 0x82 0x40.
    const int trail = 0x40 + i % 190;
    std::string w;
    w += static_cast<char>(0x81 + i / 190);
    w += static_cast<char>(trail >= 0x7F ? trail + 1 : trail);
    words.push_back(w + G("们"));
  }
  std::map<std::string, int> handles;
  for (const std::string& w : words) {
    trie.AddTrie((w + " v").c_str(), false);
    // The size is taken before the insertion, so it equals the handle the trie has just given out.
    // This holds because the words are distinct.
    handles.emplace(w, static_cast<int>(handles.size()));
  }
  ASSERT_TRUE(trie.Save("UserDict.pdat"));
  const std::string file = Slurp("UserDict.pdat");
  const int32_t elemNum = Int32At(file, 12);
  EXPECT_GT(elemNum, 10000);
  EXPECT_GE(Int32At(file, 16), elemNum);
  // The file holds the nodes in use, not the whole capacity: 12001 nodes give 20 + 768064 bytes.
  EXPECT_EQ(file.size(), 20u + 64u * static_cast<size_t>(elemNum));
  CTrie loaded;
  ASSERT_TRUE(loaded.Load("UserDict.pdat"));
  for (const auto& [w, h] : handles) {
    ASSERT_EQ(trie.Find(w.c_str()), h);
    ASSERT_EQ(loaded.Find(w.c_str()), h);
  }
  // The loaded trie goes on growing.
  EXPECT_EQ(loaded.AddTrie("new n", false), 1);
  EXPECT_EQ(loaded.Find("new"), static_cast<int>(handles.size()));
}

TEST(Trie, CorruptAndTruncatedFilesAreRejectedAndTheTrieKept) {
  CTrie source;
  source.AddTrie("ab x", false);
  source.AddTrie("ac y", false);
  source.AddTrie("b z", false);
  ASSERT_TRUE(source.Save("good.pdat"));
  const std::string good = Slurp("good.pdat");
  // Nodes: 0 head, 1 a, 2 b (under a), 3 c (under a), 4 b (under head).
  ASSERT_EQ(Int32At(good, 12), 5);
  // Field offsets inside a node record. The child count sits at 4, and the tag fills the 40 bytes
  // from 16 up to the sibling link at 56.
  const size_t children = 8, handle = 12, pos = 16, next = 56;

  std::vector<std::pair<std::string, std::string>> bad;
  // Tries each length through the header and a little beyond, then goes on in steps of 37 to keep
  // the list short.
  for (size_t len = 1; len < good.size(); len += (len < 40 ? 1 : 37)) {
    bad.push_back({"cut at " + std::to_string(len), good.substr(0, len)});
  }
  bad.push_back({"cut by one byte", good.substr(0, good.size() - 1)});
  // Each case changes one number in an otherwise valid file, so a rejection can be put down to
  // that field.
  auto mutate = [&](const char* name, size_t at, int32_t value) {
    std::string f = good;
    SetInt32At(f, at, value);
    bad.push_back({name, f});
  };
  mutate("negative word count", 0, -3);
  mutate("deletions above the count", 4, 4);
  mutate("head out of range", 8, 5);
  mutate("negative head", 8, -1);
  mutate("more nodes than capacity", 12, 6);
  mutate("capacity below the nodes", 16, 4);
  mutate("child out of range", NodeAt(1) + children, 9);
  mutate("sibling out of range", NodeAt(2) + next, 5);
  // These links are in range, so a range check alone would let them through. Node 2 pointing to 0
  // loops back by way of node 1; node 3 pointing to 2 loops because 2 already leads to 3; node 4
  // pointing to 2 makes no loop but reaches nodes 2 and 3 by two ways.
  mutate("child back to the head (cycle)", NodeAt(2) + children, 0);
  mutate("sibling cycle", NodeAt(3) + next, 2);
  mutate("shared child list", NodeAt(4) + children, 2);
  mutate("child count off", NodeAt(1) + 4, 3);
  // Three words were added, so the valid handles are 0 to 2.
  mutate("handle beyond the count", NodeAt(2) + handle, 3);
  mutate("head with a sibling", NodeAt(0) + next, 1);
  std::string f = good;
  std::memset(&f[NodeAt(2) + pos], 'n', 40);
  bad.push_back({"tag without its NUL", f});
  bad.push_back({"trailing byte", good + "x"});

  // One trie goes through all the bad files, so damage done by any of them would show in the later
  // rounds too.
  CTrie trie;
  trie.AddTrie("kept n", false);
  for (const auto& [name, bytes] : bad) {
    ASSERT_TRUE(WriteFile("bad.pdat", bytes));
    // Emptied first, so that the message found below comes from this Load.
    SetLastErrorMessage("");
    EXPECT_FALSE(trie.Load("bad.pdat")) << name;
    EXPECT_FALSE(GetLastErrorMessage().empty()) << name;
    EXPECT_EQ(trie.Find("kept"), 0) << name;
    EXPECT_EQ(trie.Find("ab"), -1) << name;
  }
  // A file whose count is 0 holds nothing: false, trie kept.
  ASSERT_TRUE(WriteFile("zero.pdat", std::string(4, '\0')));
  EXPECT_FALSE(trie.Load("zero.pdat"));
  EXPECT_EQ(trie.Find("kept"), 0);
  ASSERT_TRUE(trie.Load("good.pdat"));
  EXPECT_EQ(trie.Find("ac"), 1);
}

TEST(Trie, FailedSaveLeavesTheOldFileWhole) {
  CTrie trie;
  trie.AddTrie("old n", false);
  ASSERT_TRUE(trie.Save("UserDict.pdat"));
  const std::string before = Slurp("UserDict.pdat");
  // Makes the trie differ from the saved file, so a write that reached UserDict.pdat by mistake
  // would change its bytes.
  trie.AddTrie("newer n", false);
  std::filesystem::create_directory("dir.pdat");
  EXPECT_FALSE(trie.Save("dir.pdat"));
  EXPECT_FALSE(trie.Save("no-such-dir/UserDict.pdat"));
  EXPECT_EQ(Slurp("UserDict.pdat"), before);
  // No temporary file is left behind.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) files += entry.path().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(files, 0u);
}

TEST(Trie, ImportExportRoundTrip) {
  const std::string input = G("苹果") + " 12\nApple\n\n" + G("苹果") + "\n" + G("苹") + "\tv\nbanana x y\n";
  ASSERT_TRUE(WriteFile("words.txt", input));
  CTrie trie;
  // The blank line and the repeated 苹果 are not counted, which leaves 苹果, Apple, 苹 and banana.
  EXPECT_EQ(trie.Import("words.txt", nullptr), 4);
  trie.AddTrie(G("苹果 nz").c_str(), false);
  trie.DelTrie("banana");
  // The text after a word in the import is not used as its tag: 苹 comes out with n despite its v.
  // The nz was set by AddTrie afterwards. 苹 precedes 苹果 although it was imported later, because
  // its node is the parent.
  ASSERT_EQ(trie.Export("export.txt"), 1);
  // Depth first in insertion order: a word, the words below it, then its later siblings.
  EXPECT_EQ(Slurp("export.txt"), G("苹") + "\tn\n" + G("苹果") + "\tnz\napple\tn\n");
  EXPECT_EQ(trie.Import("no-such.txt", nullptr), 0);
  EXPECT_EQ(trie.Export(nullptr), 0);

  ASSERT_TRUE(trie.Save("UserDict.pdat"));
  CTrie loaded;
  ASSERT_TRUE(loaded.Load("UserDict.pdat"));
  ASSERT_EQ(loaded.Export("export2.txt"), 1);
  EXPECT_EQ(Slurp("export2.txt"), Slurp("export.txt"));
}

TEST(TrieConcurrency, ReadersGetTheirOwnWordsTags) {
  CTrie trie;
  for (int i = 0; i < 200; ++i) {
    trie.AddTrie(("w" + std::to_string(i) + " t" + std::to_string(i)).c_str(), false);
  }
  // The threads only count mismatches; the one check runs on the main thread after the joins.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      char pos[CTrie::kMaxPos];
      for (int round = 0; round < 20; ++round) {
        // Thread t takes t, t + 4 and so on, 50 words each. Words were added in number order, so
        // the handle must equal i, and the "!" ends the match before it can run on from w1 to w19.
        for (int i = t; i < 200; i += 4) {
          const std::string word = "w" + std::to_string(i);
          int handle = -1;
          const int len = trie.GetMaxWord((word + "!").c_str(), &handle, pos, sizeof pos);
          if (len != static_cast<int>(word.size()) || handle != i || pos != "t" + std::to_string(i)) ++wrong;
          // The older form may be used at the same time without a data race.
          trie.GetMaxWord(word.c_str(), &handle);
          trie.GetPos(pos, sizeof pos);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}
