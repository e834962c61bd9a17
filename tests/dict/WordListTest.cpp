// The handle-to-text word list: incremental and bulk builds, .wordlist files (plain and scrambled),
// the text import and export, corrupt files, concurrent readers.
#include "dict/WordList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <random>
#include <thread>

#include "base/Globals.h"
#include "dict/RKTEncript.h"
#include "dict/ScrambleKey.h"
#include "TableTestUtil.h"
#include "TestUtil.h"

using tabletest::Int32At;
using tabletest::Int32s;
using tabletest::MakeDict;
using tabletest::SetInt32At;
using testutil::G;
using testutil::Slurp;
using testutil::WriteFile;

namespace {

// Handles 5 and 2 only.
void BuildSparse(CWordList& list) {
  // Added in falling handle order on purpose of the layout test: the texts stand in the block in
  // the order of adding, while the offsets go by handle.
  list.AddWord("five", 5);
  list.AddWord("two", 2);
  list.AddWordComplete();
}

// The .wordlist layout of a file, read independently of the class.
struct Layout {
  // size counts the entries added, bound is the highest handle plus one, and dataSize is the
  // length of the text block in bytes.
  int32_t size, bound, dataSize;
  std::vector<int32_t> offsets;
  std::string block;
};

// Does no range checks, so it is meant for files that Save wrote. With bound 6 the seven offsets
// fill bytes 8 to 35, the data size stands at 36 and the block starts at 40.
Layout Parse(const std::string& file) {
  Layout l;
  l.size = Int32At(file, 0);
  l.bound = Int32At(file, 4);
  for (int i = 0; i <= l.bound; ++i) l.offsets.push_back(Int32At(file, 8 + 4 * i));
  const size_t at = 8 + 4 * (static_cast<size_t>(l.bound) + 1);
  l.dataSize = Int32At(file, at);
  l.block = file.substr(at + 4);
  return l;
}

}  // namespace

TEST(WordList, SparseHandlesReadEmptyUnlessGivenAText) {
  CWordList list;
  BuildSparse(list);
  EXPECT_EQ(list.GetBound(), 6);
  EXPECT_EQ(list.GetItemCount(), 2);
  // The map covers both kinds of miss: gaps below the bound (0, 1, 3, 4) and handles outside it
  // (-1, 6, 1000). Both read as the empty text and not as a null pointer.
  const std::map<int, std::string> expected = {{-1, ""}, {0, ""}, {1, ""}, {2, "two"}, {3, ""},
                                               {4, ""},  {5, "five"}, {6, ""}, {1000, ""}};
  for (const auto& [handle, text] : expected) EXPECT_EQ(list.GetWord(handle), text) << handle;
}

TEST(WordList, LastEntryOfAHandleWinsAndAllCount) {
  CWordList list;
  list.AddWord("first", 1);
  list.AddWord("second", 1);
  list.AddWordComplete();
  EXPECT_STREQ(list.GetWord(1), "second");
  // The count goes by entries added, not by distinct handles; the round trip of 500 words below
  // relies on this.
  EXPECT_EQ(list.GetItemCount(), 2);
}

TEST(WordList, NegativeHandleStoresNothing) {
  CWordList list;
  // The result is true although nothing is stored, so only the count and the bound show that the
  // entry was dropped.
  EXPECT_TRUE(list.AddWord("ghost", -1));
  list.AddWordComplete();
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetBound(), 0);
}

TEST(WordList, WordsAddedAfterCompletionAreTakenInByTheNextCompletion) {
  CWordList list;
  list.AddWord("a", 0);
  list.AddWordComplete();
  // The list was complete with bound 1, so handle 1 can give a text only if the second completion
  // builds the list anew with a larger bound.
  list.AddWord("b", 1);
  list.AddWordComplete();
  EXPECT_STREQ(list.GetWord(1), "b");
}

TEST(WordList, FileLayoutHasBoundPlusOneOffsetsAndTheTextBlock) {
  CWordList list;
  BuildSparse(list);
  ASSERT_TRUE(list.Save("sparse.wordlist"));
  const Layout l = Parse(Slurp("sparse.wordlist"));
  EXPECT_EQ(l.size, 2);
  EXPECT_EQ(l.bound, 6);
  ASSERT_EQ(l.offsets.size(), 7u);
  EXPECT_EQ(l.offsets.back(), 0);
  EXPECT_EQ(l.dataSize, static_cast<int32_t>(l.block.size()));
  // Offset 0 holds a lone NUL, the empty text shared by the handles without a word. "five" follows
  // at 1 and "two" at 6, which makes 10 bytes. The length is passed explicitly because the literal
  // starts with a NUL.
  EXPECT_EQ(l.block, std::string("\0five\0two\0", 10));
  EXPECT_EQ(l.offsets[5], 1);
  EXPECT_EQ(l.offsets[2], 6);
  for (int h : {0, 1, 3, 4}) EXPECT_EQ(l.offsets[h], 0);

  CWordList empty;
  ASSERT_TRUE(empty.Save("empty.wordlist"));
  const std::string file = Slurp("empty.wordlist");
  // Four numbers remain for an empty list: size, bound, the one extra offset and the data size.
  // The single byte behind them is the shared empty text.
  EXPECT_EQ(file.size(), 16u + 1u);
  EXPECT_EQ(Parse(file).dataSize, 1);
}

TEST(WordList, PlainRoundTripKeepsEveryHandle) {
  std::mt19937 rng(3);
  CWordList list;
  std::map<int, std::string> oracle;
  for (int i = 0; i < 500; ++i) {
    // 500 draws from 800 handles may hit one twice. The later text then replaces the earlier in
    // the map just as in the list, while the item count stays at 500.
    const int handle = static_cast<int>(rng() % 800);
    const std::string text = "w" + std::to_string(rng() % 100000) + G("词");
    list.AddWord(text.c_str(), handle);
    oracle[handle] = text;
  }
  list.AddWordComplete();
  ASSERT_TRUE(list.Save("round.wordlist"));
  CWordList loaded;
  ASSERT_TRUE(loaded.Load("round.wordlist"));
  EXPECT_EQ(loaded.GetItemCount(), 500);
  EXPECT_EQ(loaded.GetBound(), list.GetBound());
  // Runs from -1 up to the bound itself, so one handle outside each end is read as well.
  for (int h = -1; h <= loaded.GetBound(); ++h) {
    const auto it = oracle.find(h);
    EXPECT_EQ(loaded.GetWord(h), it == oracle.end() ? std::string() : it->second) << h;
  }
  // Saving the loaded list gives the same file.
  ASSERT_TRUE(loaded.Save("again.wordlist"));
  EXPECT_EQ(Slurp("again.wordlist"), Slurp("round.wordlist"));
}

TEST(WordList, ScrambledSaveXorsOnlyTheBlockAndLeavesTheListReadable) {
  CWordList plain(false);
  CWordList scrambled(true);
  for (CWordList* list : {&plain, &scrambled}) {
    list->AddWord(G("用户词").c_str(), 0);
    list->AddWord("nr", 3);
    list->AddWordComplete();
  }
  ASSERT_TRUE(plain.Save("plain.wordlist"));
  ASSERT_TRUE(scrambled.Save("scrambled.wordlist"));
  // Save must not leave its scrambling in the list's own block, or these reads would fail.
  EXPECT_EQ(scrambled.GetWord(0), G("用户词"));
  EXPECT_STREQ(scrambled.GetWord(3), "nr");

  const Layout p = Parse(Slurp("plain.wordlist"));
  // Offsets and data size are compared as plain numbers, which shows that scrambling leaves them
  // alone and does not change the length of the block.
  const Layout s = Parse(Slurp("scrambled.wordlist"));
  EXPECT_EQ(p.offsets, s.offsets);
  EXPECT_EQ(p.dataSize, s.dataSize);
  // Builds the expected bytes by scrambling the plain block directly, apart from the list class.
  // It uses the default key, so no other key may be configured when this test runs.
  std::string block = p.block;
  CRKTEncript(GetDefaultWordListKey()).Encrypt(block);
  EXPECT_EQ(s.block, block);
  EXPECT_NE(s.block, p.block);

  CWordList loaded(true);
  ASSERT_TRUE(loaded.Load("scrambled.wordlist"));
  EXPECT_EQ(loaded.GetWord(0), G("用户词"));
  EXPECT_STREQ(loaded.GetWord(3), "nr");
}

TEST(WordList, WrongScramblingGivesGarbageButStaysInsideTheList) {
  CWordList plain(false);
  plain.AddWord("abc", 0);
  plain.AddWord("xyz", 1);
  plain.AddWordComplete();
  ASSERT_TRUE(plain.Save("plain.wordlist"));
  // A plain file read as scrambled: every text comes out terminated within the block (the
  // sanitizers would catch a read past it), and differs from the stored one.
  CWordList asScrambled(true);
  ASSERT_TRUE(asScrambled.Load("plain.wordlist"));
  EXPECT_STRNE(asScrambled.GetWord(0), "abc");
  // The block is a NUL, "abc", "xyz" and their terminators, 9 bytes in all, so a text that ends
  // inside it cannot be longer than 8.
  EXPECT_LE(std::strlen(asScrambled.GetWord(1)), 8u);

  // A list scrambled with a configured key cannot be read with the default one.
  SetWordListKey("another key");
  CWordList custom(true);
  custom.AddWord("abc", 0);
  custom.AddWordComplete();
  ASSERT_TRUE(custom.Save("custom.wordlist"));
  CWordList sameKey(true);
  ASSERT_TRUE(sameKey.Load("custom.wordlist"));
  EXPECT_STREQ(sameKey.GetWord(0), "abc");
  SetWordListKey(nullptr);
  CWordList defaultKey(true);
  ASSERT_TRUE(defaultKey.Load("custom.wordlist"));
  EXPECT_STRNE(defaultKey.GetWord(0), "abc");
}

TEST(WordList, CorruptAndTruncatedFilesAreRejectedAndTheListKept) {
  CWordList source;
  BuildSparse(source);
  ASSERT_TRUE(source.Save("good.wordlist"));
  const std::string good = Slurp("good.wordlist");
  // The bound is 6, so the data size follows two numbers and seven offsets, at byte 36. With the
  // 10-byte block the file is 50 bytes long.
  const size_t dataSizeAt = 8 + 4 * 7;

  std::vector<std::pair<std::string, std::string>> bad;
  // Takes each length from 0 to 49, so the empty file is among the cases.
  for (size_t len = 0; len < good.size(); ++len) bad.push_back({"cut at " + std::to_string(len), good.substr(0, len)});
  std::string f = good;
  SetInt32At(f, 4, -1);
  bad.push_back({"negative bound", f});
  f = good;
  // The largest int32: adding one for the extra offset no longer fits that type, and the table
  // would need 8 GiB that a 50-byte file cannot hold.
  SetInt32At(f, 4, 0x7FFFFFFF);
  bad.push_back({"huge bound", f});
  f = good;
  // The block has 10 bytes, so 11 is the first offset that is refused; 10 is accepted at the end
  // of this test.
  SetInt32At(f, 8 + 4 * 5, 11);
  bad.push_back({"offset past the block", f});
  f = good;
  SetInt32At(f, 8 + 4 * 2, -4);
  bad.push_back({"negative offset", f});
  f = good;
  SetInt32At(f, dataSizeAt, 9);
  bad.push_back({"data size short of the block", f});
  f = good;
  SetInt32At(f, dataSizeAt, -1);
  bad.push_back({"negative data size", f});
  bad.push_back({"trailing byte", good + "x"});

  CWordList list;
  list.AddWord("kept", 0);
  list.AddWordComplete();
  // The same list meets each bad file in turn and must still read "kept", so a load may not touch
  // the list before the file has passed its checks.
  for (const auto& [name, bytes] : bad) {
    ASSERT_TRUE(WriteFile("bad.wordlist", bytes));
    SetLastErrorMessage("");
    EXPECT_FALSE(list.Load("bad.wordlist")) << name;
    EXPECT_FALSE(GetLastErrorMessage().empty()) << name;
    EXPECT_STREQ(list.GetWord(0), "kept") << name;
  }
  // An offset equal to the data size is the empty text behind the block.
  f = good;
  SetInt32At(f, 8 + 4 * 5, 10);
  ASSERT_TRUE(WriteFile("edge.wordlist", f));
  ASSERT_TRUE(list.Load("edge.wordlist"));
  EXPECT_STREQ(list.GetWord(5), "");
  EXPECT_FALSE(list.Load("no-such.wordlist"));
}

TEST(WordList, TextImportReadsBracketsUnderscoresAndSkipsUnknownWords) {
  const std::string york = "New York City";
  // The handles are the positions here: apple 0 up to "[Big Apple" 4. The last key has an opening
  // bracket and no closing one.
  auto dict = MakeDict({"apple", york, G("中_国"), G("词语"), "[Big Apple"});
  // The file starts with a UTF-8 byte order mark, which must be skipped for apple to be found. The
  // literal is split because the "a" of apple would otherwise be read as another digit of the last
  // hex escape.
  const std::string input = "\xEF\xBB\xBF" "apple 3\n"
                            "[New_York City] 5\n"
                            "\n" +
                            G("中_国") + "\tns\r\n" +
                            "unknown_word\n" +
                            "[Big_Apple]\n" +
                            G("词语") + "\n";
  ASSERT_TRUE(WriteFile("words.txt", input));
  CWordList list(false);
  // Six words are read and unknown_word is not in the dictionary, which leaves 5. In brackets the
  // underscore stands for a blank, yet the one in 中_国 stays.
  EXPECT_EQ(list.Import("words.txt", dict.get()), 5);
  EXPECT_STREQ(list.GetWord(0), "apple");
  EXPECT_EQ(list.GetWord(1), york);
  EXPECT_EQ(list.GetWord(2), G("中_国"));
  EXPECT_EQ(list.GetWord(3), G("词语"));
  // A bracketed word the dictionary keys with its bracket is found under that key.
  EXPECT_STREQ(list.GetWord(4), "Big Apple");
  // Import also writes what it read next to the input, unknown words included. Texts with a blank
  // are put in brackets, so the blank does not end the word.
  EXPECT_EQ(Slurp("words.txt_wordlist_export.txt"),
            "apple\n[New York City]\n" + G("中_国") + "\n[unknown word]\n[Big Apple]\n" + G("词语") + "\n");
  EXPECT_EQ(list.Import("no-such.txt", dict.get()), 0);
}

TEST(WordList, BulkImportUsesTheDictionaryBoundAndStoredInfo) {
  std::vector<std::string> words;
  for (int i = 0; i < 50; ++i) words.push_back("w" + std::to_string(i));
  auto dict = MakeDict(words);
  std::vector<WORD_INFO> records = {{"w3", "v", 1}, {"missing", "n", 2}, {"w1", "nr", 3}};
  CWordList list;
  // With true the second field of a record is stored as the text, with false the word itself. The
  // handle comes from the dictionary either way, and "missing" is passed over.
  EXPECT_EQ(list.Import(records, dict.get(), true), 2);
  // The bound comes from the dictionary's 50 words; adding the same two records one by one would
  // have given 4.
  EXPECT_EQ(list.GetBound(), 50);
  EXPECT_STREQ(list.GetWord(3), "v");
  EXPECT_STREQ(list.GetWord(1), "nr");
  EXPECT_STREQ(list.GetWord(2), "");
  EXPECT_STREQ(list.GetWord(49), "");
  EXPECT_EQ(list.Import(records, dict.get(), false), 2);
  EXPECT_STREQ(list.GetWord(3), "w3");
  // The build is complete: saving does not bring back an earlier incremental build.
  ASSERT_TRUE(list.Save("bulk.wordlist"));
  CWordList loaded;
  ASSERT_TRUE(loaded.Load("bulk.wordlist"));
  EXPECT_STREQ(loaded.GetWord(3), "w3");
  EXPECT_EQ(loaded.GetBound(), 50);
}

TEST(WordList, ImportSaveLoadExportRoundTrip) {
  const std::vector<std::string> words = {"alpha", G("北京"), G("上海市"), "beta", G("中华人民")};
  auto dict = MakeDict(words);
  std::string input;
  for (const std::string& w : words) input += w + "\n";
  ASSERT_TRUE(WriteFile("in.txt", input));
  // Saving and loading have to use the same flag, since the flag decides whether the block is
  // taken as scrambled.
  for (bool scrambled : {false, true}) {
    CWordList built(scrambled);
    ASSERT_EQ(built.Import("in.txt", dict.get()), 5);
    ASSERT_TRUE(built.Save("rt.wordlist"));
    CWordList loaded(scrambled);
    ASSERT_TRUE(loaded.Load("rt.wordlist"));
    // Export answers 0 on success and 1 if the output cannot be opened. The texts come out in
    // handle order, which is the order of the input here, so the files match byte for byte.
    EXPECT_EQ(loaded.Export("out.txt", dict.get(), nullptr), 0);
    EXPECT_EQ(Slurp("out.txt"), input) << scrambled;
    // Exclusion: only GBK-led words longer than one character that the dictionary knows.
    ASSERT_TRUE(WriteFile("exclude.txt", G("北京") + "\nalpha\n" + G("上海市") + " x\n"));
    EXPECT_EQ(loaded.Export("out.txt", dict.get(), "exclude.txt"), 0);
    // 北京 and 上海市 are gone, the latter in spite of the " x" behind it, while alpha stays because it
    // is not GBK-led.
    EXPECT_EQ(Slurp("out.txt"), "alpha\nbeta\n" + G("中华人民") + "\n");
  }
  CWordList list;
  EXPECT_EQ(list.Export("no-such-dir/out.txt", dict.get(), nullptr), 1);
}

TEST(WordListConcurrency, ReadersOfALoadedListAgree) {
  CWordList built(true);
  // Even handles only, so the odd ones up to 1997 are gaps and 1999 lies at the bound, just
  // outside the list.
  for (int h = 0; h < 2000; h += 2) built.AddWord(("text" + std::to_string(h)).c_str(), h);
  built.AddWordComplete();
  ASSERT_TRUE(built.Save("shared.wordlist"));
  CWordList list(true);
  ASSERT_TRUE(list.Load("shared.wordlist"));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // The ranges overlap on purpose: from handle 3 on, the four threads read the same entries.
      for (int h = t; h < 2000; ++h) {
        const std::string expected = h % 2 == 0 ? "text" + std::to_string(h) : "";
        if (list.GetWord(h) != expected) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}
